// Effects 23 to 64: windows travel over the frame and uncover the new picture in place. A window
// that advances by no more than its own extent per step leaves the picture uncovered behind it
// (the unfolds); one that advances by twice its extent leaves stripes for a later window to fill
// (the lines); windows that start further away arrive later (the sweeps and downloads).
//
// Each variant is one row of the table below, written as the window tables of the effects give
// it: Add(X, Y, w, h, steps, DX, DY) is a window with corner (X, Y), signed size w x h, its step
// count and its movement per step. UnfoldEffect sets the windows up from the row and runs them.
#include <algorithm>
#include <vector>

#include "base/arith.h"
#include "trans/effect_registry.h"
#include "trans/family_steps.h"
#include "trans/pieces.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

struct Window {
  int32_t x, y, w, h, steps;
  double dx, dy;
};

// The frame a layout is computed for, with the shorthands the rows use. Real quotients written
// W/N/2 in the rows are (W/N)/2.
struct UnfoldFrame {
  int32_t W, H, N;
  int32_t hw = W / 2, hh = H / 2;
  double wn = static_cast<double>(W) / N;  // W/N
  double hn = static_cast<double>(H) / N;  // H/N
  int32_t m1 = std::min(N, hw);
  int32_t m2 = std::min(N, hh);  // also for the cross lines, which move horizontally too
  int32_t m3 = std::max(4, N / 3);
  int32_t m4 = std::min(N / 4, H / 4);  // from the height for both downloads

  // W/d and H/d for an integer divisor d, as reals.
  double Wd(int32_t d) const { return static_cast<double>(W) / d; }
  double Hd(int32_t d) const { return static_cast<double>(H) / d; }
  // (k W)/10 and (k H)/10 as reals: the integer product divided.
  double KW10(int32_t k) const { return static_cast<double>(k * W) / 10; }
  double KH10(int32_t k) const { return static_cast<double>(k * H) / 10; }
  // c(k) of the twenty-window effects: the product 0.15 N is formed first.
  int32_t C(int32_t k) const { return Rnd(k * (0.15 * N) + N); }
};

struct WindowList {
  std::vector<Window> windows;
  void Add(int32_t x, int32_t y, int32_t w, int32_t h, int32_t steps, double dx, double dy) {
    windows.push_back({x, y, w, h, steps, dx, dy});
  }
};

using UnfoldRow = void (*)(const UnfoldFrame& f, WindowList& out);

// Start of a line of the 32-line effects, in frame extents along its movement, and what follows
// from it: a line starting on the far side points back and takes one step more; one starting a
// whole frame away takes N more steps.
struct LineStart {
  int32_t at;     // X (or Y) in frame extents: 0, 1, -1 or 2
  int32_t sign;   // sign of the width (height) and of the movement
  int32_t nSteps; // steps in multiples of N
  int32_t extra;  // further steps
};
constexpr LineStart kNear{0, 1, 1, 0};         // at 0, moving in
constexpr LineStart kFar{1, -1, 1, 1};         // at the far edge, moving back
constexpr LineStart kBeforeNear{-1, 1, 2, 0};  // a frame before the near edge
constexpr LineStart kBeyondFar{2, -1, 2, 1};   // a frame beyond the far edge

// 32 rows (horizontal) or columns (vertical); even and odd lines start as given.
void AddLines(const UnfoldFrame& f, WindowList& o, bool vertical, LineStart even, LineStart odd) {
  for (int32_t p = 0; p < 32; ++p) {
    const LineStart& s = p % 2 == 0 ? even : odd;
    const int32_t steps = s.nSteps * f.N + s.extra;
    if (!vertical) {
      const int32_t size = Ceil(f.Hd(32));
      o.Add(s.at * f.W, p * size, s.sign * Ceil(f.wn), size, steps, s.sign * f.wn, 0);
    } else {
      const int32_t size = Ceil(f.Wd(32));
      o.Add(p * size, s.at * f.H, size, s.sign * Ceil(f.hn), steps, 0, s.sign * f.hn);
    }
  }
}

constexpr UnfoldRow kUnfoldRows[] = {
    // 23 Unfold From Left .. 26 Unfold From Bottom
    [](const UnfoldFrame& f, WindowList& o) { o.Add(0, 0, Ceil(f.wn), f.H, f.N, f.wn, 0); },
    [](const UnfoldFrame& f, WindowList& o) { o.Add(f.W, 0, -Ceil(f.wn), f.H, f.N + 1, -f.wn, 0); },
    [](const UnfoldFrame& f, WindowList& o) { o.Add(0, 0, f.W, Ceil(f.hn), f.N, 0, f.hn); },
    [](const UnfoldFrame& f, WindowList& o) { o.Add(0, f.H, f.W, -Ceil(f.hn), f.N + 1, 0, -f.hn); },
    // 27 Unfold From Up Left .. 30 Unfold From Bottom Left: a column and a row crossing on the
    // diagonal.
    [](const UnfoldFrame& f, WindowList& o) {
      o.Add(0, -f.H, Ceil(f.wn), f.H, f.N, f.wn, f.hn);
      o.Add(-f.W, 0, Ceil(f.wn) + f.W, Ceil(f.hn), f.N, f.wn, f.hn);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      o.Add(f.W, -f.H, -Ceil(f.wn), f.H, f.N + 1, -f.wn, f.hn);
      o.Add(2 * f.W, 0, -f.W - Ceil(f.wn), Ceil(f.hn), f.N + 1, -f.wn, f.hn);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      o.Add(f.W, 2 * f.H, -Ceil(f.wn), -f.H, f.N + 1, -f.wn, -f.hn);
      o.Add(2 * f.W, f.H, -f.W - Ceil(f.wn), -Ceil(f.hn), f.N + 1, -f.wn, -f.hn);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      o.Add(0, 2 * f.H, Ceil(f.wn), -f.H, f.N + 1, f.wn, -f.hn);
      o.Add(-f.W, f.H, Ceil(f.wn) + f.W, -Ceil(f.hn), f.N + 1, f.wn, -f.hn);
    },
    // 31 Unfold From Both Sides (the divisor 2N is the integer N + N)
    [](const UnfoldFrame& f, WindowList& o) {
      const double step = f.Wd(f.N + f.N);
      o.Add(0, 0, Ceil(step), f.H, f.N, step, 0);
      o.Add(f.W, 0, -Ceil(step), f.H, f.N + 1, -step, 0);
    },
    // 32 Unfold From Middle To Sides
    [](const UnfoldFrame& f, WindowList& o) {
      o.Add(f.hw, 0, Ceil(f.wn / 2), f.H, f.N, f.wn / 2, 0);
      o.Add(f.hw, 0, -Ceil(f.wn / 2), f.H, f.N + 1, -f.wn / 2, 0);
    },
    // 33 Unfold From All Corners: quarter windows from beyond the corners.
    [](const UnfoldFrame& f, WindowList& o) {
      const double dx = f.Wd(2) / f.N, dy = f.Hd(2) / f.N;
      o.Add((-f.W) / 2, (-f.H) / 2, f.hw, f.hh, f.N + 1, dx, dy);
      o.Add(f.hw + f.W, f.hh + f.H, (-f.W) / 2, (-f.H) / 2, f.N + 1, -dx, -dy);
      o.Add(f.hw + f.W, (-f.H) / 2, (-f.W) / 2, f.hh, f.N + 2, -dx, dy);
      o.Add((-f.W) / 2, f.hh + f.H, f.hw, (-f.H) / 2, f.N + 2, dx, -dy);
    },
    // 34 Unfolding Iris: each quarter from a different side.
    [](const UnfoldFrame& f, WindowList& o) {
      const double dx = f.Wd(2) / f.N, dy = f.Hd(2) / f.N;
      o.Add(0, 0, Ceil(f.wn / 2), Ceil(f.Hd(2)), f.N + 1, dx, 0);
      o.Add(f.hw, 0, Ceil(f.Wd(2)), Ceil(f.hn / 2), f.N + 1, 0, dy);
      o.Add(f.W, f.hh, Ceil(f.wn / 2), Ceil(f.Hd(2)), f.N + 1, -dx, 0);
      o.Add(0, f.H, Ceil(f.Wd(2)), Ceil(f.hn / 2), f.N + 1, 0, -dy);
    },
    // 35 Unfolding Vertical Jaws
    [](const UnfoldFrame& f, WindowList& o) {
      for (int32_t k = 0; k < 10; ++k) {
        if (k % 2 == 0) {
          o.Add(Rnd(f.KW10(k)), 0, Ceil(f.Wd(10)), Ceil(f.hn), f.N, 0, f.hn);
        } else {
          o.Add(Rnd(f.KW10(k)), f.H, Ceil(f.Wd(10)), -Ceil(f.hn), f.N + 1, 0, -f.hn);
        }
      }
    },
    // 36 Unfolding Falling Columns: column k starts half a frame higher than column k - 1.
    [](const UnfoldFrame& f, WindowList& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(Rnd(f.KW10(k)), Rnd(0.5 * f.H * k - f.H * k), Ceil(f.Wd(10)), Ceil(f.hn), f.N + k * (f.N / 2), 0,
              f.hn);
      }
    },
    // 37 Unfolding Horizontal Jaws
    [](const UnfoldFrame& f, WindowList& o) {
      for (int32_t k = 0; k < 10; ++k) {
        if (k % 2 == 0) {
          o.Add(0, Rnd(f.KH10(k)), Ceil(f.wn), Ceil(f.Hd(10)), f.N, f.wn, 0);
        } else {
          o.Add(f.W, Rnd(f.KH10(k)), -Ceil(f.wn), Ceil(f.Hd(10)), f.N + 1, -f.wn, 0);
        }
      }
    },
    // 38 Unfolding Horizontal Columns
    [](const UnfoldFrame& f, WindowList& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(Rnd(0.5 * f.W * k - f.W * k), Rnd(f.KH10(k)), Ceil(f.wn), Ceil(f.Hd(10)), f.N + k * (f.N / 2), f.wn,
              0);
      }
    },
    // 39 Vertical Two Part Unfold: the second window is frame-wide and clipped at the edge.
    [](const UnfoldFrame& f, WindowList& o) {
      o.Add(0, 0, f.hw, Ceil(f.hn), f.N, 0, f.hn);
      o.Add(f.hw, f.H, f.W, -Ceil(f.hn), f.N + 1, 0, -f.hn);
    },
    // 40 Horizontal Two Part Unfold
    [](const UnfoldFrame& f, WindowList& o) {
      o.Add(0, 0, Ceil(f.wn), f.hh, f.N, f.wn, 0);
      o.Add(f.W, f.hh, -Ceil(f.wn), f.H, f.N + 1, -f.wn, 0);
    },
    // 41 Unfolding Columns Horizontally: rows swept from the left, then from the right, each
    // starting a quarter frame further out than the one before.
    [](const UnfoldFrame& f, WindowList& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(Rnd(0.75 * f.W * k - f.W * k), k * f.H / 10, Ceil(f.wn + 1), Ceil(f.Hd(10)), f.C(k), f.wn, 0);
      }
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(Rnd(f.W * (k + 1) - 0.75 * f.W * k), (10 - k) * f.H / 10, -Ceil(f.wn + 1), Ceil(f.Hd(10)), f.C(k),
              -f.wn, 0);
      }
    },
    // 42 Unfolding Columns Vertically: the rising windows are ceil(H/N) high, without the added 1.
    [](const UnfoldFrame& f, WindowList& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(k * f.W / 10, Rnd(0.75 * f.H * k - f.H * k), Ceil(f.Wd(10)), Ceil(f.hn + 1), f.C(k), 0, f.hn);
      }
      for (int32_t k = 0; k < 10; ++k) {
        o.Add((10 - k) * f.W / 10, Rnd(f.H * (k + 1) - 0.75 * f.H * k), Ceil(f.Wd(10)), -Ceil(f.hn), f.C(k), 0,
              -f.hn);
      }
    },
    // 43 Vertical Lines From Sides .. 46 Horizontal Lines From Up & Back: half-cell windows moving
    // a whole cell per step.
    [](const UnfoldFrame& f, WindowList& o) {
      const double step = f.Wd(f.m1);
      o.Add(0, 0, Ceil(step / 2), f.H, f.m1, step, 0);
      o.Add(f.W, 0, -Ceil(step / 2), f.H, f.m1, -step, 0);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      const double step = f.Hd(f.m2);
      o.Add(0, 0, f.W, Ceil(step / 2), f.m2, 0, step);
      o.Add(0, f.H, f.W, -Ceil(step / 2), f.m2, 0, -step);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      const double step = f.Wd(f.m1);
      o.Add(0, 0, Ceil(step / 2), f.H, f.m1, step, 0);
      o.Add(2 * f.W, 0, -Ceil(step / 2 + 1), f.H, 2 * f.m1, -step, 0);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      const double step = f.Hd(f.m2);
      o.Add(0, 0, f.W, Ceil(step / 2), f.m2, 0, step);
      o.Add(0, 2 * f.H, f.W, -Ceil(step / 2 + 1), 2 * f.m2, 0, -step);
    },
    // 47 Horizontal Lines From Left .. 51 Horizontal Lines From Both Sides
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, false, kNear, kBeforeNear); },
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, false, kFar, kBeyondFar); },
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, false, kNear, kBeyondFar); },
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, false, kFar, kBeforeNear); },
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, false, kNear, kFar); },
    // 52 Vertical Lines From Up .. 56 Vertical Lines From Up & Bottom
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, true, kNear, kBeforeNear); },
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, true, kFar, kBeyondFar); },
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, true, kNear, kBeyondFar); },
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, true, kFar, kBeforeNear); },
    [](const UnfoldFrame& f, WindowList& o) { AddLines(f, o, true, kNear, kFar); },
    // 57 Cross Lines From Bottom Left .. 60 Cross Lines From Up Right: two vertical and two
    // horizontal line windows, all paced by M2.
    [](const UnfoldFrame& f, WindowList& o) {
      const double sx = f.Wd(f.m2), sy = f.Hd(f.m2);
      o.Add(0, 0, Ceil(sx / 2), f.H, f.m2, sx, 0);
      o.Add(0, f.H - 1, f.W, -Ceil(sy / 2), f.m2, 0, -sy);
      o.Add(0, -f.H - 1, f.W, Ceil(sy / 2 + 1), 2 * f.m2, 0, sy);
      o.Add(2 * f.W, 0, -Ceil(sx / 2 + 1), f.H, 2 * f.m2, -sx, 0);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      const double sx = f.Wd(f.m2), sy = f.Hd(f.m2);
      o.Add(0, 0, Ceil(sx / 2), f.H, f.m2, sx, 0);
      o.Add(0, 0, f.W, Ceil(sy / 2), f.m2, 0, sy);
      o.Add(0, 2 * f.H, f.W, -Ceil(sy / 2 + 1), 2 * f.m2, 0, -sy);
      o.Add(2 * f.W, 0, -Ceil(sx / 2 + 1), f.H, 2 * f.m2, -sx, 0);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      const double sx = f.Wd(f.m2), sy = f.Hd(f.m2);
      o.Add(f.W - 1, 0, -Ceil(sx / 2), f.H, f.m2, -sx, 0);
      o.Add(0, f.H - 1, f.W, -Ceil(sy / 2), f.m2, 0, -sy);
      o.Add(0, -f.H - 1, f.W, Ceil(sy / 2 + 1), 2 * f.m2, 0, sy);
      o.Add(-f.W - 1, 0, Ceil(sx / 2 + 1), f.H, 2 * f.m2, sx, 0);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      const double sx = f.Wd(f.m2), sy = f.Hd(f.m2);
      o.Add(f.W - 1, 0, -Ceil(sx / 2), f.H, f.m2, -sx, 0);
      o.Add(0, 0, f.W, Ceil(sy / 2), f.m2, 0, sy);
      o.Add(0, 2 * f.H, f.W, -Ceil(sy / 2 + 1), 2 * f.m2, 0, -sy);
      o.Add(-f.W - 1, 0, Ceil(sx / 2 + 1), f.H, 2 * f.m2, sx, 0);
    },
    // 61 Sweep From Left: band k starts k frame heights away and arrives as band k - 1 finishes.
    [](const UnfoldFrame& f, WindowList& o) {
      const double step = f.Hd(f.m3);
      for (int32_t k = 0; k < 10; ++k) {
        if (k % 2 == 0) {
          o.Add(Rnd(f.KW10(k)), -k * f.H, Ceil(f.Wd(10)), Ceil(step), f.m3 * (k + 1), 0, step);
        } else {
          o.Add(Rnd(f.KW10(k)), f.H * (k + 1), Ceil(f.Wd(10)), -Ceil(step), f.m3 * (k + 1) + 1, 0, -step);
        }
      }
    },
    // 62 Sweep From Up
    [](const UnfoldFrame& f, WindowList& o) {
      const double step = f.Wd(f.m3);
      for (int32_t k = 0; k < 10; ++k) {
        if (k % 2 == 0) {
          o.Add(-k * f.W, Rnd(f.KH10(k)), Ceil(step), Ceil(f.Hd(10)), f.m3 * (k + 1), step, 0);
        } else {
          o.Add(f.W * (k + 1), Rnd(f.KH10(k)), -Ceil(step), Ceil(f.Hd(10)), f.m3 * (k + 1) + 1, -step, 0);
        }
      }
    },
    // 63 Download From Left, 64 Download From Up: four interlaced passes.
    [](const UnfoldFrame& f, WindowList& o) {
      const int32_t w = Ceil(f.Wd(f.m4) / 4);
      for (int32_t j = 0; j < 4; ++j) o.Add(j * (w - f.W), 0, w, f.H, (j + 1) * f.m4, f.Wd(f.m4), 0);
    },
    [](const UnfoldFrame& f, WindowList& o) {
      const int32_t h = Ceil(f.Hd(f.m4) / 4);
      for (int32_t j = 0; j < 4; ++j) o.Add(0, j * (h - f.H), f.W, h, (j + 1) * f.m4, 0, f.Hd(f.m4));
    },
};

static_assert(MatchesRange(kUnfoldRows, EffectFamily::Unfold));

}  // namespace

void TTransThread::UnfoldEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant,
                                int32_t interval) {
  if (variant < 1 || variant > std::ssize(kUnfoldRows)) return;
  WindowList layout;
  kUnfoldRows[variant - 1](UnfoldFrame{w, h, Steps()}, layout);

  std::vector<TFold> folds(layout.windows.size());
  for (size_t i = 0; i < folds.size(); ++i) {
    const Window& p = layout.windows[i];
    folds[i].Init(p.x, p.y, p.w, p.h, p.steps, p.dx, p.dy, &canvas, &newFrame);
  }

  // One step: every window in table order, each painted, also when its rectangles are empty.
  auto step = [&] {
    bool more = false;
    const size_t count = std::min(folds.size(), size_t{kMaxSteppedPieces});
    for (size_t i = 0; i < count; ++i) {
      more = folds[i].Step() || more;
      FSrcRect = folds[i].FSrcRect;
      FDstRect = folds[i].FDstRect;
      Synchronize(Painter::FromNew);
    }
    return more;
  };

  RunPieceSteps(*this, interval, StopInWait::RunNextStep, step);
}

}  // namespace gb
