// The rulers checked through their model (ticks, items, handles, drag
// values, the tab stop list, the Tabs dialog's list window) and through the
// frames their painters give with a fixed-width measure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixed_measure.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/ruler.hpp"

namespace viewer::ui {
namespace {

using dozu_du::FixedMeasure;
using dozu_du::RulerHandleId;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using settings::RulerUnit;

using ::viewer::ui::chrome_tests::kMeasure;

// Builds the geometry that the ruler tests start from: one page in view, the caret in slot 0, and
// a paragraph with its own indents and one tab stop. Positions are in twips (1440 to the inch) and
// zoom turns them into pixels, so a 1440 twip margin is 72 pixels wide at 0.05. With page_left at
// 100 the text origin falls at x = 172. The expectations below are worked out from these numbers,
// so a change here moves them all.
RulerGeometry a4_geometry() {
  RulerGeometry g;
  g.zoom = 0.05f;
  g.page_left = 100.0f;
  // A default RulerPageBox stands for an A4 page of 11906 by 16838 twips with 1440 twip margins;
  // the handle expectations rest on those defaults.
  g.pages.push_back({RulerPageBox{}, 0, 120.0f});
  g.caret_slot = 0;
  RulerParaMarks marks;
  marks.left = 720.0f;
  // The right indent counts inward from the right end of the text, unlike the other marks, which
  // count from the left.
  marks.right = 360.0f;
  marks.first_line = 1080.0f;
  marks.tabs.push_back({2880.0f, TabKind::Decimal, std::string("dot")});
  g.marks = marks;
  return g;
}

// Gives a state in which the chrome shows the ruler strips but has no geometry yet. Tests that
// need ticks and handles must set s.ruler themselves.
UiState document_with_ruler() {
  UiState s;
  s.document_open = true;
  s.chrome.home_screen = false;
  s.lang = i18n::Lang::En;
  s.ruler_visible = true;
  s.zoom_percent = 100;
  return s;
}

// Returns the rectangle of the first region registered under the id, or nothing when the widget
// was not painted. Tests use the empty result to prove that a widget is absent.
std::optional<Rect> ruler_region(const Frame& f, const WidgetId& id) {
  for (const dozu_du::HitRegion& r : f.regions) {
    if (r.id == id) return r.rect;
  }
  return std::nullopt;
}

// Checks the tick step and the class of each tick per unit. An inch has eight steps of 180 twips,
// so 0 to 1440 gives nine ticks with both ends counted. Points step by 120 twips, so 2880 gives 24
// steps and 25 ticks, every twelfth of them major.
TEST(RulerTicks, StepsPeriodsAndEnds) {
  struct Case {
    RulerUnit unit;
    float from;
    float to;
    std::size_t count;
    std::vector<std::size_t> majors;  // indexes of the major ticks
  };
  const Case cases[] = {
      {RulerUnit::Inch, 0.0f, 1440.0f, 9, {0, 8}},      // inclusive at both ends
      {RulerUnit::Cm, 0.0f, 566.9291f, 5, {0, 4}},      // a quarter centimetre, every 4th major
      {RulerUnit::Pt, 0.0f, 2880.0f, 25, {0, 12, 24}},  // every 1440 twips: 72 pt
      {RulerUnit::Inch, 10.0f, 5.0f, 0, {}},            // from past to: nothing
  };
  for (const Case& c : cases) {
    const auto ticks = ruler_ticks(c.unit, c.from, c.to);
    // The unit is streamed as a number so that a failure tells which table row broke.
    ASSERT_EQ(ticks.size(), c.count) << static_cast<int>(c.unit);
    std::vector<std::size_t> majors;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      if (ticks[i].second == TickClass::Major) majors.push_back(i);
    }
    EXPECT_EQ(majors, c.majors) << static_cast<int>(c.unit);
  }
  // Tick 4 is the half inch at 720 twips and takes the medium class; tick 1, at 180 twips, is a
  // plain eighth.
  const auto inch = ruler_ticks(RulerUnit::Inch, 0.0f, 1440.0f);
  EXPECT_EQ(inch[4].second, TickClass::Medium);
  EXPECT_EQ(inch[1].second, TickClass::Minor);
  EXPECT_FLOAT_EQ(inch[8].first, 1440.0f);
  // Negative positions left of the origin.
  const auto left = ruler_ticks(RulerUnit::Inch, -1440.0f, 0.0f);
  // The range starts eight steps left of zero, and the tick there must still be major, so the
  // period has to hold for negative positions too.
  EXPECT_FLOAT_EQ(left.front().first, -1440.0f);
  EXPECT_EQ(left.front().second, TickClass::Major);
}

// Horizontal positions count from the left end of the text and vertical ones from the top of the
// page. That is why the left margin handle lies at 0 while the top margin handle lies at 1440.
TEST(RulerHandles, WhereEachHandleLies) {
  RulerGeometry g = a4_geometry();
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::MarginR, 0), 9026.0f) << "A4 defaults: 11906 - 2880";
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::MarginL, 0), 0.0f);
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::MarginT, 0), 1440.0f);
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::MarginB, 0), 16838.0f - 1440.0f);
  EXPECT_FALSE(ruler_handle_exists(g, RulerHandleKind::MarginT, 1)) << "page 1 is not in view";
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::LeftIndent, 0), 720.0f);
  // The hanging handle shares its position with the left indent; only the first line handle stands
  // apart.
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::Hanging, 0), 720.0f);
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::FirstLine, 0), 1080.0f);
  // The right indent of 360 is taken off the text width: 9026 - 360 = 8666.
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::RightIndent, 0), 9026.0f - 360.0f);
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::Tab, 0), 2880.0f);
  // The geometry has a single tab stop, so index 1 is past the end and must give no handle rather
  // than a position.
  EXPECT_FALSE(ruler_handle_exists(g, RulerHandleKind::Tab, 1));
  EXPECT_FALSE(ruler_handle_exists(g, RulerHandleKind::Col, 0));
  // In a table cell: no margin handles, the columns' instead.
  g.table =
      RulerTable{{{0, 1440.0f, 4000.0f}, {1, 4000.0f, 7000.0f}}, {{0, 2000.0f, 2600.0f}}, 4000.0f, 3000.0f};
  EXPECT_FALSE(ruler_handle_exists(g, RulerHandleKind::MarginL, 0));
  EXPECT_FALSE(ruler_handle_exists(g, RulerHandleKind::MarginR, 0));
  // A column's handle is its right edge counted from the cell's origin: 7000 - 4000 = 3000. The
  // row handle below stays in page positions, at the row's bottom of 2600.
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::Col, 1), 3000.0f);
  EXPECT_EQ(ruler_handle_exists(g, RulerHandleKind::Row, 0), 2600.0f);
  // Inside a table the origin and the text width come from the cell, not from the page margins.
  EXPECT_EQ(ruler_origin(g), 4000.0f);
  EXPECT_EQ(ruler_text_width(g), 3000.0f);
}

// A drag position is turned into the value that the handle stands for before it is labelled. For
// the left margin, 567 is added to the present 1440, and 2007 twips are 3.54 cm. For the right
// margin, 9026 - 1440 leaves the text 1440 shorter, so the margin grows to 2880 twips, or 2
// inches. The bottom margin is the distance up from the page's lower edge.
TEST(RulerDrag, ValuesAndLabelsWithTheirUnit) {
  RulerGeometry g = a4_geometry();
  struct Case {
    RulerHandleKind kind;
    RulerUnit unit;
    i18n::Lang lang;
    float position;
    std::string label;
  };
  const Case cases[] = {
      // The left margin dragged a centimetre (567 twips) to the right.
      {RulerHandleKind::MarginL, RulerUnit::Cm, i18n::Lang::En, 567.0f, "3.54cm"},
      {RulerHandleKind::MarginL, RulerUnit::Cm, i18n::Lang::Vi, 567.0f, "3,54cm"},
      {RulerHandleKind::LeftIndent, RulerUnit::Inch, i18n::Lang::En, 720.0f, "0.5inch"},
      {RulerHandleKind::Tab, RulerUnit::Pt, i18n::Lang::En, 720.0f, "36pt"},
      {RulerHandleKind::MarginR, RulerUnit::Inch, i18n::Lang::En, 9026.0f - 1440.0f, "2inch"},
      {RulerHandleKind::RightIndent, RulerUnit::Inch, i18n::Lang::En, 9026.0f - 720.0f, "0.5inch"},
      {RulerHandleKind::MarginB, RulerUnit::Pt, i18n::Lang::En, 16838.0f - 1440.0f, "72pt"},
  };
  for (const Case& c : cases) {
    // The label takes its unit from the geometry, so it has to be set before each call; the
    // language is passed separately.
    g.unit = c.unit;
    EXPECT_EQ(ruler_drag_label(c.kind, 0, g, c.position, c.lang), c.label);
  }
  // The only column starts at 1440, which is also the origin, so its width equals the dragged
  // position. The row starts at 2000, so a drag to 2900 gives a height of 900. An index without a
  // row has no start to subtract, and the position comes back unchanged.
  g.table = RulerTable{{{0, 1440.0f, 4000.0f}}, {{0, 2000.0f, 2600.0f}}, 1440.0f, 2560.0f};
  EXPECT_EQ(ruler_drag_value(RulerHandleKind::Col, 0, g, 3000.0f), 3000.0f)
      << "the column starts at the origin";
  EXPECT_EQ(ruler_drag_value(RulerHandleKind::Row, 0, g, 2900.0f), 900.0f);
  EXPECT_EQ(ruler_drag_value(RulerHandleKind::Row, 5, g, 2900.0f), 2900.0f) << "no such row";
}

// Covers the step from the ruler's float positions to whole twips, then insertion into a list kept
// in position order. The odd inputs matter because converting a float that is not a number or out
// of range straight to an integer is undefined in C++.
TEST(TabStops, CopyAndUpsert) {
  const std::vector<RulerTabMark> marks = {{720.5f, TabKind::Left, std::string("dot")},
                                           {-2.5f, TabKind::Right, std::nullopt},
                                           {std::nanf(""), TabKind::Bar, std::nullopt},
                                           {3.0e10f, TabKind::Center, std::nullopt}};
  const std::vector<TabStopEntry> copied = copy_tab_stops(marks);
  ASSERT_EQ(copied.size(), 4u);
  EXPECT_EQ(copied[0], (TabStopEntry{std::string("dot"), 721, TabKind::Left})) << "halves away from zero";
  EXPECT_EQ(copied[1].position, -3);
  EXPECT_EQ(copied[2].position, 0) << "not a number";
  EXPECT_EQ(copied[3].position, 2147483647) << "saturated";

  // The leader argument is an optional inside an optional. An empty outer one keeps the leader
  // that the stop has, while a filled outer one holding an empty inner one asks for no leader. A
  // bare std::nullopt means the first, so the second has to be spelled out as in the last call.
  std::vector<TabStopEntry> list = {{std::string("dot"), 1440, TabKind::Left},
                                    {std::nullopt, 2880, TabKind::Left}};
  // Onto an existing stop: its kind changes, its leader stays.
  upsert_tab_stop(list, TabKind::Decimal, std::nullopt, 1440.2f);
  // 1440.2 lands on the stop at 1440, so the list is changed in place and does not grow.
  EXPECT_EQ(list[0], (TabStopEntry{std::string("dot"), 1440, TabKind::Decimal}));
  // A new one lands in position order.
  upsert_tab_stop(list, TabKind::Right, std::optional<std::optional<std::string>>(std::string("hyphen")),
                  500.0f);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (TabStopEntry{std::string("hyphen"), 500, TabKind::Right}));
  // A given leader replaces the kept one.
  upsert_tab_stop(list, TabKind::Left, std::optional<std::optional<std::string>>(std::nullopt), 2880.0f);
  // The stop at 2880 is now at index 2, since the new one at 500 went in at the front.
  EXPECT_EQ(list[2].leader, std::nullopt);
}

// Starts from Left and steps once per name, so the fifth step must return to the start. Each name
// is also read back, which keeps the two name functions inverse to each other.
TEST(TabStops, TheKindBoxCyclesThroughFiveKinds) {
  TabKind kind = TabKind::Left;
  const char* names[] = {"center", "right", "decimal", "bar", "left"};
  for (const char* name : names) {
    kind = next_tab_kind(kind);
    EXPECT_EQ(tab_kind_name(kind), name);
    EXPECT_EQ(tab_kind_from_name(name), kind);
  }
  // An unknown name falls back to a left tab instead of failing.
  EXPECT_EQ(tab_kind_from_name("sideways"), TabKind::Left);
}

// Builds the items without painting them, so positions can be checked apart from colours and hit
// regions.
TEST(RulerItems, BandsTicksHandlesAndMarkers) {
  RulerGeometry g = a4_geometry();
  g.unit = RulerUnit::Inch;
  // Both strips are 22 thick, and the vertical one begins at y = 122, where the horizontal one
  // ends.
  const Rect h{0.0f, 100.0f, 1000.0f, 122.0f};
  const Rect q{0.0f, 122.0f, 22.0f, 900.0f};
  const std::vector<RulerItem> items = ruler_items(g, h, q, i18n::Lang::En);
  const auto count = [&](RulerItemKind k) {
    return std::count_if(items.begin(), items.end(), [&](const RulerItem& i) { return i.kind == k; });
  };
  EXPECT_EQ(count(RulerItemKind::HBand), 3);
  EXPECT_EQ(count(RulerItemKind::VBand), 3);
  // The tab stop is an item kind of its own, so it is not part of the handle count below.
  EXPECT_EQ(count(RulerItemKind::TabMarker), 1);
  EXPECT_EQ(count(RulerItemKind::Handle), 2 + 4 + 2) << "margins, indents, top and bottom";
  // Numbers count from the origin in both directions: 1 at the left edge.
  std::vector<std::string> numbers;
  for (const RulerItem& i : items) {
    // Ticks without a number carry an empty string and are left out, so that the list holds just
    // the printed figures in order.
    if (i.kind == RulerItemKind::HTick && !i.number.empty()) numbers.push_back(i.number);
  }
  ASSERT_GE(numbers.size(), 3u);
  EXPECT_EQ(numbers[0], "1");
  EXPECT_EQ(numbers[1], "0");
  EXPECT_EQ(numbers[2], "1");
  // The left margin handle sits at X(0) - 3, 6 wide, 8 high from the top + 14.
  const auto margin_l = std::find_if(items.begin(), items.end(), [](const RulerItem& i) {
    return i.kind == RulerItemKind::Handle && i.handle == RulerHandleKind::MarginL;
  });
  ASSERT_NE(margin_l, items.end());
  // 1440 * 0.05 + 100 = 172, so the handle spans 169 to 175 across and 114 to 122 down. The sum is
  // written out because EXPECT_EQ adds no tolerance for rounding.
  const float x0 = 1440.0f * 0.05f + 100.0f;
  EXPECT_EQ(margin_l->rect, (Rect{x0 - 3.0f, 114.0f, x0 + 3.0f, 122.0f}));
}

// Paints the whole chrome and reads the result back through hit regions. The same state is reused
// and changed from step to step, so the order of the blocks matters: the drag set in the middle is
// still present when the geometry is removed.
TEST(RulerPaint, StripsHandlesGuideAndTheSmallWindow) {
  UiState s = document_with_ruler();
  s.ruler = a4_geometry();
  const Frame f = paint_chrome(s, {0, 0, 1400, 900}, kMeasure);
  ASSERT_TRUE(ruler_region(f, WidgetId::plain(WidgetKind::RulerTabBox)));
  const Rect rh = *ruler_region(f, WidgetId::plain(WidgetKind::RulerH));
  const Rect rv = *ruler_region(f, WidgetId::plain(WidgetKind::RulerV));
  EXPECT_EQ(rh.height(), 22.0f);
  EXPECT_EQ(rv.width(), 22.0f);
  // The pages get what is left beside the vertical strip and below the horizontal one, so the
  // content area has to begin at their inner edges.
  EXPECT_EQ(f.content_area.x0, rv.x1);
  EXPECT_EQ(f.content_area.y0, rh.y1);
  // A handle's hit region is widened to 10 along its ruler and registered
  // after the strip, so it is on top.
  const auto left = ruler_region(f, WidgetId::ruler_handle({RulerHandleKind::LeftIndent, 0}));
  ASSERT_TRUE(left);
  EXPECT_FLOAT_EQ(left->width(), 10.0f);
  const auto tab = ruler_region(f, WidgetId::ruler_handle({RulerHandleKind::Tab, 0}));
  ASSERT_TRUE(tab);
  EXPECT_FLOAT_EQ(tab->height(), 7.0f);
  EXPECT_FALSE(f.overlay_mark) << "no drag, nothing over the pages";
  // While a handle is dragged the guide and its label are the overlay.
  s.ruler_drag = RulerDragView{RulerHandleId{RulerHandleKind::LeftIndent, 0}, 1440.0f};
  const Frame dragging = paint_chrome(s, {0, 0, 1400, 900}, kMeasure);
  ASSERT_TRUE(dragging.overlay_mark);
  EXPECT_FALSE(dozu_du::frame_overlay_commands(dragging).empty());
  // No geometry (a document still loading): strips without items.
  s.ruler.reset();
  // The strips keep their place without geometry, but no handle may be registered, since there is
  // no position to give it.
  const Frame bare = paint_chrome(s, {0, 0, 1400, 900}, kMeasure);
  EXPECT_TRUE(ruler_region(bare, WidgetId::plain(WidgetKind::RulerH)));
  EXPECT_FALSE(ruler_region(bare, WidgetId::ruler_handle({RulerHandleKind::MarginL, 0})));
  // A window too small for the bands shows no ruler.
  const Frame small = paint_chrome(s, {0, 0, 300, 115}, kMeasure);
  EXPECT_FALSE(ruler_region(small, WidgetId::plain(WidgetKind::RulerH)));
}

// Counts draw commands instead of comparing shapes. The bar's count of one shows that a newly
// started frame has no commands of its own to subtract.
TEST(RulerPaint, TabGlyphs) {
  const auto fills_for = [](TabKind kind) {
    Frame f = dozu_du::frame_start(std::nullopt);
    paint_tab_marker(f, kind, ThemeToken::RulerMarker, 50.0f, 50.0f, 8.0f);
    return f.commands.size();
  };
  EXPECT_EQ(fills_for(TabKind::Left), 2u);
  EXPECT_EQ(fills_for(TabKind::Center), 2u);
  EXPECT_EQ(fills_for(TabKind::Decimal), 2u) << "stem and foot, no arm";
  EXPECT_EQ(fills_for(TabKind::Bar), 1u) << "the stem alone";
}

// Makes n left tab stops 720 twips apart, beginning at 720, so row i lies at 720 * (i + 1). The
// selected index is stored without a check against n.
TabsDialogState dialog_of(std::size_t n, std::optional<std::size_t> selected) {
  TabsDialogState d;
  for (std::size_t i = 0; i < n; ++i)
    d.rows.push_back({720.0f * static_cast<float>(i + 1), TabKind::Left, 0});
  d.selected = selected;
  return d;
}

// Checks how many rows the list shows and where it starts. Visible and hidden rows add up to the
// total in every case. When some are hidden, their note takes one line of the capacity: at the
// minimum of 3 lines, 25 stops show 2 rows and the note, while 3 stops fill all three lines and
// need no note.
TEST(TabsDialog, ListWindowOfTwentyFiveStops) {
  constexpr float kTitle = 336.0f / 15.0f;
  constexpr float kRow = 280.0f / 15.0f;
  struct Case {
    std::size_t rows;
    std::optional<std::size_t> selected;
    float height;
    TabsListWindow want;
  };
  const Case cases[] = {
      {25, 0, 1000.0f, {19, 6, 0}},   // a tall window: 19 rows and "6 more"
      {25, 24, 1000.0f, {19, 6, 6}},  // the last selected: the window ends at the last row
      {25, 12, 1000.0f, {19, 6, 3}},  // centred on the selection
      {25, 0, 100.0f, {2, 23, 0}},    // too low: a capacity of 3 still
      {3, 0, 100.0f, {3, 0, 0}},     {0, std::nullopt, 1000.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The window puts the selection in its middle and is then held within the list. With 19 rows
    // shown, selecting 12 gives a start of 12 - 9 = 3, and selecting 24 would give 15 but stops at
    // 25 - 19 = 6.
    const TabsListWindow w = tabs_list_window(dialog_of(c.rows, c.selected), c.height, kTitle, kRow, 1.0f);
    EXPECT_EQ(w.visible, c.want.visible) << c.rows << " rows, height " << c.height;
    EXPECT_EQ(w.hidden, c.want.hidden) << c.rows << " rows, height " << c.height;
    EXPECT_EQ(w.first, c.want.first) << c.rows << " rows, height " << c.height;
  }
}

// Paints the dialog at a height of 1000, so the window is the one worked out in the test before:
// rows 6 to 24.
TEST(TabsDialog, RowsDetailsAndButtons) {
  UiState s = document_with_ruler();
  s.ruler_unit = RulerUnit::Inch;
  s.tabs_dialog = dialog_of(25, 24);
  const Frame f = paint_chrome(s, {0, 0, 1400, 1000}, kMeasure);
  std::vector<std::uint32_t> rows;
  for (const dozu_du::HitRegion& r : f.regions) {
    // A row region's index is its place in the full list, not in the visible part, so the first
    // one shown is 6.
    if (r.id.kind() == WidgetKind::TabsDialogRow) rows.push_back(r.id.index());
  }
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows.front(), 6u);
  EXPECT_EQ(rows.back(), 24u);
  const auto ok = ruler_region(f, WidgetId::plain(WidgetKind::TabsDialogOk));
  const auto remove = ruler_region(f, WidgetId::plain(WidgetKind::TabsDialogRemove));
  ASSERT_TRUE(ok && remove);
  EXPECT_LT(remove->x0, ok->x0) << "Remove, then OK";
  const auto kind = ruler_region(f, WidgetId::plain(WidgetKind::TabsDialogKind));
  const auto leader = ruler_region(f, WidgetId::plain(WidgetKind::TabsDialogLeader));
  ASSERT_TRUE(kind && leader);
  EXPECT_FLOAT_EQ(kind->height(), 32.0f);
  EXPECT_FLOAT_EQ(leader->y0 - kind->y1, 6.0f);
  ASSERT_TRUE(f.overlay_mark) << "modal";
  // The texts: positions in the ruler unit, the hidden rows' note.
  std::vector<std::string> texts;
  for (const dozu_du::DrawCmd& c : f.commands) {
    if (const auto* t = std::get_if<dozu_du::cmd::Text>(&c)) texts.push_back(t->s);
  }
  // 720 * 25 = 18000 twips, which is 12.5 inches.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "12.5inch"), texts.end()) << "row 24: 18000 twips";
  // The expected note is built from the string table with the plural form for 6, so a change of
  // wording does not break the test.
  const std::string more = i18n::fill_template(
      i18n::plural_form(i18n::strings_for(i18n::Lang::En).tabs_dialog.more_rows, i18n::Lang::En, 6),
      {{"n", "6"}});
  EXPECT_NE(std::find(texts.begin(), texts.end(), more), texts.end());
  // No selection: "—" for both details and no highlight.
  s.tabs_dialog = dialog_of(2, std::nullopt);
  const Frame none = paint_chrome(s, {0, 0, 1400, 1000}, kMeasure);
  std::size_t dashes = 0;
  for (const dozu_du::DrawCmd& c : none.commands) {
    // Matches the end of the text only, so the two labels can be worded freely as long as label
    // and value are drawn as one text.
    if (const auto* t = std::get_if<dozu_du::cmd::Text>(&c)) dashes += t->s.ends_with(": —") ? 1 : 0;
  }
  EXPECT_EQ(dashes, 2u);
}

}  // namespace
}  // namespace viewer::ui
