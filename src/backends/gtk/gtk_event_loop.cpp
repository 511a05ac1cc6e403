/*
 * Gives the GLib loop a hook that sends a delete-event response to every visible modal dialog
 * among GTK's top-level windows, ending each dialog's run loop.
 */
#include "backends/gtk/gtk_event_loop.h"

#include <gtk/gtk.h>

namespace gb {

namespace {

void CloseModalDialogs() {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (GTK_IS_DIALOG(w) && gtk_window_get_modal(GTK_WINDOW(w)) && gtk_widget_get_visible(w)) {
      gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free(toplevels);
}

}  // namespace

GtkEventLoop::GtkEventLoop() : GlibLoop(&CloseModalDialogs) {}

}  // namespace gb
