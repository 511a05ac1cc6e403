// Replays every input kept in tests/corpus/package/ (crashes the fuzzer found, and seeds) through
// what the fuzz target runs. Files named *.pkg are valid packages and must read; the others only
// must not crash.
#include <gtest/gtest.h>

#include "../../fuzz/package_exercise.h"
#include "package/package_fixture.h"
#include "test_paths.h"

namespace gb {
namespace {

using namespace gb::test;

TEST(PackageCorpus, EveryInputReadsOrFailsCleanly) {
  const fs::path corpus = fs::path(GB_TEST_DATA_DIR).parent_path() / "corpus" / "package";
  ScratchDir scratch;
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string bytes = ReadFile(entry.path());
    const bool valid = fuzz::ExercisePackage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                             scratch.path());
    if (entry.path().extension() == ".pkg") {
      EXPECT_TRUE(valid) << entry.path();
    }
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << corpus;
}

}  // namespace
}  // namespace gb
