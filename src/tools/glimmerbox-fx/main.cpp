// glimmerbox-fx: lists the transition effects, traces the painter calls of one transition, and
// renders a transition to numbered PNG pictures. Runs on the headless back end with the virtual
// clock, so a run takes no real time and is the same every time.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/path_text.h"
#include "base/version.h"
#include "codec/picture_codecs.h"
#include "fx_run.h"
#include "raster/draw.h"
#include "trans/trans.h"

namespace gb::fx {
namespace {

struct SizeOption {
  int32_t width = 0;
  int32_t height = 0;
};

// "WxH" with both sides positive.
std::optional<SizeOption> ParseSize(const std::string& text) {
  SizeOption s;
  char x = 0;
  char extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &s.width, &x, &s.height, &extra) != 3 || (x != 'x' && x != 'X')) {
    return std::nullopt;
  }
  if (s.width <= 0 || s.height <= 0 || int64_t{s.width} * s.height > kMaxBitmapPixels) return std::nullopt;
  return s;
}

// A frame of the given size: the picture scaled smoothly to fill it, over black where it is
// transparent; or one colour without a picture.
Result<Bitmap32> LoadFrame(const PictureCodecs& codecs, const std::string& path, SizeOption size, Pixel fallback) {
  Bitmap32 frame(size.width, size.height);
  frame.Fill(fallback);
  if (path.empty()) return frame;
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, codecs.Load(path));
  frame.Fill(0xFF000000u);
  DrawScaledLinear(frame, frame.bounds(), picture);
  SetAlpha(frame, 0xFF);
  return frame;
}

void AppendRect(std::string& line, Rect r) {
  line += ' ' + std::to_string(r.left) + ' ' + std::to_string(r.top) + ' ' + std::to_string(r.right) + ' ' +
          std::to_string(r.bottom);
}

int List() {
  for (int32_t e = 1; e <= kEffectCount; ++e) std::printf("%d %s\n", e, std::string(EffectName(e)).c_str());
  return 0;
}

int Trace(const RunOptions& options, SizeOption size) {
  Bitmap32 oldFrame(size.width, size.height);
  Bitmap32 newFrame(size.width, size.height);
  oldFrame.Fill(0xFF000000u);
  newFrame.Fill(0xFFFFFFFFu);
  std::string out;
  RunHooks hooks;
  hooks.onPaint = [&](TTransThread::Painter p, Rect src, Rect dst, const HeadlessScreen&) {
    out += PainterName(p);
    AppendRect(out, src);
    AppendRect(out, dst);
    out += '\n';
    if (out.size() > (1 << 16)) {
      std::fputs(out.c_str(), stdout);
      out.clear();
    }
  };
  hooks.onWait = [&](const HeadlessScreen&) { out += "wait\n"; };
  RunTransition(options, std::move(oldFrame), newFrame, hooks);
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// The transition alone, on the virtual clock, nothing written: what one step costs here. Two figures:
// the whole run (the engine's set-up, every step, the final paint and the clean-up) per pacing
// wait, and the steps alone, from the first pacing wait to the last, per step between them. With
// --runs, both are of the last run.
int Time(const RunOptions& options, SizeOption size) {
  using Clock = std::chrono::steady_clock;
  Bitmap32 oldFrame(size.width, size.height);
  Bitmap32 newFrame(size.width, size.height);
  oldFrame.Fill(0xFF000000u);
  newFrame.Fill(0xFFFFFFFFu);
  int waits = 0;
  Clock::time_point start, firstWait, lastWait;
  RunHooks hooks;
  hooks.onRunStart = [&](int32_t) {
    waits = 0;
    start = Clock::now();
  };
  hooks.onWait = [&](const HeadlessScreen&) {
    lastWait = Clock::now();
    if (waits++ == 0) firstWait = lastWait;
  };
  // The screen takes over the old frame, so a run starts as a transition in the saver does: with
  // the old picture already on the screen.
  RunTransition(options, std::move(oldFrame), newFrame, hooks);
  const auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  const double whole = ms(start, Clock::now());
  std::printf("%.4f ms per step (%d steps in %.1f ms)", waits > 0 ? whole / waits : whole, waits, whole);
  if (waits > 1) std::printf("; steps alone %.4f ms per step", ms(firstWait, lastWait) / (waits - 1));
  std::printf("\n");
  return std::fflush(stdout) == 0 ? 0 : 1;
}

struct RenderOptions {
  std::string outDir;
  std::string oldPath;
  std::string newPath;
  bool perStep = false;
};

int Render(const RunOptions& options, SizeOption size, const RenderOptions& render) {
  const PictureCodecs codecs = MakeSystemPictureCodecs();
  auto oldFrame = LoadFrame(codecs, render.oldPath, size, 0xFF000000u);
  auto newFrame = LoadFrame(codecs, render.newPath, size, 0xFFFFFFFFu);
  for (const auto* frame : {&oldFrame, &newFrame}) {
    if (!frame->ok()) {
      std::fprintf(stderr, "glimmerbox-fx: %s\n", frame->message().c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(render.outDir, ec);
  if (ec) {
    std::fprintf(stderr, "glimmerbox-fx: cannot create %s: %s\n", PathText(render.outDir).c_str(), ec.message().c_str());
    return 1;
  }

  int index = 0;
  std::string failure;
  auto write = [&](const HeadlessScreen& screen) {
    if (!failure.empty()) return;
    char name[16];
    std::snprintf(name, sizeof name, "%05d.png", index++);
    Status written = WritePng(std::filesystem::path(render.outDir) / name, screen.bitmap());
    if (!written.ok()) {
      failure = written.message();
    }
  };
  RunHooks hooks;
  hooks.stop = [&] { return !failure.empty(); };  // nothing more can be written: end the run
  if (render.perStep) {
    hooks.onWait = write;
  } else {
    hooks.onPaint = [&](TTransThread::Painter, Rect, Rect, const HeadlessScreen& screen) { write(screen); };
  }
  RunTransition(options, std::move(*oldFrame), *newFrame, hooks);
  if (!failure.empty()) {
    std::fprintf(stderr, "glimmerbox-fx: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}

// The options trace and render share.
void AddRunOptions(CLI::App& command, RunOptions& run, std::string& size) {
  command.add_option("--effect", run.effect, "Effect number: 1 to 116, 0 for a plain copy, any other for a random one")
      ->required();
  command.add_option("--size", size, "Frame size as WxH, for example 800x600")->required();
  command.add_option("--steps", run.steps, "Step count N")->required()->check(CLI::PositiveNumber);
  command.add_option("--seed", run.seed, "Seed of the random generator (random effects and pieces)")
      ->capture_default_str();
  command.add_option("--interval", run.interval, "Frame interval in milliseconds (virtual time)")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  command.add_flag("--threaded", run.threaded,
                   "Run the effect on the engine's worker thread instead of inline (same output)");
}

}  // namespace
}  // namespace gb::fx

int main(int argc, char** argv) {
  using namespace gb::fx;
  CLI::App app{"Lists, traces and renders the transition effects on the headless back end."};
  app.set_version_flag("--version", "glimmerbox-fx " + std::string(gb::ProgramVersion()), "Print the program's version");
  app.require_subcommand(1);

  app.add_subcommand("list", "Prints every effect as its number and name");

  RunOptions traceRun;
  std::string traceSize;
  CLI::App* trace = app.add_subcommand(
      "trace", "Prints one line per painter call (painter, source and destination rectangle) or pacing wait");
  AddRunOptions(*trace, traceRun, traceSize);

  RunOptions timeRun;
  std::string timeSize;
  CLI::App* timeCmd = app.add_subcommand("time", "Runs one transition without output and prints the time per step");
  AddRunOptions(*timeCmd, timeRun, timeSize);
  timeCmd->add_option("--runs", timeRun.runs,
                      "Run the transition this many times on one engine and time the last run (1: a first "
                      "transition; 2 or more: one after another, as a show's later transitions)")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();

  RunOptions renderRun;
  std::string renderSize;
  RenderOptions render;
  CLI::App* renderCmd = app.add_subcommand(
      "render", "Writes the screen after every painter call as DIR/00000.png, DIR/00001.png, ...");
  AddRunOptions(*renderCmd, renderRun, renderSize);
  renderCmd->add_option("--out", render.outDir, "Folder for the pictures (made when missing)")->required();
  renderCmd->add_option("--old", render.oldPath, "Old picture, scaled to the size (default: all black)");
  renderCmd->add_option("--new", render.newPath, "New picture, scaled to the size (default: all white)");
  renderCmd->add_flag("--per-step", render.perStep, "Write the screen at every pacing wait instead");

  CLI11_PARSE(app, argc, argv);

  if (app.got_subcommand("list")) return List();
  const bool tracing = app.got_subcommand(trace);
  const bool timing = app.got_subcommand(timeCmd);
  const auto size = ParseSize(tracing ? traceSize : timing ? timeSize : renderSize);
  if (!size) {
    std::fprintf(stderr, "glimmerbox-fx: --size wants WxH with positive width and height\n");
    return 2;
  }
  if (tracing) return Trace(traceRun, *size);
  if (timing) return Time(timeRun, *size);
  return Render(renderRun, *size, render);
}
