// The media player on the system's media control interface, under a real (Wine's) window system:
// its tables, opens that must fail cleanly, a short sound played to its end with the notice on the
// main thread, no notice after a close, the playlist's chain of plays started from notices, a
// clip's natural size and its video on screen at its rectangle, and MP3 and WMV where Wine has the
// decoders for them.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "backends/win32/media/mci_media_player.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_window.h"

namespace gb {
namespace {

namespace fs = std::filesystem;

// 32 x 24, 1 s at 5 frames a second, all #20D040, in Video 1 (a codec the system has itself).
const fs::path kClip = fs::path("tests/win32/media_data/clip_32x24.avi");
constexpr Pixel kWindowColour = 0xFF3050E0;  // BGRA in memory: red 0x30, green 0x50, blue 0xE0

// The clip's colour as shown: Video 1 keeps 5 bits a channel, so within 8 of each.
bool NearClipColour(COLORREF c) {
  auto within = [](int got, int want) { return std::abs(got - want) <= 8; };
  return within(GetRValue(c), 0x20) && within(GetGValue(c), 0xD0) && within(GetBValue(c), 0x40);
}

class MediaFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gb-media-test-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A 16-bit mono PCM WAV file of a 440 Hz square wave lasting ms milliseconds.
  fs::path Wav(const char* name, uint32_t ms) {
    constexpr uint32_t kRate = 22050;
    const uint32_t samples = kRate * ms / 1000;
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i) pcm[i] = (i * 880 / kRate) % 2 ? 4000 : -4000;
    const uint32_t dataBytes = samples * 2;
    std::ofstream out(dir_ / name, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
    return dir_ / name;
  }

  fs::path Text(const char* name) {
    std::ofstream(dir_ / name) << "not a sound, not a picture\n";
    return dir_ / name;
  }

  fs::path dir_;
};

std::unique_ptr<MciMediaPlayer> MakePlayer() {
  auto player = MciMediaPlayer::Create();
  EXPECT_TRUE(player.ok()) << player.message();
  return player.ok() ? std::move(*player) : nullptr;
}

// Pumps the loop until done() or timeoutMs; true when done.
template <typename Done>
bool PumpMediaUntil(Win32EventLoop& loop, Done done, uint32_t timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.PumpOnce(5);
  }
  return true;
}

TEST(MciTables, NoticesMapOneToOne) {
  struct Case {
    uint32_t flags;
    std::optional<MediaNotice> notice;
  };
  const Case cases[] = {
      {MCI_NOTIFY_SUCCESSFUL, MediaNotice::kSuccessful},
      {MCI_NOTIFY_SUPERSEDED, MediaNotice::kSuperseded},
      {MCI_NOTIFY_ABORTED, MediaNotice::kAborted},
      {MCI_NOTIFY_FAILURE, MediaNotice::kFailure},
      {0, std::nullopt},
      {MCI_NOTIFY_SUCCESSFUL | MCI_NOTIFY_FAILURE, std::nullopt},
      {0x10, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MciNoticeOf(c.flags), c.notice) << "flags " << c.flags;
}

TEST(MciTables, DeviceTypesByExtension) {
  struct Case {
    const char* file;
    std::vector<std::wstring> types;
  };
  const Case cases[] = {
      {"a.wav", {L"waveaudio"}},
      {"SSSND.WAV", {L"waveaudio"}},
      {"x.mid", {L"sequencer"}},
      {"x.Midi", {L"sequencer"}},
      {"SSIMG.avi", {L"avivideo", L"mpegvideo"}},
      {"s.mp3", {L"mpegvideo"}},
      {"s.wma", {L"mpegvideo"}},
      {"c.MPG", {L"mpegvideo"}},
      {"c.wmv", {L"mpegvideo"}},
      {"c.asf", {L"mpegvideo"}},
      {"odd.xyz", {}},
      {"noext", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MciDeviceTypesFor(c.file), c.types) << c.file;
}

TEST_F(MediaFiles, OpeningWhatIsNotPlayableFailsCleanly) {
  auto loop = Win32EventLoop::Create();
  ASSERT_TRUE(loop.ok());
  auto player = MakePlayer();
  ASSERT_TRUE(player);
  for (const fs::path& file : {dir_ / "missing.wav", dir_ / "missing.avi", Text("text.wav"), Text("text.avi"),
                               Text("text.mp3"), Text("text.xyz")}) {
    Status opened = player->Open(file);
    EXPECT_FALSE(opened.ok()) << file.filename().string();
    EXPECT_FALSE(opened.message().empty());
    EXPECT_FALSE(player->open());
    EXPECT_FALSE(player->Play().ok());
    EXPECT_EQ(player->fileName(), file);
  }
  // The player still works afterwards.
  EXPECT_TRUE(player->Open(Wav("after.wav", 200)).ok());
  EXPECT_TRUE(player->NaturalRect().IsEmpty());
  player->Close();
  EXPECT_FALSE(player->open());
}

TEST_F(MediaFiles, ASoundPlaysToItsEndAndTheNoticeComesOnTheMainThread) {
  auto loop = Win32EventLoop::Create();
  ASSERT_TRUE(loop.ok());
  auto player = MakePlayer();
  ASSERT_TRUE(player);
  std::vector<MediaNotice> notices;
  DWORD noticeThread = 0;
  player->SetNoticeHandler([&](MediaNotice n) {
    notices.push_back(n);
    noticeThread = GetCurrentThreadId();
  });
  ASSERT_TRUE(player->Open(Wav("half.wav", 500)).ok());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(player->Play().ok());
  EXPECT_TRUE(player->playing());
  EXPECT_TRUE(PumpMediaUntil(**loop, [&] { return !notices.empty(); }, 5000));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(notices, std::vector<MediaNotice>{MediaNotice::kSuccessful});
  EXPECT_EQ(noticeThread, GetCurrentThreadId());
  // It played rather than failing at once (a failed play reports within a few milliseconds). Not
  // its full length: Wine's sound output to ALSA's null device, as in our tests, runs several
  // times faster than real time.
  EXPECT_GE(elapsed.count(), 50);
  EXPECT_FALSE(player->playing());

  // Played again from its beginning, with the request then turned off: no notice.
  ASSERT_TRUE(player->Play().ok());
  player->SetNotify(false);
  PumpMediaUntil(**loop, [] { return false; }, 1200);
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(MediaFiles, NoNoticeFollowsACloseDuringAPlay) {
  auto loop = Win32EventLoop::Create();
  ASSERT_TRUE(loop.ok());
  auto player = MakePlayer();
  ASSERT_TRUE(player);
  std::vector<MediaNotice> notices;
  player->SetNoticeHandler([&](MediaNotice n) { notices.push_back(n); });
  const fs::path first = Wav("first.wav", 2000);
  ASSERT_TRUE(player->Open(first).ok());
  ASSERT_TRUE(player->Play().ok());
  PumpMediaUntil(**loop, [] { return false; }, 200);
  EXPECT_TRUE(player->playing());
  player->Close();  // with the request still on: closing alone brings no notice
  EXPECT_FALSE(player->open());
  EXPECT_EQ(player->fileName(), first);
  PumpMediaUntil(**loop, [] { return false; }, 2500);
  EXPECT_TRUE(notices.empty());

  // A file opened right after a close (the device may well get the same number) notifies its own
  // end only.
  ASSERT_TRUE(player->Open(first).ok());
  ASSERT_TRUE(player->Play().ok());
  PumpMediaUntil(**loop, [] { return false; }, 100);
  EXPECT_TRUE(player->playing());
  player->Close();
  ASSERT_TRUE(player->Open(Wav("second.wav", 300)).ok());
  ASSERT_TRUE(player->Play().ok());
  EXPECT_TRUE(PumpMediaUntil(**loop, [&] { return !notices.empty(); }, 5000));
  PumpMediaUntil(**loop, [] { return false; }, 300);
  EXPECT_EQ(notices, std::vector<MediaNotice>{MediaNotice::kSuccessful});
}

// What the playlist does: on each end, close the device and open and play the next file at once,
// from inside the notice. The device's own play thread may still be ending at the close.
TEST_F(MediaFiles, TheNextSoundStartsFromTheNoticeOfTheLast) {
  auto loop = Win32EventLoop::Create();
  ASSERT_TRUE(loop.ok());
  auto player = MakePlayer();
  ASSERT_TRUE(player);
  const fs::path files[] = {Wav("a.wav", 150), Wav("b.wav", 250)};
  constexpr int kPlays = 20;
  int ended = 0;
  std::vector<MediaNotice> notices;
  player->SetNoticeHandler([&](MediaNotice n) {
    notices.push_back(n);
    player->SetNotify(false);
    player->Close();
    if (++ended < kPlays) {
      EXPECT_TRUE(player->Open(files[ended % 2]).ok());
      EXPECT_TRUE(player->Play().ok());
    }
  });
  ASSERT_TRUE(player->Open(files[0]).ok());
  ASSERT_TRUE(player->Play().ok());
  EXPECT_TRUE(PumpMediaUntil(**loop, [&] { return ended == kPlays; }, 20000));
  PumpMediaUntil(**loop, [] { return false; }, 300);
  EXPECT_EQ(notices, std::vector<MediaNotice>(kPlays, MediaNotice::kSuccessful));
}

TEST(MciClip, NaturalSizeAndTheVideoAtItsRectangle) {
  auto loop = Win32EventLoop::Create();
  ASSERT_TRUE(loop.ok());
  auto window = Win32Window::CreateFullScreen(**loop, {0, 0, 400, 300});
  ASSERT_TRUE(window.ok()) << window.message();
  (*window)->Show();
  auto player = MakePlayer();
  ASSERT_TRUE(player);
  std::vector<MediaNotice> notices;
  player->SetNoticeHandler([&](MediaNotice n) { notices.push_back(n); });
  ASSERT_TRUE(player->Open(kClip).ok()) << player->Open(kClip).message();
  EXPECT_EQ(player->NaturalRect(), (Rect{0, 0, 32, 24}));

  const Rect destination{100, 50, 100 + 65, 50 + 49};
  player->SetDisplay(&(*window)->screen(), destination);
  EXPECT_EQ(player->videoWindow(), nullptr);  // shown once it plays
  ASSERT_TRUE(player->Play().ok());
  HWND video = player->videoWindow();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(GetParent(video), (*window)->hwnd());
  RECT r{};
  GetWindowRect(video, &r);
  MapWindowPoints(nullptr, (*window)->hwnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), destination);

  // The window's own picture around the video: the video covers exactly its rectangle.
  BitmapView own = (*window)->buffer();
  for (int32_t y = 0; y < own.height; ++y) std::fill_n(own.Row(y), own.width, kWindowColour);
  (*window)->Invalidate(own.bounds());
  PumpMediaUntil(**loop, [] { return false; }, 400);
  HDC screen = GetDC(nullptr);
  const POINT inside[] = {{100, 50}, {164, 98}, {132, 74}};
  const POINT outside[] = {{99, 74}, {165, 74}, {132, 49}, {132, 99}};
  for (POINT p : inside) {
    const COLORREF c = GetPixel(screen, p.x, p.y);
    EXPECT_TRUE(NearClipColour(c)) << p.x << "," << p.y << ": " << std::hex << c;
  }
  for (POINT p : outside) EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(0x30, 0x50, 0xe0)) << p.x << "," << p.y;
  ReleaseDC(nullptr, screen);
  EXPECT_TRUE(PumpMediaUntil(**loop, [&] { return !notices.empty(); }, 8000));
  EXPECT_EQ(notices, std::vector<MediaNotice>{MediaNotice::kSuccessful});
  player->SetDisplay(nullptr, {});
  player->Close();
  EXPECT_EQ(player->videoWindow(), nullptr);
  EXPECT_TRUE(player->NaturalRect().IsEmpty());
}

// The overlay box over a clip: the saver's window shows its own picture where the box overlaps the
// video, and the video everywhere else in its rectangle.
TEST(MciClip, TheAreaKeptAboveShowsTheWindowNotTheVideo) {
  auto loop = Win32EventLoop::Create();
  ASSERT_TRUE(loop.ok());
  auto window = Win32Window::CreateFullScreen(**loop, {0, 0, 400, 300});
  ASSERT_TRUE(window.ok()) << window.message();
  (*window)->Show();
  BitmapView own = (*window)->buffer();
  for (int32_t y = 0; y < own.height; ++y) std::fill_n(own.Row(y), own.width, kWindowColour);
  const Rect box{60, 80, 140, 90};  // across the video's left edge
  for (int32_t y = box.top; y < box.bottom; ++y) std::fill_n(own.Row(y) + box.left, box.width(), Pixel{0xFFE0C020});
  (*window)->Invalidate(own.bounds());
  (*window)->Present();
  auto player = MakePlayer();
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->Open(kClip).ok());
  const Rect destination{100, 50, 100 + 65, 50 + 49};
  player->SetKeptAbove(box);
  player->SetDisplay(&(*window)->screen(), destination);
  ASSERT_TRUE(player->Play().ok());
  PumpMediaUntil(**loop, [] { return false; }, 400);

  HDC screen = GetDC(nullptr);
  const POINT inBox[] = {{100, 80}, {139, 89}, {120, 85}};
  const POINT video[] = {{100, 79}, {140, 85}, {132, 74}, {164, 98}, {120, 90}};
  for (POINT p : inBox) EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(0xe0, 0xc0, 0x20)) << p.x << "," << p.y;
  for (POINT p : video) {
    const COLORREF c = GetPixel(screen, p.x, p.y);
    EXPECT_TRUE(NearClipColour(c)) << p.x << "," << p.y << ": " << std::hex << c;
  }
  ReleaseDC(nullptr, screen);
  player->SetDisplay(nullptr, {});
  player->Close();
}

TEST(MciClip, ThePlayerOutlivesTheSaverWindow) {
  auto loop = Win32EventLoop::Create();
  ASSERT_TRUE(loop.ok());
  auto player = MakePlayer();
  ASSERT_TRUE(player);
  {
    auto window = Win32Window::CreateFullScreen(**loop, {0, 0, 200, 150});
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(player->Open(kClip).ok());
    player->SetDisplay(&(*window)->screen(), {10, 10, 43, 35});
    ASSERT_TRUE(player->Play().ok());
    player->SetNotify(false);
    player->Close();
  }
  EXPECT_EQ(player->videoWindow(), nullptr);
  // A later display target gets a new video window.
  auto window = Win32Window::CreateFullScreen(**loop, {0, 0, 200, 150});
  ASSERT_TRUE(window.ok());
  ASSERT_TRUE(player->Open(kClip).ok());
  player->SetDisplay(&(*window)->screen(), {0, 0, 33, 25});
  ASSERT_TRUE(player->Play().ok());
  EXPECT_NE(player->videoWindow(), nullptr);
  player->Close();
}

// MP3, WMA, MPEG and WMV go to the DirectShow-based device, which Wine feeds through GStreamer's
// plug-ins: the test run says whether those are installed for this program's architecture. (Its
// video does not reach the screen under Wine on a virtual X server, so only the window is checked.)
TEST(MciMpeg, AnMp3AndAWmvClipPlayToTheirEnds) {
  const char* mpeg = std::getenv("GLIMMERBOX_TEST_MPEG");
  if (!mpeg || !*mpeg) GTEST_SKIP() << "no GStreamer plug-ins for this architecture here";
  auto loop = Win32EventLoop::Create();
  ASSERT_TRUE(loop.ok());
  auto player = MakePlayer();
  ASSERT_TRUE(player);
  std::vector<MediaNotice> notices;
  player->SetNoticeHandler([&](MediaNotice n) { notices.push_back(n); });
  const fs::path mp3 = "tests/win32/media_data/tone_0.5s.mp3";
  ASSERT_TRUE(player->Open(mp3).ok()) << player->Open(mp3).message();
  EXPECT_TRUE(player->NaturalRect().IsEmpty());
  ASSERT_TRUE(player->Play().ok());
  EXPECT_TRUE(PumpMediaUntil(**loop, [&] { return !notices.empty(); }, 8000));
  EXPECT_EQ(notices, std::vector<MediaNotice>{MediaNotice::kSuccessful});
  player->Close();

  notices.clear();
  auto window = Win32Window::CreateFullScreen(**loop, {0, 0, 400, 300});
  ASSERT_TRUE(window.ok()) << window.message();
  (*window)->Show();
  const fs::path wmv = "tests/win32/media_data/clip_48x32.wmv";  // 1 s
  ASSERT_TRUE(player->Open(wmv).ok()) << player->Open(wmv).message();
  EXPECT_EQ(player->NaturalRect(), (Rect{0, 0, 48, 32}));
  const Rect destination{200, 100, 249, 133};
  player->SetDisplay(&(*window)->screen(), destination);
  ASSERT_TRUE(player->Play().ok());
  HWND video = player->videoWindow();
  ASSERT_NE(video, nullptr);
  RECT r{};
  GetWindowRect(video, &r);
  MapWindowPoints(nullptr, (*window)->hwnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), destination);
  EXPECT_TRUE(PumpMediaUntil(**loop, [&] { return !notices.empty(); }, 8000));
  EXPECT_EQ(notices, std::vector<MediaNotice>{MediaNotice::kSuccessful});
  player->Close();
}

}  // namespace
}  // namespace gb
