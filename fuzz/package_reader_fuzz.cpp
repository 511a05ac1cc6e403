// Fuzzes the package reader and the payload extraction with arbitrary saver files.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "package_exercise.h"

namespace {

// One scratch folder per fuzzing process, removed when it exits. Never destroyed, so the exit
// handler can still use it.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path* scratch = [] {
    auto* dir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                          ("glimmerbox-fuzz-" + std::to_string(getpid())));
    std::filesystem::create_directories(*dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Scratch(), ec);
    });
    return dir;
  }();
  return *scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gb::fuzz::ExercisePackage(data, size, Scratch());
  return 0;
}
