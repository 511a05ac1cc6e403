// The real panel in GTK on a virtual X server (CTest starts one for this program): which widgets
// a package gives, widgets driven through GTK and the settings file after Close, the keys that
// close, the exit rule, the about window, failure paths, and the live preview against the effects
// tool's frames.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codec/picture_codecs.h"
#include "package/writer.h"
#include "panel_run.h"
#include "backends/gtk/gtk_widgets.h"
#include "raster/golden.h"
#include "settings/settings.h"
#include "settings/toml_settings_store.h"
#include "text/font_engine.h"

namespace gb {
namespace {

using Clock = std::chrono::steady_clock;

// Builds a solid w x h BMP filled with one colour and returns it as a string, ready for
// PayloadSource::Bytes.
std::string BmpBytes(int32_t w, int32_t h, uint32_t color) {
  Bitmap32 b(w, h);
  b.Fill(ColorToPixel(color));
  auto bytes = EncodeBmp(b.view());
  return std::string(bytes.begin(), bytes.end());
}

// Each test gets a fresh directory named after the test. PATH is prefixed with that directory's
// bin, so link openings run a script that appends its argument to opened.txt. The package starts
// with 5 seconds, effect speed 4, looping on and three of the exit ways ticked.
class Panel : public ::testing::Test {
 protected:
  Panel() {
    dir_ = test::OutDir() / "panel" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clearing the directory first keeps settings and opened.txt from a previous run out of this
    // test.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "bin");
    // Links go to a stand-in opener that notes what it was given.
    const std::filesystem::path opener = dir_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir_ / "opened.txt").string() << "'\n";
    // owner_all includes the execute bit; without it the PATH lookup could not run the script.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // The last argument 1 overwrites PATH so the script is found first; the destructor puts the
    // saved value back.
    setenv("PATH", ((dir_ / "bin").string() + ":" + originalPath_).c_str(), 1);
    content_.header.Seconds = 5;
    content_.header.EffectSpeed = 4;
    content_.header.Loop = 1;
    content_.header.ExitMouseMove = 1;
    content_.header.ExitMouseButton = 1;
    content_.header.ExitKeyboard = 1;
    content_.strings.Title = "Panel Test";
    content_.strings.AboutText = "About this saver.";
    package_ = dir_ / "saver.gbx";
    settingsFile_ = dir_ / "settings.toml";
    // The store is assigned here because settingsFile_ is only known once the constructor body has
    // run.
    store_ = TomlSettingsStore(settingsFile_);
  }

  ~Panel() override {
    // The session goes first because it uses the GTK services. The loop that follows dispatches
    // callbacks still queued by the destroyed widgets, so they run now and not during the next
    // test.
    session_.reset();
    gtk_.reset();
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    setenv("PATH", originalPath_.c_str(), 1);
  }

  // The melody count decides which sound widgets the panel shows; each melody is a .wav with the
  // four bytes "RIFF".
  void AddMelodies(int count) {
    for (int i = 0; i < count; ++i) {
      MelodyEntry m;
      m.record.Ext = ".wav";
      m.data = PayloadSource::Bytes("RIFF");
      content_.melodies.push_back(std::move(m));
    }
  }

  bool Open(bool writePackage = true) {
    // Open(false) keeps a package the test has already written, such as a damaged one.
    if (writePackage) {
      Status written = WritePackage(content_, package_);
      EXPECT_TRUE(written);
    }
    auto gtk = GtkServices::Create();
    EXPECT_TRUE(gtk) << (gtk ? "" : gtk.message());
    gtk_ = std::move(*gtk);
    auto fonts = MakeSystemFontEngine();
    fonts_ = std::move(*fonts);
    session_ = std::make_unique<GtkPanelSession>(*gtk_, RoleChoice{Role::Config, {}, false, 'C', {}, std::nullopt, {}}, store_, *fonts_, codecs_,
                                              package_);
    bool opened = session_->Open();
    // Waits until the window is mapped, so its GdkWindow exists before keys are sent or
    // screenshots taken. Nothing is pumped when Open fails.
    if (opened) PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(session_->window().window())); });
    return opened;
  }

  // Runs GLib's loop until done() or the time is up; false on time-out.
  bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      // Sleeps 1 ms only when no event was waiting, so a busy loop keeps dispatching. A condition
      // already true returns at once, even after the deadline.
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Fails the current test, naming the widget, when no widget has that name.
  GtkWidget* W(const char* name) {
    GtkWidget* w = session_->window().Find(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // A missing widget counts as hidden without failing. gtk_widget_is_visible also checks the
  // parents, so a widget inside a hidden group reads false.
  bool Visible(const char* name) {
    GtkWidget* w = session_->window().Find(name);
    return w && gtk_widget_is_visible(w);
  }
  bool Active(const char* name) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(W(name))); }
  void SetActive(const char* name, bool on) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(W(name)), on); }

  // Builds a key press aimed at the panel's toplevel GdkWindow and dispatches it at once through
  // GTK's normal event path. The window reference taken here is dropped by gdk_event_free.
  void SendKey(guint keyval) {
    GtkWidget* window = GTK_WIDGET(session_->window().window());
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.send_event = TRUE;
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  // Reads back the section stored under the package title. Seconds starts at -1, so the tests that
  // expect 5 or 17 see a different value if nothing sets it.
  Settings Stored() {
    Settings s;
    s.Seconds = -1;
    Status read = ReadSettings(store_, content_.strings.Title, s);
    EXPECT_TRUE(read) << (read ? "" : read.message());
    return s;
  }

  // Returns one line per opener run; an absent file gives an empty list.
  std::vector<std::string> Opened() {
    std::ifstream in(dir_ / "opened.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Effects are numbered from 1 and list rows from 0, so effect 115 is row 114. Moving the cursor
  // selects the row the way a click does, which starts a preview in the tests below.
  void ClickEffect(int32_t effect) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(effect - 1, -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(W("lbEffects")), path, nullptr, FALSE);
    gtk_tree_path_free(path);
  }

  // Declared first among the members, so it is read before the constructor body changes PATH; the
  // fallback covers an unset PATH.
  const std::string originalPath_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  std::filesystem::path dir_;
  std::filesystem::path package_;
  std::filesystem::path settingsFile_;
  PackageContent content_;
  TomlSettingsStore store_{""};  // pointed at settingsFile_ by the constructor
  // Also loads the expected PNG frames in the effects comparison.
  const PictureCodecs codecs_ = MakeSystemPictureCodecs();
  std::unique_ptr<FontEngine> fonts_;
  std::unique_ptr<GtkServices> gtk_;
  std::unique_ptr<GtkPanelSession> session_;
};


TEST_F(Panel, APackageShapesThePanel) {
  struct Case {
    const char* name;
    int melodies;
    bool banner;
    std::string website;
    bool hideEffects;
    // What shows:
    bool sound, shuffle, websiteButton, bannerArea, effects;
  };
  // One melody shows the sound page but not shuffle; two or more add the shuffle boxes. A web
  // address adds its button, the banner area needs a banner, and HideEffectsTab removes the
  // effects page.
  const Case cases[] = {
      {"bare", 0, false, "", false, false, false, false, false, true},
      {"one sound", 1, false, "", false, true, false, false, false, true},
      {"sounds, banner, address", 3, true, "example.com", false, true, true, true, true, true},
      {"effects hidden", 2, false, "x.org", true, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // content_ carries over between cases, so each field set by one case is reset before the next.
    content_.melodies.clear();
    AddMelodies(c.melodies);
    content_.banner.reset();
    if (c.banner) content_.banner = PayloadSource::Bytes(BmpBytes(500, 40, 0x00336699));
    content_.strings.WebsiteLink = c.website;
    content_.header.HideEffectsTab = c.hideEffects;
    ASSERT_TRUE(Open());
    EXPECT_EQ(Visible("tsSound"), c.sound);
    EXPECT_EQ(Visible("cbMute"), c.sound);
    EXPECT_EQ(Visible("cbLoop"), c.sound);
    EXPECT_EQ(Visible("cbShuffle"), c.shuffle);
    EXPECT_EQ(Visible("cbPlayOneRandom"), c.shuffle);
    EXPECT_EQ(Visible("btnWebsite"), c.websiteButton);
    EXPECT_EQ(Visible("BannerPlaceHolderPanel"), c.bannerArea);
    EXPECT_EQ(Visible("tsEffects"), c.effects);
    // These widgets show for every package.
    for (const char* always : {"tsGeneral", "tsPosition", "tsBehavior", "btnAbout", "btnClose", "Link", "edSeconds"}) {
      EXPECT_TRUE(Visible(always)) << always;
    }
    if (c.banner) {
      // The 500 x 40 banner is centred in the 468 x 60 area: cut to its middle 468 columns.
      GdkPixbuf* shown = gtk_image_get_pixbuf(GTK_IMAGE(W("imgBanner")));
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(gdk_pixbuf_get_width(shown), 468);
      EXPECT_EQ(gdk_pixbuf_get_height(shown), 40);
    }
    // The session is destroyed before the GTK services it uses, so the next Open can create both
    // afresh.
    session_->window().PressClose();
    session_.reset();
    gtk_.reset();
  }
}

TEST_F(Panel, ABannerThatIsNoPictureLeavesTheAreaEmpty) {
  // A banner payload that cannot be decoded still shows the banner area, but its image holds no
  // pixbuf.
  content_.banner = PayloadSource::Bytes("not a picture at all");
  content_.strings.Bannerlink = "https://banner.example/";
  ASSERT_TRUE(Open());
  EXPECT_TRUE(Visible("BannerPlaceHolderPanel"));
  EXPECT_EQ(gtk_image_get_pixbuf(GTK_IMAGE(W("imgBanner"))), nullptr);
}

TEST_F(Panel, WidgetsDrivenThroughGtkAreStoredOnClose) {
  AddMelodies(2);
  ASSERT_TRUE(Open());
  // Setting the widgets through GTK runs their signal handlers, just as user input would.
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(W("edSeconds")), 17);
  SetActive("rbMixed", true);
  SetActive("cbDesktop", true);
  // While the desktop start box is ticked, the random position stays disabled. Choosing rbSizeNone
  // enables it, and that choice is stored as Stretch 3.
  EXPECT_FALSE(gtk_widget_is_sensitive(W("rbPosRandom")));
  SetActive("rbSizeNone", true);
  EXPECT_TRUE(gtk_widget_is_sensitive(W("rbPosRandom"))) << "the position group follows the size at once";
  SetActive("rbPosRandom", true);
  gtk_range_set_value(GTK_RANGE(W("tbEffectSpeed")), 7);
  // Select All stores one entry per effect, kEffectCount in all.
  gtk_button_clicked(GTK_BUTTON(W("btnSelectAll")));
  SetActive("cbMute", true);
  SetActive("cbLoop", false);
  SetActive("cbShuffle", true);
  SetActive("cbExitEscape", true);
  SetActive("cbExitMouseMove", false);
  // Close hides the window, marks the main loop closed and writes the settings.
  gtk_button_clicked(GTK_BUTTON(W("btnClose")));
  EXPECT_TRUE(session_->main().closed());
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(session_->window().window())));

  Settings s = Stored();
  EXPECT_EQ(s.Seconds, 17);
  EXPECT_EQ(s.DisplayOrder, 2);
  EXPECT_TRUE(s.DesktopStart);
  EXPECT_EQ(s.Stretch, 3);
  EXPECT_EQ(s.EffectSpeed, 7);
  EXPECT_EQ(s.Effect.size(), static_cast<size_t>(kEffectCount));
  EXPECT_TRUE(s.Mute);
  EXPECT_FALSE(s.Loop);
  EXPECT_TRUE(s.ShuffleMelody);
  EXPECT_FALSE(s.ExitMouseMove);
  // The mouse-button exit was never touched, so it keeps the package's ticked value.
  EXPECT_TRUE(s.ExitMouseButton);
  EXPECT_TRUE(s.ExitESC);
}

TEST_F(Panel, EscapeAndEnterPressCloseAndStore) {
  for (guint key : {GDK_KEY_Escape, GDK_KEY_Return}) {
    // Removing the file before each key means Stored reads only what this close wrote.
    std::filesystem::remove(settingsFile_);
    ASSERT_TRUE(Open());
    // Focus in the effect list, where Enter would otherwise act on the list.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(W("PageControl")), 2);
    gtk_widget_grab_focus(W("lbEffects"));
    SendKey(key);
    EXPECT_TRUE(session_->main().closed()) << key;
    EXPECT_EQ(Stored().Seconds, 5) << "every setting is written, changed or not";
    session_.reset();
    gtk_.reset();
  }
}

// A number typed into the seconds box stays text until the box is left; none of these ways of
// closing leaves it, and each must still store what the box shows.
TEST_F(Panel, SecondsTypedAreStoredHoweverThePanelCloses) {
  const struct {
    const char* how;
    std::function<void()> close;
  } kCloses[] = {
      {"Enter", [this] { SendKey(GDK_KEY_Return); }},
      {"Escape", [this] { SendKey(GDK_KEY_Escape); }},
      // What the window manager's close button asks for.
      {"the close box", [this] { gtk_window_close(session_->window().window()); }},
      {"SIGTERM", [] { raise(SIGTERM); }},
  };
  for (const auto& c : kCloses) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove(settingsFile_);
    ASSERT_TRUE(Open());
    GtkWidget* seconds = W("edSeconds");
    gtk_widget_grab_focus(seconds);
    // Setting the text alone does not commit it as the spin value. Focus stays in the box, so the
    // close path itself must pick up the 17.
    gtk_entry_set_text(GTK_ENTRY(seconds), "17");
    c.close();
    // The close box and the signal act through the main loop, so the close is pumped until it
    // completes.
    EXPECT_TRUE(PumpUntil([&] { return session_->main().closed(); }));
    EXPECT_EQ(Stored().Seconds, 17);
    session_.reset();
    gtk_.reset();
  }
}

TEST_F(Panel, TheLastExitBoxCannotBeUnticked) {
  ASSERT_TRUE(Open());
  // The package leaves ExitESC off, so unticking the keyboard box would leave no exit at all. That
  // is why that last box ticks itself again.
  SetActive("cbExitMouseMove", false);
  SetActive("cbExitMouseButton", false);
  SetActive("cbExitKeyboard", false);
  EXPECT_TRUE(Active("cbExitKeyboard")) << "the box ticks itself again at once";
  session_->window().PressClose();
  Settings s = Stored();
  EXPECT_TRUE(s.ExitKeyboard);
  EXPECT_FALSE(s.ExitMouseMove || s.ExitMouseButton || s.ExitESC);
}

TEST_F(Panel, LinksGoToTheOpenerWithTheirRules) {
  content_.strings.WebsiteLink = "example.com/page";
  content_.banner = PayloadSource::Bytes(BmpBytes(468, 60, 0x00FF8800));
  content_.strings.Bannerlink = "https://banner.example/";
  ASSERT_TRUE(Open());
  gtk_button_clicked(GTK_BUTTON(W("btnWebsite")));
  gtk_button_clicked(GTK_BUTTON(W("btnWebsite")));
  gboolean handled = FALSE;
  // Activating the label with "publisher" opens kDefaultPublisherPage and reports the link as
  // handled.
  g_signal_emit_by_name(W("Link"), "activate-link", "publisher", &handled);
  EXPECT_TRUE(handled);
  // A bare release event is enough for the banner box to open Bannerlink.
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  gboolean bannerHandled = FALSE;
  g_signal_emit_by_name(W("imgBannerBox"), "button-release-event", release, &bannerHandled);
  gdk_event_free(release);
  // The openers run on their own, in any order; wait for the four lines.
  EXPECT_TRUE(PumpUntil([&] { return Opened().size() >= 4; }));
  std::vector<std::string> opened = Opened();
  // The openers run as separate processes and may finish in any order, so the lines are sorted
  // before comparing.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/page", "http://example.com/page",
                                              "https://banner.example/", kDefaultPublisherPage}));
}

TEST_F(Panel, AboutShowsThePackageTextsModallyAndThePreviewGoesOnMeanwhile) {
  content_.strings.WebsiteLink = "https://saver.example/";
  content_.strings.AboutText = std::string(2000, 'w');
  ASSERT_TRUE(Open());
  gtk_notebook_set_current_page(GTK_NOTEBOOK(W("PageControl")), 2);
  bool ended = false;
  session_->preview().onEnded = [&](const PreviewStart&) { ended = true; };
  // Starts a preview on the effects page, so it can run while the about window is open.
  ClickEffect(115);
  std::string title, text;
  bool linkShown = false;
  bool endedWhileOpen = false;
  // Runs inside the about window's own loop: waits for the preview's end there, then closes.
  std::function<bool()> step = [&] {
    GtkWidget* about = FindWidgetAnywhere("TAboutWindow");
    // Acts only once the about window is mapped and the preview has ended. This proves the preview
    // ran on while the modal window was up.
    if (!about || !gtk_widget_get_mapped(about) || !ended) return false;
    endedWhileOpen = true;
    title = gtk_label_get_text(GTK_LABEL(FindWidget(about, "Title")));
    text = gtk_label_get_text(GTK_LABEL(FindWidget(about, "Text")));
    linkShown = gtk_widget_is_visible(FindWidget(about, "Link"));
    gtk_button_clicked(GTK_BUTTON(FindWidget(about, "btnClose")));
    return true;
  };
  // The unary + turns the lambda without captures into the plain function pointer GLib takes. The
  // timer fires every 20 ms until step returns true. step lives until the test returns, which is
  // after the about window has closed.
  g_timeout_add(20, +[](gpointer data) -> gboolean {
    return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }, &step);
  gtk_button_clicked(GTK_BUTTON(W("btnAbout")));  // returns when the window has closed
  EXPECT_TRUE(endedWhileOpen);
  EXPECT_EQ(title, "Panel Test");
  EXPECT_EQ(text, content_.strings.AboutText);
  EXPECT_TRUE(linkShown);
  // The about window is destroyed once closed, not merely hidden.
  EXPECT_EQ(FindWidgetAnywhere("TAboutWindow"), nullptr);
}

TEST_F(Panel, ADamagedPackageShowsTheErrorAndWritesNothing) {
  ASSERT_TRUE(WritePackage(content_, package_));
  {
    // Opening with in and out together does not truncate, so only the last 20 bytes are
    // overwritten.
    std::fstream f(package_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-20, std::ios::end);
    f.write("XXXXXXXXXXXXXXXXXXXX", 20);
  }
  std::string shown;
  // The error box runs its own modal loop inside Open, so a timer records its title and answers
  // it.
  g_timeout_add(20, +[](gpointer data) -> gboolean {
    GtkWidget* box = FindWidgetAnywhere("ErrorBox");
    if (!box || !gtk_widget_get_mapped(box)) return G_SOURCE_CONTINUE;
    *static_cast<std::string*>(data) = gtk_window_get_title(GTK_WINDOW(box));
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
  }, &shown);
  EXPECT_FALSE(Open(false));
  EXPECT_FALSE(shown.empty()) << "the message was shown in a dialog";
  EXPECT_FALSE(session_->main().failure().empty());
  // A failed open must not create the settings file.
  EXPECT_FALSE(std::filesystem::exists(settingsFile_));
}

TEST_F(Panel, ABadSettingsFileShowsTheErrorAndIsLeftAlone) {
  { std::ofstream(settingsFile_) << "[savers.\"Panel Test\"]\nSeconds = \"many\"\n"; }
  std::string shown;
  g_timeout_add(20, +[](gpointer data) -> gboolean {
    GtkWidget* box = FindWidgetAnywhere("ErrorBox");
    if (!box || !gtk_widget_get_mapped(box)) return G_SOURCE_CONTINUE;
    gchar* text = nullptr;
    // The "text" property comes back as a copy, which g_free releases.
    g_object_get(box, "text", &text, nullptr);
    *static_cast<std::string*>(data) = text ? text : "";
    g_free(text);
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
  }, &shown);
  // Open writes a valid package first, so only the settings file is at fault.
  EXPECT_FALSE(Open());
  // The box says which file and which key, not only that something is damaged.
  EXPECT_NE(shown.find("The file is corrupted"), std::string::npos) << shown;
  EXPECT_NE(shown.find(settingsFile_.string()), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"Seconds\""), std::string::npos) << shown;
  std::ifstream in(settingsFile_);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "[savers.\"Panel Test\"]\nSeconds = \"many\"\n");
}

// The preview's frame after each painter call, set against `glimmerbox-fx render` of the same
// effect, size, steps and pictures.
TEST_F(Panel, EffectPreviewFramesEqualTheEffectsTool) {
  ASSERT_TRUE(Open());
  gtk_notebook_set_current_page(GTK_NOTEBOOK(W("PageControl")), 2);
  std::vector<Bitmap32> frames;
  // After each painter call, onPaint pushes a copy of the preview screen's bitmap, giving one
  // frame per call.
  GtkScreen* screen = &session_->previewScreen();
  session_->engine().SetTransObserver(
      {.onPaint = [&](TTransThread::Painter, Rect, Rect) { frames.push_back(screen->bitmap()); },
       .onWait = {},
       .onWorker = {}});
  std::vector<std::string> events;
  session_->preview().onStarted = [&](const PreviewStart& s) { events.push_back("start " + std::to_string(s.effect)); };
  session_->preview().onEnded = [&](const PreviewStart& s) { events.push_back("end " + std::to_string(s.effect)); };
  ClickEffect(115);
  // Waits for the preview's start and end events. The screen then ends on picture 1, having moved
  // from picture 2.
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(screen->bitmap(), session_->preview().picture(1)) << "the preview shows the other picture";

  const std::filesystem::path out = dir_ / "fx";
  ASSERT_TRUE(WritePng(dir_ / "pt1.png", session_->preview().picture(1)));
  ASSERT_TRUE(WritePng(dir_ / "pt2.png", session_->preview().picture(2)));
  // The transition runs from picture 2 to picture 1, so pt2 is passed as --old. The size 119x95
  // and the 32 steps must match the preview's for the frames to line up.
  const std::string command = std::string("'") + GB_FX_PROGRAM + "' render --effect 115 --size 119x95 --steps 32 --out '" +
                              out.string() + "' --old '" + (dir_ / "pt2.png").string() + "' --new '" +
                              (dir_ / "pt1.png").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  size_t expectedCount = 0;
  // The tool names its frames with five zero-padded digits (00000.png, 00001.png, ...); they are
  // counted until the first missing number.
  while (std::filesystem::exists(out / (std::string(5 - std::to_string(expectedCount).size(), '0') + std::to_string(expectedCount) + ".png"))) {
    ++expectedCount;
  }
  // There must be exactly one painter call for each frame the tool wrote.
  ASSERT_EQ(frames.size(), expectedCount);
  for (size_t i = 0; i < frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05zu.png", i);
    auto expected = codecs_.Load(out / name);
    ASSERT_TRUE(expected);
    // The PNG files carry no alpha: compare colours, with the alpha byte of both set opaque.
    Bitmap32 actual = frames[i];
    for (int32_t y = 0; y < actual.height(); ++y) {
      for (int32_t x = 0; x < actual.width(); ++x) actual.At(x, y) |= 0xFF000000u;
    }
    // Each frame is compared under its own name, so a mismatch points to the exact step.
    test::ExpectSamePicture(actual, *expected, std::string("preview115-") + name);
  }

  // Again: back to the first picture.
  ClickEffect(114);
  ClickEffect(115);
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 4; }));
  EXPECT_EQ(screen->bitmap(), session_->preview().picture(2));
  // Clearing the observer keeps the lambda, which captures the local frames, from running after
  // the test.
  session_->engine().SetTransObserver({});
}

TEST_F(Panel, AClickDuringAPreviewStartsTheNewOneAfterTheOldEnds) {
  ASSERT_TRUE(Open());
  gtk_notebook_set_current_page(GTK_NOTEBOOK(W("PageControl")), 2);
  std::vector<std::string> events;
  session_->preview().onStarted = [&](const PreviewStart& s) {
    events.push_back("start " + std::to_string(s.effect));
    // This second click arrives inside the first preview's start callback. It must wait until
    // effect 1 has ended.
    if (s.effect == 1) ClickEffect(116);  // the second click comes while the first preview runs
  };
  session_->preview().onEnded = [&](const PreviewStart& s) { events.push_back("end " + std::to_string(s.effect)); };
  ClickEffect(1);
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 4; }));
  EXPECT_EQ(events, (std::vector<std::string>{"start 1", "end 1", "start 116", "end 116"}));
  // Two previews in a row swap the pictures twice, so the screen ends on picture 2.
  EXPECT_EQ(session_->previewScreen().bitmap(), session_->preview().picture(2));
}

// Every page drawn on the screen, written as PNG files (the README shows them): a panel for a
// package with a banner, sounds and a web address.
TEST_F(Panel, EveryPageIsDrawn) {
  Bitmap32 banner(468, 60);
  for (int32_t y = 0; y < 60; ++y) {
    for (int32_t x = 0; x < 468; ++x) {
      // A gradient: red rises from 40 to 159 left to right (x = 467 gives 40 + 119), green from 30
      // to 89 top to bottom, and blue falls from 140 to 81.
      banner.At(x, y) = 0xFF000000u | static_cast<uint32_t>(40 + x * 120 / 468) << 16 | static_cast<uint32_t>(30 + y) << 8 |
                        static_cast<uint32_t>(140 - x * 60 / 468);
    }
  }
  auto bytes = EncodeBmp(banner.view());
  content_.banner = PayloadSource::Bytes(std::string(bytes.begin(), bytes.end()));
  content_.strings.Title = "Northern Lights";
  content_.strings.WebsiteLink = "https://lights.example/";
  AddMelodies(3);
  ASSERT_TRUE(Open());
  bool ended = false;
  session_->preview().onEnded = [&](const PreviewStart&) { ended = true; };
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(session_->window().window()));
  const std::filesystem::path dir = test::OutDir() / "panel-pages";
  std::filesystem::create_directories(dir);
  const char* pages[] = {"general", "position", "effects", "sound", "behavior"};
  for (int page = 0; page < 5; ++page) {
    gtk_notebook_set_current_page(GTK_NOTEBOOK(W("PageControl")), page);
    // On the effects page, a preview is run to its end so the shot shows its finished picture.
    if (page == 2) {
      ClickEffect(115);
      ASSERT_TRUE(PumpUntil([&] { return ended; }));
    }
    // Let GTK lay out and draw the page.
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    // A fixed 300 ms of pumping, which keeps dispatching layout and draw events meanwhile.
    PumpUntil([&] { return Clock::now() > until; });
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    ASSERT_NE(shot, nullptr);
    // A drawn page has many colours; a window that was never drawn is one.
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    bool varied = false;
    // Samples every third pixel and compares its first three bytes with the top-left pixel; any
    // difference means the page was drawn.
    for (int y = 0; y < gdk_pixbuf_get_height(shot) && !varied; y += 3) {
      for (int x = 0; x < gdk_pixbuf_get_width(shot) && !varied; x += 3) {
        varied = memcmp(px, px + y * stride + x * channels, 3) != 0;
      }
    }
    EXPECT_TRUE(varied) << pages[page];
    const std::string file = (dir / (std::string("panel-") + pages[page] + ".png")).string();
    // Saved under a shared panel-pages directory, which each run overwrites.
    EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr)) << file;
    g_object_unref(shot);
  }
}

}  // namespace
}  // namespace gb
