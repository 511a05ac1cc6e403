// The Linux provider: JPEG, GIF, PNG, TIFF, WebP, HEIC and AVIF through their libraries; EMF and WMF
// metafiles through libuemf's headers and record validators and our player.
#include "codec/linux/library_codecs.h"

namespace gb {

namespace {

// A provider decode function from one that needs no other format.
template <Result<Bitmap32> (*Decode)(Bytes, const DecodeOptions&)>
Result<Bitmap32> Alone(Bytes data, const DecodeOptions& options, const PictureCodecs&) {
  return Decode(data, options);
}

}  // namespace

void AddLibraryCodecs(PictureCodecs& codecs) {
  AddSystemFormats(codecs, {.jpeg = Alone<DecodeJpeg>,
                            .gif = Alone<DecodeGif>,
                            .png = Alone<DecodePng>,
                            .tiff = Alone<DecodeTiff>,
                            .webp = Alone<DecodeWebp>,
                            .heif = Alone<DecodeHeif>,
                            .emf = DecodeEmf,
                            .wmf = DecodeWmf});
}

}  // namespace gb
