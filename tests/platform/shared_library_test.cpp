/*
 * Tests opening shared libraries by name and looking up their functions. A function comes either
 * as a returned Result or by filling a pointer through Load. The other test checks the messages
 * when the library is missing, is a file that is no library, or lacks the named function.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shared_library.h"
#include "test_paths.h"

namespace gb {
namespace {

using Unary = double (*)(double);

TEST(SharedLibrary, LoadsASystemLibraryAndCallsItsFunctions) {
  Result<SharedLibrary> libm = SharedLibrary::Open("libm.so.6");
  ASSERT_TRUE(libm) << libm.message();
  EXPECT_EQ(libm->name(), "libm.so.6");
  Result<Unary> cosine = libm->Function<Unary>("cos");
  ASSERT_TRUE(cosine) << cosine.message();
  // cos(0) is exactly 1.0, so the exact compare holds.
  EXPECT_EQ((*cosine)(0.0), 1.0);
  // The form a table of functions is filled with; the library keeps working once moved.
  Unary squareRoot = nullptr;
  ASSERT_TRUE(libm->Load(squareRoot, "sqrt"));
  // Moving the library object keeps the library loaded: a pointer fetched before the move still
  // works, and the moved object still finds functions.
  SharedLibrary moved = std::move(*libm);
  EXPECT_EQ(squareRoot(2.25), 1.5);
  EXPECT_TRUE(moved.Function<Unary>("floor"));
}

struct FailureCase {
  const char* what;
  std::string library;
  const char* symbol;  // null: the library itself fails
  std::vector<std::string> inMessage;
};

// Writes a plain text file into the test output folder, for the loader to reject, and returns its
// path.
std::string NotALibrary() {
  const std::filesystem::path dir = std::filesystem::path(GB_TEST_OUT_DIR) / "shared_library";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "not-a-library.so";
  // Longer than an ELF header, so the loader reads it and finds none.
  std::ofstream out(file);
  for (int i = 0; i < 20; ++i) out << "plain text, no library\n";
  return file.string();
}

TEST(SharedLibrary, FailuresSayWhatIsMissing) {
  const std::string text = NotALibrary();
  const FailureCase cases[] = {
      {"no such library", "libglimmerbox-missing.so.7", nullptr,
       {"cannot load libglimmerbox-missing.so.7: ", "No such file"}},
      {"a file that is no library", text, nullptr, {"cannot load " + text + ": ", "invalid ELF header"}},
      {"no such function", "libm.so.6", "glimmerbox_no_such_function",
       {"libm.so.6 has no function glimmerbox_no_such_function"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Result<SharedLibrary> library = SharedLibrary::Open(c.library);
    std::string message;
    // A null symbol means Open itself must fail. Otherwise Open must succeed and Load must fail,
    // leaving the pointer null.
    if (!c.symbol) {
      ASSERT_FALSE(library);
      message = library.message();
    } else {
      ASSERT_TRUE(library) << library.message();
      Unary function = nullptr;
      Status loaded = library->Load(function, c.symbol);
      ASSERT_FALSE(loaded);
      EXPECT_EQ(function, nullptr);
      message = loaded.message();
    }
    // Messages are checked by parts, since the loader's own wording follows the fixed prefix.
    for (const std::string& part : c.inMessage) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace gb
