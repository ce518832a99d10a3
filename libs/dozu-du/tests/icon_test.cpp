/*
 * Checks the way from SVG text to the shared set of icon outlines. read_icon_svg takes the path
 * data and view box out of a source, icon_path_from_svg turns them into a path whose view box
 * corner is the origin, and a transform then scales that path into the unit square. The set's
 * tests compare the finished outlines with path data written here and with icon_fallback_outline.
 * The later tests feed small inputs to one stage at a time, mostly to fix what each stage refuses.
 */
#include "dozu_du/icon.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace dozu_du {
namespace {

// Builds an expected outline without going through the set: path data in a 24 by 24 view box is
// scaled by 1/24, so 12 becomes 0.5. Use it only with data known to parse, since the result is
// dereferenced.
VectorPath normalised_24(std::string_view d) {
  auto path = icon_path_from_svg(d, {0, 0, 24, 24});
  EXPECT_TRUE(path.has_value()) << d;
  auto out = path->transformed({1.0f / 24, 0, 0, 1.0f / 24, 0, 0});
  EXPECT_TRUE(out.has_value());
  return *out;
}

TEST(IconSet, EverySourceReadsIntoItsOwnOutlineInsideTheUnitSquare) {
  const auto set = icon_set();
  const VectorPath fallback = icon_fallback_outline();
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const auto icon = static_cast<IconId>(i);
    SCOPED_TRACE(icon_name(icon));
    ASSERT_TRUE(read_icon_svg(icon_svg_source(icon)).has_value());
    // Reading a source can succeed while its path data gives no path, so the outline is checked
    // against the fallback as well.
    EXPECT_NE(set[i], fallback);
    // This must stop the test, because front() below needs a verb to look at.
    ASSERT_GE(set[i].verbs().size(), 2u);
    EXPECT_EQ(set[i].verbs().front(), PathVerb::Move);
    for (const PathPoint& p : set[i].points()) {
      // Control points are checked too, which keeps whole curves inside the square. A NaN fails
      // every comparison and so fails the check.
      EXPECT_TRUE(p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f) << p.x << ", " << p.y;
    }
  }
  EXPECT_EQ(icon_set().data(), set.data());  // built once, shared
}

TEST(IconSet, TellingSourcesGiveTheirOutlines) {
  const auto set = icon_set();
  // These rows exercise compact path syntax. In SidebarLeft, the relative move after the first z
  // counts from the closed contour's start at (2, 4), so "m18 4.67" goes to (20, 8.67). In Print,
  // ".55.45" is two numbers.
  const std::pair<IconId, const char*> rows[] = {
      {IconId::ChevronDown, "M16.59 8.59 12 13.17 7.41 8.59 6 10l6 6 6-6-1.41-1.41z"},
      {IconId::ChevronUp, "M12 8l-6 6 1.41 1.41L12 10.83l4.59 4.58L18 14l-6-6z"},
      {IconId::Check, "M9 16.17 4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41L9 16.17z"},
      {IconId::SidebarLeft,
       "M2 4v16h20V4H2zm18 4.67h-2.5V6H20v2.67zm-2.5 2H20v2.67h-2.5v-2.67zM4 6h11.5v12H4V6zm13.5 "
       "12v-2.67H20V18h-"
       "2.5z"},
      {IconId::Break, "M4 11h16v2H4z"},
      {IconId::Print,
       "M19 8h-1V3H6v5H5c-1.66 0-3 1.34-3 3v6h4v4h12v-4h4v-6c0-1.66-1.34-3-3-3zM8 5h8v3H8V5zm8 "
       "12v2H8v-4h8v2zm2-2v-"
       "2H6v2H4v-4c0-.55.45-1 1-1h14c.55 0 1 .45 1 1v4h-2z"},
  };
  for (const auto& [icon, d] : rows) {
    SCOPED_TRACE(icon_name(icon));
    const VectorPath want = normalised_24(d);
    const VectorPath& got = set[icon_index(icon)];
    // The three-iterator std::equal below trusts the second range to be as long as the first, so
    // the sizes must match before it runs. Equal verbs then also mean equal point counts.
    ASSERT_EQ(got.verbs().size(), want.verbs().size());
    EXPECT_TRUE(std::equal(got.verbs().begin(), got.verbs().end(), want.verbs().begin()));
    for (std::size_t i = 0; i < want.points().size(); ++i) {
      EXPECT_NEAR(got.points()[i].x, want.points()[i].x, 1e-6f);
      EXPECT_NEAR(got.points()[i].y, want.points()[i].y, 1e-6f);
    }
  }
  // The print source's circle is not read: one contour set, no dot.
  EXPECT_NE(icon_svg_source(IconId::Print).find("<circle"), std::string_view::npos);
}

TEST(IconSet, SidebarRightMirrorsSidebarLeft) {
  const auto set = icon_set();
  const VectorPath& left = set[icon_index(IconId::SidebarLeft)];
  const VectorPath& right = set[icon_index(IconId::SidebarRight)];
  ASSERT_EQ(left.points().size(), right.points().size());
  EXPECT_TRUE(std::equal(left.verbs().begin(), left.verbs().end(), right.verbs().begin()));
  for (std::size_t i = 0; i < left.points().size(); ++i) {
    // Mirroring turns x into 1 - x, so an edge at 2/24 moves to 22/24. Every contour changes
    // direction together, which leaves holes opposite to their outer contour and still open under
    // the winding rule.
    EXPECT_FLOAT_EQ(right.points()[i].x, 1.0f - left.points()[i].x);
    EXPECT_FLOAT_EQ(right.points()[i].y, left.points()[i].y);
  }
  EXPECT_EQ(icon_name(IconId::SidebarRight), "SidebarRight");
  EXPECT_EQ(icon_name(IconId::Functions), "Functions");
}

TEST(IconPath, WideViewBoxIsCentredVertically) {
  // Through the set's normalisation: k = 1/48, y offset (1 - 24/48) / 2.
  const auto path = icon_path_from_svg("M0 0H48V24H0z", {0, 0, 48, 24});
  ASSERT_TRUE(path);
  const float k = 1.0f / 48;
  const auto unit = path->transformed({k, 0, 0, k, 0, (1 - k * 24) / 2});
  ASSERT_TRUE(unit);
  const PathBounds box = unit->bounds();
  EXPECT_FLOAT_EQ(box.x0, 0.0f);
  EXPECT_FLOAT_EQ(box.x1, 1.0f);
  // The height becomes 24/48 = 0.5, so the offset is 0.25 and the box runs from 0.25 to 0.75.
  EXPECT_FLOAT_EQ(box.y0, 0.25f);
  EXPECT_FLOAT_EQ(box.y1, 0.75f);
}

TEST(IconPath, ViewBoxCornerMovesToTheOrigin) {
  const auto path = icon_path_from_svg("M10 20h4v4z", {10, 20, 8, 8});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->points().front(), (PathPoint{0, 0}));
  // The next four give no path: data that doesn't open with a move, a move that draws nothing, a
  // number beyond float's range of about 3.4e38, and a view box without width.
  EXPECT_FALSE(icon_path_from_svg("L1 1 2 2", {0, 0, 24, 24}));
  EXPECT_FALSE(icon_path_from_svg("M1 1", {0, 0, 24, 24}));  // a lone move
  EXPECT_FALSE(icon_path_from_svg("M1 1L1e39 1", {0, 0, 24, 24}));
  EXPECT_FALSE(icon_path_from_svg("M1 1L2 2", {0, 0, 0, 24}));
}

TEST(IconPath, BuilderMergesMovesAndClosesOnce) {
  // The second move replaces the first and the second z is dropped. The line after the close gets
  // a move of its own, so the points are (2, 2), (3, 3), (2, 2) and (4, 4).
  const auto path = icon_path_from_svg("M1 1M2 2L3 3zzL4 4", {0, 0, 24, 24});
  ASSERT_TRUE(path);
  const std::vector<PathVerb> want = {PathVerb::Move, PathVerb::Line, PathVerb::Close, PathVerb::Move,
                                      PathVerb::Line};
  EXPECT_TRUE(std::ranges::equal(path->verbs(), want));
  EXPECT_EQ(path->points()[0], (PathPoint{2, 2}));
  EXPECT_EQ(path->points()[2], (PathPoint{2, 2}));  // the new contour starts where the closed one did
}

TEST(IconSvgReader, FindsThePathAndViewBoxByLocalName) {
  // Prefixes on elements and attributes are ignored, commas and spaces both separate the view box
  // numbers, and the character reference must be decoded to a space before the path data is used.
  const auto svg = read_icon_svg(
      "<s:svg xmlns:s='http://www.w3.org/2000/svg' s:viewBox='0,0 , 24 24'><g><circle r='1'/>"
      "<s:path s:d='M1 1&#x20;L2 2z'/></g></s:svg>");
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->d, "M1 1 L2 2z");
  EXPECT_EQ(svg->view_box, (ViewBox{0, 0, 24, 24}));
}

TEST(IconSvgReader, RefusedSourcesFallBack) {
  // The rows without a note hold a second svg element, a repeated viewBox attribute and an entity
  // that is not declared.
  for (const char* bad : {
           "<svg viewBox='0 0 24 24'><path d='M1 1L2 2'/><path d='M3 3L4 4'/></svg>",  // two paths
           "<svg><path d='M1 1L2 2'/></svg>",                                          // no view box
           "<svg viewBox='0 0 0 24'><path d='M1 1L2 2'/></svg>",                       // zero width
           "<svg viewBox='0 0 24 24'><svg viewBox='0 0 24 24'/><path d='M1 1L2 2'/></svg>",
           "<svg viewBox='0 0 24 24'><path d='M1 1L2 2'></svg>",  // not well formed
           "<svg viewBox='0 0 24 24' viewBox='0 0 24 24'><path d='M1 1L2 2'/></svg>",
           "<svg viewBox='0 0 24 24'><path d='M1 1&bogus;'/></svg>",
       }) {
    EXPECT_FALSE(read_icon_svg(bad)) << bad;
  }
  // A readable source whose data starts with a line reads, but gives no path.
  const auto svg = read_icon_svg("<svg viewBox='0 0 24 24'><path d='L1 1 2 2'/></svg>");
  ASSERT_TRUE(svg);
  EXPECT_FALSE(icon_path_from_svg(svg->d, svg->view_box));
}

TEST(IconSvgReader, ViewBoxNeedsFourFiniteNumbersWithPositiveSize) {
  EXPECT_EQ(parse_view_box(" 1 2,3  4 "), (ViewBox{1, 2, 3, 4}));
  // In order: too few numbers, too many, a negative width, a value that is not a number, one that
  // overflows float, words, and nothing at all.
  for (const char* bad : {"0 0 24", "0 0 24 24 1", "0 0 -1 24", "0 0 nan 24", "0 0 1e39 24", "a b c d", ""}) {
    EXPECT_FALSE(parse_view_box(bad)) << bad;
  }
}

TEST(IconFallback, TwoSquaresTracedTheSameWay) {
  const VectorPath square = icon_fallback_outline();
  const PathBounds box = square.bounds();
  EXPECT_FLOAT_EQ(box.x0, 0.05f);
  EXPECT_FLOAT_EQ(box.x1, 0.95f);
  // Ten verbs make two contours of a move, three lines and a close, with four points each. Point 5
  // is then the inner square's second point, its top right corner.
  ASSERT_EQ(square.verbs().size(), 10u);
  EXPECT_EQ(square.points()[5], (PathPoint{0.85f, 0.15f}));
}

}  // namespace
}  // namespace dozu_du
