// Where the tests find their data (tests/data) and write their output (the build's test-output).
// The two paths are compiled into one small library (test_paths.cpp) rather than into every test
// file's command line, so a test file compiles to the same object in every checkout and a fresh
// clone's build is served from the compiler cache.
#pragma once

namespace gb::test_paths {
const char* Data();
const char* Output();
}  // namespace gb::test_paths

#define GB_TEST_DATA_DIR (::gb::test_paths::Data())
#define GB_TEST_OUT_DIR (::gb::test_paths::Output())
