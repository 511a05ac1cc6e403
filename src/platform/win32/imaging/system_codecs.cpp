// The Windows provider: JPEG, GIF, PNG and TIFF through the imaging component, WebP and HEIF
// pictures through it where the system has their decoders (an optional part of Windows: without
// it such an item fails to load like a damaged file), EMF and WMF through GDI. BMP and icons stay
// with our own decoders, which read variants the system's do not.
#include <string_view>

#include "platform/win32/imaging/win32_imaging.h"

namespace gb {

namespace {

using namespace std::string_view_literals;

template <WicFormat kFormat>
Result<Bitmap32> ThroughWic(Bytes data, const DecodeOptions& options, const PictureCodecs&) {
  return DecodeWic(data, kFormat, options);
}

// An ISO media file whose type box names a HEIF brand.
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
              .decode = ThroughWic<WicFormat::kJpeg>});
  codecs.Add({.extensions = {"gif"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "GIF8"sv); },
              .decode = ThroughWic<WicFormat::kGif>});
  codecs.Add({.extensions = {"png"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "\x89PNG\r\n\x1A\n"sv); },
              .decode = ThroughWic<WicFormat::kPng>});
  codecs.Add({.extensions = {"tif", "tiff", "fax"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "II*\x00"sv) || HasSignature(data, 0, "MM\x00*"sv); },
              .decode = ThroughWic<WicFormat::kTiff>});
  codecs.Add({.extensions = {"webp"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "RIFF"sv) && HasSignature(data, 8, "WEBP"sv); },
              .decode = ThroughWic<WicFormat::kWebp>});
  codecs.Add({.extensions = {"heic", "heif", "hif", "avif"}, .sniff = IsHeif, .decode = ThroughWic<WicFormat::kHeif>});
  codecs.Add({.extensions = {"emf"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "\x01\x00\x00\x00"sv) && HasSignature(data, 40, " EMF"sv); },
              .decode = DecodeGdiEmf});
  codecs.Add({.extensions = {"wmf"},
              .sniff = [](Bytes data) {
                return HasSignature(data, 0, "\xD7\xCD\xC6\x9A"sv) ||  // placeable metafile
                       HasSignature(data, 0, "\x01\x00\x09\x00"sv) || HasSignature(data, 0, "\x02\x00\x09\x00"sv);
              },
              .decode = DecodeGdiWmf});
}

PictureCodecs MakeSystemPictureCodecs() {
  PictureCodecs codecs;
  AddOwnCodecs(codecs);
  AddMetafileRefusal(codecs);  // what GDI draws takes it over
  AddLibraryCodecs(codecs);
  return codecs;
}

}  // namespace gb
