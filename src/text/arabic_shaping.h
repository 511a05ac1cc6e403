// Arabic letters in the forms their neighbours give them: each letter that joins takes its initial,
// medial, final or isolated form, and lam followed by alef becomes one ligature, as the Unicode
// presentation forms (U+FB50-U+FDFF, U+FE70-U+FEFF) spell them. Our glyph source draws one glyph per
// code point and does no shaping of its own, so the forms are chosen here, before drawing; fonts
// with Arabic carry glyphs for these code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gb {

// The text in logical order with every Arabic letter that has presentation forms replaced by the
// form its neighbours call for; other characters are kept. Marks between letters (vowel signs) do
// not break a join. When `sources` is given, sources[k] is the index in `logical` of the first
// character that output character k stands for (a lam-alef ligature stands for two).
std::u32string ShapeArabic(std::u32string_view logical, std::vector<size_t>* sources = nullptr);

}  // namespace gb
