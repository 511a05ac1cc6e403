// The effect registry: which family runs which effect numbers, and what the effect list calls each
// effect. One row per family, in effect-number order. A row's first number follows from the rows
// before it and its count from its list of names; each family file checks its own table of
// variants against its row, so adding an effect means a row in the family's table and its name
// here.
// Effect numbers are stored in users' settings and in packages, and they run on across families:
// a new variant goes last, at the end of the last family or in a new family row after it, never
// between existing effects, which would renumber every effect after it. Add its line at the end of
// tests/data/effects/effect_names.txt; that table pins every number's effect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/effects.h"
#include "trans/trans_thread.h"

namespace gb {

enum class EffectFamily { Slide, Unfold, LineDrop, BoxOut, BoxIn, Ellipse, Shape, RandomPieces, Sweep, Zoom, Fade };

// Runs one variant of a family (counted from 1 within it) on the thread's frames.
using FamilyRunner = void (*)(TTransThread& t, int32_t variant);

// The frames a family reads besides the new one. The engine makes only these: a snapshot of the
// screen as the old frame and a work frame each cost a frame-sized buffer and a pass over it for
// every transition, which the lightest effects' steps do not come near.
struct FrameUse {
  bool old = false;   // copies or paints from the old frame
  bool work = false;  // composes its steps in the work frame
};

struct EffectRange {
  EffectFamily family;
  FamilyRunner run;
  std::span<const std::string_view> names;
  FrameUse frames{};  // none but the new frame unless the row says so
  int32_t first = 0;  // set from the rows before this one

  constexpr int32_t count() const { return static_cast<int32_t>(names.size()); }
  constexpr int32_t last() const { return first + count() - 1; }
  constexpr bool Holds(int32_t effect) const { return effect >= first && effect <= last(); }
};

namespace effect_names {

// As the effect list shows them; 89 and 90 share a name.
inline constexpr std::string_view kSlide[] = {
    "Slide From Up Left", "Slide From Up Right", "Slide From Bottom Right", "Slide From Bottom Left",
    "Slide From Left", "Slide From Right", "Slide From Bottom", "Slide From Up", "Door Close", "Door Open",
    "Close From Corners", "Iris Close", "Sliding Jaws Vertical", "Falling Columns", "Sliding Jaws Horizontal",
    "Sliding Columns", "Vertical Two Part Slide", "Horizontal Two Part Slide", "Sliding Columns From Sides",
    "Sliding Columns From Up & Bottom", "Blinds Slide Right", "Blinds Slide Left",
};
inline constexpr std::string_view kUnfold[] = {
    // unfolds
    "Unfold From Left", "Unfold From Right", "Unfold From Up", "Unfold From Bottom", "Unfold From Up Left",
    "Unfold From Up Right", "Unfold From Bottom Right", "Unfold From Bottom Left", "Unfold From Both Sides",
    "Unfold From Middle To Sides", "Unfold From All Corners", "Unfolding Iris", "Unfolding Vertical Jaws",
    "Unfolding Falling Columns", "Unfolding Horizontal Jaws", "Unfolding Horizontal Columns",
    "Vertical Two Part Unfold", "Horizontal Two Part Unfold", "Unfolding Columns Horizontally",
    "Unfolding Columns Vertically",
    // lines, sweeps and downloads
    "Vertical Lines From Sides", "Horizontal Lines From Up & Bottom", "Vertical Lines From Left & Back",
    "Horizontal Lines From Up & Back", "Horizontal Lines From Left", "Horizontal Lines From Right",
    "Horizontal Lines From Left & Back", "Horizontal Lines From Right & Back", "Horizontal Lines From Both Sides",
    "Vertical Lines From Up", "Vertical Lines From Bottom", "Vertical Lines From Up & Back",
    "Vertical Lines From Bottom & Back", "Vertical Lines From Up & Bottom", "Cross Lines From Bottom Left",
    "Cross Lines From Up Left", "Cross Lines From Bottom Right", "Cross Lines From Up Right", "Sweep From Left",
    "Sweep From Up", "Download From Left", "Download From Up",
};
inline constexpr std::string_view kLineDrop[] = {
    "Line Drop From Right", "Line Drop From Left", "Line Drop From Bottom", "Line Drop From Up",
};
inline constexpr std::string_view kBoxOut[] = {"Box Out"};
inline constexpr std::string_view kBoxIn[] = {"Box In"};
inline constexpr std::string_view kEllipse[] = {
    "Ellipse Out", "Ellipse In", "Ellipse From Left", "Ellipse From Right", "Ellipse From Up", "Ellipse From Bottom",
};
inline constexpr std::string_view kShape[] = {
    "Diagonal Unfold From Up Left", "Diagonal Unfold From Up Right", "Diagonal Unfold From Bottom Right",
    "Diagonal Unfold From Bottom Left", "Propeller Clockwise", "Propeller Counter-Clockwise", "Clock",
    "Clock Counter-Clockwise", "Chaos Star", "Window Washer", "Triangles", "Quarter Clock To Bottom Right",
    "Quarter Clock To Up Left", "Quarter Clock To Up Left", "Quarter Clock To Bottom Left", "Diamond In",
    "Diamond Out", "Diagonal Unfold From Corners 1", "Diagonal Unfold From Corners 2",
};
inline constexpr std::string_view kRandomPieces[] = {
    "Random Horizontal Lines", "Random Vertical Lines", "Random Rectangles", "Random Ellipses",
    "Random Large Ellipses",
};
inline constexpr std::string_view kSweep[] = {"Sweep From Inside Out", "Sweep From Outside In"};
inline constexpr std::string_view kZoom[] = {
    "Zoom In", "Zoom From Up Left", "Zoom From Up Right", "Zoom From Bottom Left", "Zoom From Bottom Right",
    "Zoom From Left", "Zoom From Up", "Zoom From Right", "Zoom From Bottom", "Zoom Door Close Horizontal",
    "Zoom Door Close Vertical", "Quattro Zoom In",
};
inline constexpr std::string_view kFade[] = {"Crossfade", "Fade To Black"};

}  // namespace effect_names

// The families that take the new frame as a canvas get the same bitmap: our canvas is the bitmap.
inline constexpr auto kEffectRanges = [] {
  using F = EffectFamily;
  using T = TTransThread;
  std::array<EffectRange, 11> rows = {{
      {F::Slide, [](T& t, int32_t v) { t.SlideEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, v, t.FInterval); },
       effect_names::kSlide, {.old = true}},
      {F::Unfold, [](T& t, int32_t v) { t.UnfoldEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, v, t.FInterval); },
       effect_names::kUnfold},
      {F::LineDrop,
       [](T& t, int32_t v) { t.LineDropEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, v, t.FInterval); },
       effect_names::kLineDrop},
      {F::BoxOut, [](T& t, int32_t) { t.BoxOutEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, t.FInterval); },
       effect_names::kBoxOut},
      {F::BoxIn, [](T& t, int32_t) { t.BoxInEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, t.FInterval); },
       effect_names::kBoxIn, {.old = true, .work = true}},
      {F::Ellipse,
       [](T& t, int32_t v) { t.EllipseEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, v, t.FInterval); },
       effect_names::kEllipse, {.old = true, .work = true}},
      {F::Shape, [](T& t, int32_t v) { t.ShapeEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, v, t.FInterval); },
       effect_names::kShape, {.old = true, .work = true}},
      {F::RandomPieces,
       [](T& t, int32_t v) { t.RandomPiecesEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, v, t.FInterval); },
       effect_names::kRandomPieces, {.old = true, .work = true}},
      {F::Sweep, [](T& t, int32_t v) { t.SweepEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, v, t.FInterval); },
       effect_names::kSweep},
      {F::Zoom, [](T& t, int32_t v) { t.ZoomEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, v, t.FInterval); },
       effect_names::kZoom, {.work = true}},
      {F::Fade, [](T& t, int32_t v) { t.FadeEffect(*t.FCanvas, t.FNewFrame, t.FWidth, t.FHeight, v, t.FInterval); },
       effect_names::kFade, {.old = true, .work = true}},
  }};
  int32_t next = 1;
  for (EffectRange& row : rows) {
    row.first = next;
    next += row.count();
  }
  return rows;
}();

static_assert(kEffectRanges.back().last() == kEffectCount, "the registry and kEffectCount disagree");
static_assert([] {
  for (size_t k = 0; k < kEffectRanges.size(); ++k) {
    if (static_cast<size_t>(kEffectRanges[k].family) != k) return false;
  }
  return true;
}(), "the registry's rows follow the order of EffectFamily");

constexpr const EffectRange& RangeOf(EffectFamily family) { return kEffectRanges[static_cast<size_t>(family)]; }

// The row that holds effect 1 to kEffectCount; null for other numbers.
constexpr const EffectRange* FindEffect(int32_t effect) {
  for (const EffectRange& row : kEffectRanges) {
    if (row.Holds(effect)) return &row;
  }
  return nullptr;
}

// A family's table of variants has one row per effect of its range.
template <typename Table>
constexpr bool MatchesRange(const Table& table, EffectFamily family) {
  return std::size(table) == static_cast<size_t>(RangeOf(family).count());
}

// The row of a variant counted from 1; a number outside the table reads its nearest row.
template <typename Row, size_t N>
constexpr const Row& ClampedRow(const Row (&table)[N], int32_t variant) {
  const int32_t k = variant < 1 ? 1 : variant > static_cast<int32_t>(N) ? static_cast<int32_t>(N) : variant;
  return table[k - 1];
}

}  // namespace gb
