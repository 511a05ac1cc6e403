// A whole saver run on the headless back end: a package written to a temporary file, settings in
// memory, the virtual clock, and a window whose screen and input the test controls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/saver_run.h"
#include "codec/picture_codecs.h"
#include "frame/ss_window.h"
#include "package/writer.h"
#include "backends/headless/headless_services.h"
#include "platform/system_dirs.h"
#include "settings/memory_settings_store.h"
#include "text/font_engine.h"
#include "trans/trans.h"
#include "test_paths.h"

namespace gb::test {

// A solid opaque picture of one colour (0x00BBGGRR), as BMP file bytes.
inline std::string SolidBmp(uint32_t color, int32_t w = 64, int32_t h = 48) {
  Bitmap32 b(w, h);
  b.Fill(ColorToPixel(color));
  auto bytes = EncodeBmp(b.view());
  return std::string(bytes.begin(), bytes.end());
}

// Item i is a solid picture of Colour(i), stretched over the screen (size mode 1), so the screen
// tells which item is on show.
inline uint32_t ItemColour(int i) { return 0x00101010u * static_cast<uint32_t>(i + 1) + 0x00000040u; }

struct ShownItem {
  uint32_t time;
  int32_t item;
  int32_t effect;
  int32_t steps;
};

class SaverRun : public ::testing::Test {
 protected:
  static constexpr Size kScreen{320, 200};

  SaverRun() : platform_({kScreen, kScreen}) {
    content_.header.Seconds = 5;
    content_.header.EffectSpeed = 10;
    content_.header.Stretch = 1;
    content_.header.GradientStyle = 1;
    content_.header.ExitMouseMove = 1;
    content_.header.ExitMouseButton = 1;
    content_.header.ExitKeyboard = 1;
    content_.header.ExitESC = 1;
    content_.strings.Title = "Test Saver";
    packageFile_ = std::filesystem::path(GB_TEST_OUT_DIR) / "frame" /
                   (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".gbx");
    std::filesystem::create_directories(packageFile_.parent_path());
  }

  ~SaverRun() override { run_.reset(); }

  void AddItems(int count) {
    for (int i = 0; i < count; ++i) {
      ItemEntry e;
      e.record.Ext = ".bmp";
      e.record.SizeMode = 1;
      e.data = PayloadSource::Bytes(SolidBmp(ItemColour(i)));
      content_.items.push_back(std::move(e));
    }
  }

  // Writes the package and starts the saver role (or the role given). Returns Start()'s result.
  bool StartRole(Role role = Role::Saver) {
    Status written = WritePackage(content_, packageFile_);
    EXPECT_TRUE(written) << (written ? "" : written.message());
    return StartOnPackageFile(role);
  }

  // Starts the role on the package file as it stands (a test may have damaged it).
  bool StartOnPackageFile(Role role = Role::Saver) {
    auto fonts = MakeSystemFontEngine();
    EXPECT_TRUE(fonts);
    fonts_ = std::move(*fonts);
    SaverServices services = platform_.Services(*settings_, *fonts_, codecs_);
    services.publisherPage = "https://publisher.example/";
    RoleChoice choice = FullScreenSaverRole();
    choice.role = role;
    choice.window = hostWindow_;
    run_ = std::make_unique<gb::SaverRun>(choice, services, window_, packageFile_);
    main_ = &run_->main();
    engine_ = &run_->engine();
    main_->driver().onItemShown = [this](int32_t item, int32_t effect, int32_t steps) {
      shown_.push_back({clock_.Ticks(), item, effect, steps});
    };
    loop_.SetBusy([this] { return engine_->TransitionPending(); });
    return run_->Start();
  }

  // The main window object goes while the engine stays (a transition may still be painting).
  void EndMainWindow() {
    run_->EndMainWindow();
    main_ = nullptr;
  }

  // Runs the loop until it quits or the clock reaches `until` (the run is then ended as a
  // SIGTERM would end it, and the loop runs on to its end).
  void RunUntil(uint32_t until) {
    loop_.At(until, [this] {
      if (!main_->closed()) loop_.Quit();
    });
    loop_.Run();
  }

  void At(uint32_t time, InputEvent event) {
    loop_.At(time, [this, event] { window_.Inject(event); });
  }

  std::vector<int32_t> ShownOrder() const {
    std::vector<int32_t> order;
    for (const ShownItem& s : shown_) order.push_back(s.item);
    return order;
  }

  Pixel ScreenPixel(int x = 160, int y = 120) { return window_.headlessScreen().bitmap().At(x, y); }

  // The back end's parts, under the names the tests use.
  HeadlessServices platform_;
  PumpMainThread& pump_ = platform_.pump();
  VirtualClock& clock_ = platform_.clock();
  HeadlessEventLoop& loop_ = platform_.loop();
  HeadlessDesktop& desktop_ = platform_.desktop();
  HeadlessShell& shell_ = platform_.shell();
  HeadlessWindow& window_ = platform_.window();
  MemorySettingsStore store_;
  SettingsStore* settings_ = &store_;  // the store the run reads; a test may put a file's in its place
  PackageContent content_;
  std::filesystem::path packageFile_;
  std::unique_ptr<FontEngine> fonts_;
  const PictureCodecs codecs_ = MakeSystemPictureCodecs();
  std::unique_ptr<gb::SaverRun> run_;  // made when the role starts
  TSSWindow* main_ = nullptr;           // the run's
  TransitionEngine* engine_ = nullptr;  // the run's
  std::vector<ShownItem> shown_;
  // Set before starting: the saver draws inside this host's window, as under XScreenSaver.
  std::optional<uint64_t> hostWindow_;
};

}  // namespace gb::test
