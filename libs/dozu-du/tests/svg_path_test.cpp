#include <gtest/gtest.h>

#include <cmath>

#include "dozu_du/svg_path.hpp"

namespace dozu_du {
namespace {

using K = PathVerb;

std::vector<SvgSegment> parsed(std::string_view data) {
  auto out = parse_svg_path(data);
  EXPECT_TRUE(out.has_value()) << data;
  return out.value_or(std::vector<SvgSegment>{});
}

SvgPoint end_of(const SvgSegment& s) { return s.points[path_verb_points(s.kind) - 1]; }

TEST(SvgPath, RelativeAndAbsoluteLinesMeetTheSamePoints) {
  const auto a = parsed("M2 4L2 20L22 20L22 4Z");
  const auto b = parsed("m2 4v16h20V4z");
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].kind, b[i].kind) << i;
    if (a[i].kind != K::Close) {
      EXPECT_EQ(end_of(a[i]), end_of(b[i])) << i;
    }
  }
}

TEST(SvgPath, PairsAfterAMoveAreLinesAndCloseReturnsToTheStart) {
  const auto s = parsed("m1 1 2 0 0 2zl1 1");
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].kind, K::Move);
  EXPECT_EQ(s[1].kind, K::Line);
  EXPECT_EQ(end_of(s[1]), (SvgPoint{3, 1}));
  EXPECT_EQ(end_of(s[2]), (SvgPoint{3, 3}));
  EXPECT_EQ(s[3].kind, K::Close);
  // After the close the current point is the contour's start again.
  EXPECT_EQ(end_of(s[4]), (SvgPoint{2, 2}));
}

TEST(SvgPath, CompactNumbersSplitAsTheGrammarReadsThem) {
  const auto s = parsed("M.5.5-1-2L1e1,2E-1");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(end_of(s[0]), (SvgPoint{0.5, 0.5}));
  EXPECT_EQ(end_of(s[1]), (SvgPoint{-1, -2}));
  EXPECT_EQ(end_of(s[2]), (SvgPoint{10, 0.2}));
}

TEST(SvgPath, SmoothCurvesReflectThePreviousControlPoint) {
  const auto c = parsed("M0 0C1 2 3 2 4 0S7 -2 8 0");
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[2].kind, K::Cubic);
  EXPECT_EQ(c[2].points[0], (SvgPoint{5, -2}));
  const auto q = parsed("M0 0Q2 2 4 0t4 0");
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[2].kind, K::Quad);
  EXPECT_EQ(q[2].points[0], (SvgPoint{6, -2}));
  EXPECT_EQ(q[2].points[1], (SvgPoint{8, 0}));
  // Without a curve before it, the smooth control point is the current point.
  const auto t = parsed("M1 1T3 1");
  EXPECT_EQ(t[1].points[0], (SvgPoint{1, 1}));
}

double distance(SvgPoint a, SvgPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(SvgPath, ArcsBecomeCubicsOnTheCircle) {
  // A half circle of radius 5 around (5, 0) from (0, 0) to (10, 0), swept
  // through positive y.
  const auto s = parsed("M0 0A5 5 0 0 0 10 0");
  ASSERT_EQ(s.size(), 3u);  // two quarter-turn pieces
  for (std::size_t i = 1; i < s.size(); ++i) {
    EXPECT_EQ(s[i].kind, K::Cubic);
    EXPECT_NEAR(distance(end_of(s[i]), {5, 0}), 5.0, 1e-9);
  }
  EXPECT_NEAR(end_of(s[1]).x, 5.0, 1e-9);
  EXPECT_NEAR(end_of(s[1]).y, 5.0, 1e-9);
  EXPECT_EQ(end_of(s[2]), (SvgPoint{10, 0}));
}

TEST(SvgPath, ArcFlagsMayTouchTheNumbersAndRelativeArcsEndRelative) {
  const auto s = parsed("M1 1a1 1 0 00.5.5");
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(end_of(s.back()), (SvgPoint{1.5, 1.5}));
}

TEST(SvgPath, RadiiTooSmallAreScaledUpAndZeroRadiusIsALine) {
  const auto s = parsed("M0 0A1 1 0 0 1 10 0");
  EXPECT_EQ(end_of(s.back()), (SvgPoint{10, 0}));
  EXPECT_NEAR(end_of(s[1]).x, 5.0, 1e-9);  // grown to the half circle of radius 5
  EXPECT_NEAR(std::fabs(end_of(s[1]).y), 5.0, 1e-9);
  const auto line = parsed("M0 0A0 3 0 0 1 4 4");
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[1].kind, K::Line);
  // An arc to its own start point draws nothing.
  EXPECT_EQ(parsed("M2 2A3 3 0 0 1 2 2").size(), 1u);
}

TEST(SvgPath, MalformedDataIsRefused) {
  for (const char* bad : {"L1 1", "M1", "M1 1 L", "M1 1X2 2", "M1 1A1 1 0 2 0 3 3", "M1,,1", "M1 1 C1 1 2"}) {
    EXPECT_FALSE(parse_svg_path(bad).has_value()) << bad;
  }
  EXPECT_TRUE(parsed("   ").empty());
}

// Numbers past the double range, and coordinates that only overflow once
// added up, are path errors: nothing non-finite reaches the arc maths or the
// outline.
TEST(SvgPath, NonFiniteNumbersAreRefused) {
  for (const char* bad : {
           "M.4-1a.6.8e466 0 1 0-.1-9-",  // an arc radius past the range
           "M.4-1a.6.8e466 0 1 0-.1-9",
           "M0 0A1 1 1e999 0 1 5 5",  // an arc rotation past the range
           "M1e999 0L1 1",            // a coordinate past the range
           "M-1e400 0",               // and below it
           "M0 0H1e309",              // a line to one
           "m1.7e308 0 1.7e308 0",    // relative steps that sum past it
           "M0 0a1 1 0 0 1 1.7e308 0 1 1 0 0 1 1.7e308 0",
           "M0 0a1e200 1e200 0 0 1 1e200 1e200",  // radii whose squares overflow
       }) {
    const auto path = parse_svg_path(bad);
    if (!path) continue;
    for (const SvgSegment& segment : *path) {
      for (const SvgPoint& p : segment.points) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << bad;
      }
    }
  }
  for (const char* bad :
       {"M.4-1a.6.8e466 0 1 0-.1-9", "M1e999 0L1 1", "M0 0H1e309", "m1.7e308 0 1.7e308 0"}) {
    EXPECT_FALSE(parse_svg_path(bad).has_value()) << bad;
  }
  EXPECT_TRUE(parse_svg_path("M1e308 0L-1e308 0").has_value());  // large but finite
}

}  // namespace
}  // namespace dozu_du
