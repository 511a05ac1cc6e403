// Real media through FFmpeg on the virtual clock: clips in every clip format decoded to their
// frames and sound, a show's sound track checked by pitch and order, clips placed in whole saver
// runs, and damaged or hostile files refused or ended without harm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frame/saver_fixture.h"
#include "media/media_fixture.h"
#include "backends/ffmpeg/ffmpeg_media.h"

namespace gb::test {
namespace {

// One container under test: a name for the test suffix, the file extension, and the ffmpeg
// arguments that choose codecs and container.
struct ClipFormat {
  const char* name;
  const char* ext;
  const char* codecs;
};

// Wmv and Asf use the same codecs and container and differ only in the extension given to the
// file.
const ClipFormat kClipFormats[] = {
    {"Avi", ".avi", "-c:v mpeg4 -c:a pcm_s16le"},
    {"Mpeg1", ".mpg", "-c:v mpeg1video -c:a mp2 -f mpeg"},
    {"Mpeg2", ".mpeg", "-c:v mpeg2video -c:a mp2 -f vob"},
    {"Wmv", ".wmv", "-c:v wmv2 -c:a wmav2 -f asf"},
    {"Asf", ".asf", "-c:v wmv2 -c:a wmav2 -f asf"},
};

class ClipFormats : public ::testing::TestWithParam<ClipFormat> {};

// Lossy codecs in 4:2:0 with limited-range colour give back a solid red only approximately.
constexpr int kCodecTolerance = 24;

// Unpacks the pixel as red, green and blue from bits 16, 8 and 0, then checks each channel within
// kCodecTolerance. For example, 0xF01008 against pure red differs by 15, 16 and 8, so it counts as
// near.
bool Near(Pixel p, int r, int g, int b) {
  const int pr = (p >> 16) & 0xFF, pg = (p >> 8) & 0xFF, pb = p & 0xFF;
  return std::abs(pr - r) <= kCodecTolerance && std::abs(pg - g) <= kCodecTolerance && std::abs(pb - b) <= kCodecTolerance;
}

// MakeClip's defaults give 2 seconds of solid red at 160 x 120 with a 440 Hz tone. The test steps
// through the clip one frame at a time and checks the duration, the colour of each frame, the
// frame count and one second of sound.
TEST_P(ClipFormats, DecodeToFramesAndSound) {
  const ClipFormat& f = GetParam();
  const auto file = MakeClip(std::string("clip") + f.ext, f.codecs);
  auto media = OpenFfmpegMedia(file);
  ASSERT_TRUE(media) << media.message();
  EXPECT_EQ((*media)->natural(), Rect::FromSize(160, 120));
  EXPECT_NEAR((*media)->durationMs(), 2000, 120);
  // The bitmap is half the clip's size, so DrawFrame has to scale; the checked pixel (40, 30) is
  // its centre.
  Bitmap32 frame(80, 60);
  uint32_t ms = 0;
  int frames = 0;
  while (ms < (*media)->durationMs()) {
    ASSERT_TRUE((*media)->DrawFrame(ms, frame)) << "at " << ms;
    EXPECT_TRUE(Near(frame.view().At(40, 30), 255, 0, 0)) << std::hex << frame.view().At(40, 30) << " at " << std::dec << ms;
    ++frames;
    // NextFrameTime alone advances the time, so the count measures how many distinct frames the
    // clip holds.
    ms = (*media)->NextFrameTime(ms);
  }
  // 25 frames per second.
  EXPECT_NEAR(frames, 50, 3);
  // A length of 2 x kTrackRate means one second of interleaved stereo. Pitch then measures from a
  // quarter second to the end of that second.
  auto sound = (*media)->Sound(1000);
  ASSERT_TRUE(sound) << sound.message();
  EXPECT_EQ(sound->size(), 2u * kTrackRate);
  EXPECT_NEAR(Pitch(*sound, kTrackRate / 4, kTrackRate, kTrackRate), 440, 10);
}

INSTANTIATE_TEST_SUITE_P(Formats, ClipFormats, ::testing::ValuesIn(kClipFormats),
                         [](const ::testing::TestParamInfo<ClipFormat>& info) { return std::string(info.param.name); });

// Puts the FFmpeg opener into the fixture's media platform, so a saver run decodes real files.
class RealMediaRun : public SaverRun {
 protected:
  RealMediaRun() { platform_.media().SetOpener(OpenFfmpegMedia); }
};

TEST_F(RealMediaRun, AClipIsShownAtItsRectangleUntilItsLastFrame) {
  const auto clip = MakeClip("blue.mpg", "-c:v mpeg1video -c:a mp2 -f mpeg", "blue", 64, 48);
  ItemEntry e;
  e.record.Ext = ".mpg";
  e.record.SizeMode = 2;
  e.data = PayloadSource::File(clip);
  content_.items.push_back(std::move(e));
  AddItems(1);
  ASSERT_TRUE(StartRole());
  std::vector<uint32_t> ends;
  // Records the virtual clock's tick each time the driver reports a clip's end.
  main_->driver().onClipEnded = [&](int32_t) { ends.push_back(clock_.Ticks()); };
  loop_.At(1000, [&] {
    // 64 x 48 in mode 2 on 320 x 200: 65 x 49 at (128, 76), scaled to fill it.
    EXPECT_TRUE(Near(ScreenPixel(130, 78), 0, 0, 255));
    // The rectangle spans x 128 to 192 and y 76 to 124, so (191, 123) is inside it near the far
    // corner. (127, 78) lies just left of it and (193, 78) just right.
    EXPECT_TRUE(Near(ScreenPixel(191, 123), 0, 0, 255));
    EXPECT_FALSE(Near(ScreenPixel(127, 78), 0, 0, 255));
    EXPECT_FALSE(Near(ScreenPixel(193, 78), 0, 0, 255));
  });
  RunUntil(3000);
  ASSERT_EQ(ends.size(), 1u);
  // The clip is 2000 ms long, so it should end near tick 2000 even though the run goes on to 3000.
  EXPECT_NEAR(ends[0], 2000, 120);
  // Once the clip has ended, the screen shows item 0's colour again.
  EXPECT_EQ(ScreenPixel(), ColorToPixel(ItemColour(0)));
}

// Three one-second tones go into the track in order. The middle one is written at 22050 Hz, so it
// is measured correctly only if every entry lands in the track at kTrackRate.
TEST_F(RealMediaRun, TheSoundTrackHoldsEveryEntryInOrder) {
  SoundTrack track;
  platform_.media().SetSoundTrack(&track);
  AddItems(2);
  const double tones[] = {440, 660, 880};
  for (int i = 0; i < 3; ++i) {
    MelodyEntry m;
    m.record.Ext = ".wav";
    m.data = PayloadSource::Bytes(ToneWav(tones[i], 1.0, i == 1 ? 22050 : 44100));
    content_.melodies.push_back(std::move(m));
  }
  content_.header.MelodyCount = 3;
  ASSERT_TRUE(StartRole());
  RunUntil(5000);
  // Ending the saver closes the run, so the track holds everything it played before the samples
  // are read.
  main_->FinishScreenSaver(true);
  const std::vector<int32_t>& s = track.samples();
  for (int i = 0; i < 3; ++i) {
    // The middle of each second, away from the joins.
    const size_t from = static_cast<size_t>(i) * kTrackRate + kTrackRate / 10;
    EXPECT_NEAR(Pitch(s, from, from + kTrackRate * 8 / 10, kTrackRate), tones[i], 8) << "entry " << i;
  }
  // Silence after the last entry.
  EXPECT_LE(s.size(), 2u * 3 * kTrackRate + 2 * kTrackRate / 50);
}

TEST(DamagedMedia, IsRefusedOrEndsWithoutHarm) {
  const auto good = MakeClip("clip.avi", "-c:v mpeg4 -c:a pcm_s16le");
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct Case {
    const char* name;
    std::string content;
  };
  std::string wrongHeader = bytes;
  // Overwrites the first 64 bytes, or all of them in a shorter file, with a fixed pattern, so the
  // container header is gone.
  for (size_t i = 0; i < 64 && i < wrongHeader.size(); ++i) wrongHeader[i] = static_cast<char>(i * 37);
  std::string flipped = bytes;
  // Inverts every 97th byte from a third of the way in, so the start of the file is left as it
  // was.
  for (size_t i = bytes.size() / 3; i < bytes.size(); i += 97) flipped[i] = static_cast<char>(~flipped[i]);
  const Case cases[] = {
      {"empty", ""},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"header only", bytes.substr(0, 300)},
      {"wrong header", wrongHeader},
      {"bits flipped", flipped},
      {"absurd size", "YUV4MPEG2 W100000 H100000 F25:1 C420jpeg\nFRAME\n" + std::string(1000, '\x80')},
      {"text", "this is no clip at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One file name serves every case; the truncating write replaces the previous case's bytes.
    const auto file = MediaOutDir() / "damaged.avi";
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content; }
    auto media = OpenFfmpegMedia(file);
    // Refusing the file is an accepted outcome; only media that opened is played to its end.
    if (!media) continue;
    Bitmap32 frame(64, 48);
    uint32_t ms = 0;
    int steps = 0;
    // The step cap stops the loop if NextFrameTime never advances, and the check after it flags
    // that case.
    while (ms < (*media)->durationMs() && steps++ < 10000) {
      if (!(*media)->DrawFrame(ms, frame)) break;
      ms = (*media)->NextFrameTime(ms);
    }
    EXPECT_LT(steps, 10000);
    (void)(*media)->Sound((*media)->durationMs());
  }
}

}  // namespace
}  // namespace gb::test
