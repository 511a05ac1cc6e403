// glimmerbox: the screen saver program. The roles of the screen-saver command line run on the
// desktop (SDL); `glimmerbox render` runs a whole saver run on the headless back end and writes
// the screen as pictures, so a show can be seen without a display.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/version.h"
#include "desktop_run.h"
#include "platform/program.h"
#include "render_run.h"

namespace {

// Printed when the first argument is -h, --help or /?.
constexpr const char* kUsage =
    "Usage:\n"
    "  glimmerbox                      open the configuration panel\n"
    "  glimmerbox /s                   run the saver full screen\n"
    "  glimmerbox /p WINDOW            show the preview picture in a host's window\n"
    "  glimmerbox /c                   open the configuration panel\n"
    "  glimmerbox -root                run the saver on the root window (XScreenSaver)\n"
    "  glimmerbox -window-id WINDOW    run the saver in a host's window (XScreenSaver)\n"
    "  glimmerbox --version            print the program's version\n"
    "  glimmerbox render PACKAGE --seconds S --fps F --out DIR [--size WxH] [--seed N] [--trace]\n"
    "                                  [--audio FILE.wav]\n"
    "                                  run a saver headlessly and write its frames as PNG files\n"
    "  glimmerbox render [PACKAGE] --video FILE.mp4|.mkv|.webm [--seconds S] [--fps F] [--size WxH]\n"
    "                                  [--crf N] [--preset NAME] [--sound-codec aac|opus] [--seed N]\n"
    "                                  export the show (by default all of it, once) as a video\n"
    "WINDOW is a window number, decimal or 0x-prefixed hexadecimal.\n";

// Parses the render subcommand's arguments into RenderOptions, then runs either frame rendering or
// a video export. Which options are required depends on --video, so that check happens after
// parsing rather than inside the parser.
int Render(int argc, char** argv) {
  CLI::App app{"Runs a whole saver run on the headless back end with a virtual clock and writes the screen "
               "as DIR/00000.png, DIR/00001.png, ... (frame k shows the screen at k/F seconds).",
               "glimmerbox render"};
  gb::RenderOptions options;
  std::string size;
  app.add_option("package", options.package, "A packed saver (or a bare package file); default: this program, when it is one")
      ->check(CLI::ExistingFile);
  auto* seconds = app.add_option("--seconds", options.seconds, "Length of the run in seconds (a video: default the whole show once)")
                      ->check(CLI::PositiveNumber);
  auto* fps = app.add_option("--fps", options.fps, "Frames written per second (a video: default 30)")->check(CLI::Range(1, 1000));
  auto* out = app.add_option("--out", options.outDir, "Folder for the frames (made when missing)");
  app.add_option("--size", size, "Screen size, WxH (default 1280x720; a video: 1920x1080)");
  app.add_option("--seed", options.seed, "Start value of the virtual clock, which seeds every random choice");
  app.add_flag("--trace", options.trace,
               "Print a line per event: <ms> <item> <effect> <steps> for a shown picture, <ms> melody <index> when a "
               "playlist entry starts, <ms> clip <item> end when a clip ends");
  app.add_option("--audio", options.audio, "Write the run's sound track here (WAV, 48 kHz, 16-bit stereo)");
  auto* video = app.add_option("--video", options.video, "Export a video file instead: .mp4 (H.264 + AAC), .mkv (H.264 + AAC "
                                                         "or Opus) or .webm (VP9 + Opus)");
  app.add_option("--crf", options.crf, "Video quality, lower is better (H.264 0-51, default 20; VP9 0-63, default 32)");
  app.add_option("--preset", options.preset, "Video encoding speed, ultrafast to veryslow")->capture_default_str();
  app.add_option("--sound-codec", options.soundCodec, "Sound in a .mkv: aac (default) or opus");
  app.add_flag("--timings", options.timings, "After a video export, print where the time went");
  // --out and --video cannot be given together: frames go to a folder, while a video goes to its
  // own file.
  out->excludes(video);
  try {
    app.parse(argc, argv);
    // Without --video, the options --seconds, --fps and --out are required. A missing one is
    // thrown as the parser's own RequiredError, so app.exit reports it like any other parse error.
    if (video->count() == 0) {
      for (auto* needed : {seconds, fps, out}) {
        if (needed->count() == 0) throw CLI::RequiredError(needed->get_name());
      }
    } else {
      if (seconds->count() == 0) options.seconds = 0;  // the whole show
      if (fps->count() == 0) options.fps = 30;
    }
    // With no package argument, this program itself is used as the package.
    if (options.package.empty()) options.package = gb::ProgramPath();
    // The default size follows the mode: 1920x1080 for a video and 1280x720 for frames.
    if (size.empty()) size = video->count() ? "1920x1080" : "1280x720";
    options.size = gb::ParseSize(size);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glimmerbox render: %s\n", e.what());
    return 2;
  }
  // An empty video path chooses frame rendering.
  return options.video.empty() ? gb::RunRender(options) : gb::RunVideoExport(options);
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is left out, so args[0] is the first argument the user gave.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Shifting by one makes "render" the program name that CLI11 skips, so the subcommand's parser
  // sees only its own options.
  if (!args.empty() && args[0] == "render") return Render(argc - 1, argv + 1);
  // Only the first argument is tested for render, help and version; any other arguments go to the
  // desktop roles.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    // The version is a string view, so its length is passed through %.*s rather than relying on a
    // terminating null.
    std::printf("glimmerbox %.*s\n", static_cast<int>(gb::ProgramVersion().size()), gb::ProgramVersion().data());
    return 0;
  }
  // An unset XSCREENSAVER_WINDOW is passed on as an empty string.
  const char* hostWindow = std::getenv("XSCREENSAVER_WINDOW");
  return gb::RunDesktop(args, hostWindow ? hostWindow : "");
}
