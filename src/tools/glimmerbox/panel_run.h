// The configuration role with its GTK panel: the main window object reads the package and the
// user's settings, the panel shows them with the live effect preview, and closing it stores every
// setting.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "frame/banner_picture.h"
#include "frame/command_line.h"
#include "frame/effect_preview.h"
#include "frame/ss_window.h"
#include "backends/gtk/config_window.h"
#include "backends/gtk/gtk_screen.h"
#include "backends/gtk/gtk_services.h"
#include "trans/trans.h"

namespace gb {

class FontEngine;
class PictureCodecs;

// One configuration run: the main window object on GTK's services, the panel window and the
// effect preview. Also the main window object's Window: its screen is the preview surface.
class PanelSession final : public Window {
 public:
  PanelSession(GtkServices& gtk, const RoleChoice& role, SettingsStore& store, FontEngine& fonts,
               const PictureCodecs& codecs, std::filesystem::path exe);
  ~PanelSession() override;

  // Reads the package and the settings and shows the panel. False when the run ends at once: the
  // package or the settings could not be read (the error message has been shown).
  bool Open();

  TSSWindow& main() { return *main_; }
  ConfigWindow& window() { return *window_; }
  EffectPreview& preview() { return *preview_; }
  TransitionEngine& engine() { return engine_; }
  GtkScreen& previewScreen() { return screen_; }

  Screen& screen() override { return screen_; }
  void SetInputHandler(std::function<void(const InputEvent&)>) override {}
  void Show() override;
  void Hide() override;

 private:
  GtkServices& gtk_;
  const PictureCodecs& codecs_;
  std::filesystem::path exe_;
  GtkScreen screen_;
  TransitionEngine engine_;  // the effect preview's
  std::unique_ptr<TSSWindow> main_;
  PackageStrings strings_;  // the panel's copy: "Website..." completes the address in it
  std::unique_ptr<ConfigWindow> window_;
  std::unique_ptr<EffectPreview> preview_;
};

// Runs the configuration role; returns the exit status. No display: a one-line error on stderr
// and a failure status.
int RunPanel(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
             const std::filesystem::path& exe);

}  // namespace gb
