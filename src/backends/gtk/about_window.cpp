/*
 * Builds the about dialog in code each time it is shown. It sets up a grid with the icon down the
 * first column, then the bold title, a scrolling wrapped text and a link label in the second.
 * gtk_dialog_run blocks until Close, and the dialog is destroyed afterwards. The package's text is
 * escaped before it enters markup. Link clicks reach OnLink through an AboutLink on this
 * function's stack, which outlives the dialog because the dialog is destroyed before the function
 * returns.
 */
#include "backends/gtk/about_window.h"

#include <gtk/gtk.h>

#include <functional>

#include "backends/gtk/gtk_widgets.h"

namespace gb {

namespace {

constexpr const char* kDefaultTitle = "Screen Saver";

struct AboutLink {
  const PackageStrings* strings;
  Shell* shell;
};

// The label's own href is ignored; the package's address is opened. Returning TRUE stops GTK's
// default handler from opening it too.
gboolean OnLink(GtkLabel*, gchar*, gpointer data) {
  auto* link = static_cast<AboutLink*>(data);
  // The address goes to the opener as it stands.
  link->shell->Open(link->strings->WebsiteLink);
  return TRUE;
}

GtkWidget* Named(GtkWidget* widget, const char* name) {
  gtk_widget_set_name(widget, name);
  return widget;
}

// This escapes markup characters such as < and &, so the package's text shows literally. g_free
// releases GLib's copy.
std::string Escaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string s = escaped;
  g_free(escaped);
  return s;
}

}  // namespace

void ShowAboutWindow(GtkWindow* parent, const PackageStrings& strings, Shell& shell,
                     const std::function<void(GtkWindow*)>& onShown) {
  GtkWidget* dialog = Named(gtk_dialog_new(), "TAboutWindow");
  gtk_window_set_title(GTK_WINDOW(dialog), "About");
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(grid), 16);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);

  GtkWidget* icon = Named(gtk_image_new(), "imgIcon");
  if (GdkPixbuf* pixbuf = ProgramIcon(32)) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(icon), pixbuf);
    // The image keeps its own reference, so the one from ProgramIcon is dropped here.
    g_object_unref(pixbuf);
  }
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  // The icon spans rows 0 to 2. The title, text and link fill rows 0, 1 and 2 of column 1.
  gtk_grid_attach(GTK_GRID(grid), icon, 0, 0, 1, 3);

  const std::string title = strings.Title.empty() ? kDefaultTitle : strings.Title;
  GtkWidget* titleLabel = Named(gtk_label_new(nullptr), "Title");
  gtk_label_set_markup(GTK_LABEL(titleLabel), ("<span size=\"large\" weight=\"bold\">" + Escaped(title) + "</span>").c_str());
  gtk_label_set_xalign(GTK_LABEL(titleLabel), 0);
  gtk_grid_attach(GTK_GRID(grid), titleLabel, 1, 0, 1, 1);

  GtkWidget* scroll = Named(gtk_scrolled_window_new(nullptr, nullptr), "ScrollBox1");
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  // The fixed 281×85 area scrolls only vertically, so long text wraps and never widens the dialog.
  gtk_widget_set_size_request(scroll, 281, 85);
  const std::string textCaption = strings.AboutText.empty() ? kAboutDefaultText : strings.AboutText;
  GtkWidget* text = Named(gtk_label_new(textCaption.c_str()), "Text");
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(text), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 40);
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  gtk_label_set_yalign(GTK_LABEL(text), 0);
  gtk_label_set_selectable(GTK_LABEL(text), FALSE);
  gtk_container_add(GTK_CONTAINER(scroll), text);
  gtk_grid_attach(GTK_GRID(grid), scroll, 1, 1, 1, 1);

  // linkData lives on the stack, which holds because gtk_dialog_run blocks and the dialog is
  // destroyed before this function returns.
  AboutLink linkData{&strings, &shell};
  GtkWidget* link = Named(gtk_label_new(nullptr), "Link");
  if (!strings.WebsiteLink.empty()) {
    // "website" only marks the link; OnLink opens WebsiteLink itself.
    gtk_label_set_markup(GTK_LABEL(link), ("<a href=\"website\">" + Escaped(strings.WebsiteLink) + "</a>").c_str());
  }
  gtk_label_set_ellipsize(GTK_LABEL(link), PANGO_ELLIPSIZE_END);
  gtk_label_set_max_width_chars(GTK_LABEL(link), 30);
  gtk_label_set_xalign(GTK_LABEL(link), 0);
  g_signal_connect(link, "activate-link", G_CALLBACK(OnLink), &linkData);
  gtk_grid_attach(GTK_GRID(grid), link, 1, 2, 1, 1);

  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_box_pack_start(GTK_BOX(content), grid, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(content), Named(gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), "Bevel1"), FALSE, FALSE, 0);
  GtkWidget* close = Named(gtk_dialog_add_button(GTK_DIALOG(dialog), "Close", GTK_RESPONSE_CLOSE), "btnClose");
  gtk_widget_set_can_default(close, TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_default(close);
  gtk_widget_grab_focus(close);
  // The link is hidden after gtk_widget_show_all, which would otherwise show it again.
  if (strings.WebsiteLink.empty()) gtk_widget_hide(link);

  // This runs after the widgets are shown and before the modal loop starts.
  if (onShown) onShown(GTK_WINDOW(dialog));
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace gb
