#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/distinct_picture.h"
#include "golden.h"
#include "raster/draw.h"
#include "raster/region.h"

namespace gb {
namespace {

using test::ExpectSamePicture;
using test::FromArt;
using test::Render;

struct ShapeCase {
  const char* name;
  Region region;
  std::vector<std::string> want;  // '#' inside, '.' outside, from (0, 0)
};

void ExpectShapes(const std::vector<ShapeCase>& cases) {
  for (const ShapeCase& c : cases) {
    const Bitmap32 want = FromArt(c.want);
    ExpectSamePicture(Render(c.region, want.width(), want.height()), want, std::string("region-") + c.name);
  }
}

Region Poly(std::initializer_list<Point> pts) { return Region::Polygon(std::span<const Point>(pts.begin(), pts.size())); }

TEST(RegionShapes, HandCheckedPictures) {
  ExpectShapes({
      {"rect", Region::FromRect({1, 1, 4, 3}),
       {".....",
        ".###.",
        ".###.",
        "....."}},
      {"rect-reversed", Region::FromRect({4, 3, 1, 1}),
       {".....",
        ".###.",
        ".###.",
        "....."}},
      // Legs of 4: the hypotenuse runs through the centres of the diagonal pixels, a right-hand
      // boundary, so they stay out.
      {"triangle-top-left", Poly({{0, 0}, {4, 0}, {0, 4}}),
       {"###..",
        "##...",
        "#....",
        ".....",
        "....."}},
      // The same hypotenuse is a left-hand boundary of the opposite half, which takes those pixels:
      // the two halves tile their square without gap or overlap.
      {"triangle-bottom-right", Poly({{4, 4}, {4, 0}, {0, 4}}),
       {"...#.",
        "..##.",
        ".###.",
        "####.",
        "....."}},
      {"polygon-tracing-a-rect", Poly({{1, 1}, {4, 1}, {4, 3}, {1, 3}}),
       {".....",
        ".###.",
        ".###.",
        "....."}},
      {"ellipse-4x4", Region::Ellipse({0, 0, 4, 4}),
       {".##.",
        "####",
        "####",
        ".##."}},
      {"ellipse-6x4", Region::Ellipse({0, 0, 6, 4}),
       {".####.",
        "######",
        "######",
        ".####."}},
      {"ellipse-reversed-corners", Region::Ellipse({6, 4, 0, 0}),
       {".####.",
        "######",
        "######",
        ".####."}},
      {"ellipse-one-pixel-high", Region::Ellipse({0, 0, 5, 1}),
       {"#####"}},
      {"roundrect-8x6-corners-4", Region::RoundRect({0, 0, 8, 6}, 4, 4),
       {".######.",
        "########",
        "########",
        "########",
        "########",
        ".######."}},
      {"roundrect-square-corners", Region::RoundRect({1, 0, 4, 2}, 0, 5),
       {".###.",
        ".###.",
        "....."}},
  });
}

TEST(RegionShapes, WindingFillKeepsTwiceWoundAreasAndCutsCounterWoundHoles) {
  // Outer square and inner square both clockwise: the inner one is wound twice and stays filled.
  const Region same = Poly({{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}});
  EXPECT_EQ(same, Region::FromRect({0, 0, 6, 6}));
  // Inner square counter-clockwise: winding 0 inside, a hole.
  const Region hole = Poly({{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}});
  EXPECT_EQ(hole, Region::FromRect({0, 0, 6, 6}).Subtract(Region::FromRect({2, 2, 4, 4})));
  // The same square traced twice.
  EXPECT_EQ(Poly({{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}, {3, 0}, {3, 3}, {0, 3}}), Region::FromRect({0, 0, 3, 3}));
  // Orientation does not matter.
  EXPECT_EQ(Poly({{0, 0}, {0, 4}, {4, 0}}), Poly({{0, 0}, {4, 0}, {0, 4}}));
}

// Several polygons (or one crossing itself) filled as one shape: each case drawn under both rules.
// Squares from (0, 0) to (4, 4) and so on, "cw" running clockwise on the screen (y down).
TEST(RegionShapes, PolygonsFillByTheirRule) {
  using Points = std::vector<Point>;
  const Points outer = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
  const Points innerCw = {{2, 2}, {4, 2}, {4, 4}, {2, 4}}, innerCcw = {{2, 2}, {2, 4}, {4, 4}, {4, 2}};
  const Points firstCw = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const Points secondCw = {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, secondCcw = {{2, 2}, {2, 6}, {6, 6}, {6, 2}};
  // One outline crossing itself three times: the square (2, 2)-(4, 4) lies inside it twice.
  const Points crossing = {{0, 0}, {4, 0}, {4, 6}, {2, 6}, {2, 2}, {6, 2}, {6, 4}, {0, 4}};
  const std::vector<std::string> full = {"######.", "######.", "######.", "######.", "######.", "######.", "......."};
  const std::vector<std::string> holed = {"######.", "######.", "##..##.", "##..##.", "######.", "######.", "......."};
  const std::vector<std::string> overlapFilled = {"####...", "####...", "######.", "######.", "..####.", "..####.", "......."};
  const std::vector<std::string> overlapEmpty = {"####...", "####...", "##..##.", "##..##.", "..####.", "..####.", "......."};
  const std::vector<std::string> crossFilled = {"####...", "####...", "######.", "######.", "..##...", "..##...", "......."};
  const std::vector<std::string> crossEmpty = {"####...", "####...", "##..##.", "##..##.", "..##...", "..##...", "......."};
  struct RuleCase {
    const char* name;
    std::vector<Points> polygons;
    std::vector<std::string> winding, evenOdd;
  };
  const RuleCase cases[] = {
      // Wound twice: non-zero keeps it, even-odd empties it.
      {"nested-same-way", {outer, innerCw}, full, holed},
      // Wound once each way: a hole under both rules, as in a glyph's counter.
      {"nested-opposite", {outer, innerCcw}, holed, holed},
      {"overlapping-same-way", {firstCw, secondCw}, overlapFilled, overlapEmpty},
      {"overlapping-opposite", {firstCw, secondCcw}, overlapEmpty, overlapEmpty},
      {"self-intersecting", {crossing}, crossFilled, crossEmpty},
      // The order of the polygons does not matter, and too short a polygon adds nothing.
      {"nested-hole-first", {innerCcw, outer, {{0, 0}, {6, 6}}}, holed, holed},
  };
  for (const RuleCase& c : cases) {
    std::vector<std::span<const Point>> spans(c.polygons.begin(), c.polygons.end());
    for (const auto& [rule, art, suffix] : {std::tuple{FillRule::kWinding, &c.winding, "-winding"}, std::tuple{FillRule::kEvenOdd, &c.evenOdd, "-evenodd"}}) {
      const Bitmap32 want = FromArt(*art);
      ExpectSamePicture(Render(Region::Polygons(spans, rule), want.width(), want.height()), want, std::string("polygons-") + c.name + suffix);
    }
  }
}

TEST(RegionShapes, DegenerateShapesAreEmpty) {
  EXPECT_TRUE(Poly({{0, 0}, {5, 5}, {10, 10}}).IsEmpty());  // collinear
  EXPECT_TRUE(Poly({{0, 0}, {5, 0}}).IsEmpty());
  EXPECT_TRUE(Poly({}).IsEmpty());
  EXPECT_TRUE(Region::Ellipse({3, 3, 3, 9}).IsEmpty());
  EXPECT_TRUE(Region::RoundRect({0, 5, 10, 5}, 4, 4).IsEmpty());
  EXPECT_TRUE(Region::FromRect({}).IsEmpty());
  EXPECT_EQ(Region::FromRect({}).ClipBox(), Rect{});
}

TEST(RegionShapes, CornerEllipseIsClampedToTheRectangle) {
  // Corners larger than the rectangle make it an ellipse; reversed corners give the same shape.
  const Rect r{-5, -3, 30, 17};
  EXPECT_EQ(Region::RoundRect(r, 1000, 1000), Region::Ellipse(r));
  EXPECT_EQ(Region::RoundRect(r, r.width(), r.height()), Region::Ellipse(r));
  EXPECT_EQ(Region::RoundRect({30, 17, -5, -3}, 1000, 1000), Region::Ellipse(r));
  // Clamping one axis only.
  EXPECT_EQ(Region::RoundRect(r, 1000, 6), Region::RoundRect(r, r.width(), 6));
}

TEST(RegionShapes, EllipsesAreSymmetricWithinTheirRectangle) {
  for (const Rect r : {Rect{0, 0, 40, 24}, Rect{0, 0, 41, 25}, Rect{0, 0, 7, 100}, Rect{0, 0, 1, 1}}) {
    const Region e = Region::Ellipse(r);
    EXPECT_EQ(e.ClipBox(), r);
    for (int32_t y = 0; y < r.bottom; ++y)
      for (int32_t x = 0; x < r.right; ++x)
        ASSERT_EQ(e.Contains({x, y}), e.Contains({r.right - 1 - x, r.bottom - 1 - y})) << x << "," << y;
  }
}

TEST(RegionOps, HandCheckedCombinations) {
  const Region a = Region::FromRect({0, 0, 4, 3});
  const Region b = Region::FromRect({2, 1, 6, 4});
  ExpectShapes({
      {"union", a.Union(b),
       {"####..",
        "######",
        "######",
        "..####"}},
      {"intersect", a.Intersect(b),
       {"......",
        "..##..",
        "..##..",
        "......"}},
      {"xor", a.Xor(b),
       {"####..",
        "##..##",
        "##..##",
        "..####"}},
      {"subtract", a.Subtract(b),
       {"####..",
        "##....",
        "##....",
        "......"}},
      // The frame outside an ellipse, as the shrinking-ellipse transition uses it.
      {"xor-with-frame", Region::FromRect({0, 0, 6, 4}).Xor(Region::Ellipse({0, 0, 6, 4})),
       {"#....#",
        "......",
        "......",
        "#....#"}},
  });
}

// Every operation against a per-pixel statement of it, on random rectangles, ellipses and
// triangles, including empty results and regions with gaps between rows.
TEST(RegionOps, AgreeWithPixelLogicOnRandomShapes) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> c(-4, 24);
  auto shape = [&]() {
    switch (rng() % 4) {
      case 0: return Region::FromRect({c(rng), c(rng), c(rng), c(rng)});
      case 1: return Region::Ellipse({c(rng), c(rng), c(rng), c(rng)});
      case 2: return Poly({{c(rng), c(rng)}, {c(rng), c(rng)}, {c(rng), c(rng)}});
      default: return Region::FromRect({c(rng), c(rng), c(rng), c(rng)}).Xor(Region::Ellipse({c(rng), c(rng), c(rng), c(rng)}));
    }
  };
  for (int i = 0; i < 400; ++i) {
    const Region a = shape(), b = shape();
    const std::array<std::pair<Region, bool (*)(bool, bool)>, 4> ops = {{
        {a.Union(b), [](bool p, bool q) { return p || q; }},
        {a.Intersect(b), [](bool p, bool q) { return p && q; }},
        {a.Xor(b), [](bool p, bool q) { return p != q; }},
        {a.Subtract(b), [](bool p, bool q) { return p && !q; }},
    }};
    for (const auto& [result, rule] : ops) {
      Rect box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
      for (int32_t y = -6; y < 27; ++y) {
        for (int32_t x = -6; x < 27; ++x) {
          const bool want = rule(a.Contains({x, y}), b.Contains({x, y}));
          ASSERT_EQ(result.Contains({x, y}), want) << "case " << i << " at " << x << "," << y;
          if (want) {
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
          }
        }
      }
      EXPECT_EQ(result.IsEmpty(), box.left > box.right);
      if (!result.IsEmpty()) {
        EXPECT_EQ(result.ClipBox(), box);
      }
    }
  }
}

TEST(RegionOps, ResultsAreCanonicalSoEqualSetsCompareEqual) {
  const Region left = Region::FromRect({0, 0, 5, 10}), right = Region::FromRect({5, 0, 9, 10});
  EXPECT_EQ(left.Union(right), Region::FromRect({0, 0, 9, 10}));
  const Region top = Region::FromRect({0, 0, 9, 4}), bottom = Region::FromRect({0, 4, 9, 10});
  EXPECT_EQ(top.Union(bottom), Region::FromRect({0, 0, 9, 10}));
  // Empty rows at either end are dropped: the clip box is tight.
  const Region shrunk = Region::FromRect({0, 0, 9, 10}).Subtract(top);
  EXPECT_EQ(shrunk, bottom);
  EXPECT_EQ(shrunk.ClipBox(), (Rect{0, 4, 9, 10}));
  EXPECT_EQ(Region::FromRect({0, 0, 3, 3}).Subtract(Region::FromRect({-1, -1, 4, 4})), Region());
  EXPECT_TRUE(Region().Union(Region()).IsEmpty());
  EXPECT_EQ(Region().Union(left), left);
  EXPECT_EQ(left.Xor(left), Region());
}

TEST(RegionOps, FarApartPiecesKeepTheGapBetweenThem) {
  const Region r = Region::FromRect({0, 0, 2, 2}).Union(Region::FromRect({10, 20, 12, 22}));
  EXPECT_EQ(r.ClipBox(), (Rect{0, 0, 12, 22}));
  EXPECT_TRUE(r.RowSpans(10).empty());
  EXPECT_TRUE(r.Contains({11, 21}));
  EXPECT_FALSE(r.Contains({5, 10}));
}

TEST(RegionShapes, HugeCoordinatesAreCutNotAllocated) {
  const Region r = Poly({{0, 0}, {2000000000, 0}, {0, 2000000000}});
  EXPECT_TRUE(r.Contains({100, 100}));
  EXPECT_LE(r.ClipBox().bottom, 1 << 16);
}

TEST(CopyThroughRegion, CopiesOnlyRegionPixelsInsideBothBitmaps) {
  const Bitmap32 src = test::DistinctPicture(9, 7);
  Bitmap32 dst(8, 8);
  dst.Fill(test::kOff);
  const Region clip = Region::Ellipse({-3, -2, 12, 9}).Union(Region::FromRect({5, 6, 20, 30}));
  CopyThroughRegion(dst, src, clip);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool copied = clip.Contains({x, y}) && x < 9 && y < 7;
      EXPECT_EQ(dst.At(x, y), copied ? src.At(x, y) : test::kOff) << x << "," << y;
    }
}

TEST(FillRegion, FillsTheRegionClippedToTheBitmap) {
  Bitmap32 dst(6, 4);
  dst.Fill(test::kOff);
  FillRegion(dst, Region::FromRect({-3, 2, 9, 9}).Union(Region::FromRect({1, -5, 2, 9})), test::kOn);
  ExpectSamePicture(dst, FromArt({".#....", ".#....", "######", "######"}), "fill-region");
}

TEST(FillShapes, MatchTheRegionsOfTheSameShapes) {
  const std::vector<Point> star = {{20, -5}, {33, 40}, {-4, 12}, {44, 12}, {7, 40}};
  Bitmap32 a(40, 30), b(40, 30);
  a.Fill(test::kOff);
  b.Fill(test::kOff);
  FillPolygon(a, star, test::kOn);
  FillEllipse(a, {40, 30, 28, 20}, 0xFF00FF00u);
  FillRegion(b, Region::Polygon(star), test::kOn);
  FillRegion(b, Region::Ellipse({28, 20, 40, 30}), 0xFF00FF00u);
  ExpectSamePicture(a, b, "fill-shapes");
  // The pentagram's centre is wound twice and is filled under the winding rule.
  EXPECT_EQ(a.At(20, 22), test::kOn);
}

}  // namespace
}  // namespace gb
