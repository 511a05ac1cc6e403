// The formats the system's providers bring, by extension and signature.
#include <string_view>

#include "codec/picture_codecs.h"

namespace gb {

namespace {

using namespace std::string_view_literals;

// An ISO media file (HEIF) whose type box names a HEIC or AVIF brand.
bool IsHeif(Bytes data) {
  // Only the brand right after "ftyp", at offset 8, is compared; a matching brand that appears
  // further along in the box does not count.
  if (!HasSignature(data, 4, "ftyp"sv)) return false;
  for (std::string_view brand : {"heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv, "hevx"sv, "mif1"sv, "msf1"sv,
                                 "avif"sv, "avis"sv}) {
    if (HasSignature(data, 8, brand)) return true;
  }
  return false;
}

}  // namespace

void AddSystemFormats(PictureCodecs& codecs, const SystemFormatDecoders& decoders) {
  const auto add = [&](std::vector<std::string> extensions, PictureFormat::Sniffer sniff, const PictureFormat::Decoder& decode) {
    // A format whose decoder is empty is not added at all, neither its extensions nor its sniffer,
    // so a format registered earlier for those extensions, such as the metafile refusal, keeps
    // them.
    if (decode) codecs.Add({.extensions = std::move(extensions), .sniff = std::move(sniff), .decode = decode});
  };
  // The order of these calls is the order in which these formats are asked when sniffing.
  add({"jpg", "jpeg", "jpe", "jfif"}, [](Bytes data) { return HasSignature(data, 0, "\xFF\xD8\xFF"sv); }, decoders.jpeg);
  add({"gif"}, [](Bytes data) { return HasSignature(data, 0, "GIF8"sv); }, decoders.gif);
  add({"png"}, [](Bytes data) { return HasSignature(data, 0, "\x89PNG\r\n\x1A\n"sv); }, decoders.png);
  add({"tif", "tiff", "fax"},
      [](Bytes data) {
        return HasSignature(data, 0, "II*\x00"sv) || HasSignature(data, 0, "MM\x00*"sv) ||
               HasSignature(data, 0, "II+\x00"sv) || HasSignature(data, 0, "MM\x00+"sv);  // BigTIFF
      },
      decoders.tiff);
  // Both marks are needed: "RIFF" alone starts many other container files, and "WEBP" at offset 8
  // names the kind.
  add({"webp"}, [](Bytes data) { return HasSignature(data, 0, "RIFF"sv) && HasSignature(data, 8, "WEBP"sv); }, decoders.webp);
  add({"heic", "heif", "hif", "avif"}, IsHeif, decoders.heif);
  // Two fixed marks, one at offset 0 and one at offset 40, must both be present.
  add({"emf"}, [](Bytes data) { return HasSignature(data, 0, "\x01\x00\x00\x00"sv) && HasSignature(data, 40, " EMF"sv); },
      decoders.emf);
  add({"wmf"},
      [](Bytes data) {
        // Any one of the three prefixes is enough.
        return HasSignature(data, 0, "\xD7\xCD\xC6\x9A"sv) ||  // placeable metafile
               HasSignature(data, 0, "\x01\x00\x09\x00"sv) || HasSignature(data, 0, "\x02\x00\x09\x00"sv);
      },
      decoders.wmf);
}

}  // namespace gb
