// Every caption of the configuration panel, kept once for both views: the settings' own come from
// the settings table (SettingRow::caption), the rest (pages, labels, groups, radio buttons,
// buttons, the publisher's link) from the panel's caption list.
#pragma once

#include <string>
#include <string_view>

namespace gb {

struct PanelCaption {
  const char* text = "";
  char mnemonic = 0;  // the letter that reaches the control from the keyboard; 0: none
};

// The caption of the control named `controlName` (the model's names: "cbMute", "tsSound",
// "btnClose", "Label13", ...); empty for a control without one. A label or group that frames a
// setting's control takes that control's name ("edSeconds" for the label before the seconds box).
PanelCaption CaptionOf(std::string_view controlName);

// The caption with `marker` before its mnemonic letter, as a toolkit wants it ('&' for Windows,
// '_' for GTK); markers already in the text are doubled, so they show as themselves.
std::string MarkedCaption(std::string_view controlName, char marker);

}  // namespace gb
