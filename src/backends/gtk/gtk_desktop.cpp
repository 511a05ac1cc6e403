/*
 * Implements the panel's desktop and shell on GTK. Monitor rectangles come from the default
 * display with the primary first, error boxes are modal dialogs over the parent window, and links
 * open through OpenLink. Setting a wallpaper always fails.
 */
#include "backends/gtk/gtk_desktop.h"

#include <gtk/gtk.h>

#include "platform/process.h"

namespace gb {

std::vector<Rect> GtkDesktop::Monitors() {
  std::vector<Rect> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle g;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
    // Converts origin plus size to edges. x=1920 and width=1280 give left 1920 and right 3200.
    Rect r{g.x, g.y, g.x + g.width, g.y + g.height};
    if (gdk_monitor_is_primary(gdk_display_get_monitor(display, i))) {
      monitors.insert(monitors.begin(), r);
    } else {
      monitors.push_back(r);
    }
  }
  return monitors;
}

Status GtkDesktop::SetWallpaper(const std::string&, WallpaperStyle) { return Fail("the panel sets no wallpaper"); }

void GtkDesktop::ErrorBox(const std::string& caption, const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_widget_set_name(dialog, "ErrorBox");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void GtkShell::Open(const std::string& target) { OpenLink(target); }

}  // namespace gb
