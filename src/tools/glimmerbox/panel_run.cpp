#include "panel_run.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "base/effects.h"
#include "base/path_text.h"
#include "codec/picture_codecs.h"
#include "package/file_io.h"
#include "package/reader.h"

namespace gb {

namespace {

// The frames a script asked for; one that cannot be written is said on stderr and the panel goes on.
void WriteFrame(const std::filesystem::path& file, ConstBitmapView picture) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  if (Status written = WritePng(file, picture); !written) {
    std::fprintf(stderr, "glimmerbox: %s\n", written.message().c_str());
  }
}

int64_t WallMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// For scripts and tests (InstallReports): GLIMMERBOX_REPORT_FIRST_FRAME says on stderr when the panel's first frame
// was drawn (wall-clock microseconds since the epoch); GLIMMERBOX_REPORT_PREVIEW says how many
// painter calls each preview made and how long it took; GLIMMERBOX_PREVIEW_FRAMES=DIR writes the
// two built-in pictures as DIR/pt1.png and DIR/pt2.png, and the preview surface after every
// painter call of the k-th preview as DIR/run<k>/00000.png, 00001.png, ...;
// GLIMMERBOX_PREVIEW_EFFECT=E clicks effect E in the list once the panel is drawn (and again each
// time its preview ends, GLIMMERBOX_PREVIEW_REPEAT times in all), for timing without a pointer.
struct ReportState {
  std::filesystem::path framesDir;
  bool reportPreview = false;
  int run = 0;
  int frame = 0;
  int waits = 0;
  std::chrono::steady_clock::time_point started;
  // The main loop's longest pause between two ticks of a 5 ms timer during a preview: how long a
  // user's input could have waited.
  std::unique_ptr<Timer> probe;
  std::chrono::steady_clock::time_point lastTick;
  double longestGapMs = 0;
  int effect = 0;
  int repeats = 1;
};

// The observer and the preview's notices hold the state: the engine may still report while the
// session ends (its last preview shutting down).
void InstallReports(GtkPanelSession& session, std::unique_ptr<Timer> probeTimer) {
  auto state = std::make_shared<ReportState>();
  if (const char* effect = std::getenv("GLIMMERBOX_PREVIEW_EFFECT")) state->effect = std::atoi(effect);
  if (const char* repeat = std::getenv("GLIMMERBOX_PREVIEW_REPEAT")) state->repeats = std::max(1, std::atoi(repeat));
  const bool reportFirstFrame = std::getenv("GLIMMERBOX_REPORT_FIRST_FRAME") != nullptr;
  ConfigWindow* window = &session.window();
  session.window().onFirstFrame = [state, window, reportFirstFrame] {
    if (reportFirstFrame) {
      std::fprintf(stderr, "glimmerbox: first frame at %lld us\n", static_cast<long long>(WallMicroseconds()));
    }
    if (state->effect >= 1 && state->effect <= kEffectCount) {
      window->ShowPage(2);
      window->HighlightEffect(state->effect - 1);
    }
  };
  if (const char* dir = std::getenv("GLIMMERBOX_PREVIEW_FRAMES")) state->framesDir = dir;
  state->reportPreview = std::getenv("GLIMMERBOX_REPORT_PREVIEW") != nullptr;
  if (state->framesDir.empty() && !state->reportPreview && state->effect == 0) return;
  if (!state->framesDir.empty()) {
    WriteFrame(state->framesDir / "pt1.png", session.preview().picture(1));
    WriteFrame(state->framesDir / "pt2.png", session.preview().picture(2));
  }
  state->probe = std::move(probeTimer);
  state->probe->SetInterval(5);
  state->probe->SetHandler([raw = state.get()] {
    const auto now = std::chrono::steady_clock::now();
    raw->longestGapMs = std::max(raw->longestGapMs, std::chrono::duration<double, std::milli>(now - raw->lastTick).count());
    raw->lastTick = now;
  });
  session.preview().onStarted = [state](const PreviewStart&) {
    ++state->run;
    state->frame = 0;
    state->waits = 0;
    state->longestGapMs = 0;
    state->started = state->lastTick = std::chrono::steady_clock::now();
    state->probe->SetEnabled(true);
  };
  session.preview().onEnded = [state, window](const PreviewStart& s) {
    state->probe->SetEnabled(false);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - state->started).count();
    if (state->reportPreview) {
      std::fprintf(stderr,
                   "glimmerbox: preview %d of effect %d: %d painter calls, %d waits in %.1f ms; longest main-loop "
                   "gap %.1f ms\n",
                   state->run, s.effect, state->frame, state->waits, ms, state->longestGapMs);
    }
    if (state->effect > 0 && state->run < state->repeats) window->HighlightEffect(state->effect - 1);
  };
  TransObserver observer;
  GtkScreen* screen = &session.previewScreen();
  observer.onPaint = [state, screen](TTransThread::Painter, Rect, Rect) {
    if (!state->framesDir.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.png", state->frame);
      WriteFrame(state->framesDir / ("run" + std::to_string(state->run)) / name, screen->bitmap());
    }
    ++state->frame;
  };
  observer.onWait = [state] { ++state->waits; };
  session.engine().SetTransObserver(std::move(observer));
}

}  // namespace

GtkPanelSession::GtkPanelSession(GtkServices& gtk, const RoleChoice& role, SettingsStore& store, FontEngine& fonts,
                                 const PictureCodecs& codecs, std::filesystem::path exe)
    : gtk_(gtk),
      screen_(kPreviewSize),
      session_(
          role, gtk.Services(store, fonts, codecs), screen_,
          [this](ConfigPanel& panel, PanelContent content) -> std::unique_ptr<PanelView> {
            auto window = std::make_unique<ConfigWindow>(panel, std::move(content), gtk_.shell(), screen_);
            gtk_.desktop().SetParent(window->window());
            window_ = window.get();
            return window;
          },
          std::move(exe)) {}

GtkPanelSession::~GtkPanelSession() { gtk_.desktop().SetParent(nullptr); }

int RunPanel(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
             const std::filesystem::path& exe) {
  auto gtk = GtkServices::Create();
  if (!gtk) {
    std::fprintf(stderr, "glimmerbox: %s\n", gtk.message().c_str());
    return kPanelFailureStatus;
  }
  GtkPanelSession session(**gtk, role, store, fonts, codecs, exe);
  return RunPanelSession(session.session(), [&] { InstallReports(session, (*gtk)->loop().CreateTimer()); });
}

}  // namespace gb
