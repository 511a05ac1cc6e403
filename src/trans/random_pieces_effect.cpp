// Random piece effects 96 to 100: the new picture appears band by band or cell by cell in a
// shuffled order. The pieces are listed and shuffled once, at the first step, and taken from the
// end of the list, several per step for the finer grids.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/arith.h"
#include "base/assert.h"
#include "base/random.h"
#include "raster/region.h"
#include "trans/effect_registry.h"
#include "trans/family_steps.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

enum class PieceKind { HorizontalBand, VerticalBand, Cell, CellEllipse };

struct PiecesVariant {
  PieceKind kind;
  // Divisions d = min(N, (H or W) div sizeDivisor), or fixedDivisions when that is not 0.
  int32_t sizeDivisor;
  int32_t fixedDivisions;
  bool severalPerStep;  // max(1, (d div 4) * 4) pieces per step instead of one
};

constexpr PiecesVariant kPiecesVariants[] = {
    {PieceKind::HorizontalBand, 1, 0, false},  // 96 Random Horizontal Lines: d = min(N, H)
    {PieceKind::VerticalBand, 1, 0, false},    // 97 Random Vertical Lines: d = min(N, W)
    {PieceKind::Cell, 4, 0, true},             // 98 Random Rectangles: d = min(N, H div 4)
    {PieceKind::CellEllipse, 8, 0, true},      // 99 Random Ellipses: d = min(N, H div 8)
    {PieceKind::CellEllipse, 0, 10, false},    // 100 Random Large Ellipses: d = 10
};

// A piece: a band number (f), or a grid cell (f, g). Each step's pieces are united into one region;
// the order they are united in does not change it.
struct Piece {
  int32_t f;
  int32_t g;
};

int32_t Divisions(const PiecesVariant& v, int32_t w, int32_t h, int32_t n) {
  if (v.fixedDivisions != 0) return v.fixedDivisions;
  const int32_t size = v.kind == PieceKind::VerticalBand ? w : h;
  // A frame too small for even one division (under 4 or 8 rows) still gets one, rather than a
  // division by zero.
  return std::max(1, std::min(n, Div(size, v.sizeDivisor)));
}

// The list in its unshuffled order: bands 0 .. d - 1, or the (d + 1)^2 cells row by row, the cell
// at (d + 1) g + f being (f, g).
std::vector<Piece> ListPieces(const PiecesVariant& v, int32_t d) {
  std::vector<Piece> pieces;
  if (v.kind == PieceKind::HorizontalBand || v.kind == PieceKind::VerticalBand) {
    pieces.reserve(static_cast<size_t>(d));
    for (int32_t k = 0; k < d; ++k) pieces.push_back({k, 0});
    return pieces;
  }
  pieces.reserve(static_cast<size_t>(d + 1) * static_cast<size_t>(d + 1));
  for (int32_t g = 0; g <= d; ++g) {
    for (int32_t f = 0; f <= d; ++f) pieces.push_back({f, g});
  }
  return pieces;
}

// Entry k, from first to last, is swapped with entry draws[k] (drawn from the whole list when the
// transition was made). A cheap shuffle with a slight bias; the bias does not show in a transition.
void Shuffle(std::vector<Piece>& pieces, const std::vector<int32_t>& draws) {
  GB_ASSERT(draws.size() == pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) std::swap(pieces[k], pieces[static_cast<size_t>(draws[k])]);
}

// (size * k) div d without overflow.
int32_t Cut(int32_t size, int32_t k, int32_t d) {
  return static_cast<int32_t>(static_cast<int64_t>(size) * k / d);
}

Region PieceRegion(const PiecesVariant& v, Piece p, int32_t w, int32_t h, int32_t d) {
  switch (v.kind) {
    case PieceKind::HorizontalBand:
      return Region::FromRect({0, Cut(h, p.f, d), w, Cut(h, p.f + 1, d)});
    case PieceKind::VerticalBand:
      return Region::FromRect({Cut(w, p.f, d), 0, Cut(w, p.f + 1, d), h});
    case PieceKind::Cell:
      return Region::FromRect({Cut(w, p.f, d), Cut(h, p.g, d), Cut(w, p.f + 1, d), Cut(h, p.g + 1, d)});
    case PieceKind::CellEllipse:
      // Centred on the grid point (W f / d, H g / d), one cell to each side.
      return Region::Ellipse({Cut(w, p.f - 1, d), Cut(h, p.g - 1, d), Cut(w, p.f + 1, d), Cut(h, p.g + 1, d)});
  }
  return {};
}

// Unites regions pairwise. A union walks every row between the two regions' top and bottom, so
// the regions come sorted from top to bottom: neighbours are then close, and n pieces cost about
// log n passes over the frame's rows rather than n.
Region UniteAll(std::vector<Region>& regions) {
  if (regions.empty()) return {};
  for (size_t stride = 1; stride < regions.size(); stride *= 2) {
    for (size_t k = 0; k + stride < regions.size(); k += 2 * stride) {
      regions[k] = regions[k].Union(regions[k + stride]);
    }
  }
  return std::move(regions[0]);
}

static_assert(MatchesRange(kPiecesVariants, EffectFamily::RandomPieces));

}  // namespace

std::vector<int32_t> TTransThread::RandomPiecesDraws(Random& random, int32_t variant, int32_t w, int32_t h,
                                                     int32_t steps) {
  const PiecesVariant& v = ClampedRow(kPiecesVariants, variant);
  const int32_t d = Divisions(v, w, h, steps);
  const size_t length = ListPieces(v, d).size();
  // Taken in one batch: a 4K frame's grid has some 300,000 cells.
  std::vector<int32_t> draws(length);
  random.NextMany(static_cast<int32_t>(length), draws);
  return draws;
}

void TTransThread::RandomPiecesEffect(Screen&, const Bitmap32&, int32_t w, int32_t h, int32_t variant,
                                      int32_t interval) {
  const PiecesVariant& v = ClampedRow(kPiecesVariants, variant);
  const int32_t n = Steps();
  const int32_t d = Divisions(v, w, h, n);
  const int32_t perStep = v.severalPerStep ? std::max(1, Div(d, 4) * 4) : 1;
  // The step bound N^3 passes the 32-bit range from N = 1291 on.
  const int64_t stepBound = int64_t{n} * n * n;
  std::vector<Piece> pieces;
  std::vector<Piece> taken;
  std::vector<Region> stepRegions;

  RunReveal(*this, interval, [&](int64_t i) -> RevealStep {
    if (i == 0) {
      pieces = ListPieces(v, d);
      Shuffle(pieces, FRandomDraws);
    }
    const bool hadPieces = !pieces.empty();
    const size_t take = std::min(pieces.size(), static_cast<size_t>(perStep));
    taken.assign(pieces.end() - static_cast<std::ptrdiff_t>(take), pieces.end());
    pieces.resize(pieces.size() - take);
    std::sort(taken.begin(), taken.end(), [](Piece a, Piece b) { return a.g != b.g ? a.g < b.g : a.f < b.f; });
    stepRegions.clear();
    for (const Piece& p : taken) stepRegions.push_back(PieceRegion(v, p, w, h, d));
    const bool last = (hadPieces && pieces.empty()) || i + 1 >= stepBound;
    if (stepRegions.empty()) return {std::nullopt, last};
    return {UniteAll(stepRegions), last};
  });
}

}  // namespace gb
