// Small helpers shared by the panel's GTK windows and their tests.
#pragma once

#include <optional>
#include <string_view>

#include "raster/bitmap32.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;

namespace gb {

// The first widget named `name` (gtk_widget_set_name) in root's tree, root included; null when
// there is none.
GtkWidget* FindWidget(GtkWidget* root, std::string_view name);
// The same over every toplevel window, shown or not.
GtkWidget* FindWidgetAnywhere(std::string_view name);

// A new pixbuf of the picture (straight BGRA to RGBA); the caller owns the reference.
GdkPixbuf* PixbufFromBitmap(ConstBitmapView picture);

// The program's icon at size x size pixels, from the icon theme; null when it is not installed.
GdkPixbuf* ProgramIcon(int size);

}  // namespace gb
