// Arabic letters in their joined forms: hand-checked words against the Unicode presentation forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/arabic_shaping.h"

namespace gb {
namespace {

std::string CodePoints(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += (out.empty() ? "" : " ") + std::to_string(static_cast<uint32_t>(c));
  return out;
}

TEST(ArabicShaping, LettersTakeTheFormsTheirNeighboursCallFor) {
  struct ShapeCase {
    const char* what;
    std::u32string logical, shaped;
    std::vector<size_t> sources;
  };
  const ShapeCase cases[] = {
      // meem initial, reh final (reh joins to nothing after it), hah initial again, beh medial, alef final.
      {"marhaban", U"\u0645\u0631\u062D\u0628\u0627", U"\uFEE3\uFEAE\uFEA3\uFE92\uFE8E", {0, 1, 2, 3, 4}},
      {"a letter alone", U"\u0628", U"\uFE8F", {0}},
      {"two beh", U"\u0628\u0628", U"\uFE91\uFE90", {0, 1}},
      {"three beh", U"\u0628\u0628\u0628", U"\uFE91\uFE92\uFE90", {0, 1, 2}},
      // Lam and alef become one ligature: after seen, its final form; meem after alef stands alone.
      {"salam", U"\u0633\u0644\u0627\u0645", U"\uFEB3\uFEFC\uFEE1", {0, 1, 3}},
      {"lam-alef alone", U"\u0644\u0627", U"\uFEFB", {0}},
      {"lam-alef with hamza below", U"\u0644\u0625", U"\uFEF9", {0}},
      // A vowel sign between two letters leaves their join alone.
      {"mark between", U"\u0628\u064E\u0628", U"\uFE91\u064E\uFE90", {0, 1, 2}},
      // Tatweel stretches a join: the letter before it takes its initial form.
      {"tatweel", U"\u0628\u0640", U"\uFE91\u0640", {0, 1}},
      // Spaces and Latin letters break joins and are kept as they are.
      {"space between", U"\u0628 \u0628", U"\uFE8F \uFE8F", {0, 1, 2}},
      {"latin before", U"Ab \u0645\u0631\u062D\u0628\u0627", U"Ab \uFEE3\uFEAE\uFEA3\uFE92\uFE8E", {0, 1, 2, 3, 4, 5, 6, 7}},
      // Persian letters from the extended block: peh initial, farsi yeh final.
      {"persian", U"\u067E\u06CC", U"\uFB58\uFBFD", {0, 1}},
      {"empty", U"", U"", {}},
  };
  for (const ShapeCase& c : cases) {
    std::vector<size_t> sources = {99};
    EXPECT_EQ(CodePoints(ShapeArabic(c.logical, &sources)), CodePoints(c.shaped)) << c.what;
    EXPECT_EQ(sources, c.sources) << c.what;
  }
}

}  // namespace
}  // namespace gb
