#include "trans/effect_registry.h"

#include "trans/trans.h"

namespace gb {

std::string_view EffectName(int32_t effect) {
  const EffectRange* row = FindEffect(effect);
  return row ? row->names[effect - row->first] : std::string_view{};
}

}  // namespace gb
