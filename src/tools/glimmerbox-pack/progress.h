// A one-line progress display on stderr for long packing and extraction runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace gb::pack {

class Progress {
 public:
  // Shown when forced (--progress), or when stderr is a terminal and the work is large.
  Progress(std::string label, bool forced);
  ~Progress();  // ends the line when something was shown
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(int64_t done, int64_t total);

 private:
  void Draw(int64_t done, int64_t total);

  std::string label_;
  bool forced_;
  bool terminal_;
  bool shown_ = false;
  int lastPercent_ = -1;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace gb::pack
