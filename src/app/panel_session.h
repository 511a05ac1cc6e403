// The configuration role, written once over the panel view: the main window object reads the
// package and the user's settings, a toolkit's panel view shows them with the live effect preview,
// and closing it stores every setting. A back end gives the services, the preview's surface and a
// way to make its view.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frame/command_line.h"
#include "frame/effect_preview.h"
#include "frame/ss_window.h"
#include "platform/panel_view.h"
#include "platform/saver_services.h"
#include "trans/trans.h"

namespace gb {

// Makes the toolkit's view over the model; null when no window could be made.
using PanelViewFactory = std::function<std::unique_ptr<PanelView>(ConfigPanel& panel, PanelContent content)>;

// One configuration run. Also the main window object's Window: its screen is the preview surface.
class PanelSession final : public Window {
 public:
  PanelSession(const RoleChoice& role, SaverServices services, Screen& previewScreen, PanelViewFactory makeView,
               std::filesystem::path exe);
  ~PanelSession() override;
  PanelSession(const PanelSession&) = delete;
  PanelSession& operator=(const PanelSession&) = delete;

  // Reads the package and the settings and shows the panel. False when the run ends at once: the
  // package or the settings could not be read (the error message has been shown), or no view.
  bool Open();

  TSSWindow& main() { return *main_; }
  PanelView& view() { return *view_; }
  EffectPreview& preview() { return *preview_; }
  TransitionEngine& engine() { return engine_; }
  EventLoop& loop() { return *services_.loop; }

  Screen& screen() override { return previewScreen_; }
  void SetInputHandler(std::function<void(const InputEvent&)>) override {}
  void Show() override;
  void Hide() override;

 private:
  SaverServices services_;
  Screen& previewScreen_;
  PanelViewFactory makeView_;
  std::filesystem::path exe_;
  TransitionEngine engine_;  // the effect preview's
  std::unique_ptr<TSSWindow> main_;
  PackageStrings strings_;
  std::unique_ptr<PanelView> view_;
  std::unique_ptr<EffectPreview> preview_;
};

inline constexpr int kPanelFailureStatus = 1;

// Opens the session and runs its loop until the panel closes; `opened` runs in between. The exit
// status: a failure when the main window object failed, or when the panel never came up without
// the role ending by itself.
int RunPanelSession(PanelSession& session, const std::function<void()>& opened = {});

}  // namespace gb
