// The configuration panel and the about window on Windows: the dialog built from the panel model
// (pages, captions, accelerators, sizes at a resolution), the user's changes made through the
// controls' own window messages reaching the model, Enter and Escape pressing Close, the preview
// surface on screen, and a whole configuration run that stores its settings in the registry and
// is modal to the window named on its command line.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/effects.h"
#include "codec/picture_codecs.h"
#include "frame/command_line.h"
#include "package/package_fixture.h"
#include "backends/win32/panel/about_dialog.h"
#include "backends/win32/panel/config_dialog.h"
#include "backends/win32/panel/panel_layout.h"
#include "backends/win32/panel/system_functions.h"
#include "backends/win32/registry_settings_store.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_text.h"
#include "settings/panel_preview.h"
#include "text/font_engine.h"
#include "trans/trans.h"
#include "win_panel_run.h"

namespace gb {
namespace {

// Builds the configuration dialog from a ConfigPanel model on its own event loop, drives its
// controls with the same window messages the system would send, and then reads back either the
// windows' own state or the settings derived from the model. PanelFixture owns the loop, model,
// strings, preview surface and a recording shell; Build must run before any lookup by name, and
// Pump drains posted messages so that posted keys and closes take effect. Small helpers read
// captions, tab texts, visibility and client sizes straight from the windows. The last test runs a
// whole configuration session against a packed scratch package and a test registry key.
class RecordingShell final : public Shell {
 public:
  // Records each target instead of opening it, in call order and with duplicates kept, so a test
  // can compare the whole sequence.
  void Open(const std::string& target) override { opened.push_back(target); }
  std::vector<std::string> opened;
};

std::string TextOf(HWND hwnd) {
  // Captions longer than 255 characters come back cut short; GetWindowTextW always ends the buffer
  // with a null.
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return Utf8FromWideLossy(text);
}

// The captions of a window's child controls, in creation order (which is their z-order).
std::vector<std::string> CaptionsIn(HWND parent) {
  std::vector<std::string> captions;
  // Walks only the direct children, sibling by sibling, so controls nested inside another child
  // window are not listed.
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    // Only the button and static classes count; group boxes, check boxes and radio buttons are
    // button class, so edits, lists, trackbars and spin buttons drop out of the expected lists.
    if (std::wstring(cls) == WC_BUTTONW || std::wstring(cls) == WC_STATICW) captions.push_back(TextOf(child));
  }
  return captions;
}

std::vector<std::string> TabCaptions(HWND tabs) {
  std::vector<std::string> captions;
  // The count comes back as an LRESULT; each tab's text is read through a 64-character buffer.
  const auto count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    captions.push_back(Utf8FromWideLossy(text));
  }
  return captions;
}

// Shown by its own style, whether its window is on screen or not.
bool Shown(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

Size ClientSize(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  // A client rectangle always starts at 0,0, so right and bottom are the width and height.
  return {r.right, r.bottom};
}

// A panel on its own loop with the model at its design states and nothing ticked. It is shown
// only where a test looks at the screen: under Wine without a window manager every window shown
// and hidden costs about a second.
struct PanelFixture {
  // Takes the value without checking, so a failed loop creation ends the test there.
  std::unique_ptr<Win32EventLoop> loop = std::move(Win32EventLoop::Create().value());
  ConfigPanel panel;
  PackageStrings strings;
  // The surface the dialog shows in its preview window, at the preview's design size.
  DibSurface preview{kPreviewSize};
  RecordingShell shell;
  std::unique_ptr<ConfigDialog> dialog;
  // Incremented by the callbacks Build installs; the tests expect exactly one close per run.
  int closes = 0;
  int effectClicks = 0;

  // By default there is no banner and the dialog stays hidden.
  void Build(bool banner = false, bool show = false) {
    strings.Title = "Panel Test";
    panel.effectNames = EffectNames();  // the main window object gives them in a real run
    ConfigDialogContent content;
    content.strings = &strings;
    content.banner = banner;
    content.publisherPage = "https://publisher.example/";
    dialog = std::make_unique<ConfigDialog>(panel, std::move(content), shell, preview, *loop);
    // A fatal assertion in a helper returns only from Build, so the test goes on with a null or
    // broken dialog.
    ASSERT_TRUE(dialog->ok());
    // The callbacks are set after construction, so anything the constructor triggers is not
    // counted.
    dialog->onClose = [this] { ++closes; };
    dialog->onEffectClick = [this] { ++effectClicks; };
    if (show) dialog->Show();
    // Drains the messages queued while the controls were created, before a test sends its own.
    Pump();
  }
  void Pump(int rounds = 10) {
    // Runs a fixed number of rounds rather than until idle, so a message posted during the last
    // round may still be waiting.
    for (int i = 0; i < rounds; ++i) loop->PumpOnce(2);
  }
  // Looks a control up by its design name; an absent control gives nullptr, which the banner check
  // relies on.
  HWND operator[](const char* name) const { return dialog->Find(name); }
};

TEST(PanelLayout, ScalesCornersForTheMonitorsResolution) {
  struct Case {
    Box design;
    int dpi;
    Box scaled;
  } cases[] = {
      {{418, 263, 75, 25}, 96, {418, 263, 75, 25}},
      {{418, 263, 75, 25}, 120, {523, 329, 93, 31}},
      {{418, 263, 75, 25}, 144, {627, 395, 113, 37}},  // 627 and 739.5 round away from zero
      {{418, 263, 75, 25}, 192, {836, 526, 150, 50}},
      // Neighbours stay edge to edge: the second starts where the first ends.
      {{0, 0, 3, 3}, 144, {0, 0, 5, 5}},
      {{3, 3, 3, 3}, 144, {5, 5, 4, 4}},
  };
  // Corners are scaled and the size derived from them: at 120 dpi the left edge is 522.5 → 523 and
  // the right is 493 × 1.25 = 616.25 → 616, so the width is 93. At 144 dpi, 3..6 becomes 4.5 → 5
  // and 9, giving width 4, which is why neighbours stay edge to edge.
  for (const Case& c : cases) EXPECT_EQ(ScaleForDpi(c.design, c.dpi), c.scaled) << c.dpi;
  // The banner strip is 69 design pixels high, so the client is 381 with it and 312 without.
  EXPECT_EQ(PanelClientHeight(true), 381);
  EXPECT_EQ(PanelClientHeight(false), 381 - 69);
}

TEST(ConfigDialog, HasTheDesignedClientAreaAtItsResolution) {
  for (bool banner : {true, false}) {
    PanelFixture f;
    f.Build(banner);
    const int dpi = f.dialog->dpi();
    EXPECT_EQ(ClientSize(f.dialog->hwnd()),
              (Size{ScaleForDpi(505, dpi), ScaleForDpi(PanelClientHeight(banner), dpi)}))
        << "banner " << banner;
    EXPECT_EQ(f["imgBanner"] != nullptr, banner);
    // The page control sits 7 pixels below the banner strip, or at the top without one.
    RECT tabs{};
    GetWindowRect(f["PageControl"], &tabs);
    // Converts the screen rectangle, read as two POINTs, into the dialog's client coordinates.
    MapWindowPoints(nullptr, f.dialog->hwnd(), reinterpret_cast<POINT*>(&tabs), 2);
    EXPECT_EQ(tabs.top, ScaleForDpi((banner ? 69 : 0) + 7, dpi));
    const Box preview = ScaleForDpi(Box{250, 77, 121, 97}, dpi);  // Panel3, its edge one pixel wide
    // The image lies inside a one-pixel edge on every side, so it is two pixels narrower and
    // shorter than the scaled panel.
    EXPECT_EQ(ClientSize(f["ImgPreviewTrans"]), (Size{preview.w - 2, preview.h - 2}));
  }
}

TEST(ConfigDialog, LaysItselfOutAgainOnAMonitorOfAnotherResolution) {
  PanelFixture f;
  f.Build(true);
  RECT suggested{10, 10, 900, 700};
  // The message is sent directly, carrying 144 for both axes and a suggested rectangle larger than
  // the dialog needs.
  SendMessageW(f.dialog->hwnd(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(f.dialog->dpi(), 144);
  // The client follows the 505 by 381 design scaled to 144, not the size of the suggested
  // rectangle.
  EXPECT_EQ(ClientSize(f.dialog->hwnd()), (Size{758, 572}));  // 757.5 and 571.5, rounded up
  RECT close{};
  GetWindowRect(f["btnClose"], &close);
  MapWindowPoints(nullptr, f.dialog->hwnd(), reinterpret_cast<POINT*>(&close), 2);
  // The Close button's design top includes the 69-pixel banner above its page position.
  const Box expected = ScaleForDpi(Box{418, 69 + 263, 75, 25}, 144);
  EXPECT_EQ((Box{close.left, close.top, close.right - close.left, close.bottom - close.top}), expected);
  const Box preview = ScaleForDpi(Box{250, 77, 121, 97}, 144);  // Panel3, its edge one pixel wide
  EXPECT_EQ(ClientSize(f["ImgPreviewTrans"]), (Size{preview.w - 2, preview.h - 2}));
}

TEST(ConfigDialog, ShowsTheModelsPagesWithTheirCaptions) {
  struct Case {
    const char* what;
    std::function<void(ConfigPanel&)> adapt;
    std::vector<std::string> tabs;
  } cases[] = {
      {"every page", [](ConfigPanel&) {}, {"General", "Position", "Effects", "Sound", "Behavior"}},
      {"no sound, no effects", [](ConfigPanel& p) { p.tsSound.visible = p.tsEffects.visible = false; },
       {"General", "Position", "Behavior"}},
      {"only effects", [](ConfigPanel& p) { p.tsGeneral.visible = p.tsPosition.visible = p.tsSound.visible = p.tsBehavior.visible = false; },
       {"Effects"}},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    c.adapt(f.panel);
    f.Build();
    // Only pages whose flag is still visible get a tab, in the model's order.
    EXPECT_EQ(TabCaptions(f["PageControl"]), c.tabs) << c.what;
    // The page on show is the first tab's.
    EXPECT_TRUE(Shown(f[("ts" + c.tabs.front()).c_str()]));
  }

  PanelFixture f;
  f.Build();
  const std::vector<std::vector<std::string>> pages = {
      {"Image Duration", "&Display each image for", "seconds", "Item Order", "&Sequential", "&Random", "&Mixed", "Startup",
       "S&tart image painting on Desktop"},
      {"Item Size", "&Resize to fit screen *", "Resize &only if too big to fit screen *", "&Stretch to fit screen",
       "&Do not change size", "* Maintains aspect ratio", "Item Position", "&Center", "R&andom position"},
      {"Selection", "Select All", "Select None", "Speed", "Smooth", "Fast"},
      {"General", "&Mute sounds", "Playlist", "&Repeat playlist", "&Shuffle playlist item order",
       "S&elect and play just one random playlist item"},
      {"Exit Conditions", "&Mouse Move", "Mouse &Button Click", "&Keyboard Button", "&ESC Button"},
  };
  // page(i) here indexes all five pages in model order; the captions come back in creation order.
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(CaptionsIn(f.dialog->page(static_cast<int>(i))), pages[i]) << i;
  EXPECT_EQ(TextOf(f["btnAbout"]), "About...");
  EXPECT_EQ(TextOf(f["btnWebsite"]), "Website...");
  EXPECT_EQ(TextOf(f["btnClose"]), "Close");
  EXPECT_EQ(TextOf(f["Link"]), "This screen saver was created with Glimmerbox");
  EXPECT_EQ(TextOf(f.dialog->hwnd()), "Panel Test");

  HWND list = f["lbEffects"];
  // The list holds one row per effect; effect numbers start at 1, so effect n is row n − 1.
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), kEffectCount);
  for (int32_t effect : {1, 58, kEffectCount}) {
    wchar_t text[128] = {};
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(effect - 1), reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(Utf8FromWideLossy(text), std::string(EffectName(effect)));
  }
}

// A click on a control as the system delivers it: the control's page is shown first, as a user
// would have to.
void Click(PanelFixture& f, const char* name, int page) {
  // Shows the page before the click, because the control only gets the click as a user would reach
  // it.
  f.dialog->ShowPage(page);
  SendMessageW(f[name], BM_CLICK, 0, 0);
}

TEST(ConfigDialog, ChangesMadeThroughTheControlsAreWhatCloseStores) {
  struct Case {
    const char* what;
    std::function<void(PanelFixture&)> act;
    std::function<void(const Settings&)> check;
  } cases[] = {
      {"a check box", [](PanelFixture& f) { Click(f, "cbExitEscape", 4); }, [](const Settings& s) { EXPECT_TRUE(s.ExitESC); }},
      {"a sound box", [](PanelFixture& f) { Click(f, "cbMute", 3); }, [](const Settings& s) { EXPECT_TRUE(s.Mute); }},
      {"the order", [](PanelFixture& f) { Click(f, "rbMixed", 0); }, [](const Settings& s) { EXPECT_EQ(s.DisplayOrder, 2); }},
      {"stretch", [](PanelFixture& f) { Click(f, "rbSizeStretch", 1); }, [](const Settings& s) { EXPECT_EQ(s.Stretch, 1); }},
      {"original size at a random place",
       [](PanelFixture& f) {
         Click(f, "rbSizeNone", 1);
         Click(f, "rbPosRandom", 1);
       },
       [](const Settings& s) { EXPECT_EQ(s.Stretch, 3); }},
      {"the speed",
       [](PanelFixture& f) {
         f.dialog->ShowPage(2);
         HWND track = f["tbEffectSpeed"];
         SendMessageW(track, TBM_SETPOS, TRUE, 9);
         // TBM_SETPOS sends no notification, so the test sends the WM_HSCROLL that the trackbar's
         // parent would get when a drag ends.
         SendMessageW(GetParent(track), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(track));
       },
       [](const Settings& s) { EXPECT_EQ(s.EffectSpeed, 9); }},
      {"the seconds typed", [](PanelFixture& f) { SetWindowTextW(f["edSeconds"], L"12"); },
       [](const Settings& s) { EXPECT_EQ(s.Seconds, 12); }},
      {"too many seconds", [](PanelFixture& f) { SetWindowTextW(f["edSeconds"], L"99"); },
       [](const Settings& s) { EXPECT_EQ(s.Seconds, 60); }},
      {"the spin button",
       [](PanelFixture& f) {
         HWND spin = f["edSecondsButtons"];
         SendMessageW(spin, UDM_SETPOS32, 0, 7);  // sets the edit's text, as a click on the arrows does
       },
       [](const Settings& s) { EXPECT_EQ(s.Seconds, 7); }},
      {"select all", [](PanelFixture& f) { Click(f, "btnSelectAll", 2); },
       [](const Settings& s) { EXPECT_EQ(s.Effect.size(), static_cast<size_t>(kEffectCount)); }},
      {"one effect ticked",
       [](PanelFixture& f) {
         f.dialog->ShowPage(2);
         LVITEMW item{};
         item.stateMask = LVIS_STATEIMAGEMASK;
         // State image 2 is the ticked box in a check-box list view; row 4 is effect 5, so Effect
         // holds the single byte 5.
         item.state = INDEXTOSTATEIMAGEMASK(2);
         SendMessageW(f["lbEffects"], LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&item));
       },
       [](const Settings& s) { EXPECT_EQ(s.Effect, std::string("\x05", 1)); }},
  };
  // Each case builds a fresh fixture, so earlier clicks never leak into the next check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelFixture f;
    f.Build();
    c.act(f);
    f.Pump();
    // Leaving the spin box shows the value kept.
    SetFocus(f["btnClose"]);
    // Close is pressed directly; the settings are then read back from the model, not from the
    // controls.
    f.dialog->PressClose();
    EXPECT_EQ(f.closes, 1);
    c.check(SettingsFromControls(f.panel));
  }
}

TEST(ConfigDialog, ShowsWhatTheModelsRulesMake) {
  PanelFixture f;
  f.Build();
  // Unticking every exit box leaves the last one ticked.
  for (const char* box : {"cbExitMouseMove", "cbExitMouseButton", "cbExitKeyboard"}) Click(f, box, 4);
  // The model refuses to untick the last exit box, so both the control and the model keep it
  // ticked.
  EXPECT_EQ(SendMessageW(f["cbExitKeyboard"], BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(f.panel.cbExitKeyboard.checked);

  // The position group follows the size.
  Click(f, "rbSizeNone", 1);
  // With the original size the position group is enabled; stretching disables the group and its
  // buttons.
  EXPECT_TRUE(IsWindowEnabled(f["rbPosCenter"]));
  EXPECT_TRUE(IsWindowEnabled(f["gbPosition"]));
  Click(f, "rbSizeStretch", 1);
  EXPECT_FALSE(IsWindowEnabled(f["rbPosRandom"]));
  EXPECT_FALSE(IsWindowEnabled(f["gbPosition"]));

  // Select None unticks the list shown.
  Click(f, "btnSelectAll", 2);
  Click(f, "btnSelectNone", 2);
  const UINT state = static_cast<UINT>(SendMessageW(f["lbEffects"], LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK));
  // The state image index sits in bits 12 to 15; index 1 is the unticked box.
  EXPECT_EQ(state >> 12, 1u);
}

TEST(ConfigDialog, WithOneSoundThePlaylistGroupEndsBelowRepeat) {
  PanelFixture f;
  f.panel.cbShuffle.visible = false;
  f.panel.cbPlayOneRandom.visible = false;
  f.Build();
  // Shown reads each control's own style, so the result does not depend on which page is showing.
  f.dialog->ShowPage(3);
  EXPECT_FALSE(Shown(f["cbShuffle"]));
  EXPECT_FALSE(Shown(f["cbPlayOneRandom"]));
  EXPECT_TRUE(Shown(f["cbLoop"]));
  RECT group{};
  RECT loop{};
  GetWindowRect(f["GroupBox1"], &group);
  GetWindowRect(f["cbLoop"], &loop);
  // The group box is shortened to end 10 design pixels below the last box still shown.
  EXPECT_EQ(group.bottom - loop.bottom, ScaleForDpi(10, f.dialog->dpi()));
}

TEST(ConfigDialog, EnterAndEscapePressClose) {
  for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
    for (const char* focus : {"edSeconds", "cbExitEscape", "lbEffects"}) {
      PanelFixture f;
      f.Build();
      // Posted to the focused-control candidate rather than the dialog, so the key must be caught
      // on its way through the loop; Pump lets it arrive.
      PostMessageW(f[focus], WM_KEYDOWN, key, 0);
      f.Pump();
      EXPECT_EQ(f.closes, 1) << "key " << key << " in " << focus;
    }
  }
  PanelFixture f;
  f.Build();
  // Sent synchronously, so the close is counted without pumping.
  SendMessageW(f.dialog->hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(f.closes, 1) << "the close box";
}

// Seconds typed into the box and the panel closed with the focus still in it, by every way there
// is: the box's number is what Close stores.
TEST(ConfigDialog, SecondsTypedAreStoredHoweverThePanelCloses) {
  const struct {
    const char* how;
    std::function<void(PanelFixture&)> close;
  } kCloses[] = {
      {"Enter", [](PanelFixture& f) { PostMessageW(f["edSeconds"], WM_KEYDOWN, VK_RETURN, 0); }},
      {"Escape", [](PanelFixture& f) { PostMessageW(f["edSeconds"], WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"the close box", [](PanelFixture& f) { PostMessageW(f.dialog->hwnd(), WM_CLOSE, 0, 0); }},
  };
  for (const auto& c : kCloses) {
    SCOPED_TRACE(c.how);
    PanelFixture f;
    f.Build();
    HWND seconds = f["edSeconds"];
    SetFocus(seconds);
    // Selects the whole text so the typed digits replace the seconds already there.
    SendMessageW(seconds, EM_SETSEL, 0, -1);
    // The characters go straight to the box, and the focus stays there when the panel closes, so
    // the value reaches the model only through the close path.
    for (wchar_t key : {L'1', L'7'}) SendMessageW(seconds, WM_CHAR, key, 0);
    c.close(f);
    f.Pump();
    EXPECT_EQ(f.closes, 1);
    EXPECT_EQ(SettingsFromControls(f.panel).Seconds, 17);
  }
}

TEST(ConfigDialog, ListClicksAskForPreviewsAndTheSurfaceIsOnScreen) {
  PanelFixture f;
  f.Build(false, true);
  f.dialog->ShowPage(2);
  LVITEMW item{};
  item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
  // Selecting and focusing row 114 makes the list notify its parent, which sets the model's index
  // and calls onEffectClick once.
  SendMessageW(f["lbEffects"], LVM_SETITEMSTATE, 114, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(f.panel.lbEffects.itemIndex, 114);
  EXPECT_EQ(f.effectClicks, 1);

  // What the engine paints shows in the preview window.
  BitmapView buffer = f.preview.buffer();
  // Read as alpha, red, green, blue from high byte to low, which is what RGB(0x20, 0xC0, 0x40)
  // checks below.
  for (int32_t y = 0; y < buffer.height; ++y) std::fill_n(buffer.Row(y), buffer.width, 0xFF20C040u);
  f.preview.Invalidate(Rect::FromSize(kPreviewSize));
  f.preview.Present();
  // Lets the window repaint from the presented buffer before its pixels are read.
  f.Pump();
  HWND surface = f["ImgPreviewTrans"];
  HDC dc = GetDC(surface);
  const Size size = ClientSize(surface);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x20, 0xC0, 0x40));
  // Checking the far corner too shows the picture covers the whole client area.
  EXPECT_EQ(GetPixel(dc, size.width - 1, size.height - 1), RGB(0x20, 0xC0, 0x40));
  ReleaseDC(surface, dc);
}

TEST(ConfigDialog, LinksOpenThroughTheShell) {
  PanelFixture f;
  f.strings.WebsiteLink = "Example.COM/saver";
  f.Build();
  SendMessageW(f["btnWebsite"], BM_CLICK, 0, 0);
  SendMessageW(f["btnWebsite"], BM_CLICK, 0, 0);
  // A static reports a click to its parent as WM_COMMAND with STN_CLICKED; the footer link opens
  // the publisher page.
  SendMessageW(f.dialog->hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(f["Link"]), STN_CLICKED),
               reinterpret_cast<LPARAM>(f["Link"]));
  EXPECT_EQ(f.shell.opened,
            (std::vector<std::string>{"http://Example.COM/saver", "http://Example.COM/saver", "https://publisher.example/"}));
}

// Builds package strings with only the title, about text and website link set.
PackageStrings Strings(std::string title, std::string about, std::string website) {
  PackageStrings s;
  s.Title = std::move(title);
  s.AboutText = std::move(about);
  s.WebsiteLink = std::move(website);
  return s;
}

TEST(AboutDialog, ShowsThePackagesStringsOrItsDefaultsAndEnterClosesIt) {
  struct Case {
    const char* what;
    PackageStrings strings;
    std::string title;
    std::string text;
    bool link;
  } cases[] = {
      {"empty strings", {}, "Screen Saver", "Glimmerbox 0.1.0\r\nA slideshow screen saver.", false},
      {"the package's", Strings("Sea", "By me", "http://sea.example/"), "Sea", "By me", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto loop = std::move(Win32EventLoop::Create().value());
    RecordingShell shell;
    bool seen = false;
    // The callback gets the about window while it runs; the Enter posted to the OK button closes
    // it, so the call can return.
    ShowAboutDialog(nullptr, c.strings, shell, *loop, [&](HWND about) {
      seen = true;
      const int dpi = WindowDpi(about);
      // The design client area is 354 by 211.
      EXPECT_EQ(ClientSize(about), (Size{ScaleForDpi(354, dpi), ScaleForDpi(211, dpi)}));
      EXPECT_EQ(TextOf(GetDlgItem(about, AboutDialogNames::kTitle)), c.title);
      EXPECT_EQ(TextOf(GetDlgItem(about, AboutDialogNames::kText)), c.text);
      EXPECT_NE(SendMessageW(GetDlgItem(about, AboutDialogNames::kIcon), STM_GETICON, 0, 0), 0) << "the program's icon";
      HWND link = GetDlgItem(about, AboutDialogNames::kLink);
      EXPECT_EQ(link != nullptr, c.link);
      if (link) {
        EXPECT_EQ(TextOf(link), c.strings.WebsiteLink);
        // Clicking the link before closing makes the shell record exactly one opened target.
        SendMessageW(about, WM_COMMAND, MAKEWPARAM(AboutDialogNames::kLink, STN_CLICKED), reinterpret_cast<LPARAM>(link));
      }
      PostMessageW(GetDlgItem(about, IDOK), WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(shell.opened, c.link ? std::vector<std::string>{c.strings.WebsiteLink} : std::vector<std::string>{});
  }
}

// A whole configuration run, as the display settings start it with "/c:<their window>".
TEST(PanelRun, StoresEveryChangeInTheRegistryAndIsModalToItsOwner) {
  test::ScratchDir dir;
  PackageContent content;
  content.strings.Title = "Panel Run";
  content.header.Seconds = 7;  // the package's default, in force while the registry has none
  const std::filesystem::path saver = dir / "panel.scr";
  test::Packed(content, saver);
  // A test key under the current user, deleted before the run so no earlier values remain, and
  // again at the end.
  const std::wstring parent = L"Software\\Glimmerbox Tests\\PanelRun";
  RegDeleteTreeW(HKEY_CURRENT_USER, parent.c_str());
  RegistrySettingsStore store(HKEY_CURRENT_USER, parent);

  // A plain visible static window plays the owner the display settings would pass.
  HWND owner = CreateWindowExW(0, L"STATIC", L"Screen Saver Settings", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 260,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  // The owner's handle goes on the command line as a decimal number after "/c:".
  const RoleChoice role = ChooseRole(std::vector<std::string>{"/c:" + std::to_string(reinterpret_cast<uintptr_t>(owner))}, "");
  ASSERT_EQ(role.role, Role::Config);
  EXPECT_EQ(PanelOwner(role.parent), std::make_pair(owner, true));

  auto platform = Win32Services::Create();
  ASSERT_TRUE(platform.ok());
  auto fonts = MakeSystemFontEngine();
  ASSERT_TRUE(fonts.ok());
  const PictureCodecs codecs = MakeSystemPictureCodecs();
  {
    // The session lives in this block, so it is gone before the registry is read.
    Win32PanelSession session(**platform, role, store, **fonts, codecs, saver);
    ASSERT_TRUE(session.Open());
    Win32EventLoop& loop = (*platform)->win32Loop();
    ConfigDialog& dialog = session.dialog();
    EXPECT_EQ(GetWindow(dialog.hwnd(), GW_OWNER), owner);
    // While the panel is open its owner takes no input.
    EXPECT_FALSE(IsWindowEnabled(owner)) << "modal to the display settings";
    // No sounds in the package: no Sound page.
    EXPECT_EQ(TabCaptions(dialog.Find("PageControl")), (std::vector<std::string>{"General", "Position", "Effects", "Behavior"}));

    dialog.ShowPage(4);
    SendMessageW(dialog.Find("cbExitEscape"), BM_CLICK, 0, 0);
    dialog.ShowPage(1);
    SendMessageW(dialog.Find("rbSizeStretch"), BM_CLICK, 0, 0);
    // Escape closes the panel, which stores the settings and quits the loop.
    PostMessageW(dialog.Find("rbSizeStretch"), WM_KEYDOWN, VK_ESCAPE, 0);
    // Pumps for at most three seconds, so a panel that never closes fails the test instead of
    // hanging it.
    const auto end = GetTickCount64() + 3000;
    while (!loop.quitting() && GetTickCount64() < end) loop.PumpOnce(10);
    EXPECT_TRUE(loop.quitting());
    EXPECT_TRUE(session.main().closed());
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner takes input again";
  }
  auto stored = store.Read("Panel Run");
  ASSERT_TRUE(stored.ok()) << stored.message();
  ASSERT_TRUE(stored->has_value());
  const SettingValues& values = **stored;
  auto integer = [&](const char* name) {
    const SettingValue* v = FindSettingValue(values, name);
    // Gives -1 for a value that is missing or not a 32-bit integer.
    return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : -1;
  };
  EXPECT_EQ(integer("ExitESC"), 1);
  EXPECT_EQ(integer("Stretch"), 1);
  // Seconds was never touched, yet the package default of 7 is written as well.
  EXPECT_EQ(integer("Seconds"), 7) << "every setting is stored";
  DestroyWindow(owner);
  RegDeleteTreeW(HKEY_CURRENT_USER, parent.c_str());
}

}  // namespace
}  // namespace gb
