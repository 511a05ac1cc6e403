/*
 * Finds named widgets by a depth-first walk and turns raster pictures and the program icon into
 * GdkPixbufs. FindWidget seeds a Search with the name and Visit recurses through each container's
 * children, internal ones included; FindWidgetAnywhere repeats that walk over the toplevels until
 * one matches.
 */
#include "backends/gtk/gtk_widgets.h"

#include <gtk/gtk.h>

#include <string>

namespace gb {

namespace {

struct Search {
  std::string name;
  GtkWidget* found = nullptr;
};

void Visit(GtkWidget* widget, void* data) {
  auto* search = static_cast<Search*>(data);
  // Once a match is recorded, every later visit returns at once, so the rest of the tree is not
  // descended.
  if (search->found) return;
  if (search->name == gtk_widget_get_name(widget)) {
    search->found = widget;
    return;
  }
  // gtk_container_forall also visits a container's internal children, which gtk_container_foreach
  // would skip.
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), &Visit, data);
}

}  // namespace

GtkWidget* FindWidget(GtkWidget* root, std::string_view name) {
  Search search{std::string(name)};
  Visit(root, &search);
  return search.found;
}

GtkWidget* FindWidgetAnywhere(std::string_view name) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = toplevels; l && !found; l = l->next) found = FindWidget(GTK_WIDGET(l->data), name);
  g_list_free(toplevels);
  return found;
}

GdkPixbuf* PixbufFromBitmap(ConstBitmapView picture) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, picture.width, picture.height);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* bytes = gdk_pixbuf_get_pixels(pixbuf);
  for (int32_t y = 0; y < picture.height; ++y) {
    const Pixel* src = picture.Row(y);
    // Rows are addressed by the pixbuf's own rowstride, which may be larger than 4 * width.
    guchar* dst = bytes + static_cast<ptrdiff_t>(y) * stride;
    for (int32_t x = 0; x < picture.width; ++x) {
      const Pixel p = src[x];
      // The shifts read the Pixel as 0xAARRGGBB and write R, G, B, A bytes: 0x80FF2000 becomes FF
      // 20 00 80.
      dst[4 * x + 0] = static_cast<guchar>(p >> 16);
      dst[4 * x + 1] = static_cast<guchar>(p >> 8);
      dst[4 * x + 2] = static_cast<guchar>(p);
      dst[4 * x + 3] = static_cast<guchar>(p >> 24);
    }
  }
  return pixbuf;
}

GdkPixbuf* ProgramIcon(int size) {
  return gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), "glimmerbox", size, GTK_ICON_LOOKUP_FORCE_SIZE, nullptr);
}

}  // namespace gb
