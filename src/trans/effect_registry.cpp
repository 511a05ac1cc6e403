/*
 * Turns effect numbers into names through the registry rows; a number no row holds yields an empty
 * name.
 */
#include "trans/effect_registry.h"

#include "trans/trans.h"

namespace gb {

std::string_view EffectName(int32_t effect) {
  const EffectRange* row = FindEffect(effect);
  // Offset within the row: for a row whose first number is 69, effect 69 reads names[0].
  return row ? row->names[effect - row->first] : std::string_view{};
}

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  names.reserve(kEffectCount);
  for (int32_t effect = 1; effect <= kEffectCount; ++effect) names.emplace_back(EffectName(effect));
  return names;
}

}  // namespace gb
