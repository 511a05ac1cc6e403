// The Windows provider: JPEG, GIF, PNG and TIFF through the imaging component, WebP and HEIF
// pictures through it where the system has their decoders (an optional part of Windows: without
// it such an item fails to load like a damaged file), EMF and WMF through GDI. BMP and icons stay
// with our own decoders, which read variants the system's do not.
#include "backends/win32/imaging/win32_imaging.h"

namespace gb {

namespace {

template <WicFormat kFormat>
Result<Bitmap32> ThroughWic(Bytes data, const DecodeOptions& options, const PictureCodecs&) {
  return DecodeWic(data, kFormat, options);
}

}  // namespace

void AddLibraryCodecs(PictureCodecs& codecs) {
  AddSystemFormats(codecs, {.jpeg = ThroughWic<WicFormat::kJpeg>,
                            .gif = ThroughWic<WicFormat::kGif>,
                            .png = ThroughWic<WicFormat::kPng>,
                            .tiff = ThroughWic<WicFormat::kTiff>,
                            .webp = ThroughWic<WicFormat::kWebp>,
                            .heif = ThroughWic<WicFormat::kHeif>,
                            .emf = DecodeGdiEmf,
                            .wmf = DecodeGdiWmf});
}

}  // namespace gb
