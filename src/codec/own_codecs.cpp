// Our own provider: the formats we decode without any library.
#include <string_view>

#include "codec/picture_codecs.h"

namespace gb {

using namespace std::string_view_literals;

void AddOwnCodecs(PictureCodecs& codecs) {
  codecs.Add({.extensions = {"bmp", "dib", "rle"},
              .sniff = [](Bytes data) { return HasSignature(data, 0, "BM"sv); },
              .decode = [](Bytes data, const DecodeOptions& options, const PictureCodecs& all) {
                return DecodeBmp(data, all, options);
              }});
  codecs.Add({.extensions = {"ico"},
              .sniff = [](Bytes data) {
                return HasSignature(data, 0, "\x00\x00\x01\x00"sv) ||
                       HasSignature(data, 0, "\x00\x00\x02\x00"sv);  // cursor
              },
              .decode = [](Bytes data, const DecodeOptions& options, const PictureCodecs& all) {
                return DecodeIco(data, all, options);
              }});
}

// Registers the metafile extensions and signatures so that such files are recognised, but both
// formats share one decoder that always returns the failure below.
void AddMetafileRefusal(PictureCodecs& codecs) {
  const auto refuse = [](Bytes data, const DecodeOptions& options, const PictureCodecs&) {
    return DecodeMetafile(data, options);
  };
  codecs.Add({.extensions = {"wmf"},
              .sniff = [](Bytes data) {
                // Matches the placeable metafile signature, or either of the two plain header
                // forms; any one of the three is enough.
                return HasSignature(data, 0, "\xD7\xCD\xC6\x9A"sv) ||  // placeable metafile
                       HasSignature(data, 0, "\x01\x00\x09\x00"sv) || HasSignature(data, 0, "\x02\x00\x09\x00"sv);
              },
              .decode = refuse});
  // The enhanced metafile signature is checked at byte offset 40, not at the start of the data.
  codecs.Add({.extensions = {"emf"},
              .sniff = [](Bytes data) { return HasSignature(data, 40, " EMF"sv); },
              .decode = refuse});
}

// The data and options are left unnamed because every input gets the same failure, whatever its
// contents.
Result<Bitmap32> DecodeMetafile(Bytes, const DecodeOptions&) {
  return Fail("Windows metafile (wmf, emf): format not supported yet");
}

}  // namespace gb
