// Effect numbers are what users' settings and packages store, so the number-to-name table is pinned
// by a checked-in file: a variant inserted anywhere but at the end would renumber every later effect
// and silently change stored selections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/effects.h"
#include "trans/trans.h"
#include "test_paths.h"

namespace gb {
namespace {

namespace fs = std::filesystem;

// "N<TAB>Name" for every effect, as the checked-in table writes them.
std::string ActualTable() {
  std::ostringstream out;
  for (int32_t e = 1; e <= kEffectCount; ++e) out << e << '\t' << EffectName(e) << '\n';
  return out.str();
}

// The checked-in table without its comment lines.
std::string ExpectedTable() {
  std::ifstream in(fs::path(GB_TEST_DATA_DIR) / "effects" / "effect_names.txt");
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') out << line << '\n';
  }
  return out.str();
}

TEST(EffectNumbers, EveryNumberKeepsItsEffect) {
  const std::string expected = ExpectedTable();
  ASSERT_FALSE(expected.empty()) << "tests/data/effects/effect_names.txt is missing";
  const std::string actual = ActualTable();
  if (actual != expected) {
    const fs::path out = fs::path(GB_TEST_OUT_DIR) / "effect_names.actual.txt";
    fs::create_directories(out.parent_path());
    std::ofstream(out) << actual;
    std::istringstream a(actual), e(expected);
    std::string lineA, lineE;
    while (lineA == lineE) {
      if (!std::getline(e, lineE)) lineE = "(the table's end)";
      if (!std::getline(a, lineA)) lineA = "(no effect)";
    }
    ADD_FAILURE() << "effect numbers changed: expected \"" << lineE << "\", found \"" << lineA
                  << "\"; new effects go after the last one (whole table: " << out << ")";
  }
  EXPECT_EQ(EffectName(kEffectCount + 1), "");
}

}  // namespace
}  // namespace gb
