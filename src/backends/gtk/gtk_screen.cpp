/*
 * Backs a Screen with an in-memory pixel buffer shown by a GTK drawing area. Invalidate queues a
 * redraw of the part of a rectangle that lies inside the buffer. On GTK's draw, OnDraw wraps the
 * whole buffer as a Cairo image surface and paints it at the widget's origin.
 */
#include "backends/gtk/gtk_screen.h"

#include <gtk/gtk.h>

namespace gb {

GtkScreen::GtkScreen(Size size) : buffer_(size) {
  // Colour channels start at zero, so the screen is black until something paints.
  buffer_.Fill(0xFF000000u);
  widget_ = gtk_drawing_area_new();
  // Sinking gives this object its own reference, so the widget outlives any container it is added
  // to until the destructor's unref.
  g_object_ref_sink(widget_);
  gtk_widget_set_size_request(widget_, size.width, size.height);
  gtk_widget_set_halign(widget_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(widget_, GTK_ALIGN_CENTER);
  g_signal_connect(widget_, "draw", G_CALLBACK(&GtkScreen::OnDraw), this);
}

GtkScreen::~GtkScreen() {
  g_signal_handlers_disconnect_by_data(widget_, this);
  g_object_unref(widget_);
}

void GtkScreen::Invalidate(Rect r) {
  // The rectangle is clipped to the buffer first. On a 100×100 buffer, (-10,-10)–(20,20) queues a
  // 20×20 area at the origin, and a rectangle wholly outside queues nothing.
  r = r.Normalized().Intersected(buffer_.bounds());
  if (r.IsEmpty()) return;
  gtk_widget_queue_draw_area(widget_, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

int GtkScreen::OnDraw(GtkWidget*, cairo_t* cr, void* self) {
  auto* screen = static_cast<GtkScreen*>(self);
  Bitmap32& b = screen->buffer_;
  // Cairo's RGB24 is our pixel layout (B, G, R, x in memory) with a stride of 4 bytes a pixel.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.data()),
                                                                 CAIRO_FORMAT_RGB24, b.width(), b.height(),
                                                                 b.width() * 4);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  // The surface wraps the buffer without copying it, so destroying the surface after painting
  // leaves the buffer intact.
  cairo_surface_destroy(surface);
  // Returns FALSE so that other draw handlers still run.
  return FALSE;
}

}  // namespace gb
