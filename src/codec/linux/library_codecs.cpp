// The Linux provider: JPEG, GIF, PNG, TIFF, WebP, HEIC and AVIF through their libraries; EMF and WMF
// metafiles through libuemf's headers and record validators and our player.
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

// An ISO media file (HEIF) whose type box names a brand libheif decodes.
bool IsHeif(Bytes data) {
  if (!HasSignature(data, 4, "ftyp"sv)) return false;
  for (std::string_view brand : {"heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv, "hevx"sv, "mif1"sv, "msf1"sv,
                                 "avif"sv, "avis"sv}) {
    if (HasSignature(data, 8, brand)) return true;
  }
  return false;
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
  codecs.Add({.extensions = {"webp"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "RIFF"sv) && HasSignature(data, 8, "WEBP"sv); },
              .decode = Alone<DecodeWebp>});
  codecs.Add({.extensions = {"heic", "heif", "hif", "avif"}, .sniff = IsHeif, .decode = Alone<DecodeHeif>});
  codecs.Add({.extensions = {"emf"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "\x01\x00\x00\x00"sv) && HasSignature(data, 40, " EMF"sv); },
              .decode = DecodeEmf});
  codecs.Add({.extensions = {"wmf"},
              .sniff = [](Bytes data) {
                return HasSignature(data, 0, "\xD7\xCD\xC6\x9A"sv) ||  // placeable metafile
                       HasSignature(data, 0, "\x01\x00\x09\x00"sv) || HasSignature(data, 0, "\x02\x00\x09\x00"sv);
              },
              .decode = DecodeWmf});
}

PictureCodecs MakeSystemPictureCodecs() {
  PictureCodecs codecs;
  AddOwnCodecs(codecs);
  AddMetafileRefusal(codecs);  // what the library provider draws takes it over
  AddLibraryCodecs(codecs);
  return codecs;
}

}  // namespace gb
