// The transition effects are numbered 1 to kEffectCount; 0 means no transition and any other number
// a random effect. Shared by the engine and the settings, which both check effect numbers.
#pragma once

#include <cstdint>

namespace gb {

inline constexpr int32_t kEffectCount = 116;

}  // namespace gb
