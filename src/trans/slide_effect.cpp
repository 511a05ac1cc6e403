// Effects 1 to 22: the new picture, cut into rectangular pieces, slides into place; in Door Open
// the old picture's halves slide apart while two windows uncover the new one from the middle.
//
// Each variant is one row of the table below, written as the layout tables of the effects give
// it: for every piece its place in the frame, its start offset, its offset change per step and its
// step count. SlideEffect sets the pieces up from the row and runs them.
#include <vector>

#include "base/arith.h"
#include "trans/effect_registry.h"
#include "trans/family_steps.h"
#include "trans/pieces.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

struct SlidePiece {
  Rect place;
  int32_t x0, y0;
  double dx, dy;
  int32_t steps;
  bool fromOld;
};

struct FoldPiece {
  int32_t x, y, w, h, steps;
  double dx, dy;
};

// The frame a layout is computed for, with the shorthands the rows use.
struct SlideFrame {
  int32_t W, H, N;
  int32_t hw = W / 2, hh = H / 2, q = N / 4;
  double wn = static_cast<double>(W) / N;  // W/N
  double hn = static_cast<double>(H) / N;  // H/N
  int32_t cx(int32_t k) const { return k * W / 10; }  // column edge k of ten
  int32_t ry(int32_t k) const { return k * H / 10; }  // row edge k of ten
};

struct SlideLayout {
  std::vector<SlidePiece> slides;
  std::vector<FoldPiece> folds;

  // A piece showing place (l, t, r, b) of the new frame, starting at offset (x0, y0).
  void Add(int32_t l, int32_t t, int32_t r, int32_t b, int32_t x0, int32_t y0, double dx, double dy, int32_t steps) {
    slides.push_back({{l, t, r, b}, x0, y0, dx, dy, steps, false});
  }
  void AddOld(int32_t l, int32_t t, int32_t r, int32_t b, int32_t x0, int32_t y0, double dx, double dy,
              int32_t steps) {
    slides.push_back({{l, t, r, b}, x0, y0, dx, dy, steps, true});
  }
  void AddFold(int32_t x, int32_t y, int32_t w, int32_t h, int32_t steps, double dx, double dy) {
    folds.push_back({x, y, w, h, steps, dx, dy});
  }
};

using SlideRow = void (*)(const SlideFrame& f, SlideLayout& out);

// Even bands first, then odd ones: the table order of the jaws.
constexpr int32_t kJawsOrder[10] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};

constexpr SlideRow kSlideRows[] = {
    // 1 Slide From Up Left .. 8 Slide From Up: one piece, the whole frame.
    [](const SlideFrame& f, SlideLayout& o) { o.Add(0, 0, f.W, f.H, -f.W, -f.H, f.wn, f.hn, f.N); },
    [](const SlideFrame& f, SlideLayout& o) { o.Add(0, 0, f.W, f.H, f.W, -f.H, -f.wn, f.hn, f.N); },
    [](const SlideFrame& f, SlideLayout& o) { o.Add(0, 0, f.W, f.H, f.W, f.H, -f.wn, -f.hn, f.N); },
    [](const SlideFrame& f, SlideLayout& o) { o.Add(0, 0, f.W, f.H, -f.W, f.H, f.wn, -f.hn, f.N); },
    [](const SlideFrame& f, SlideLayout& o) { o.Add(0, 0, f.W, f.H, -f.W, 0, f.wn, 0, f.N); },
    [](const SlideFrame& f, SlideLayout& o) { o.Add(0, 0, f.W, f.H, f.W, 0, -f.wn, 0, f.N); },
    [](const SlideFrame& f, SlideLayout& o) { o.Add(0, 0, f.W, f.H, 0, f.H, 0, -f.hn, f.N); },
    [](const SlideFrame& f, SlideLayout& o) { o.Add(0, 0, f.W, f.H, 0, -f.H, 0, f.hn, f.N); },
    // 9 Door Close
    [](const SlideFrame& f, SlideLayout& o) {
      o.Add(0, 0, f.hw, f.H, (-f.W) / 2, 0, f.wn / 2, 0, f.N);
      o.Add(f.hw, 0, f.W, f.H, f.hw, 0, -f.wn / 2, 0, f.N);
    },
    // 10 Door Open: the old halves move apart, two windows uncover the new frame behind them.
    [](const SlideFrame& f, SlideLayout& o) {
      o.AddOld(0, 0, f.hw, f.H, Rnd(f.wn / 2), 0, -f.wn / 2, 0, f.N);
      o.AddOld(f.hw, 0, f.W, f.H, Rnd(-f.wn / 2), 0, f.wn / 2, 0, f.N);
      o.AddFold(f.hw - 1, 0, Ceil(f.wn / 2), f.H, f.N, f.wn / 2, 0);
      o.AddFold(f.hw + 1, 0, -Ceil(f.wn / 2), f.H, f.N + 1, -f.wn / 2, 0);
    },
    // 11 Close From Corners
    [](const SlideFrame& f, SlideLayout& o) {
      o.Add(0, 0, f.hw, f.hh, (-f.W) / 2, (-f.H) / 2, f.wn / 2, f.hn / 2, f.N);
      o.Add(f.hw, 0, f.W, f.hh, f.hw, (-f.H) / 2, -f.wn / 2, f.hn / 2, f.N);
      o.Add(0, f.hh, f.hw, f.H, (-f.W) / 2, f.hh, f.wn / 2, -f.hn / 2, f.N);
      o.Add(f.hw, f.hh, f.W, f.H, f.hw, f.hh, -f.wn / 2, -f.hn / 2, f.N);
    },
    // 12 Iris Close
    [](const SlideFrame& f, SlideLayout& o) {
      o.Add(0, 0, f.hw, f.hh, (-f.W) / 2, 0, f.wn / 2, 0, f.N);
      o.Add(f.hw, 0, f.W, f.hh, 0, (-f.H) / 2, 0, f.hn / 2, f.N);
      o.Add(0, f.hh, f.hw, f.H, 0, f.hh, 0, -f.hn / 2, f.N);
      o.Add(f.hw, f.hh, f.W, f.H, f.hw, 0, -f.wn / 2, 0, f.N);
    },
    // 13 Sliding Jaws Vertical
    [](const SlideFrame& f, SlideLayout& o) {
      for (int32_t k : kJawsOrder) {
        const bool even = k % 2 == 0;
        o.Add(f.cx(k), 0, f.cx(k + 1), f.H, 0, even ? -f.H : f.H, 0, even ? f.hn : -f.hn, f.N);
      }
    },
    // 14 Falling Columns: column k starts a quarter frame higher than column k - 1.
    [](const SlideFrame& f, SlideLayout& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(f.cx(k), 0, f.cx(k + 1), f.H, 0, Rnd(0.75 * f.H * k - f.H * (k + 1)), 0, f.hn, f.N + k * f.q);
      }
    },
    // 15 Sliding Jaws Horizontal
    [](const SlideFrame& f, SlideLayout& o) {
      for (int32_t k : kJawsOrder) {
        const bool even = k % 2 == 0;
        o.Add(0, f.ry(k), f.W, f.ry(k + 1), even ? -f.W : f.W, 0, even ? f.wn : -f.wn, 0, f.N);
      }
    },
    // 16 Sliding Columns
    [](const SlideFrame& f, SlideLayout& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(0, f.ry(k), f.W, f.ry(k + 1), Rnd(0.75 * f.W * k - f.W * (k + 1)), 0, f.wn, 0, f.N + k * f.q);
      }
    },
    // 17 Vertical Two Part Slide
    [](const SlideFrame& f, SlideLayout& o) {
      o.Add(0, 0, f.hw, f.H, 0, -f.H, 0, f.hn, f.N);
      o.Add(f.hw, 0, f.W, f.H, 0, f.H, 0, -f.hn, f.N);
    },
    // 18 Horizontal Two Part Slide
    [](const SlideFrame& f, SlideLayout& o) {
      o.Add(0, 0, f.W, f.hh, -f.W, 0, f.wn, 0, f.N);
      o.Add(0, f.hh, f.W, f.H, f.W, 0, -f.wn, 0, f.N);
    },
    // 19 Sliding Columns From Sides: row r splits at W - 0.1 r W; left parts from the left, right
    // parts from the right.
    [](const SlideFrame& f, SlideLayout& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(0, f.ry(k), Rnd(f.W - 0.1 * k * f.W), f.ry(k + 1), Rnd(0.75 * f.W * k - f.W * (k + 1)), 0, f.wn, 0,
              f.N + k * f.q);
      }
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(Rnd(0.1 * (k + 1) * f.W), f.ry(9 - k), f.W, f.ry(10 - k), Rnd(f.W * (k + 1) - 0.75 * f.W * k), 0,
              -f.wn, 0, f.N + k * f.q);
      }
    },
    // 20 Sliding Columns From Up & Bottom: the same with columns; each rising part starts one row
    // above its split, so the two parts of a column overlap by a row.
    [](const SlideFrame& f, SlideLayout& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(f.cx(k), 0, f.cx(k + 1), Rnd(f.H - 0.1 * k * f.H), 0, Rnd(0.75 * f.H * k - f.H * (k + 1)), 0, f.hn,
              f.N + k * f.q);
      }
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(f.cx(9 - k), Rnd(0.1 * (k + 1) * f.H) - 1, f.cx(10 - k), f.H, 0, Rnd(f.H * (k + 1) - 0.75 * f.H * k),
              0, -f.hn, f.N + k * f.q);
      }
    },
    // 21 Blinds Slide Right
    [](const SlideFrame& f, SlideLayout& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(f.cx(k), 0, f.cx(k + 1), f.H, -Ceil(f.W / 10.0), 0, (f.W / 10.0) / f.N, 0, f.N);
      }
    },
    // 22 Blinds Slide Left
    [](const SlideFrame& f, SlideLayout& o) {
      for (int32_t k = 0; k < 10; ++k) {
        o.Add(f.cx(k), 0, f.cx(k + 1), f.H, Ceil(f.W / 10.0), 0, (-f.W / 10.0) / f.N, 0, f.N);
      }
    },
};

static_assert(MatchesRange(kSlideRows, EffectFamily::Slide));

}  // namespace

void TTransThread::SlideEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant,
                               int32_t interval) {
  if (variant < 1 || variant > std::ssize(kSlideRows)) return;
  SlideLayout layout;
  kSlideRows[variant - 1](SlideFrame{w, h, Steps()}, layout);

  std::vector<TSlide> slides(layout.slides.size());
  for (size_t i = 0; i < slides.size(); ++i) {
    const SlidePiece& p = layout.slides[i];
    slides[i].Init(p.x0, p.y0, p.steps, p.dx, p.dy, p.place.left, p.place.top, p.place.right, p.place.bottom,
                   &canvas, p.fromOld ? &FOldFrame : &newFrame);
  }
  std::vector<TFold> folds(layout.folds.size());
  for (size_t i = 0; i < folds.size(); ++i) {
    const FoldPiece& p = layout.folds[i];
    folds[i].Init(p.x, p.y, p.w, p.h, p.steps, p.dx, p.dy, &canvas, &newFrame);
  }

  // One step: every slide, then every fold, each painted unless its source is the empty rectangle.
  auto step = [&] {
    bool more = false;
    const size_t slideCount = std::min(slides.size(), size_t{kMaxSteppedPieces});
    for (size_t i = 0; i < slideCount; ++i) {
      TSlide& piece = slides[i];
      more = piece.Step() || more;
      if (piece.FSrcRect == Rect{}) continue;
      FSrcRect = piece.FSrcRect;
      FDstRect = piece.FDstRect;
      Synchronize(piece.FBitmap == &FOldFrame ? Painter::FromOld : Painter::FromNew);
    }
    for (TFold& piece : folds) {
      more = piece.Step() || more;
      if (piece.FSrcRect == Rect{}) continue;
      FSrcRect = piece.FSrcRect;
      FDstRect = piece.FDstRect;
      Synchronize(Painter::FromNew);
    }
    return more;
  };

  RunPieceSteps(*this, interval, StopInWait::RunNextStep, step);
}

}  // namespace gb
