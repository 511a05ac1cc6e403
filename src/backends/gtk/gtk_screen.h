// A Screen drawn by a GTK widget: the front buffer lives here, painters invalidate rectangles of
// it and GTK redraws them on its next frame. The widget is a plain drawing area of the buffer's
// size; the panel puts it where the preview goes.
#pragma once

#include <functional>

#include "platform/screen.h"
#include "raster/bitmap32.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;

namespace gb {

class GtkScreen final : public Screen {
 public:
  explicit GtkScreen(Size size);
  ~GtkScreen() override;
  GtkScreen(const GtkScreen&) = delete;
  GtkScreen& operator=(const GtkScreen&) = delete;

  BitmapView buffer() override { return buffer_.view(); }
  void Invalidate(Rect r) override;

  GtkWidget* widget() const { return widget_; }
  const Bitmap32& bitmap() const { return buffer_; }

 private:
  static int OnDraw(GtkWidget* widget, cairo_t* cr, void* self);

  Bitmap32 buffer_;
  GtkWidget* widget_ = nullptr;  // a reference of ours keeps it until we go
};

}  // namespace gb
