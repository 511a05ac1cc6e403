// The effect selection: which of the numbered transition effects the show draws from. Stored as a
// string of one byte per selected effect, the byte's value being the effect number (1 to
// kEffectCount); shown in the configuration panel as a check list in effect-number order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/effects.h"

namespace gb {

// `lbEffects`: one tick box per effect, entry i for effect number i + 1.
struct EffectList {
  std::array<bool, kEffectCount> ticked{};
  int32_t itemIndex = -1;  // the highlighted entry, whose effect the preview plays; -1 = none

  int32_t TickedCount() const;
};

// True when every byte of `selection` is an effect number 1 to kEffectCount.
bool IsValidEffectSelection(std::string_view selection);

// The selection string of the ticked entries, in ascending effect order, each effect once.
std::string EncodeEffects(const EffectList& list);

// Unticks every entry, then ticks the entry of each byte of `selection`. A repeated byte ticks its
// entry once. Bytes that are no effect number are skipped (reading refuses them before they get
// here).
void DecodeEffects(std::string_view selection, EffectList& list);

}  // namespace gb
