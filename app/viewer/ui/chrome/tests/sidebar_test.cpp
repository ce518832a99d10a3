// The sidebars and the find panel through their frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixed_measure.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"

namespace viewer::ui {
namespace {

using dozu_du::FindKind;
using dozu_du::FixedMeasure;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

using ::viewer::ui::chrome_tests::kMeasure;
// A left sidebar 320 wide that starts at the window's corner, so its right edge is the one that
// meets the page.
const Rect kSidebar{0.0f, 0.0f, 320.0f, 700.0f};

// Paints the left sidebar alone into a new frame, without the rest of the chrome. Tab 2 is the
// find panel, which is why it is the default here, while tab 0 gives the note.
Frame paint_left(const FindPanelState& panel, std::uint8_t tab = 2, i18n::Lang lang = i18n::Lang::En) {
  UiState s;
  s.lang = lang;
  s.find_panel = panel;
  s.left_tab = tab;
  Frame f = dozu_du::frame_start(std::nullopt);
  paint_sidebar(f, kSidebar, dozu_du::Side::Left, s, kMeasure);
  return f;
}

std::vector<std::string> texts_of(const Frame& f) {
  std::vector<std::string> out;
  for (const dozu_du::DrawCmd& c : f.commands) {
    if (const auto* t = std::get_if<dozu_du::cmd::Text>(&c)) out.push_back(t->s);
  }
  return out;
}

// Compares with the whole text of a draw command. A label that was cut with an ellipsis, or drawn
// in several pieces, does not match.
bool has_text(const Frame& f, const std::string& text) {
  const auto all = texts_of(f);
  return std::find(all.begin(), all.end(), text) != all.end();
}

// Asks for the find id only after the region is known to be a Find widget, so the order of the two
// conditions has to stay.
std::size_t count_kind(const Frame& f, FindKind kind) {
  return static_cast<std::size_t>(
      std::count_if(f.regions.begin(), f.regions.end(), [&](const dozu_du::HitRegion& r) {
        return r.id.kind() == WidgetKind::Find && r.id.find_id().kind == kind;
      }));
}

TEST(Sidebar, TabsSplitterAndTheComingSoonNote) {
  const i18n::Strings& en = i18n::strings_for(i18n::Lang::En);
  const Frame outline = paint_left({}, 0);
  EXPECT_TRUE(has_text(outline, en.sidebar.coming_soon));
  const auto splitter = std::find_if(
      outline.regions.begin(), outline.regions.end(),
      [](const dozu_du::HitRegion& r) { return r.id == WidgetId::splitter(dozu_du::Side::Left); });
  ASSERT_NE(splitter, outline.regions.end());
  // 320 - 6 = 314: the splitter lies inside the sidebar and takes no room from the page.
  EXPECT_EQ(splitter->rect, (Rect{314.0f, 0.0f, 320.0f, 700.0f})) << "6 wide on the edge facing the page";
  std::size_t tabs = 0;
  for (const dozu_du::HitRegion& r : outline.regions) tabs += r.id.kind() == WidgetKind::SidebarTab ? 1 : 0;
  EXPECT_EQ(tabs, 3u);
  // The right sidebar: its title and the note.
  UiState s;
  Frame right = dozu_du::frame_start(std::nullopt);
  paint_sidebar(right, {900, 0, 1200, 700}, dozu_du::Side::Right, s, kMeasure);
  EXPECT_TRUE(has_text(right, en.sidebar.right_title));
  EXPECT_TRUE(has_text(right, en.sidebar.coming_soon));
  // A note wider than the sidebar is not drawn.
  Frame narrow = dozu_du::frame_start(std::nullopt);
  paint_sidebar(narrow, {900, 0, 960, 700}, dozu_du::Side::Right, s, kMeasure);
  // The panel is only 60 wide here, and the note is dropped instead of being cut.
  EXPECT_FALSE(has_text(narrow, en.sidebar.coming_soon));
}

// The same panel state gains one field at a time, which shows the order of precedence: a replace
// result wins over the capped summary, and that wins over the message for no results.
TEST(FindPanel, SummaryTexts) {
  const i18n::Strings& en = i18n::strings_for(i18n::Lang::En);
  FindPanelState p;
  EXPECT_FALSE(has_text(paint_left(p), en.find.none)) << "an empty query has no summary";
  p.query.needle = "zz";
  EXPECT_TRUE(has_text(paint_left(p), en.find.none));
  p.capped = 500;
  EXPECT_TRUE(
      has_text(paint_left(p), i18n::fill_template(en.find.summary_capped, {{"n", "500"}, {"total", "0"}})));
  p.replaced = ReplaceCounts{3, 4};
  EXPECT_TRUE(has_text(paint_left(p), i18n::fill_template(en.find.replaced, {{"n", "3"}, {"total", "4"}})));
}

// Each count takes its own noun: the singular only for exactly one, and
// only in English (Vietnamese nouns do not change with the count).
TEST(FindPanel, SummaryCountsTakeTheirOwnNoun) {
  // Results and pages are chosen apart from each other, so that a plural in one cannot hide a
  // wrong singular in the other.
  struct Case {
    i18n::Lang lang;
    std::uint64_t results;
    std::size_t pages;
    const char* text;
  };
  const Case cases[] = {
      {i18n::Lang::En, 1, 1, "1 result in 1 page"},      {i18n::Lang::En, 2, 1, "2 results in 1 page"},
      {i18n::Lang::En, 3, 2, "3 results in 2 pages"},    {i18n::Lang::En, 21, 11, "21 results in 11 pages"},
      {i18n::Lang::Vi, 1, 1, "1 kết quả trong 1 trang"}, {i18n::Lang::Vi, 3, 2, "3 kết quả trong 2 trang"},
  };
  for (const Case& c : cases) {
    FindPanelState p;
    p.query.needle = "cat";
    // The result count is read from total, not summed over the groups: the case of 21 results has
    // 11 groups with one hit each. The page count is the number of groups.
    p.total = c.results;
    FindGroups groups;
    for (std::size_t page = 0; page < c.pages; ++page)
      groups.push_back({{{"", "cat", "", 1, false}}, page + 1, false});
    p.groups = std::make_shared<const FindGroups>(std::move(groups));
    const Frame f = paint_left(p, 2, c.lang);
    EXPECT_TRUE(has_text(f, c.text)) << c.text;
  }
}

// The first group is open and the second collapsed, as the last field of each says. In a hit the
// three texts are followed by its number and the read-only flag.
TEST(FindPanel, GroupsRowsAndTheReadOnlyHit) {
  FindPanelState p;
  p.query.needle = "cat";
  p.total = 3;
  p.groups = std::make_shared<const FindGroups>(
      FindGroups{{{{"a ", "cat", " b", 1, false}, {"in the header ", "cat", "", 2, true}}, 1, true},
                 {{{"", "cat", "", 3, false}}, 4, false}});
  // Makes the read-only hit, number 2, the active one, so that its row is the one with the replace
  // and exclude buttons.
  p.active_hit = 2;
  const Frame f = paint_left(p);
  EXPECT_EQ(count_kind(f, FindKind::Group), 2u);
  EXPECT_EQ(count_kind(f, FindKind::Hit), 1u)
      << "the read-only hit has no region, the collapsed group lists none";
  EXPECT_EQ(count_kind(f, FindKind::ReplaceHit), 1u) << "the active row's buttons show even when read-only";
  EXPECT_EQ(count_kind(f, FindKind::ExcludeHit), 1u);
  ASSERT_FALSE(f.content_heights.empty());
  EXPECT_EQ(f.content_heights.front().first, dozu_du::ScrollId::FindResults);
  // Two headers and the two rows of the open group make four lines of 8 + 18.67, about 106.67 in
  // all; the collapsed group adds only its header.
  EXPECT_FLOAT_EQ(f.content_heights.front().second, 4.0f * (8.0f + 280.0f / 15.0f)) << "2 headers, 2 rows";
  EXPECT_TRUE(has_text(f, "2")) << "the badge counts a collapsed group's rows too";
  // No groups: no list and no scroll viewport.
  p.groups = std::make_shared<const FindGroups>();
  EXPECT_TRUE(paint_left(p).scroll_areas.empty());
}

TEST(FindPanel, ALongMatchIsCutAndItsNeighboursDropped) {
  // Five letters and the ellipsis are six glyphs, which fit in 48, and one more would not. A text
  // that fits whole keeps its last letter, and a width of zero gives nothing, not even the
  // ellipsis.
  EXPECT_EQ(fit_with_ellipsis("abcdefghij", 48.0f, kMeasure), "abcde…");
  EXPECT_EQ(fit_with_ellipsis("abc", 48.0f, kMeasure), "abc");
  EXPECT_EQ(fit_with_ellipsis("abc", 0.0f, kMeasure), "");
  EXPECT_EQ(fit_with_ellipsis("", 40.0f, kMeasure), "");
}

}  // namespace
}  // namespace viewer::ui
