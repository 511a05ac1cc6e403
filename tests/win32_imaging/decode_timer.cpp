// Decodes one picture file a given number of times through the program's own set of decoders and
// prints its size: the command scripts/test-win32-imaging.sh --speed times, built once for Windows
// (the imaging component) and once for Linux (the libraries), on the same file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "codec/picture_codecs.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: decode_timer FILE REPEATS\n");
    return 2;
  }
  const std::filesystem::path path = argv[1];
  auto bytes = gb::ReadFileBytes(path);
  if (!bytes.ok()) {
    std::fprintf(stderr, "%s\n", bytes.message().c_str());
    return 1;
  }
  const gb::PictureCodecs codecs = gb::MakeSystemPictureCodecs();
  const int repeats = std::atoi(argv[2]);
  gb::Size size;
  for (int i = 0; i < repeats; ++i) {
    auto picture = codecs.Decode(path.extension().string(), *bytes);
    if (!picture.ok()) {
      std::fprintf(stderr, "%s\n", picture.message().c_str());
      return 1;
    }
    size = picture->size();
  }
  std::printf("%dx%d\n", size.width, size.height);
  return 0;
}
