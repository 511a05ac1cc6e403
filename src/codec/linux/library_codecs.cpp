// The Linux provider: JPEG, GIF, PNG and TIFF through their libraries.
#include "codec/linux/library_codecs.h"

#include <string_view>

namespace gb {

namespace {

using namespace std::string_view_literals;

// A provider decode function from one that needs no other format.
template <Result<Bitmap32> (*Decode)(Bytes, const DecodeOptions&)>
Result<Bitmap32> Alone(Bytes data, const DecodeOptions& options, const PictureCodecs&) {
  return Decode(data, options);
}

}  // namespace

void AddLibraryCodecs(PictureCodecs& codecs) {
  codecs.Add({.extensions = {"jpg", "jpeg", "jpe", "jfif"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "\xFF\xD8\xFF"sv); },
              .decode = Alone<DecodeJpeg>});
  codecs.Add({.extensions = {"gif"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "GIF8"sv); },
              .decode = Alone<DecodeGif>});
  codecs.Add({.extensions = {"png"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "\x89PNG\r\n\x1A\n"sv); },
              .decode = Alone<DecodePng>});
  codecs.Add({.extensions = {"tif", "tiff", "fax"},
              .sniff = [](Bytes data) {
                return HasSignature(data, 0, "II*\x00"sv) || HasSignature(data, 0, "MM\x00*"sv) ||
                       HasSignature(data, 0, "II+\x00"sv) || HasSignature(data, 0, "MM\x00+"sv);  // BigTIFF
              },
              .decode = Alone<DecodeTiff>});
}

PictureCodecs MakeSystemPictureCodecs() {
  PictureCodecs codecs;
  AddOwnCodecs(codecs);
  AddLibraryCodecs(codecs);
  AddMetafileRefusal(codecs);
  return codecs;
}

}  // namespace gb
