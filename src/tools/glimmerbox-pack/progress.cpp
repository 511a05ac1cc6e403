#include "tools/glimmerbox-pack/progress.h"

#include <cstdio>

#include "platform/program.h"

namespace gb::pack {
namespace {
constexpr int64_t kLargeWork = 32 << 20;  // below this a run is too quick to need a display
constexpr double kMiB = 1024.0 * 1024.0;
}  // namespace

Progress::Progress(std::string label, bool forced)
    : label_(std::move(label)), forced_(forced), terminal_(StderrIsTerminal()) {}

Progress::~Progress() {
  if (shown_ && terminal_) std::fputc('\n', stderr);
}

void Progress::Update(int64_t done, int64_t total) {
  if (!forced_ && (!terminal_ || total < kLargeWork)) return;
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  const auto now = std::chrono::steady_clock::now();
  if (terminal_) {
    // Redraw in place at most ten times a second, and always at the end.
    if (percent == lastPercent_ || (now - lastDraw_ < std::chrono::milliseconds(100) && done < total)) return;
  } else if (percent / 10 == lastPercent_ / 10 && done < total) {
    return;  // into a file or pipe: one line per tenth
  }
  if (done == total && percent == lastPercent_) return;
  lastPercent_ = percent;
  lastDraw_ = now;
  Draw(done, total);
}

void Progress::Draw(int64_t done, int64_t total) {
  std::fprintf(stderr, "%s%s %3d%% (%.1f of %.1f MiB)%s", terminal_ ? "\r" : "", label_.c_str(),
               lastPercent_, done / kMiB, total / kMiB, terminal_ ? "" : "\n");
  std::fflush(stderr);
  shown_ = true;
}

}  // namespace gb::pack
