// `glimmerbox render` with sound and clips, end to end: the README's manifest example packed with
// real media (a clip and a melody), rendered with --trace and --audio.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "package/package_fixture.h"
#include "tools/tool_run.h"
#include "test_paths.h"

namespace gb {
namespace {

using namespace gb::test;

TEST(RenderMedia, ReadmeManifestExamplePlaysItsClipAndMelody) {
  ASSERT_TRUE(fs::exists(Tool("glimmerbox"))) << "glimmerbox is not built";
  ScratchDir dir;
  const std::string readme = ReadFile(fs::path(GB_TEST_DATA_DIR).parent_path().parent_path() / "README.md");
  const size_t section = readme.find("### The manifest");
  ASSERT_NE(section, std::string::npos);
  const size_t begin = readme.find("```toml\n", section) + 8;
  WriteFile(dir / "readme.toml", readme.substr(begin, readme.find("```", begin) - begin));
  for (const char* sub : {"art", "photos", "clips", "masks", "music"}) fs::create_directories(dir / sub);
  const std::string ffmpeg = "ffmpeg -v error -y ";
  const std::string d = dir.path().string() + "/";
  ASSERT_EQ(Shell(ffmpeg + "-f lavfi -i color=c=navy:s=320x200 -frames:v 1 " + d + "art/backdrop.jpg"), 0);
  ASSERT_EQ(Shell(ffmpeg + "-f lavfi -i testsrc=s=160x100 -frames:v 1 " + d + "art/preview.bmp"), 0);
  ASSERT_EQ(Shell(ffmpeg + "-f lavfi -i testsrc=s=640x400 -frames:v 1 " + d + "photos/aurora.jpg"), 0);
  ASSERT_EQ(Shell(ffmpeg + "-f lavfi -i color=c=white:s=64x64 -frames:v 1 " + d + "masks/oval.png"), 0);
  ASSERT_EQ(Shell(ffmpeg + "-f lavfi -i testsrc2=s=320x240:r=25:d=2 -f lavfi -i sine=f=330:d=2 -c:v mpeg4 -c:a mp3 " +
                d + "clips/sled.avi"),
            0);
  ASSERT_EQ(Shell(ffmpeg + "-f lavfi -i sine=f=550:d=1 -c:a libmp3lame " + d + "music/theme.mp3"), 0);
  WriteFile(dir / "art/banner.bin", "banner");
  ASSERT_EQ(Shell("'" + Tool("glimmerbox-pack").string() + "' build " + d + "readme.toml -o " + d + "saver >" + d +
                "pack.log 2>&1"),
            0)
      << ReadFile(dir / "pack.log");
  const int status = Shell("XDG_CONFIG_HOME=" + d + "config '" + Tool("glimmerbox").string() + "' render " + d +
                         "saver --seconds 40 --fps 1 --size 320x200 --out " + d + "frames --trace --audio " + d +
                         "track.wav >" + d + "trace.txt 2>" + d + "err.txt");
  ASSERT_EQ(status, 0) << ReadFile(dir / "err.txt");
  const std::string trace = ReadFile(dir / "trace.txt");
  // The melody starts with the run and again after each of its ends (the playlist loops); the
  // clip (item 1) ends after its 2 seconds.
  EXPECT_EQ(trace.rfind("0 melody 0\n", 0), 0u) << trace;
  EXPECT_NE(trace.find(" clip 1 end\n"), std::string::npos) << trace;
  int melodies = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) melodies += line.find(" melody 0") != std::string::npos;
  EXPECT_GE(melodies, 10) << trace;
  // 40 s of 48 kHz 16-bit stereo after a 44-byte header.
  EXPECT_EQ(fs::file_size(dir / "track.wav"), 44u + 40u * 48000 * 4);
  EXPECT_TRUE(fs::exists(dir / "frames/00039.png"));
}

}  // namespace
}  // namespace gb
