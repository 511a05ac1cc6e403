// The desktop's media player (libmpv) on a virtual X server with no sound device: a clip played
// into a saver window and filling its area as `glimmerbox render` fills it, melodies played to
// their ends with the notice on the main thread and the next one started without a wait, MIDI
// through FluidSynth (a long file opening at once and synthesised once), damaged files refused,
// and the sound libraries silent and leaving nothing behind. Run by CTest under xvfb-run. How long
// the starts take is measured in bench/media_desktop, not here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codec/picture_codecs.h"
#include "media/media_fixture.h"
#include "backends/ffmpeg/ffmpeg_media.h"
#include "backends/mpv/mpv_media_player.h"
#include "backends/sdl/sdl_event_loop.h"
#include "backends/sdl/sdl_window.h"
#include "platform/system_dirs.h"

namespace gb::test {
namespace {

using Clock = std::chrono::steady_clock;

// Longer than any machine takes for what must not wait (a sound's start, the player's end) and
// far shorter than what the faults took: synthesising a whole long MIDI file on the caller's
// thread (tens of seconds) or a 5 s open timeout.
constexpr double kFaultBoundSeconds = 2.0;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A MIDI file of one track: `notes` quarter notes at 120 beats a minute (half a second each).
std::string Midi(int notes) {
  std::string track;
  for (int n = 0; n < notes; ++n) {
    const char key = static_cast<char>(60 + 2 * (n % 8));
    track += std::string("\x00\x90", 2) + key + '\x60';     // note on
    track += std::string("\x83\x60\x80", 3) + key + '\x40';  // 480 ticks, off
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);  // format 0, 480 ticks a beat
  const auto n = static_cast<uint32_t>(track.size());
  midi += "MTrk";
  for (int shift : {24, 16, 8, 0}) midi.push_back(static_cast<char>((n >> shift) & 0xFF));
  return midi + track;
}

std::string SmallMidi() { return Midi(4); }

class MpvDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    auto loop = SdlEventLoop::Create();
    ASSERT_TRUE(loop) << loop.message();
    loop_ = std::move(*loop);
    auto player = MpvMediaPlayer::Create(*loop_, "null");
    ASSERT_TRUE(player) << player.message();
    player_ = std::move(*player);
    player_->SetNoticeHandler([this](MediaNotice n) {
      onMainThread_ = loop_->IsMainThread();
      notice_ = n;
      noticeAt_ = Clock::now();
    });
  }

  void TearDown() override {
    player_.reset();
    loop_.reset();
  }

  // Serves the loop until a notice arrives or `seconds` have passed.
  bool WaitForNotice(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!notice_ && Clock::now() < until) loop_->PumpOnce(5);
    return notice_.has_value();
  }

  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const auto file = MediaOutDir() / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
  }

  std::unique_ptr<SdlEventLoop> loop_;
  std::unique_ptr<MpvMediaPlayer> player_;
  std::optional<MediaNotice> notice_;
  bool onMainThread_ = false;
  Clock::time_point noticeAt_;
};

// Played as it comes, and made ready ahead (libmpv started on a thread of its own while the
// window is made) as a show with clips does.
class MpvDesktopClip : public MpvDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(MpvDesktopClip, AClipPlaysIntoTheWindowToItsEnd) {
  if (GetParam()) player_->Prepare();
  const auto clip = MakeClip("desktop.mpg", "-c:v mpeg1video -c:a mp2 -f mpeg", "red", 160, 120, 1);
  auto window = SdlWindow::CreateFullScreen(*loop_, 0);
  ASSERT_TRUE(window) << window.message();
  (*window)->Show();
  ASSERT_TRUE(player_->Open(clip));
  EXPECT_EQ(player_->NaturalRect(), Rect::FromSize(160, 120));
  const Rect dest{20, 30, 180, 150};
  player_->SetDisplay(&(*window)->screen(), dest);
  int painted = 0;
  player_->SetFramePaintedHandler([&](Rect r) {
    EXPECT_EQ(r, dest);
    ++painted;
  });
  const auto start = Clock::now();
  ASSERT_TRUE(player_->Play());
  ASSERT_TRUE(WaitForNotice(10));
  EXPECT_EQ(*notice_, MediaNotice::kSuccessful);
  EXPECT_TRUE(onMainThread_);
  EXPECT_GT(painted, 10);
  const Pixel p = (*window)->screen().buffer().At(100, 90);
  EXPECT_GT((p >> 16) & 0xFF, 200u) << std::hex << p;
  EXPECT_LT(p & 0xFF, 60u) << std::hex << p;
  EXPECT_EQ((*window)->screen().buffer().At(5, 5) & 0xFFFFFF, 0u);
  const double seconds = std::chrono::duration<double>(noticeAt_ - start).count();
  EXPECT_NEAR(seconds, 1.0, 0.4);
  std::printf("clip: %d frames shown, %lld dropped, ended after %.3f s\n", painted,
              static_cast<long long>(player_->framesDropped()), seconds);
}

INSTANTIATE_TEST_SUITE_P(Start, MpvDesktopClip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Prepared" : "OnOpen"; });

// A player made ready and never used ends cleanly (its start thread joined, libmpv ended).
TEST_F(MpvDesktop, APreparedPlayerThatIsNeverUsedEndsCleanly) {
  player_->Prepare();
  player_->Prepare();  // a second request while the first runs changes nothing
  player_.reset();
}

// The order (one melody's notice, then the next one opened and playing) and the absence of a wait
// between them; a machine that is merely slow stays far inside the bound.
TEST_F(MpvDesktop, MelodiesPlayToTheirEndsAndTheNextStartsAtOnce) {
  const auto first = Write("tone1.wav", ToneWav(440, 1.0));
  const auto second = Write("tone2.wav", ToneWav(660, 1.0));
  ASSERT_TRUE(player_->Open(first));
  EXPECT_TRUE(player_->NaturalRect().IsEmpty());
  const auto start = Clock::now();
  ASSERT_TRUE(player_->Play());
  ASSERT_TRUE(WaitForNotice(10));
  EXPECT_EQ(*notice_, MediaNotice::kSuccessful);
  EXPECT_TRUE(onMainThread_);
  // Played to its end: not cut short, nor held long past it.
  EXPECT_GT(std::chrono::duration<double>(noticeAt_ - start).count(), 0.9);
  EXPECT_LT(std::chrono::duration<double>(noticeAt_ - start).count(), 1.0 + kFaultBoundSeconds);
  // The next entry: closed, opened and playing.
  notice_.reset();
  const auto next = Clock::now();
  player_->Close();
  ASSERT_TRUE(player_->Open(second));
  ASSERT_TRUE(player_->Play());
  EXPECT_LT(SecondsSince(next), kFaultBoundSeconds);
  EXPECT_EQ(player_->fileName(), second);
  ASSERT_TRUE(WaitForNotice(10));
  EXPECT_EQ(*notice_, MediaNotice::kSuccessful);
}

// A five-minute MIDI file: opening and playing it return at once (the synthesis runs on a worker
// and is streamed), playing it again after a Close (as after a clip) starts no new synthesis, and
// the player ends at once while the synthesis is still running.
TEST_F(MpvDesktop, ALongMidiFileOpensAtOnceIsSynthesisedOnceAndEndsAtOnce) {
  const auto midi = Write("long.mid", Midi(600));
  auto start = Clock::now();
  ASSERT_TRUE(player_->Open(midi));
  ASSERT_TRUE(player_->Play());
  EXPECT_LT(SecondsSince(start), kFaultBoundSeconds);
  EXPECT_TRUE(player_->NaturalRect().IsEmpty());
  // It plays on while the loop is served: no notice of an end or a failure.
  EXPECT_FALSE(WaitForNotice(1.0));
  player_->Close();
  start = Clock::now();
  ASSERT_TRUE(player_->Open(midi));
  ASSERT_TRUE(player_->Play());
  EXPECT_LT(SecondsSince(start), kFaultBoundSeconds);
  EXPECT_EQ(player_->midiRenderingsStarted(), 1);
  EXPECT_FALSE(WaitForNotice(0.5));
  start = Clock::now();
  player_.reset();
  EXPECT_LT(SecondsSince(start), kFaultBoundSeconds);
}

TEST_F(MpvDesktop, MidiPlaysThroughFluidSynth) {
  const auto midi = Write("song.mid", SmallMidi());
  ASSERT_TRUE(player_->Open(midi)) << "a General MIDI sound font is needed";
  const auto start = Clock::now();
  ASSERT_TRUE(player_->Play());
  ASSERT_TRUE(WaitForNotice(15));
  EXPECT_EQ(*notice_, MediaNotice::kSuccessful);
  // Two seconds of notes and the synthesiser's release.
  EXPECT_GT(std::chrono::duration<double>(noticeAt_ - start).count(), 1.8);
}

// A MIDI melody opens without waiting for libmpv; a clip opened right after it (a show whose first
// item is a clip, its playlist started a moment before) still gets its own size, not the end of
// the melody's load.
TEST_F(MpvDesktop, AClipOpenedRightAfterAMidiMelodyHasItsOwnSize) {
  const auto midi = Write("before-clip.mid", SmallMidi());
  const auto clip = MakeClip("after-midi.mpg", "-c:v mpeg1video -c:a mp2 -f mpeg", "blue", 96, 64, 1);
  for (bool played : {false, true}) {
    ASSERT_TRUE(player_->Open(midi));
    if (played) {
      ASSERT_TRUE(player_->Play());
    }
    player_->Close();
    ASSERT_TRUE(player_->Open(clip)) << "melody played: " << played;
    EXPECT_EQ(player_->NaturalRect(), Rect::FromSize(96, 64)) << "melody played: " << played;
  }
}

TEST_F(MpvDesktop, DamagedFilesAreRefusedAndCloseBringsNoNotice) {
  EXPECT_FALSE(player_->Open(Write("text.avi", "this is no clip at all")));
  EXPECT_FALSE(player_->Open(Write("empty.mpg", "")));
  EXPECT_FALSE(player_->Open(Write("bad.mid", "MThd garbage")));
  const auto tone = Write("tone3.wav", ToneWav(440, 0.5));
  ASSERT_TRUE(player_->Open(tone));
  ASSERT_TRUE(player_->Play());
  player_->Close();
  EXPECT_FALSE(WaitForNotice(1.5));
}

// A 320 x 240 clip of four coloured quadrants, made once in the test output folder.
std::filesystem::path QuadrantClip() {
  const auto file = MediaOutDir() / "quadrants-320x240.mpg";
  if (std::filesystem::exists(file)) return file;
  const auto part = MediaOutDir() / ("quadrants." + std::to_string(getpid()) + ".part.mpg");
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i 'color=c=red:s=320x240:r=25:d=1,"
      "drawbox=x=0:y=0:w=160:h=120:color=blue:t=fill,drawbox=x=160:y=120:w=160:h=120:color=lime:t=fill' "
      "-c:v mpeg1video -q:v 2 -f mpeg '" + part.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::rename(part, file);
  return file;
}

// Compares two pictures of the same clip frame channel by channel. The two players convert and
// scale the frame with different filters (libmpv's bilinear, the render's nearest pixel), so
// values differ a little everywhere and much along the quadrants' edges: within `tolerance` per
// channel, except in bands `edgeBand` pixels wide around the edge lines given. On a failure the
// actual, expected and difference pictures go to the test output folder.
void ExpectSameFrame(const Bitmap32& actual, const Bitmap32& expected, int tolerance, int32_t edgeX, int32_t edgeY,
                     int32_t edgeBand, const std::string& name) {
  ASSERT_EQ(actual.size(), expected.size());
  Bitmap32 diff(actual.size());
  int64_t count = 0;
  std::ostringstream first;
  for (int32_t y = 0; y < actual.height(); ++y) {
    for (int32_t x = 0; x < actual.width(); ++x) {
      const bool edge = std::abs(x - edgeX) <= edgeBand || std::abs(y - edgeY) <= edgeBand;
      int worst = 0;
      for (int shift : {0, 8, 16}) {
        worst = std::max(worst, std::abs(static_cast<int>((actual.At(x, y) >> shift) & 0xFF) -
                                         static_cast<int>((expected.At(x, y) >> shift) & 0xFF)));
      }
      const bool bad = !edge && worst > tolerance;
      diff.At(x, y) = bad ? 0xFFFF0000u : edge ? 0xFF404040u : 0xFF000000u;
      if (bad && count++ == 0) {
        first << "(" << x << ", " << y << "): actual " << std::hex << actual.At(x, y) << ", expected " << expected.At(x, y);
      }
    }
  }
  if (count == 0) return;
  const auto dir = MediaOutDir();
  (void)WritePng(dir / (name + "-actual.png"), actual);
  (void)WritePng(dir / (name + "-expected.png"), expected);
  (void)WritePng(dir / (name + "-diff.png"), diff);
  ADD_FAILURE() << name << ": " << count << " pixels differ by more than " << tolerance << ", first at " << first.str()
                << "; pictures in " << dir;
}

// A clip fills the destination it is given whatever its proportions ("Stretch to fit screen"
// gives it the whole screen), exactly as `glimmerbox render` draws it: the desktop's frame
// against the render's.
TEST_F(MpvDesktop, AClipFillsItsAreaAsTheRenderDrawsIt) {
  const auto clip = QuadrantClip();
  auto window = SdlWindow::CreateFullScreen(*loop_, 0);
  ASSERT_TRUE(window) << window.message();
  (*window)->Show();
  ASSERT_TRUE(player_->Open(clip));
  // 480 x 180 is wider than the clip's 4:3: kept proportions would leave 120 black columns a side.
  const Rect dest{10, 20, 490, 200};
  player_->SetDisplay(&(*window)->screen(), dest);
  ASSERT_TRUE(player_->Play());
  ASSERT_TRUE(WaitForNotice(10));
  const BitmapView screen = (*window)->screen().buffer();
  Bitmap32 actual(dest.width(), dest.height());
  for (int32_t y = 0; y < dest.height(); ++y) {
    for (int32_t x = 0; x < dest.width(); ++x) actual.At(x, y) = screen.At(dest.left + x, dest.top + y) | 0xFF000000u;
  }
  auto rendered = OpenFfmpegMedia(clip);
  ASSERT_TRUE(rendered) << rendered.message();
  Bitmap32 expected(dest.width(), dest.height());
  // The last frame: the desktop leaves it up at the end.
  ASSERT_TRUE((*rendered)->DrawFrame((*rendered)->durationMs() - 1, expected.view()));
  for (int32_t y = 0; y < expected.height(); ++y) {
    for (int32_t x = 0; x < expected.width(); ++x) expected.At(x, y) |= 0xFF000000u;
  }
  // Flat colours after two conversions from the clip's YUV: within 40 of each other; the clip's
  // 4:2:0 colour planes and the two scalers blur the quadrants' edges over a few pixels.
  ExpectSameFrame(actual, expected, 40, dest.width() / 2, dest.height() / 2, 6, "clip-fills-area");
}

// What a run of this program of its own (the sound libraries are set up once per process) writes
// on stderr, running the child test `child` with XDG_RUNTIME_DIR unset, the temporary folder `tmp`
// and the environment `env` besides.
std::string ChildStderr(const std::string& child, const std::filesystem::path& tmp, const std::string& env) {
  const auto errors = tmp.parent_path() / (child + ".stderr.txt");
  const std::string command = "env -u XDG_RUNTIME_DIR -u PULSE_RUNTIME_PATH -u GLIMMERBOX_VERBOSE -u PIPEWIRE_DEBUG"
                              " -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TMPDIR='" + tmp.string() + "' GB_MEDIA_QUIET_CHILD=1 " +
                              env + " '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                              "' --gtest_filter=MpvQuietChild." + child + " >/dev/null 2>'" + errors.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(errors);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sound libraries say nothing on stderr and leave nothing in the temporary folder, with
// XDG_RUNTIME_DIR unset and the system's own sound output.
TEST(MpvQuiet, SoundLibrariesWriteNothingAndLeaveNothing) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const auto dir = MediaOutDir() / "quiet";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "tmp");
  EXPECT_EQ(ChildStderr("PlaysASoundAndAMelody", dir / "tmp", ""), "");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "tmp")) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

// Without any display and without XDG_RUNTIME_DIR, the display's failure is ours to report: no
// stray line of the Wayland library's comes before it.
TEST(MpvQuiet, NoDisplayWithoutARuntimeFolderLeavesTheErrorToUs) {
  const auto dir = MediaOutDir() / "quiet-no-display";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "tmp");
  EXPECT_EQ(ChildStderr("FindsNoDisplay", dir / "tmp", "DISPLAY=:4093"), "");
}

TEST(MpvQuietChild, FindsNoDisplay) {
  if (!std::getenv("GB_MEDIA_QUIET_CHILD")) GTEST_SKIP() << "run by MpvQuiet only";
  auto loop = SdlEventLoop::Create();
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.message().find("no usable display"), std::string::npos) << loop.message();
}

// The run above: a tone and a MIDI file played to their ends on the default sound output (none
// here: libmpv tries every kind and falls back to silence), the player ended and the run's
// temporary folder removed, as the program does at its end.
TEST(MpvQuietChild, PlaysASoundAndAMelody) {
  if (!std::getenv("GB_MEDIA_QUIET_CHILD")) GTEST_SKIP() << "run by MpvQuiet only";
  auto loop = SdlEventLoop::Create();
  ASSERT_TRUE(loop) << loop.message();
  auto player = MpvMediaPlayer::Create(**loop);
  ASSERT_TRUE(player);
  std::optional<MediaNotice> notice;
  (*player)->SetNoticeHandler([&](MediaNotice n) { notice = n; });
  const auto dir = MediaOutDir() / "quiet";
  for (const auto& [name, bytes] : {std::pair{"tone.wav", ToneWav(440, 0.3)}, std::pair{"notes.mid", Midi(1)}}) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    notice.reset();
    ASSERT_TRUE((*player)->Open(dir / name));
    ASSERT_TRUE((*player)->Play());
    const auto until = Clock::now() + std::chrono::seconds(15);
    while (!notice && Clock::now() < until) (*loop)->PumpOnce(5);
    EXPECT_EQ(notice, MediaNotice::kSuccessful) << name;
  }
  player->reset();
  RemoveTempDir();
}

}  // namespace
}  // namespace gb::test
