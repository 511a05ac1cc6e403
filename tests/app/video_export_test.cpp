// The video export's own logic, without FFmpeg: which format a name asks for and what is refused,
// the temporary file, and the encoding thread with an encoder that records what reaches it.
#include "app/video_export.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>

#include "package/package_fixture.h"

namespace gb {
namespace {

using namespace gb::test;

// The set is captured by value, so the check stays valid after the case's set is gone; an encoder
// counts as present only when its name is in the set.
EncoderCheck Having(std::set<std::string> encoders) {
  return [encoders](const std::string& name) { return encoders.count(name) > 0; };
}
// Every encoder that the format cases ask for, so with this set only the name and the sound choice
// decide.
const std::set<std::string> kAll = {"libx264", "aac", "libopus", "libvpx-vp9"};

struct FormatCase {
  const char* target;
  const char* sound;
  std::set<std::string> encoders;
  // Expected format "container video sound", or the start of the error.
  const char* expected;
  bool ok;
};

TEST(VideoFormat, TheNameAndTheEncodersAtHandDecide) {
  const FormatCase cases[] = {
      {"show.mp4", "", kAll, "mp4 libx264 aac", true},
      {"SHOW.MP4", "", kAll, "mp4 libx264 aac", true},
      {"show.mkv", "", kAll, "matroska libx264 aac", true},
      {"show.mkv", "opus", kAll, "matroska libx264 libopus", true},
      {"show.mkv", "OPUS", kAll, "matroska libx264 libopus", true},
      {"show.webm", "", kAll, "webm libvpx-vp9 libopus", true},
      {"show.avi", "", kAll, "cannot tell which video to write from the name \"show.avi\": name it .mp4 (H.264 + AAC), "
                             ".mkv (H.264 + AAC or Opus) or .webm", false},
      {"show", "", kAll, "cannot tell which video to write", false},
      {"show.mp4", "opus", kAll, ".mp4 takes H.264 + AAC, not sound as \"opus\"", false},
      {"show.webm", "aac", kAll, ".webm takes VP9 + Opus", false},
      // An FFmpeg without x264: the message names the missing encoder and what can be written.
      {"show.mp4", "", {"aac", "libopus", "libvpx-vp9"}, "this FFmpeg has no libx264 encoder, which .mp4 (H.264 + AAC) "
                                                         "needs; it can write .webm", false},
      {"show.webm", "", {"libx264", "aac"}, "this FFmpeg has no libvpx-vp9 encoder, which .webm (VP9 + Opus) needs; it "
                                            "can write .mp4, .mkv", false},
      {"show.mkv", "opus", {"libx264", "aac"}, "this FFmpeg has no libopus encoder", false},
      {"show.mp4", "", {}, "this FFmpeg has no libx264 encoder, which .mp4 (H.264 + AAC) needs; it can write none of", false},
  };
  // For the refused cases only a prefix is compared, so a message may go on past it, for example
  // with the full list of formats that can be written.
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.sound);
    Result<VideoFormat> format = ChooseVideoFormat(c.target, c.sound, Having(c.encoders));
    // On failure the stream prints the error message instead of the container, which shows why the
    // outcome differed.
    ASSERT_EQ(format.ok(), c.ok) << (format ? format->container : format.message());
    if (c.ok) {
      EXPECT_EQ(format->container + " " + format->videoCodec + " " + format->soundCodec, c.expected);
    } else {
      // rfind with a start position of 0 returns 0 only when the message begins with the expected
      // text.
      EXPECT_EQ(format.message().rfind(c.expected, 0), 0u) << format.message();
    }
  }
}

// A crf of -1 asks for the codec's default, which crfUsed holds: 20 for libx264 and 32 for
// libvpx-vp9. A crf of -2 is refused like any other value out of range.
struct SettingsCase {
  const char* video;
  Size size;
  int32_t fps;
  int32_t crf;
  const char* preset;
  const char* error;  // "" when accepted
  int32_t crfUsed;
};

TEST(VideoFormat, SettingsAreCheckedAndCrfDefaultsByCodec) {
  const SettingsCase cases[] = {
      {"libx264", {1920, 1080}, 30, -1, "veryfast", "", 20},
      {"libvpx-vp9", {1920, 1080}, 30, -1, "veryfast", "", 32},
      {"libx264", {640, 360}, 25, 51, "veryslow", "", 51},
      {"libvpx-vp9", {640, 360}, 25, 63, "medium", "", 63},
      // Odd sides are refused, with the even size just below offered.
      {"libx264", {641, 360}, 30, -1, "veryfast", "a video needs even sides, not 641x360: use --size 640x360", 0},
      {"libx264", {640, 361}, 30, -1, "veryfast", "a video needs even sides, not 640x361: use --size 640x360", 0},
      {"libx264", {1, 1}, 30, -1, "veryfast", "a video needs even sides, not 1x1: use --size 2x2", 0},
      {"libx264", {640, 360}, 30, 52, "veryfast", "--crf must be from 0 to 51", 0},
      {"libvpx-vp9", {640, 360}, 30, 64, "veryfast", "--crf must be from 0 to 63", 0},
      {"libx264", {640, 360}, 30, -2, "veryfast", "--crf must be from 0 to 51", 0},
      {"libx264", {640, 360}, 241, -1, "veryfast", "--fps must be from 1 to 240", 0},
      {"libx264", {640, 360}, 30, -1, "quick", "unknown --preset \"quick\": use one of ultrafast, superfast", 0},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(std::string(c.video) + " " + std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
    // Only the video codec comes from the case; the crf range and its default follow that codec,
    // as the 51 and 63 limits show.
    Result<VideoSettings> s = CheckVideoSettings(VideoFormat{"x", c.video, "aac"}, c.size, c.fps, c.crf, c.preset);
    // An empty error text means that the settings must be accepted.
    if (*c.error == '\0') {
      ASSERT_TRUE(s.ok()) << s.message();
      EXPECT_EQ(s->crf, c.crfUsed);
    } else {
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.message().rfind(c.error, 0), 0u) << s.message();
    }
  }
}

// The names are sorted so that the comparisons do not depend on the order in which the folder is
// listed.
std::vector<fs::path> Listing(const fs::path& dir) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PartFile, OnlyACommittedFileTakesTheTargetsName) {
  ScratchDir dir;
  const fs::path target = dir / "show.mp4";
  WriteFile(target, "the earlier export");
  {
    Result<PartFile> part = PartFile::Create(target);
    ASSERT_TRUE(part.ok()) << part.message();
    // Hidden, beside the target, and not the target.
    EXPECT_EQ(part->path().parent_path(), dir.path());
    // The part file is a dot-file whose name starts with the target's name and a dot, so it sits
    // hidden in the same folder.
    EXPECT_EQ(part->path().filename().string().rfind(".show.mp4.", 0), 0u) << part->path();
    // The write goes through the open handle, and the part is then destroyed at the end of the
    // block without a Commit.
    std::fputs("half a video", part->file());
  }
  // Dropped without a commit: the earlier file is as it was and nothing else is left.
  EXPECT_EQ(ReadFile(target), "the earlier export");
  EXPECT_EQ(Listing(dir.path()), std::vector<fs::path>{"show.mp4"});

  Result<PartFile> part = PartFile::Create(target);
  ASSERT_TRUE(part.ok());
  std::fputs("a whole video", part->file());
  // After the commit the folder holds only show.mp4 with the new text, so the part file took the
  // target's name and left nothing behind.
  ASSERT_TRUE(part->Commit().ok());
  EXPECT_EQ(ReadFile(target), "a whole video");
  EXPECT_EQ(Listing(dir.path()), std::vector<fs::path>{"show.mp4"});
}

TEST(PartFile, AFolderThatCannotTakeFilesIsReported) {
  ScratchDir dir;
  WriteFile(dir / "plain", "a file, not a folder");
  // A path below a plain file and a path below a missing folder must both fail, each with a
  // message naming its parent folder.
  for (const fs::path& target : {dir / "plain" / "show.mp4", dir / "missing" / "show.mp4"}) {
    Result<PartFile> part = PartFile::Create(target);
    ASSERT_FALSE(part.ok()) << target;
    EXPECT_NE(part.message().find("cannot write a file in " + target.parent_path().string()), std::string::npos)
        << part.message();
  }
}

// Records what reaches it: "F<first pixel>" per frame, "R" per repeat, "S<pairs>" per sound.
class RecordingEncoder final : public VideoEncoder {
 public:
  // When failAt equals the number of entries already logged, the next call fails with "disk full"
  // and is not logged. A failAt of -1 never matches, because a size is never negative.
  RecordingEncoder(std::vector<std::string>& log, std::FILE* file, int failAt) : log_(log), file_(file), failAt_(failAt) {}
  // The first pixel is enough to tell the frames apart, because each test fills the whole bitmap
  // with one value.
  Status AddFrame(ConstBitmapView frame) override { return Note("F" + std::to_string(frame.At(0, 0))); }
  Status RepeatFrame() override { return Note("R"); }
  // The test hands AddSound 2*i samples and expects "S" followed by i, so frames counts pairs: 6
  // samples for i = 3 give "S3".
  Status AddSound(const int16_t*, size_t frames) override { return Note("S" + std::to_string(frames)); }
  Status Finish() override {
    // The text goes to the handle the factory received, so the test can see that the committed
    // target holds the encoder's output.
    std::fputs("complete", file_);
    return Note("end");
  }

 private:
  Status Note(std::string what) {
    // With failAt = 3, three calls are logged and the fourth returns the error, leaving the log at
    // size 3.
    if (static_cast<int>(log_.size()) == failAt_) return Fail("disk full");
    log_.push_back(std::move(what));
    return {};
  }
  std::vector<std::string>& log_;
  std::FILE* file_;
  int failAt_;
};

// The log is captured by reference, so it must outlive the export and its encoding thread; the
// settings are ignored.
EncoderFactory Recording(std::vector<std::string>& log, int failAt = -1) {
  return [&log, failAt](const VideoSettings&, std::FILE* file) -> Result<std::unique_ptr<VideoEncoder>> {
    return std::unique_ptr<VideoEncoder>(new RecordingEncoder(log, file, failAt));
  };
}

TEST(VideoExportQueue, EverythingReachesTheEncoderInOrder) {
  ScratchDir dir;
  std::vector<std::string> log;
  auto out = VideoExport::Start(dir / "show.mp4", VideoSettings{}, Recording(log));
  ASSERT_TRUE(out.ok()) << out.message();
  Bitmap32 frame(8, 4);
  // Many more frames than the queue holds: the composer waits, nothing is lost or reordered, and
  // each frame is copied when queued (the screen changes right after).
  std::vector<std::string> expected;
  // Each round queues a new frame, a repeat and a sound block, giving 120 entries in all, plus
  // "end" from Finish.
  for (uint32_t i = 1; i <= 40; ++i) {
    // Refilling right after the previous round's AddFrame would show up as a wrong "F" value if
    // the queued frame were not a copy.
    frame.Fill(i);
    (*out)->AddFrame(frame, false);
    (*out)->AddFrame(frame, true);
    (*out)->AddSound(std::vector<int16_t>(2 * i, 0));
    expected.insert(expected.end(), {"F" + std::to_string(i), "R", "S" + std::to_string(i)});
  }
  expected.push_back("end");
  // The log is compared only after Finish returns, so this expects Finish to wait until the thread
  // has handed every entry to the encoder.
  ASSERT_TRUE((*out)->Finish().ok());
  EXPECT_EQ(log, expected);
  EXPECT_EQ(ReadFile(dir / "show.mp4"), "complete");
  EXPECT_EQ(Listing(dir.path()), std::vector<fs::path>{"show.mp4"});
}

TEST(VideoExportQueue, AnEncoderErrorLeavesNoFileAndNeverBlocksTheComposer) {
  ScratchDir dir;
  std::vector<std::string> log;
  auto out = VideoExport::Start(dir / "show.mp4", VideoSettings{}, Recording(log, 3));
  ASSERT_TRUE(out.ok());
  Bitmap32 frame(8, 4);
  // The loop must finish even though the encoder stops taking frames after the third, so AddFrame
  // may not block on a failed export.
  for (int i = 0; i < 100; ++i) (*out)->AddFrame(frame, false);
  EXPECT_TRUE((*out)->failed());
  Status done = (*out)->Finish();
  ASSERT_FALSE(done.ok());
  // Finish reports the encoder's own message instead of a general one.
  EXPECT_EQ(done.message(), "disk full");
  EXPECT_EQ(log.size(), 3u);
  // Destroying the failed export must remove its part file, leaving the folder empty.
  out->reset();
  EXPECT_TRUE(Listing(dir.path()).empty());
}

TEST(VideoExportQueue, AnExportDroppedUnfinishedLeavesNoFile) {
  ScratchDir dir;
  std::vector<std::string> log;
  {
    auto out = VideoExport::Start(dir / "show.mp4", VideoSettings{}, Recording(log));
    ASSERT_TRUE(out.ok());
    (*out)->AddFrame(Bitmap32(8, 4), false);
  }
  EXPECT_TRUE(Listing(dir.path()).empty());
  // The zero-filled frame queued before the drop still reaches the encoder as "F0"; "end" is
  // absent because Finish was never called.
  EXPECT_EQ(log, std::vector<std::string>{"F0"});
}

// The arguments read as fraction done, frames written and seconds taken. 300 frames in 10 s give
// 30.0 fps, and 25% done in 10 s leaves 10 × 0.75 / 0.25 = 30 s. With nothing done, the time left
// shows as -:--.
TEST(ExportProgressLine, ShowsPercentRateAndTimeLeft) {
  EXPECT_EQ(ExportProgress::Line(0.25, 300, 10), " 25%   30.0 fps  0:30 left");
  EXPECT_EQ(ExportProgress::Line(0.5, 1800, 60), " 50%   30.0 fps  1:00 left");
  EXPECT_EQ(ExportProgress::Line(1, 100, 2), "100%   50.0 fps  0:00 left");
  EXPECT_EQ(ExportProgress::Line(0, 0, 0), "  0%    0.0 fps  -:-- left");
}

}  // namespace
}  // namespace gb
