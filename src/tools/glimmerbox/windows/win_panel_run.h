// The configuration role on Windows: the main window object reads the package and the user's
// settings, the panel dialog shows them with the live effect preview, and closing it stores every
// setting in the registry. The dialog belongs to the window the system named ("/c:1234") and is
// modal to it; without one it belongs to the foreground window, if any, without disabling it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "frame/command_line.h"
#include "frame/effect_preview.h"
#include "frame/ss_window.h"
#include "backends/win32/panel/config_dialog.h"
#include "backends/win32/panel/dib_surface.h"
#include "backends/win32/print_screen_keys.h"
#include "backends/win32/win32_services.h"
#include "trans/trans.h"

namespace gb {

class FontEngine;
class PictureCodecs;

// One configuration run on the Windows services. Also the main window object's Window: its
// screen is the preview surface.
class Win32PanelSession final : public Window {
 public:
  Win32PanelSession(Win32Services& platform, const RoleChoice& role, SettingsStore& store, FontEngine& fonts,
                    const PictureCodecs& codecs, std::filesystem::path exe);
  ~Win32PanelSession() override;

  // Reads the package and the settings and shows the panel. False when the run ends at once: the
  // package or the settings could not be read (the error message has been shown), or no window.
  bool Open();

  TSSWindow& main() { return *main_; }
  ConfigDialog& dialog() { return *dialog_; }
  EffectPreview& preview() { return *preview_; }
  TransitionEngine& engine() { return engine_; }
  DibSurface& previewSurface() { return surface_; }

  Screen& screen() override { return surface_; }
  void SetInputHandler(std::function<void(const InputEvent&)>) override {}
  void Show() override;
  void Hide() override;

 private:
  Win32Services& platform_;
  const RoleChoice role_;
  const PictureCodecs& codecs_;
  std::filesystem::path exe_;
  DibSurface surface_;
  TransitionEngine engine_;  // the effect preview's
  SaverServices services_;
  std::unique_ptr<TSSWindow> main_;
  PackageStrings strings_;  // the panel's copy: "Website..." completes the address in it
  std::unique_ptr<ConfigDialog> dialog_;
  std::optional<PrintScreenKeys> printScreenKeys_;  // on the dialog: the main window of this role
  std::unique_ptr<EffectPreview> preview_;
};

// Runs the configuration role; returns the exit status.
int RunWin32Panel(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
                  const std::filesystem::path& exe);

}  // namespace gb
