// The desktop's media player (libmpv) on a virtual X server with no sound device: a clip played
// into a saver window, melodies played to their ends with the notice on the main thread, MIDI
// through FluidSynth, damaged files refused, and the time from one melody's end to the next one's
// start. Run by CTest under xvfb-run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "media/media_fixture.h"
#include "platform/mpv/mpv_media_player.h"
#include "platform/sdl/sdl_event_loop.h"
#include "platform/sdl/sdl_window.h"

namespace gb::test {
namespace {

using Clock = std::chrono::steady_clock;

// A MIDI file of one track: four quarter notes at 120 beats a minute (2 seconds).
std::string SmallMidi() {
  std::string track;
  for (int n = 0; n < 4; ++n) {
    track += std::string("\x00\x90", 2) + static_cast<char>(60 + 2 * n) + '\x60';     // note on
    track += std::string("\x83\x60\x80", 3) + static_cast<char>(60 + 2 * n) + '\x40';  // 480 ticks, off
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);  // format 0, 480 ticks a beat
  const auto n = static_cast<uint32_t>(track.size());
  midi += "MTrk";
  for (int shift : {24, 16, 8, 0}) midi.push_back(static_cast<char>((n >> shift) & 0xFF));
  return midi + track;
}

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
  EXPECT_NEAR(std::chrono::duration<double>(noticeAt_ - start).count(), 1.0, 0.3);
  // The next entry: closed, opened and playing.
  const auto ended = noticeAt_;
  notice_.reset();
  player_->Close();
  ASSERT_TRUE(player_->Open(second));
  ASSERT_TRUE(player_->Play());
  const double startMs = std::chrono::duration<double, std::milli>(Clock::now() - ended).count();
  std::printf("next melody playing %.1f ms after the previous one's end\n", startMs);
  EXPECT_LT(startMs, 100);
  ASSERT_TRUE(WaitForNotice(10));
  EXPECT_EQ(*notice_, MediaNotice::kSuccessful);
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

}  // namespace
}  // namespace gb::test
