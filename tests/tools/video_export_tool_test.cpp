// `glimmerbox render --video`, end to end: a packed show of pictures, a caption, a clip and a
// playlist exported, decoded again by FFmpeg and compared with what `glimmerbox render` writes for
// the same run (its PNG frames and its trace); requests the export refuses; Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "codec/picture_codecs.h"
#include "package/package_fixture.h"
#include "tools/tool_run.h"
#include "test_paths.h"

namespace gb {
namespace {

using namespace gb::test;

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFps = 10;
constexpr double kClipTone = 660;
constexpr double kMelodyTones[] = {440, 880};

// The show: an intro picture with a caption, two more pictures and a one-second clip with its own
// tone; a playlist of two tones. Smooth pictures: 4:2:0 video keeps a quarter of the colour
// detail, which a photograph loses no more of than these.
void PackShow(const ScratchDir& dir) {
  const std::string d = dir.path().string() + "/";
  const std::string ffmpeg = "ffmpeg -v error -y ";
  const char* pictures[] = {"r='X*255/W':g='Y*255/H':b='128'", "r='200':g='(X+Y)*255/(W+H)':b='Y*255/H'",
                            "r='255-X*255/W':g='100':b='X*255/W'"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Shell(ffmpeg + "-f lavfi -i \"nullsrc=s=400x300,geq=" + pictures[i] + "\" -frames:v 1 " + d + "p" +
                    std::to_string(i) + ".png"),
              0);
  }
  ASSERT_EQ(Shell(ffmpeg + "-f lavfi -i \"nullsrc=s=160x120:r=25:d=1,geq=r='X+T*60':g='Y*2':b='90'\" -f lavfi -i "
                           "sine=f=660:sample_rate=48000:d=1 -c:v mpeg4 -q:v 2 -c:a pcm_s16le " +
                  d + "clip.avi"),
            0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Shell(ffmpeg + "-f lavfi -i sine=f=" + std::to_string(static_cast<int>(kMelodyTones[i])) +
                    ":sample_rate=48000:d=1.3 -ac 2 " + d + "tone" + std::to_string(i) + ".wav"),
              0);
  }
  WriteFile(dir / "show.toml", R"([header]
Seconds = 2
DisplayOrder = 0
EffectSpeed = 8
IntroItem = true
Loop = true
ShuffleMelody = false
Mute = false
[strings]
Title = "Export test"
Effect = [1, 17, 42]
[[items]]
file = "p0.png"
Caption = "A caption over the intro"
CaptionSize = 18
[[items]]
file = "p1.png"
[[items]]
file = "clip.avi"
compress = false
SizeMode = 0
[[items]]
file = "p2.png"
ItemSeconds = 3
[[melodies]]
file = "tone0.wav"
[[melodies]]
file = "tone1.wav"
)");
  ASSERT_EQ(Shell(Quote(Tool("glimmerbox-pack")) + " build " + d + "show.toml -o " + d + "saver >" + d + "pack.log 2>&1"), 0)
      << ReadFile(dir / "pack.log");
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  const std::string s = ReadFile(file);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Frame k of raw BGRA frames as a bitmap.
Bitmap32 RawFrame(const std::vector<uint8_t>& raw, size_t k) {
  Bitmap32 b(kWidth, kHeight);
  std::memcpy(b.data(), raw.data() + k * kWidth * kHeight * 4, static_cast<size_t>(kWidth) * kHeight * 4);
  return b;
}

double Luma(Pixel p) { return 0.114 * (p & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.299 * ((p >> 16) & 0xFF); }

// PSNR of two pictures: of their luma (lumaOnly), or over the red, green and blue channels.
double Psnr(const Bitmap32& a, const Bitmap32& b, bool lumaOnly) {
  double sum = 0;
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < a.width(); ++x) {
      if (lumaOnly) {
        const double d = Luma(a.At(x, y)) - Luma(b.At(x, y));
        sum += 3 * d * d;
        continue;
      }
      for (int shift = 0; shift < 24; shift += 8) {
        const double d = static_cast<double>((a.At(x, y) >> shift) & 0xFF) - static_cast<double>((b.At(x, y) >> shift) & 0xFF);
        sum += d * d;
      }
    }
  }
  const double mse = sum / (3.0 * a.width() * a.height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The differences of two pictures, amplified 8 times, opaque.
Bitmap32 Difference(const Bitmap32& a, const Bitmap32& b) {
  Bitmap32 diff(a.size());
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < a.width(); ++x) {
      Pixel p = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = std::abs(static_cast<int>((a.At(x, y) >> shift) & 0xFF) - static_cast<int>((b.At(x, y) >> shift) & 0xFF));
        p |= static_cast<Pixel>(std::min(255, d * 8)) << shift;
      }
      diff.At(x, y) = p;
    }
  }
  return diff;
}

// Power of one frequency in mono samples [from, to) at 48 kHz (Goertzel).
double TonePower(const std::vector<int16_t>& s, size_t from, size_t to, double frequency) {
  const double w = 2 * M_PI * frequency / 48000;
  const double c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) {
    const double s0 = s[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The loudest of the show's tones in [fromMs, toMs).
double LoudestTone(const std::vector<int16_t>& mono, uint32_t fromMs, uint32_t toMs) {
  double best = 0, bestPower = 0;
  for (double f : {kMelodyTones[0], kMelodyTones[1], kClipTone}) {
    const double p = TonePower(mono, fromMs * 48, toMs * 48, f);
    if (p > bestPower) best = f, bestPower = p;
  }
  return best;
}

struct TraceEvent {
  uint32_t ms;
  std::string what;  // "item N", "melody N", "clip N end"
};

std::vector<TraceEvent> ParseTrace(const std::string& text) {
  std::vector<TraceEvent> events;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    uint32_t ms = 0;
    std::string a, b;
    words >> ms >> a >> b;
    if (a == "melody") events.push_back({ms, "melody " + b});
    else if (a == "clip") events.push_back({ms, "clip " + b + " end"});
    else events.push_back({ms, "item " + a});
  }
  return events;
}

std::vector<int16_t> DecodeSound(const fs::path& video, const fs::path& raw) {
  EXPECT_EQ(Shell("ffmpeg -v error -y -i " + Quote(video) + " -vn -ac 1 -ar 48000 -f s16le " + Quote(raw)), 0);
  const std::vector<uint8_t> bytes = ReadBytes(raw);
  std::vector<int16_t> mono(bytes.size() / 2);
  std::memcpy(mono.data(), bytes.data(), mono.size() * 2);
  return mono;
}

std::string Probe(const fs::path& video, const std::string& stream, const std::string& entry) {
  const fs::path out = video.parent_path() / "probe.txt";
  Shell("ffprobe -v error -select_streams " + stream + " -count_frames -show_entries stream=" + entry +
        " -of default=nw=1:nk=1 " + Quote(video) + " >" + Quote(out));
  std::string text = ReadFile(out);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(VideoExport, TheWholeShowOnceWithTheRunsFramesAndSound) {
  ASSERT_TRUE(fs::exists(Tool("glimmerbox"))) << "glimmerbox is not built";
  ScratchDir dir;
  PackShow(dir);
  const std::string d = dir.path().string() + "/";
  const std::string run = "XDG_CONFIG_HOME=" + d + "config " + Quote(Tool("glimmerbox")) + " render " + d + "saver ";
  const std::string size = " --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --fps " + std::to_string(kFps);
  ASSERT_EQ(Shell(run + "--video " + d + "show.mp4 --crf 18" + size + " 2>" + d + "video.err"), 0) << ReadFile(dir / "video.err");
  ASSERT_EQ(Shell(run + "--seconds 20 --out " + d + "frames --trace" + size + " >" + d + "trace.txt 2>" + d + "render.err"), 0)
      << ReadFile(dir / "render.err");

  // The show once: the intro (item 0), items 1, 2 (the clip) and 3, and it ends as the show turns
  // to item 1 again.
  const std::vector<TraceEvent> events = ParseTrace(ReadFile(dir / "trace.txt"));
  std::vector<uint32_t> item1;
  for (const TraceEvent& e : events) {
    if (e.what == "item 1") item1.push_back(e.ms);
  }
  ASSERT_GE(item1.size(), 2u) << ReadFile(dir / "trace.txt");
  const uint32_t endMs = item1[1];
  const int64_t frames = (int64_t{endMs} * kFps + 999) / 1000;
  EXPECT_EQ(Probe(dir / "show.mp4", "v:0", "nb_read_frames"), std::to_string(frames));
  EXPECT_EQ(Probe(dir / "show.mp4", "v:0", "width,height"), std::to_string(kWidth) + "\n" + std::to_string(kHeight));
  // The sound lasts as long as the pictures, to a frame.
  const double soundSeconds = std::stod(Probe(dir / "show.mp4", "a:0", "duration"));
  EXPECT_NEAR(soundSeconds, static_cast<double>(frames) / kFps, 1.0 / kFps);

  // Frame k is the run's frame k. Tolerance: the loss of lossy coding at crf 18, measured as video
  // quality is, on the luma: PSNR at least 40 dB. 4:2:0 video keeps colour at half the resolution,
  // which a caption's coloured edges feel: over red, green and blue at least 33 dB.
  ASSERT_EQ(Shell("ffmpeg -v error -y -i " + d + "show.mp4 -f rawvideo -pix_fmt bgra " + d + "video.raw"), 0);
  const std::vector<uint8_t> raw = ReadBytes(dir / "video.raw");
  ASSERT_EQ(raw.size(), static_cast<size_t>(frames) * kWidth * kHeight * 4);
  const PictureCodecs codecs = MakeSystemPictureCodecs();
  double worst = 99, worstColour = 99;
  int64_t worstFrame = -1;
  for (int64_t k = 0; k < frames; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/%05lld.png", static_cast<long long>(k));
    Result<Bitmap32> expected = codecs.Load(dir / name);
    ASSERT_TRUE(expected.ok()) << name << ": " << expected.message();
    const double psnr = Psnr(RawFrame(raw, k), *expected, true);
    if (psnr < worst) worst = psnr, worstFrame = k;
    worstColour = std::min(worstColour, Psnr(RawFrame(raw, k), *expected, false));
  }
  EXPECT_GE(worst, 40.0) << "frame " << worstFrame;
  EXPECT_GE(worstColour, 33.0);
  std::printf("worst luma PSNR %.1f dB (frame %lld), worst colour PSNR %.1f dB\n", worst,
              static_cast<long long>(worstFrame), worstColour);
  if (worst < 40.0 || worstColour < 33.0) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/%05lld.png", static_cast<long long>(worstFrame));
    const Bitmap32 expected = *codecs.Load(dir / name);
    const Bitmap32 actual = RawFrame(raw, worstFrame);
    const fs::path out = fs::path(GB_TEST_OUT_DIR) / "video_export";
    fs::create_directories(out);
    (void)WritePng(out / "frame-actual.png", actual);
    (void)WritePng(out / "frame-expected.png", expected);
    (void)WritePng(out / "frame-diff.png", Difference(actual, expected));
    ADD_FAILURE() << "pictures of frame " << worstFrame << " in " << out;
  }

  // Each playlist entry's tone where the trace says it plays; the clip's own tone in its last
  // half second (it stops the melody while it plays).
  const std::vector<int16_t> mono = DecodeSound(dir / "show.mp4", dir / "sound.raw");
  int checked = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    const TraceEvent& e = events[i];
    if (e.ms + 500 > endMs) continue;
    if (e.what.rfind("clip", 0) == 0) {
      EXPECT_EQ(LoudestTone(mono, e.ms - 500, e.ms - 100), kClipTone) << "clip ending at " << e.ms;
      ++checked;
      continue;
    }
    if (e.what.rfind("melody", 0) != 0) continue;
    // Only where nothing else starts in the window (a clip starts a second before its end).
    const bool clear = std::none_of(events.begin(), events.end(), [&](const TraceEvent& o) {
      return o.what.rfind("clip", 0) == 0 && o.ms > e.ms && o.ms - 1000 < e.ms + 450;
    });
    if (!clear) continue;
    const double tone = kMelodyTones[std::stoi(e.what.substr(7))];
    EXPECT_EQ(LoudestTone(mono, e.ms + 100, e.ms + 400), tone) << e.what << " at " << e.ms;
    ++checked;
  }
  EXPECT_GE(checked, 3) << ReadFile(dir / "trace.txt");
}

TEST(VideoExport, OtherFormatsAndAFixedLength) {
  ASSERT_TRUE(fs::exists(Tool("glimmerbox"))) << "glimmerbox is not built";
  ScratchDir dir;
  PackShow(dir);
  const std::string d = dir.path().string() + "/";
  struct Case {
    const char* file;
    const char* extra;
    const char* videoCodec;
    const char* soundCodec;
  };
  const Case cases[] = {{"a.mkv", "", "h264", "aac"}, {"b.mkv", "--sound-codec opus", "h264", "opus"}, {"c.webm", "", "vp9", "opus"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(Shell("XDG_CONFIG_HOME=" + d + "config " + Quote(Tool("glimmerbox")) + " render " + d + "saver --video " + d +
                    c.file + " --seconds 2.5 --fps 10 --size 160x120 " + c.extra + " 2>" + d + "err.txt"),
              0)
        << ReadFile(dir / "err.txt");
    EXPECT_EQ(Probe(dir / c.file, "v:0", "codec_name"), c.videoCodec);
    EXPECT_EQ(Probe(dir / c.file, "a:0", "codec_name"), c.soundCodec);
    EXPECT_EQ(Probe(dir / c.file, "v:0", "nb_read_frames"), "25");
  }
}

// The seed starts the virtual clock elsewhere; the sound still starts with the video.
TEST(VideoExport, TheSoundFollowsTheSeedsClock) {
  ASSERT_TRUE(fs::exists(Tool("glimmerbox"))) << "glimmerbox is not built";
  ScratchDir dir;
  PackShow(dir);
  const std::string d = dir.path().string() + "/";
  ASSERT_EQ(Shell("XDG_CONFIG_HOME=" + d + "config " + Quote(Tool("glimmerbox")) + " render " + d + "saver --video " + d +
                  "seeded.mp4 --seconds 2 --fps 10 --size 160x120 --seed 100000 2>" + d + "err.txt"),
            0)
      << ReadFile(dir / "err.txt");
  const std::vector<int16_t> mono = DecodeSound(dir / "seeded.mp4", dir / "sound.raw");
  EXPECT_EQ(LoudestTone(mono, 100, 400), kMelodyTones[0]);
  EXPECT_EQ(LoudestTone(mono, 1400, 1700), kMelodyTones[1]);
}

// The sound track written beside PNG frames follows the same clock: a seeded run's sound starts
// with its first frame, not after the seed's worth of silence.
TEST(RenderAudio, TheSoundFollowsTheSeedsClock) {
  ASSERT_TRUE(fs::exists(Tool("glimmerbox"))) << "glimmerbox is not built";
  ScratchDir dir;
  PackShow(dir);
  const std::string d = dir.path().string() + "/";
  ASSERT_EQ(Shell("XDG_CONFIG_HOME=" + d + "config " + Quote(Tool("glimmerbox")) + " render " + d + "saver --out " + d +
                  "frames --audio " + d + "seeded.wav --seconds 2 --fps 10 --size 160x120 --seed 100000 2>" + d + "err.txt"),
            0)
      << ReadFile(dir / "err.txt");
  const std::vector<int16_t> mono = DecodeSound(dir / "seeded.wav", dir / "sound.raw");
  EXPECT_EQ(LoudestTone(mono, 100, 400), kMelodyTones[0]);
  EXPECT_EQ(LoudestTone(mono, 1400, 1700), kMelodyTones[1]);
}

TEST(VideoExport, BadRequestsAreRefusedAndLeaveNoFile) {
  ASSERT_TRUE(fs::exists(Tool("glimmerbox"))) << "glimmerbox is not built";
  ScratchDir dir;
  PackShow(dir);
  const std::string d = dir.path().string() + "/";
  WriteFile(dir / "plain", "a file, not a folder");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"--video " + d + "plain/show.mp4", "cannot write a file in " + d + "plain: Not a directory"},
      {"--video " + d + "missing/show.mp4", "cannot write a file in " + d + "missing: No such file or directory"},
      {"--video " + d + "show.avi", "cannot tell which video to write from the name \"show.avi\": name it .mp4"},
      {"--video " + d + "show.mp4 --sound-codec opus", ".mp4 takes H.264 + AAC, not sound as \"opus\""},
      {"--video " + d + "show.mp4 --size 321x240", "a video needs even sides, not 321x240: use --size 320x240"},
      {"--video " + d + "show.mp4 --seconds 0", "--seconds"},
      {"--video " + d + "show.mp4 --preset quick", "unknown --preset \"quick\""},
      {"--video " + d + "show.mp4 --crf 60", "--crf must be from 0 to 51"},
      {"--video " + d + "show.mp4 --out " + d + "frames", "excludes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const int status = Shell("XDG_CONFIG_HOME=" + d + "config " + Quote(Tool("glimmerbox")) + " render " + d + "saver " +
                             c.args + (c.args.find("--seconds") == std::string::npos ? " --seconds 1" : "") + " 2>" + d + "err.txt");
    EXPECT_NE(status, 0);
    EXPECT_NE(ReadFile(dir / "err.txt").find(c.message), std::string::npos) << ReadFile(dir / "err.txt");
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name != "show.mp4" && name != "show.avi" && name.find(".part") == std::string::npos) << name;
    }
  }
}

// Ctrl-C during an export: the run stops, says so, and no file is left, neither the target nor
// the temporary one.
TEST(VideoExport, CtrlCStopsAndLeavesNoFile) {
  ASSERT_TRUE(fs::exists(Tool("glimmerbox"))) << "glimmerbox is not built";
  ScratchDir dir;
  PackShow(dir);
  const std::string d = dir.path().string() + "/";
  const std::string program = Tool("glimmerbox").string();
  const std::string saver = d + "saver";
  const std::string target = d + "long.mp4";
  const std::string config = "XDG_CONFIG_HOME=" + d + "config";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    putenv(const_cast<char*>(config.c_str()));
    freopen((d + "err.txt").c_str(), "w", stderr);
    execl(program.c_str(), program.c_str(), "render", saver.c_str(), "--video", target.c_str(), "--seconds", "3600",
          "--size", "640x480", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once the temporary file is there the export is under way.
  auto partThere = [&] {
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().extension() == ".part") return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!partThere() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(partThere()) << ReadFile(dir / "err.txt");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_NE(ReadFile(dir / "err.txt").find("stopped; nothing written"), std::string::npos) << ReadFile(dir / "err.txt");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(partThere());
}

}  // namespace
}  // namespace gb
