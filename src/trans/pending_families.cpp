// Temporary: the families still being written, as routines that paint nothing, so the engine links
// meanwhile. Each family's own file replaces its definitions here; the last one removes this file.
#include "trans/trans_thread.h"

namespace gb {

void TTransThread::LineDropEffect(Screen&, const Bitmap32&, int32_t, int32_t, int32_t, int32_t) {}
void TTransThread::BoxOutEffect(Screen&, const Bitmap32&, int32_t, int32_t, int32_t) {}
void TTransThread::BoxInEffect(Screen&, const Bitmap32&, int32_t, int32_t, int32_t) {}
void TTransThread::EllipseEffect(Screen&, const Bitmap32&, int32_t, int32_t, int32_t, int32_t) {}
void TTransThread::ShapeEffect(Screen&, const Bitmap32&, int32_t, int32_t, int32_t, int32_t) {}
void TTransThread::RandomPiecesEffect(Screen&, const Bitmap32&, int32_t, int32_t, int32_t, int32_t) {}
void TTransThread::SweepEffect(Screen&, const Bitmap32&, int32_t, int32_t, int32_t, int32_t) {}
void TTransThread::ZoomEffect(Screen&, const Bitmap32&, int32_t, int32_t, int32_t, int32_t) {}
void TTransThread::FadeEffect(Screen&, const Bitmap32&, int32_t, int32_t, int32_t, int32_t) {}

}  // namespace gb
