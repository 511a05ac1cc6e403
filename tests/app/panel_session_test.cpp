// The configuration run written once over the panel view, driven on the headless back end with a
// view that shows nothing: what the GTK window and the Windows dialog get from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/panel_session.h"
#include "codec/picture_codecs.h"
#include "package/writer.h"
#include "backends/headless/headless_panel_view.h"
#include "backends/headless/headless_screen.h"
#include "backends/headless/headless_services.h"
#include "settings/memory_settings_store.h"
#include "settings/panel_preview.h"
#include "test_paths.h"
#include "text/font_engine.h"

namespace gb {
namespace {

// Stored and the HasKey checks read the settings under this same title, so these tests expect the
// session to file its settings under the package's title.
constexpr const char* kPanelTitle = "Panel Saver";

class PanelSessionTest : public testing::Test {
 protected:
  // Seconds is set to 7 so that the shown and stored values can be traced back to the package. The
  // font engine is made once per test because the services built in Session borrow it by
  // reference.
  PanelSessionTest() {
    content_.header.Seconds = 7;
    content_.header.ExitKeyboard = 1;
    content_.strings.Title = kPanelTitle;
    // The package is named after the running test, so each test writes and truncates a file of its
    // own.
    package_ = std::filesystem::path(GB_TEST_OUT_DIR) / "app" /
               (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".gbx");
    std::filesystem::create_directories(package_.parent_path());
    auto fonts = MakeSystemFontEngine();
    EXPECT_TRUE(fonts);
    fonts_ = std::move(*fonts);
  }

  // A session whose factory makes a headless view, or none when `makeNone`.
  std::unique_ptr<PanelSession> Session(bool makeNone = false) {
    // The package is written again on every call, so the second block of the failing-run test
    // starts from a whole package before truncating it.
    EXPECT_TRUE(WritePackage(content_, package_).ok());
    // The factory records the model and title it is handed, which lets a test check that the
    // session made a view. When makeNone is set it returns null, and the run is then expected to
    // end with status 1.
    auto factory = [this, makeNone](ConfigPanel& panel, PanelContent content) -> std::unique_ptr<PanelView> {
      panel_ = &panel;
      // The package strings are optional; an empty title is recorded when they are absent.
      viewTitle_ = content.strings ? content.strings->Title : "";
      if (makeNone) return nullptr;
      auto view = std::make_unique<HeadlessPanelView>();
      view_ = view.get();
      return view;
    };
    return std::make_unique<PanelSession>(RoleChoice{Role::Config, {}, false, 'C', {}, std::nullopt, {}},
                                          platform_.Services(store_, *fonts_, codecs_), screen_, factory, package_);
  }

  // Returns -1 when nothing is stored under the title or the name is missing, a value that no test
  // expects. std::get throws if the stored value is not an int32_t.
  int32_t Stored(const char* name) {
    auto values = store_.Read(kPanelTitle);
    EXPECT_TRUE(values.ok() && values->has_value()) << name;
    if (!values.ok() || !values->has_value()) return -1;
    const SettingValue* value = FindSettingValue(**values, name);
    return value ? std::get<int32_t>(*value) : -1;
  }

  HeadlessServices platform_{{.window = {505, 381}}};
  HeadlessScreen screen_{kPreviewSize.width, kPreviewSize.height};
  MemorySettingsStore store_;
  std::unique_ptr<FontEngine> fonts_;
  const PictureCodecs codecs_ = MakeSystemPictureCodecs();
  PackageContent content_;
  std::filesystem::path package_;
  ConfigPanel* panel_ = nullptr;
  std::string viewTitle_;
  HeadlessPanelView* view_ = nullptr;
};

TEST_F(PanelSessionTest, ShowsTheViewOverTheModelAndClosingStoresWhatItShows) {
  auto session = Session();
  // The callback runs while the view is up, so it can see the view shown and drive the model
  // before closing.
  const int status = RunPanelSession(*session, [&] {
    ASSERT_NE(view_, nullptr);
    EXPECT_TRUE(view_->shown());
    EXPECT_EQ(panel_, &session->main().panel());
    EXPECT_EQ(viewTitle_, kPanelTitle) << "the view gets the package's strings";
    EXPECT_EQ(panel_->edSeconds.value, 7) << "the model shows the settings in force";
    EXPECT_EQ(panel_->effectNames.size(), static_cast<size_t>(kEffectCount));
    // Mute is changed through the model before the close, so the stored Mute of 1 shows that
    // closing stores what the model holds.
    panel_->SetChecked(panel_->cbMute, true);
    view_->PressClose();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(session->main().closed());
  EXPECT_FALSE(view_->shown());
  EXPECT_EQ(Stored("Seconds"), 7);
  EXPECT_EQ(Stored("Mute"), 1);
}

TEST_F(PanelSessionTest, ASignalStoresWhatTheEditBoxShowsAsCloseDoes) {
  auto session = Session();
  const int status = RunPanelSession(*session, [&] {
    // The edit goes through the view's Type, and the quit request on the loop then stands in for
    // the close button; 42 must still be stored.
    view_->Type([&] { panel_->edSeconds.SetValue(42); });
    platform_.loop().RequestQuit();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(session->main().closed());
  EXPECT_EQ(Stored("Seconds"), 42);
}

TEST_F(PanelSessionTest, ARunWithoutAViewOrPackageFailsAndStoresNothing) {
  {
    SCOPED_TRACE("no view");
    auto session = Session(/*makeNone=*/true);
    EXPECT_EQ(RunPanelSession(*session), 1);
    EXPECT_FALSE(store_.HasKey(kPanelTitle));
  }
  {
    SCOPED_TRACE("no package");
    auto session = Session();
    // Truncating the written package to 10 bytes makes it unreadable. panel_ is cleared first so
    // that the check below proves the factory was never called.
    std::filesystem::resize_file(package_, 10);
    panel_ = nullptr;
    EXPECT_EQ(RunPanelSession(*session), 1);
    EXPECT_EQ(panel_, nullptr) << "no view is made for a package that cannot be read";
    EXPECT_FALSE(session->main().failure().empty());
    EXPECT_FALSE(store_.HasKey(kPanelTitle));
  }
}

}  // namespace
}  // namespace gb
