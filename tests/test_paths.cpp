/*
 * Returns the test data and output directory paths given by the GB_TEST_*_DIR_VALUE macros.
 */
#include "test_paths.h"

namespace gb::test_paths {
const char* Data() { return GB_TEST_DATA_DIR_VALUE; }
const char* Output() { return GB_TEST_OUT_DIR_VALUE; }
}  // namespace gb::test_paths
