/*
 * Converts between the effect selection string, one byte per effect number, and the panel's tick
 * list. Bytes are read as unsigned, so only values 1 to kEffectCount count as effects. Encoding
 * yields ascending, duplicate-free bytes, while decoding resets the list first and ignores bytes
 * that are no effect number.
 */
#include "settings/effect_selection.h"

#include <algorithm>

namespace gb {

int32_t EffectList::TickedCount() const {
  return static_cast<int32_t>(std::count(ticked.begin(), ticked.end(), true));
}

bool IsValidEffectSelection(std::string_view selection) {
  // An empty selection passes, because all_of holds on no bytes.
  return std::all_of(selection.begin(), selection.end(), [](char c) {
    int32_t effect = static_cast<unsigned char>(c);
    return effect >= 1 && effect <= kEffectCount;
  });
}

std::string EncodeEffects(const EffectList& list) {
  std::string selection;
  for (int32_t i = 0; i < kEffectCount; ++i) {
    if (list.ticked[i]) selection.push_back(static_cast<char>(i + 1));
  }
  return selection;
}

void DecodeEffects(std::string_view selection, EffectList& list) {
  list.ticked.fill(false);
  for (char c : selection) {
    int32_t effect = static_cast<unsigned char>(c);
    if (effect >= 1 && effect <= kEffectCount) list.ticked[effect - 1] = true;
  }
}

}  // namespace gb
