/*
 * Looks up the caption and keyboard letter of any configuration-panel control by its name, then
 * renders a caption in the form a toolkit expects. CaptionOf checks the settings table first and
 * then this file's fixed list of the other controls. MarkedCaption builds on CaptionOf. Both
 * lookups are linear scans. A name found in neither list gives an empty caption with no mnemonic.
 */
#include "settings/panel_captions.h"

#include <algorithm>
#include <iterator>

#include "settings/setting_table.h"

namespace gb {
namespace {

// One entry of the fixed list; entries that give no letter get mnemonic 0 from PanelCaption's
// default.
struct CaptionRow {
  const char* controlName;
  PanelCaption caption;
};

// The captions of the controls that are no setting's.
const CaptionRow kCaptions[] = {
    {"tsGeneral", {"General"}},
    {"tsPosition", {"Position"}},
    {"tsEffects", {"Effects"}},
    {"tsSound", {"Sound"}},
    {"tsBehavior", {"Behavior"}},

    {"GroupBox3", {"Image Duration"}},
    {"Label13", {"seconds"}},
    {"rbSequential", {"Sequential", 'S'}},
    {"rbRandom", {"Random", 'R'}},
    {"rbMixed", {"Mixed", 'M'}},
    {"GroupBox2", {"Startup"}},

    {"rbSizeResize", {"Resize to fit screen *", 'R'}},
    {"rbSizeResizeBig", {"Resize only if too big to fit screen *", 'o'}},
    {"rbSizeStretch", {"Stretch to fit screen", 'S'}},
    {"rbSizeNone", {"Do not change size", 'D'}},
    {"Label37", {"* Maintains aspect ratio"}},
    {"gbPosition", {"Item Position"}},
    {"rbPosCenter", {"Center", 'C'}},
    {"rbPosRandom", {"Random position", 'a'}},

    {"btnSelectAll", {"Select All"}},
    {"btnSelectNone", {"Select None"}},
    {"Label16", {"Smooth"}},
    {"Label26", {"Fast"}},

    {"GroupBox10", {"General"}},
    {"GroupBox1", {"Playlist"}},
    {"GroupBox12", {"Exit Conditions"}},

    {"btnAbout", {"About..."}},
    {"btnWebsite", {"Website..."}},
    {"btnClose", {"Close"}},
    {"Link", {"This screen saver was created with Glimmerbox"}},
};

}  // namespace

PanelCaption CaptionOf(std::string_view controlName) {
  // A setting's row takes precedence, so a name present in both lists gets the setting's caption.
  if (const SettingRow* row = SettingOfControl(controlName)) return {row->caption, row->mnemonic};
  auto row = std::find_if(std::begin(kCaptions), std::end(kCaptions), [&](const CaptionRow& r) { return controlName == r.controlName; });
  return row == std::end(kCaptions) ? PanelCaption{} : row->caption;
}

std::string MarkedCaption(std::string_view controlName, char marker) {
  const PanelCaption caption = CaptionOf(controlName);
  const std::string_view text = caption.text;
  // Only the first occurrence of the letter is marked, matched case-sensitively. For example,
  // "Random position" with 'a' marks index 1 and gives "R&andom position". A letter absent from
  // the text gives npos, so no marker is added.
  const size_t mnemonic = caption.mnemonic ? text.find(caption.mnemonic) : std::string_view::npos;
  std::string marked;
  for (size_t i = 0; i < text.size(); ++i) {
    // A marker already in the text is doubled, so with '&' the text "A&B" becomes "A&&B".
    if (i == mnemonic || text[i] == marker) marked += marker;
    marked += text[i];
  }
  return marked;
}

}  // namespace gb
