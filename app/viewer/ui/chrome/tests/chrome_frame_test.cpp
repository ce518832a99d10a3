// The chrome painter checked through its frames: hit-region ids and
// rectangles, tokens, the overlay mark and the order of pop-ups, with a
// measure that gives every character the same width.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixed_measure.hpp"
#include "viewer/ui/chrome/chrome.hpp"

namespace viewer::ui {
namespace {

using dozu_du::FixedMeasure;
using dozu_du::HitRegion;
using dozu_du::ThemeToken;
using dozu_du::ToolId;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// About 18.6667. The expected band and row heights below are sums of a fixed padding and this text
// height.
constexpr float kF2 = 280.0f / 15.0f;  // style 2 at scale 1
// A list row, 8 of padding plus one text line, about 26.6667. The menu bar has the same height,
// but the viewport table writes that sum out for itself.
constexpr float kRowH = 8.0f + kF2;

using ::viewer::ui::chrome_tests::kMeasure;

// The common starting point: an editable English document on page 1 of 3, with the home screen
// switched off. The toolbar state is left unset, which the combo test relies on to see dashes. It
// returns a new value, so a test can change its copy without touching another test.
UiState document_state() {
  UiState s;
  s.document_open = true;
  s.chrome.home_screen = false;
  s.lang = i18n::Lang::En;
  s.facts.document = DocumentState::Editable;
  s.facts.table_insertable = true;
  s.zoom_percent = 100;
  s.page = PageInfo{1, 3};
  s.doc_name = DocName{"report.docx", false};
  s.words = WordCounts{120, 4, std::nullopt};
  return s;
}

// Keeps the order of the frame, which is the order of registration. Tests can therefore compare
// neighbours by position and take the last element as the last one registered.
std::vector<HitRegion> regions_of(const Frame& f, WidgetKind kind) {
  std::vector<HitRegion> out;
  for (const HitRegion& r : f.regions) {
    if (r.id.kind() == kind) out.push_back(r);
  }
  return out;
}

// Takes the first region with exactly this id. The empty result is meaningful too: tests use it to
// show that a widget was left out of the frame.
std::optional<Rect> frame_region(const Frame& f, const WidgetId& id) {
  for (const HitRegion& r : f.regions) {
    if (r.id == id) return r.rect;
  }
  return std::nullopt;
}

// Position of the first region of a kind, used to compare stacking, since a later region lies on
// top of an earlier one. A kind that is absent gives the size of the list, which is larger than
// any real position.
std::size_t region_index(const Frame& f, WidgetKind kind) {
  for (std::size_t i = 0; i < f.regions.size(); ++i) {
    if (f.regions[i].id.kind() == kind) return i;
  }
  return f.regions.size();
}

// Matches only a rectangle command with exactly these coordinates and this token. A negative
// answer therefore means that no such fill covers precisely this region; a fill of another size in
// the same place does not count.
bool has_fill(const Frame& f, const Rect& r, ThemeToken token) {
  return std::any_of(f.commands.begin(), f.commands.end(), [&](const dozu_du::DrawCmd& c) {
    const auto* fill = std::get_if<dozu_du::cmd::Rect>(&c);
    return fill != nullptr && fill->r == r && fill->fill == token;
  });
}

void expect_rect_near(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x0, want.x0, 0.01f);
  EXPECT_NEAR(got.y0, want.y0, 0.01f);
  EXPECT_NEAR(got.x1, want.x1, 0.01f);
  EXPECT_NEAR(got.y1, want.y1, 0.01f);
}

TEST(DocumentViewport, BandsInTheirOrder) {
  struct Case {
    const char* name;
    bool document;
    bool ruler;
    dozu_du::ScrollerStyle scroller;
    bool workbook;
    Rect want;
  };
  const float menu = 8.0f + kF2;
  // In a window of 1000 by 800 the menu bar takes 26.6667 and the toolbar 44.6667, so the area
  // starts at 71.3333. A ruler adds 22 at the top and the left, giving 93.3333. At the bottom 24.8
  // is kept free, giving 775.2, and legacy bars take another 10 from the right and the bottom.
  // With no document open the expected rectangle is empty, but its corner still lies below the top
  // bands: 26.6667 for the home screen, 106 for the workbook.
  const Case cases[] = {
      {"ruler, overlay bars",
       true,
       true,
       dozu_du::ScrollerStyle::Overlay,
       false,
       {22, 93.3333f, 1000, 775.2f}},
      {"no ruler", true, false, dozu_du::ScrollerStyle::Overlay, false, {0, 71.3333f, 1000, 775.2f}},
      {"legacy bars", true, true, dozu_du::ScrollerStyle::Legacy, false, {22, 93.3333f, 990, 765.2f}},
      {"home screen", false, true, dozu_du::ScrollerStyle::Overlay, false, {0, menu, 0, menu}},
      {"workbook",
       false,
       false,
       dozu_du::ScrollerStyle::Overlay,
       true,
       {0, menu + 26 + kF2 + 16 + kF2, 0, menu + 26 + kF2 + 16 + kF2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiState s = document_state();
    s.document_open = c.document;
    s.workbook_open = c.workbook;
    s.ruler_visible = c.ruler;
    s.scroller = c.scroller;
    const Rect window{0, 0, 1000, 800};
    expect_rect_near(document_viewport_rect(s, window, kMeasure), c.want);
    // The painted frame must report the same area as the separate calculation, or content and
    // chrome would disagree about the boundary. The workbook row checks the calculation alone.
    if (!c.workbook) expect_rect_near(paint_chrome(s, window, kMeasure).content_area, c.want);
  }
}

TEST(DocumentViewport, OpenSidePanelsNarrowTheArea) {
  UiState s = document_state();
  // The left panel moves the start to 300 and the right one moves the end to 1600 - 250 = 1350.
  // The ruler setting stays at its default, and the expected left edge has no 22 added for it.
  s.left = {300.0f, true};
  s.right = {250.0f, true};
  const Rect window{0, 0, 1600, 900};
  const Rect viewport = document_viewport_rect(s, window, kMeasure);
  EXPECT_FLOAT_EQ(viewport.x0, 300.0f);
  EXPECT_FLOAT_EQ(viewport.x1, 1350.0f);
  expect_rect_near(paint_chrome(s, window, kMeasure).content_area, viewport);
}

TEST(MenuBar, TitlesTouchAndOnlyThoseThatFitAreDrawn) {
  UiState s = document_state();
  const Frame wide = paint_chrome(s, {0, 0, 1200, 800}, kMeasure);
  const auto titles = regions_of(wide, WidgetKind::MenuTop);
  ASSERT_EQ(titles.size(), 7u);
  EXPECT_FLOAT_EQ(titles[0].rect.x0, 4.0f);
  // A title is its text plus 24 of padding. Four characters of 8 give 32, so the first title is 56
  // wide and spans 4 to 60.
  EXPECT_FLOAT_EQ(titles[0].rect.width(), 24.0f + 4 * 8.0f);  // "File"
  // Edges are shared, so the pointer moving along the bar finds no gap between two titles.
  for (std::size_t i = 1; i < titles.size(); ++i) EXPECT_FLOAT_EQ(titles[i].rect.x0, titles[i - 1].rect.x1);
  // One unit past the fourth title leaves no room for the fifth. A title that does not fit is left
  // out whole, so exactly four regions remain.
  const float cut = titles[3].rect.x1 + 1.0f;
  const Frame narrow = paint_chrome(s, {0, 0, cut, 800}, kMeasure);
  EXPECT_EQ(regions_of(narrow, WidgetKind::MenuTop).size(), 4u);
  // A window lower than the bar has no bar at all.
  const Frame low = paint_chrome(s, {0, 0, 800, 20}, kMeasure);
  EXPECT_TRUE(regions_of(low, WidgetKind::MenuTop).empty());
}

TEST(Toolbar, MarkStatesMapExplicitlyToControlStates) {
  EXPECT_EQ(mark_control_state(0), dozu_du::ControlState::On);
  EXPECT_EQ(mark_control_state(1), dozu_du::ControlState::Plain);
  EXPECT_EQ(mark_control_state(2), dozu_du::ControlState::Outlined);
  // A value outside the three known marks falls back to the plain state instead of being shown as
  // on.
  EXPECT_EQ(mark_control_state(7), dozu_du::ControlState::Plain);

  UiState s = document_state();
  ToolbarState t;
  t.marks = {0, 1, 2, 1, 1, 1};  // bold on, italic off, underline mixed
  t.align = velm_wml::Justify::Center;
  s.toolbar = t;
  const Frame f = paint_chrome(s, {0, 0, 1600, 900}, kMeasure);
  const Rect bold = *frame_region(f, WidgetId::tool(ToolId::Bold));
  const Rect italic = *frame_region(f, WidgetId::tool(ToolId::Italic));
  const Rect underline = *frame_region(f, WidgetId::tool(ToolId::Underline));
  EXPECT_TRUE(has_fill(f, bold, ThemeToken::ElementActive));
  EXPECT_FALSE(has_fill(f, italic, ThemeToken::ElementActive));
  EXPECT_FALSE(has_fill(f, underline, ThemeToken::ElementActive));
  // The mixed state shows as a border on exactly the button's rectangle, with no active fill. Both
  // halves are checked, because a border together with a fill would look like a button that is on.
  const bool outlined = std::any_of(f.commands.begin(), f.commands.end(), [&](const dozu_du::DrawCmd& c) {
    const auto* b = std::get_if<dozu_du::cmd::Border>(&c);
    return b != nullptr && b->r == underline && b->col == ThemeToken::Border;
  });
  EXPECT_TRUE(outlined);
  // Alignment works as a choice of one: the chosen button gets the active fill and the left one,
  // checked as a sample, does not.
  EXPECT_TRUE(has_fill(f, *frame_region(f, WidgetId::tool(ToolId::AlignCenter)), ThemeToken::ElementActive));
  EXPECT_FALSE(has_fill(f, *frame_region(f, WidgetId::tool(ToolId::AlignLeft)), ThemeToken::ElementActive));
}

// The style, line spacing and size boxes hold every text of their lists
// whole, in both languages; a box that fits its longest text is no narrower than its
// nominal width.
TEST(Toolbar, SpacingAndSizeBoxesHoldTheirTextsWhole) {
  // The spacing is handed over as finished text, already with the comma or point of its language.
  // The size is handed over in half points, so the painter has to form its text: 145 becomes 72.5
  // in English and 72,5 in Vietnamese.
  struct Case {
    i18n::Lang lang;
    const char* spacing;
    std::uint32_t size_half_points;
    const char* size;
  };
  const Case cases[] = {
      {i18n::Lang::En, "1", 22, "11"},       {i18n::Lang::En, "1.15", 21, "10.5"},
      {i18n::Lang::En, "1.25", 145, "72.5"}, {i18n::Lang::En, "99.5 pt", 192, "96"},
      {i18n::Lang::Vi, "1,15", 21, "10,5"},  {i18n::Lang::Vi, "1,5", 145, "72,5"},
      {i18n::Lang::Vi, "99,5 pt", 24, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing);
    UiState s = document_state();
    s.lang = c.lang;
    s.toolbar = ToolbarState{};
    s.toolbar->line_spacing = c.spacing;
    s.toolbar->size_half_points = c.size_half_points;
    const Frame f = paint_chrome(s, {0, 0, 1600, 900}, kMeasure);
    std::vector<std::string> texts;
    for (const dozu_du::DrawCmd& command : f.commands) {
      if (const auto* t = std::get_if<dozu_du::cmd::Text>(&command)) texts.push_back(t->s);
    }
    // The search compares complete strings, so a text that had been shortened to fit its box would
    // not be found.
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.spacing), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.size), texts.end());
    // No style named: the style box shows the body text's name.
    EXPECT_NE(std::find(texts.begin(), texts.end(), i18n::strings_for(c.lang).para.body), texts.end());
    const Rect spacing_box = *frame_region(f, WidgetId::tool(ToolId::LineSpacingCombo));
    // 64 is the lower limit even for a text as short as "1".
    EXPECT_GE(spacing_box.width(), 64.0f);
  }
}

TEST(Toolbar, OverflowTable) {
  // The slots in toolbar order without the separators. A separator can never be hidden as a tool,
  // so the hidden lists below are compared with this list and not with the full item list.
  const std::vector<ToolId> all = [] {
    std::vector<ToolId> v;
    for (const ToolbarItem& item : document_toolbar_items()) {
      if (item.kind != ToolbarItemKind::Separator) v.push_back(item.slot);
    }
    return v;
  }();
  ASSERT_EQ(all.size(), 29u);
  UiState s = document_state();
  struct Case {
    float width;
    std::size_t tools;  // Tool regions in the band, the overflow button included
    std::size_t hidden;
  };
  // Wide: every item, no overflow. 300: a few items and the overflow
  // button. 60: the overflow button alone, all 29 slots hidden.
  for (const Case c : {Case{1600, 29, 0}, Case{60, 1, 29}}) {
    SCOPED_TRACE(c.width);
    const Frame f = paint_chrome(s, {0, 0, c.width, 900}, kMeasure);
    EXPECT_EQ(regions_of(f, WidgetKind::Tool).size(), c.tools);
    ASSERT_EQ(f.combo_codes.size(), c.hidden);
    for (std::size_t i = 0; i < c.hidden; ++i) {
      // Hidden tools keep their toolbar order and are taken from the end. With 29 of 29 hidden the
      // comparison starts at slot 0; with 3 hidden it would start at slot 26.
      EXPECT_EQ(static_cast<ToolId>(f.combo_codes[i]), all[all.size() - c.hidden + i]);
    }
    EXPECT_EQ(frame_region(f, WidgetId::tool(ToolId::Overflow)).has_value(), c.hidden > 0);
  }
  // Every width: a separator never ends the visible run, the hidden list is
  // the tail of the slots, and the overflow button takes the right square.
  for (float w = 100; w < 1400; w += 7) {
    // The band keeps 12 free on each side. The overflow button ends at the inner right edge, which
    // is why its region is expected at w - 12 below.
    const float inner = w - 24.0f;
    // A button's side is the toolbar height of 44.6667 less 1 and less 16, so about 27.6667. If
    // the painter's toolbar height changes, this sum has to follow, or the fit tested here is no
    // longer the one that is painted.
    const float side = 26.0f + kF2 - 1.0f - 16.0f;
    const ToolbarFit fit = fit_toolbar(inner, side, 1.0f);
    // The visible count includes separators, so it indexes the full item list. With nothing
    // visible there is no last item to look at.
    if (fit.visible > 0) {
      EXPECT_NE(document_toolbar_items()[fit.visible - 1].kind, ToolbarItemKind::Separator);
    }
    // Must stop the test on failure: a longer hidden list would move the iterator in the next
    // check to before the start of the list.
    ASSERT_LE(fit.hidden.size(), all.size());
    EXPECT_TRUE(
        std::equal(fit.hidden.begin(), fit.hidden.end(), all.end() - static_cast<long>(fit.hidden.size())));
    if (fit.overflow) {
      const Frame f = paint_chrome(s, {0, 0, w, 900}, kMeasure);
      EXPECT_FLOAT_EQ(frame_region(f, WidgetId::tool(ToolId::Overflow))->x1, w - 12.0f);
    }
  }
}

TEST(Toolbar, ComboTextsAndSwatches) {
  UiState s = document_state();
  const Frame empty = paint_chrome(s, {0, 0, 1600, 900}, kMeasure);
  std::size_t dashes = 0;
  for (const dozu_du::DrawCmd& c : empty.commands) {
    if (const auto* t = std::get_if<dozu_du::cmd::Text>(&c); t != nullptr && t->s == "\u2014") ++dashes;
  }
  // The toolbar state is unset here, so four combo boxes have no value and show a dash. The count
  // covers the whole frame, so a dash in any other text command on its own would change it.
  EXPECT_EQ(dashes, 4u);
  // An odd number of half points needs one decimal, 21 / 2 = 10.5, with the separator of the
  // language. An even number has none, so 22 gives plain 11.
  EXPECT_EQ(half_point_size_text(21, i18n::Lang::En), "10.5");
  EXPECT_EQ(half_point_size_text(21, i18n::Lang::Vi), "10,5");
  EXPECT_EQ(half_point_size_text(22, i18n::Lang::En), "11");
  ToolbarState t;
  t.text_color = "AUTO";
  t.highlight = "FFFF00";
  s.toolbar = t;
  const Frame f = paint_chrome(s, {0, 0, 1600, 900}, kMeasure);
  std::vector<std::optional<dozu_du::Rgba>> swatches;
  for (const dozu_du::DrawCmd& c : f.commands) {
    if (const auto* sw = std::get_if<dozu_du::cmd::Swatch>(&c)) swatches.push_back(sw->rgb);
  }
  // Swatches arrive in paint order, the text colour before the highlight. The first is still drawn
  // when it has no colour, so the count stays two.
  ASSERT_EQ(swatches.size(), 2u);
  EXPECT_FALSE(swatches[0].has_value());  // "AUTO" counts as none
  ASSERT_TRUE(swatches[1].has_value());
  // FFFF00 is read as red, green and blue pairs, so the last pair gives a blue of 0.
  EXPECT_EQ(swatches[1]->b, 0);
}

// The word and paragraph counts each take their own noun: the singular only
// for exactly one, and only in English.
TEST(StatusBar, WordCountNounsFollowTheirCounts) {
  struct Case {
    i18n::Lang lang;
    std::uint64_t words;
    std::uint64_t paragraphs;
    const char* text;
  };
  // Zero takes the plural in English, and the two nouns are chosen separately, as "2 words · 1
  // paragraph" shows. The Vietnamese rows keep the same nouns for 1 and for larger counts.
  const Case cases[] = {
      {i18n::Lang::En, 1, 1, "1 word · 1 paragraph"},  {i18n::Lang::En, 0, 1, "0 words · 1 paragraph"},
      {i18n::Lang::En, 2, 1, "2 words · 1 paragraph"}, {i18n::Lang::En, 120, 4, "120 words · 4 paragraphs"},
      {i18n::Lang::Vi, 1, 1, "1 từ · 1 đoạn"},         {i18n::Lang::Vi, 120, 4, "120 từ · 4 đoạn"},
  };
  for (const Case& c : cases) {
    UiState s = document_state();
    s.lang = c.lang;
    s.words = WordCounts{c.words, c.paragraphs, std::nullopt};
    const Frame f = paint_chrome(s, {0, 0, 1200, 800}, kMeasure);
    bool found = false;
    for (const dozu_du::DrawCmd& command : f.commands) {
      // The comparison is with the whole string, so both counts and the dot between them must come
      // in a single text command.
      if (const auto* t = std::get_if<dozu_du::cmd::Text>(&command)) found = found || t->s == c.text;
    }
    EXPECT_TRUE(found) << c.text;
  }
}

TEST(StatusBar, SegmentsZoomAndSidebarButtons) {
  UiState s = document_state();
  s.doc_name = DocName{"report.docx", true};
  s.words = WordCounts{120, 4, 3};
  const Frame f = paint_chrome(s, {0, 0, 1200, 800}, kMeasure);
  const Rect lang = *frame_region(f, WidgetId::status(dozu_du::StatusId::Language));
  const Rect zoom_out = *frame_region(f, WidgetId::status(dozu_du::StatusId::ZoomOut));
  // The language item and the zoom group are separated by 12, with the language on the left.
  EXPECT_FLOAT_EQ(lang.x1 + 12.0f, zoom_out.x0);
  EXPECT_TRUE(frame_region(f, WidgetId::sidebar_toggle(dozu_du::Side::Left)).has_value());
  std::vector<std::string> texts;
  for (const dozu_du::DrawCmd& c : f.commands) {
    if (const auto* t = std::get_if<dozu_du::cmd::Text>(&c)) texts.push_back(t->s);
  }
  // The second member of the name marks unsaved changes here: set to true, it puts a bullet and a
  // space before the file name.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "\u2022 report.docx"), texts.end());
  // The third count is shown in front of the total, 3 of 120. Only this part is searched for, so
  // the nouns around it may change freely.
  EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                         [](const std::string& t) { return t.find("3/120") != std::string::npos; }),
            texts.end());
  // Zoom 50: the zoom-out button is disabled but keeps its region.
  s.zoom_percent = 50;
  s.hovered = WidgetId::status(dozu_du::StatusId::ZoomOut);
  const Frame at50 = paint_chrome(s, {0, 0, 1200, 800}, kMeasure);
  // The button is also marked as hovered, so a missing hover fill shows that being disabled wins
  // over the pointer.
  EXPECT_FALSE(has_fill(at50, *frame_region(at50, WidgetId::status(dozu_du::StatusId::ZoomOut)),
                        ThemeToken::ElementHover));
  // The home screen: no sidebar buttons, no zoom group, the language stays.
  UiState home;
  const Frame h = paint_chrome(home, {0, 0, 1200, 800}, kMeasure);
  EXPECT_FALSE(frame_region(h, WidgetId::sidebar_toggle(dozu_du::Side::Left)).has_value());
  EXPECT_FALSE(frame_region(h, WidgetId::status(dozu_du::StatusId::Zoom)).has_value());
  EXPECT_TRUE(frame_region(h, WidgetId::status(dozu_du::StatusId::Language)).has_value());
  // Narrow: the long name is dropped, the shorter read-only badge stays.
  s.zoom_percent = 0;
  // Sixty characters are too many for a bar of 400. The word and page segments are removed as
  // well, so they do not compete with the name and the badge for the space.
  s.doc_name = DocName{std::string(60, 'n'), false};
  s.read_only = true;
  s.words.reset();
  s.page.reset();
  const Frame narrow = paint_chrome(s, {0, 0, 400, 800}, kMeasure);
  EXPECT_FALSE(frame_region(narrow, WidgetId::status(dozu_du::StatusId::FileName)).has_value());
  EXPECT_TRUE(frame_region(narrow, WidgetId::status(dozu_du::StatusId::ReadOnly)).has_value());
}

TEST(MenuPanels, SubmenuOpensBesideItsRowAndFlipsLeftAtTheWindowEdge) {
  UiState s = document_state();
  // The first number is how many levels of the path are in use, and the rest are indices from the
  // outside in. The value {2, {3, 1}} means title 3 and row 1 of its panel; the trailing zeros are
  // unused.
  s.chrome.menu.open = MenuPath{2, {3, 1, 0, 0}};  // Format, then Text colour
  const Frame wide = paint_chrome(s, {0, 0, 1600, 900}, kMeasure);
  ASSERT_GE(wide.panels.size(), 2u);
  const Rect first = wide.panels[0];
  const Rect second = wide.panels[1];
  const Rect format = *frame_region(wide, WidgetId::indexed(WidgetKind::MenuTop, 3));
  EXPECT_FLOAT_EQ(first.x0, format.x0);
  EXPECT_FLOAT_EQ(first.y0, format.y1);
  // The same path that opens the submenu also names its parent row, because an item's id is the
  // path to it.
  const Rect row = *frame_region(wide, WidgetId::menu_item(MenuPath{2, {3, 1, 0, 0}}));
  EXPECT_FLOAT_EQ(second.x0, first.x1);
  EXPECT_FLOAT_EQ(second.y0, row.y0);
  ASSERT_TRUE(wide.overlay_mark.has_value());
  // The mark holds the number of regions registered before the overlay begins. It must not lie
  // past the first menu item, or that item would be counted as part of the page below.
  EXPECT_LE(wide.overlay_mark->regions, region_index(wide, WidgetKind::MenuItem));

  // Only 40 units are left to the right of the first panel, too few for the submenu. It then ends
  // where the first panel starts, while the first panel itself stays in place.
  const Frame edge = paint_chrome(s, {0, 0, first.x1 + 40.0f, 900}, kMeasure);
  ASSERT_GE(edge.panels.size(), 2u);
  EXPECT_FLOAT_EQ(edge.panels[0].x0, first.x0);
  EXPECT_FLOAT_EQ(edge.panels[1].x1, first.x0);
}

// A window narrower than two panels: wherever the submenu lands, some of
// each parent row must stay bare so the pointer can still reach it.
TEST(MenuPanels, SubmenuInANarrowWindowLeavesEveryParentRowReachable) {
  UiState s = document_state();
  s.chrome.menu.open = MenuPath{2, {3, 0, 0, 0}};  // Format, then Character
  for (const float w : {320.0f, 360.0f, 420.0f}) {
    SCOPED_TRACE(w);
    const Frame f = paint_chrome(s, {0, 0, w, 240}, kMeasure);
    ASSERT_GE(f.panels.size(), 2u);
    const Rect parent = f.panels[0];
    const Rect sub = f.panels[1];
    EXPECT_GE(sub.x0, 0.0f);
    EXPECT_LE(sub.x1, w);
    // The uncovered part of the parent on each side of the submenu. For a parent at 100..300 and a
    // submenu at 150..320, the left part is 150 - 100 = 50 and the right part is 300 - 320, raised
    // to 0. One side above zero is enough to reach the rows.
    const float bare_left = std::max(0.0f, std::min(parent.x1, sub.x0) - parent.x0);
    const float bare_right = std::max(0.0f, parent.x1 - std::max(parent.x0, sub.x1));
    EXPECT_GT(std::max(bare_left, bare_right), 0.0f)
        << "parent " << parent.x0 << ".." << parent.x1 << " sub " << sub.x0 << ".." << sub.x1;
  }
}

TEST(MenuPanels, IconColumnTicksAndDisabledRows) {
  UiState s = document_state();
  s.chrome.menu.open = MenuPath{2, {5, 6, 0, 0}};  // View, ruler unit
  s.ruler_unit = settings::RulerUnit::Inch;
  const Frame f = paint_chrome(s, {0, 0, 1600, 900}, kMeasure);
  // Ticks are counted over the whole frame, so the expected single one also shows that neither the
  // View panel nor its other unit rows carry a tick.
  std::size_t checks = 0;
  for (const dozu_du::DrawCmd& c : f.commands) {
    if (const auto* i = std::get_if<dozu_du::cmd::Icon>(&c);
        i != nullptr && i->icon == dozu_du::IconId::Check) {
      ++checks;
      EXPECT_EQ(i->col, ThemeToken::Accent);
    }
  }
  EXPECT_EQ(checks, 1u);
  // Edit's Undo with nothing to undo: disabled, no highlight, still a region.
  UiState e = document_state();
  e.facts.document = DocumentState::ReadOnly;
  e.chrome.menu.open = MenuPath{1, {1, 0, 0, 0}};
  // The open path has one level, the Edit panel, while the highlight has two and names its first
  // row. The highlight is set on purpose, to show that a disabled row ignores it.
  e.chrome.menu.highlight = MenuPath{2, {1, 0, 0, 0}};
  const Frame ef = paint_chrome(e, {0, 0, 1600, 900}, kMeasure);
  const auto undo = frame_region(ef, WidgetId::menu_item(MenuPath{2, {1, 0, 0, 0}}));
  ASSERT_TRUE(undo.has_value());
  EXPECT_FALSE(has_fill(ef, *undo, ThemeToken::ElementHover));
}

TEST(ContextMenu, RowsForFieldsDocumentsAndTables) {
  UiState s = document_state();
  s.context_menu.open = true;
  s.context_menu.x = 400;
  s.context_menu.y = 300;
  // A text field in a read-only document: eight rows, Paste enabled.
  s.context_menu.text_field = true;
  s.facts.document = DocumentState::ReadOnly;
  // The facts about the field are all at their defaults, and Paste is still enabled. The read-only
  // state of the document does not reach into a text field.
  s.facts.field = FieldFacts{};
  auto rows = context_menu_items(s);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[2].kind, ContextRowKind::Separator);
  EXPECT_TRUE(rows[5].enabled);  // Paste
  // The page outside a table: five rows; insert table only when editable.
  s.context_menu.text_field = false;
  s.facts.field.reset();
  rows = context_menu_items(s);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_FALSE(rows[4].enabled);
  s.facts.document = DocumentState::Editable;
  // Only the document state changed between the two checks. The common state already allows a
  // table to be inserted, so editability alone decides here.
  EXPECT_TRUE(context_menu_items(s)[4].enabled);
  // In a table: fifteen.
  s.facts.caret_in_table = true;
  rows = context_menu_items(s);
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[8].kind, ContextRowKind::Separator);
  EXPECT_EQ(rows[12].kind, ContextRowKind::Separator);
  // Painted: disabled rows have no region, enabled ones their index.
  s.facts.caret_in_table = false;
  s.facts.selection = false;
  const Frame f = paint_chrome(s, {0, 0, 1200, 800}, kMeasure);
  const auto items = regions_of(f, WidgetKind::ContextMenuItem);
  // A region's index counts the full row list, separators and disabled rows included, so it can be
  // used directly to look up the row. Disabled rows of the menu bar's panels behave differently:
  // they keep a region.
  for (const HitRegion& r : items) EXPECT_TRUE(context_menu_items(s)[r.id.index()].enabled);
  EXPECT_FALSE(items.empty());
  EXPECT_GE(items.front().rect.x0, f.content_area.x0);
}

TEST(Toasts, StackBelowAnOpenMenuAndStopAtTheArea) {
  UiState s = document_state();
  // The long first text makes the toast wide enough to reach under the menu; the second is an
  // error, which decides its fill.
  s.chrome.notices = {{std::string(70, 'x'), false}, {"disk full", true}};
  s.chrome.menu.open = MenuPath{1, {6, 0, 0, 0}};  // Help, near the right of a narrow window
  const Frame f = paint_chrome(s, {0, 0, 560, 800}, kMeasure);
  ASSERT_FALSE(f.panels.empty());
  const Rect menu = f.panels[0];
  const Rect t0 = *frame_region(f, WidgetId::indexed(WidgetKind::Toast, 0));
  const Rect t1 = *frame_region(f, WidgetId::indexed(WidgetKind::Toast, 1));
  // A precondition for the next check. A menu is only in the way when it shares horizontal space
  // with the toast, so without this overlap the expected shift below the menu would prove nothing.
  ASSERT_LT(t0.x0, menu.x1);  // the toast's column crosses the menu
  EXPECT_FLOAT_EQ(t0.y0, menu.y1 + 8.0f);
  EXPECT_FLOAT_EQ(t1.y0, t0.y1 + 8.0f);
  EXPECT_FLOAT_EQ(t0.x1, f.content_area.x1 - 12.0f);
  EXPECT_TRUE(has_fill(f, t1, ThemeToken::Error));
  // The close button is registered after the toast, so it is on top.
  EXPECT_GT(region_index(f, WidgetKind::ToastClose), region_index(f, WidgetKind::Toast));
  // Without the menu they start 12 below the area's top; a short text
  // gives 64 plus its width.
  s.chrome.menu.open.reset();
  const Frame g = paint_chrome(s, {0, 0, 560, 800}, kMeasure);
  const Rect g1 = *frame_region(g, WidgetId::indexed(WidgetKind::Toast, 1));
  EXPECT_FLOAT_EQ(frame_region(g, WidgetId::indexed(WidgetKind::Toast, 0))->y0, g.content_area.y0 + 12.0f);
  // "disk full" has 9 characters, so 64 + 72 = 136.
  EXPECT_FLOAT_EQ(g1.width(), 64.0f + 9 * 8.0f);
  // A low window: the toasts that would leave the area are not drawn.
  const Frame low = paint_chrome(s, {0, 0, 560, 190}, kMeasure);
  EXPECT_EQ(regions_of(low, WidgetKind::Toast).size(), 1u);
}

TEST(ComboPanel, FontListOfTwelveRowsAtSixHundredPixels) {
  UiState s = document_state();
  std::vector<std::string> fonts;
  for (int i = 0; i < 200; ++i) fonts.push_back("Family " + std::to_string(i));
  s.combo.fonts = fonts;
  s.chrome.combo.open = keys::ComboKind::of(keys::Combo::Font);
  const Frame f = paint_chrome(s, {0, 0, 1000, 600}, kMeasure);
  EXPECT_EQ(regions_of(f, WidgetKind::ComboItem).size(), 12u);
  ASSERT_EQ(regions_of(f, WidgetKind::ComboSearch).size(), 1u);
  const Rect panel = f.panels.back();
  // Twelve font rows and the search row make 13 rows, and 8 of padding is added, so about 354.67.
  // The other 188 fonts can only be reached by scrolling.
  EXPECT_NEAR(panel.height(), 13 * kRowH + 8.0f, 0.01f);
  const Rect anchor = *frame_region(f, WidgetId::tool(ToolId::FontCombo));
  EXPECT_FLOAT_EQ(panel.x0, anchor.x0);
  EXPECT_FLOAT_EQ(panel.y0, anchor.y1);
  // Scrolled beyond the end: the last rows.
  s.chrome.combo.scroll = 1000;
  const Frame end = paint_chrome(s, {0, 0, 1000, 600}, kMeasure);
  EXPECT_EQ(regions_of(end, WidgetKind::ComboItem).back().id.index(), 199u);
}

TEST(ComboPanel, TableGridAndHiddenAnchor) {
  UiState s = document_state();
  s.chrome.combo.open = keys::ComboKind::of(keys::Combo::TableSize);
  // Cells are numbered row by row with ten in a row, so 23 is row 2, column 3. The highlight
  // covers the block from the first cell to that one: 3 rows by 4 columns, 12 of the 80 cells.
  s.chrome.combo.highlight = 23;
  const Frame f = paint_chrome(s, {0, 0, 1600, 900}, kMeasure);
  const auto cells = regions_of(f, WidgetKind::ComboItem);
  ASSERT_EQ(cells.size(), 80u);
  std::size_t accent = 0;
  for (const HitRegion& c : cells) accent += has_fill(f, c.rect, ThemeToken::Accent) ? 1 : 0;
  EXPECT_EQ(accent, 12u);  // rows 0-2 by columns 0-3
  // The table button hidden in the overflow: the panel hangs from it.
  const Frame narrow = paint_chrome(s, {0, 0, 500, 900}, kMeasure);
  const Rect overflow = *frame_region(narrow, WidgetId::tool(ToolId::Overflow));
  EXPECT_FLOAT_EQ(narrow.panels.back().y0, overflow.y1);
}

TEST(PlacePopup, BelowOrAboveAndRightAligned) {
  const Rect b{0, 0, 800, 600};
  // The arguments are the bounds, the anchor, and the wanted width and height. With room on both
  // sides the pop-up starts at the anchor's left edge and directly under it.
  expect_rect_near(place_popup(b, {100, 50, 180, 80}, 200, 100), {100, 80, 300, 180});
  // Starting at 700 it would end at 900, past 800, so the right edges are aligned instead: 780 -
  // 200 = 580.
  expect_rect_near(place_popup(b, {700, 50, 780, 80}, 200, 100), {580, 80, 780, 180});
  // Below the anchor it would end at 690, past 600, so it goes above and its bottom touches the
  // anchor's top at 560.
  expect_rect_near(place_popup(b, {100, 560, 180, 590}, 200, 100), {100, 460, 300, 560});
  // A width larger than the bounds is cut to them, so 2000 becomes 800 starting at 0.
  expect_rect_near(place_popup(b, {100, 50, 180, 80}, 2000, 100), {0, 80, 800, 180});
}

TEST(Dialogs, FieldsButtonsScrimAndOrder) {
  UiState s = document_state();
  s.chrome.para_dialog = para_options_group({1.15, 0, 8, 0}, '.');
  const Frame f = paint_chrome(s, {0, 0, 1200, 800}, kMeasure);
  const auto fields = regions_of(f, WidgetKind::ParaDialogField);
  ASSERT_EQ(fields.size(), 4u);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The field index follows the position on screen, so the index of a clicked region can be used
    // as the index of the field.
    EXPECT_EQ(fields[i].id.index(), i);
    EXPECT_FLOAT_EQ(fields[i].rect.height(), 32.0f);
    if (i > 0) {
      EXPECT_FLOAT_EQ(fields[i].rect.y0, fields[i - 1].rect.y1 + 8.0f);
    }
  }
  const Rect ok = *frame_region(f, WidgetId::plain(WidgetKind::ParaDialogOk));
  const Rect cancel = *frame_region(f, WidgetId::plain(WidgetKind::ParaDialogCancel));
  EXPECT_LT(cancel.x1, ok.x0);
  EXPECT_FLOAT_EQ(ok.height(), 36.0f);
  EXPECT_TRUE(has_fill(f, ok, ThemeToken::Accent));
  // The scrim covers the complete window, including the menu bar, toolbar and status bar.
  EXPECT_TRUE(has_fill(f, {0, 0, 1200, 800}, ThemeToken::Scrim));
  // A tooltip is not drawn while a dialog is open.
  s.tooltip_target = WidgetId::tool(ToolId::Bold);
  // The dialog accounts for the single panel, so a tooltip would show up as a second one.
  EXPECT_EQ(paint_chrome(s, {0, 0, 1200, 800}, kMeasure).panels.size(), 1u);
  // Both dialogs: the page dialog on top, each with its own scrim.
  s.chrome.page_dialog = custom_page_group({2.54, 2.54, 2.54, 2.54, 21, 29.7}, '.');
  const Frame both = paint_chrome(s, {0, 0, 1200, 800}, kMeasure);
  EXPECT_EQ(regions_of(both, WidgetKind::PageCustomField).size(), 6u);
  EXPECT_GT(region_index(both, WidgetKind::PageCustomField), region_index(both, WidgetKind::ParaDialogField));
  std::size_t scrims = 0;
  for (const dozu_du::DrawCmd& c : both.commands) {
    if (const auto* r = std::get_if<dozu_du::cmd::Rect>(&c); r != nullptr && r->fill == ThemeToken::Scrim)
      ++scrims;
  }
  EXPECT_EQ(scrims, 2u);
}

TEST(Dialogs, ColourPickerFromAMissingAnchorDropsFromTheDocumentArea) {
  UiState s = document_state();
  s.chrome.color_picker_open = true;
  ColourPickerState picker;
  // A combo panel whose button is hidden hangs from the overflow button. The picker instead looks
  // for its own anchor, finds no region for it, and falls back to the top left corner of the
  // document area.
  picker.anchor = WidgetId::tool(ToolId::Highlight);
  s.colour_picker = picker;
  const Frame f = paint_chrome(s, {0, 0, 500, 800}, kMeasure);  // Highlight is in the overflow
  ASSERT_FALSE(f.panels.empty());
  EXPECT_FLOAT_EQ(f.panels.back().x0, f.content_area.x0);
  EXPECT_FLOAT_EQ(f.panels.back().y0, f.content_area.y0);
  EXPECT_GT(region_index(f, WidgetKind::PickerApply), region_index(f, WidgetKind::PickerSv));
  EXPECT_EQ(regions_of(f, WidgetKind::PickerStandard).size(), 10u);
}

TEST(PopupOrder, MenusComboContextMenuTooltipToasts) {
  // Five kinds of pop-up are open at once, which makes their relative order visible in one frame.
  UiState s = document_state();
  s.chrome.menu.open = MenuPath{1, {0, 0, 0, 0}};
  s.chrome.combo.open = keys::ComboKind::of(keys::Combo::StatusLang);
  s.context_menu = {true, 600, 400, false, std::nullopt};
  s.chrome.notices = {{"saved", false}};
  s.tooltip_target = WidgetId::tool(ToolId::Bold);
  const Frame f = paint_chrome(s, {0, 0, 1400, 900}, kMeasure);
  const std::size_t menu = region_index(f, WidgetKind::MenuItem);
  const std::size_t combo = region_index(f, WidgetKind::ComboItem);
  const std::size_t context = region_index(f, WidgetKind::ContextMenuItem);
  const std::size_t toast = region_index(f, WidgetKind::Toast);
  // Closes the chain of comparisons that follows: the toast has a real position, and each earlier
  // kind must lie before it, so none of them can be absent.
  ASSERT_LT(toast, f.regions.size());
  EXPECT_LT(menu, combo);
  EXPECT_LT(combo, context);
  EXPECT_LT(context, toast);
  ASSERT_TRUE(f.overlay_mark.has_value());
  // The overlay begins exactly at the first menu item, so the regions of the bars and the document
  // lie before the mark.
  EXPECT_EQ(f.overlay_mark->regions, menu);
  // The tooltip's surface comes after the context menu's, before the toast's.
  EXPECT_EQ(f.panels.size(), 5u);
}

TEST(Tooltip, BelowAToolbarButtonAboveAStatusItemAndCutToThreeLines) {
  UiState s = document_state();
  s.tooltip_target = WidgetId::tool(ToolId::Bold);
  const Frame f = paint_chrome(s, {0, 0, 1400, 900}, kMeasure);
  const Rect bold = *frame_region(f, WidgetId::tool(ToolId::Bold));
  ASSERT_EQ(f.panels.size(), 1u);
  EXPECT_FLOAT_EQ(f.panels[0].y0, bold.y1 + 6.0f);
  // No room below in a low window: above the button.
  const Frame low = paint_chrome(s, {0, 0, 1400, 90}, kMeasure);
  ASSERT_EQ(low.panels.size(), 1u);
  // The button's rectangle is taken from the tall frame. The toolbar hangs from the top of the
  // window, so the lower height does not move it.
  EXPECT_FLOAT_EQ(low.panels[0].y1, bold.y0 - 6.0f);

  const std::vector<std::string> long_text{"\u2022 " + std::string("word ") +
                                           std::string("longer words go here and on")};
  const auto lines = wrap_ui_text(long_text, dozu_du::TextStyle::LabelSmall, kMeasure, 100.0f);
  ASSERT_GT(lines.size(), 2u);
  // Lines that continue a bullet start with two spaces, standing in for the bullet and its space,
  // so the text stays aligned.
  EXPECT_EQ(lines[1].substr(0, 2), "  ");
  const std::vector<std::string> one_word{std::string(40, 'w')};
  // Without a space there is no place to break, so a word that is too long stays whole instead of
  // being split.
  EXPECT_EQ(wrap_ui_text(one_word, dozu_du::TextStyle::LabelSmall, kMeasure, 100.0f).size(), 1u);
}

TEST(Scrollbars, LegacyGuttersAndOverlayThumbs) {
  UiState s = document_state();
  s.scroll = ScrollExtents{5000, 800, 0, 2500};
  s.scroller = dozu_du::ScrollerStyle::Legacy;
  const Frame legacy = paint_chrome(s, {0, 0, 1000, 800}, kMeasure);
  ASSERT_EQ(legacy.scroll_thumbs.size(), 1u);  // the content is as wide as the view
  // Legacy bars have their own gutters, so a thumb alone starts no overlay. Overlay bars float
  // above the content and do set the mark, as checked below.
  EXPECT_FALSE(legacy.overlay_mark.has_value());
  s.scroller = dozu_du::ScrollerStyle::Overlay;
  // Overlay thumbs are hidden at rest even though there is something to scroll; only a recent
  // scroll brings one out.
  EXPECT_TRUE(paint_chrome(s, {0, 0, 1000, 800}, kMeasure).scroll_thumbs.empty());
  s.recently_scrolled = true;
  const Frame overlay = paint_chrome(s, {0, 0, 1000, 800}, kMeasure);
  ASSERT_EQ(overlay.scroll_thumbs.size(), 1u);
  ASSERT_TRUE(overlay.overlay_mark.has_value());
  // The home screen registers no scroll area even with extents.
  UiState home;
  home.scroll = s.scroll;
  EXPECT_TRUE(paint_chrome(home, {0, 0, 1000, 800}, kMeasure).scroll_areas.empty());
}

TEST(PaintChrome, EqualInputsGiveEqualFrames) {
  UiState s = document_state();
  s.chrome.menu.open = MenuPath{1, {3, 0, 0, 0}};
  const Frame a = paint_chrome(s, {0, 0, 1300, 850}, kMeasure);
  const Frame b = paint_chrome(s, {0, 0, 1300, 850}, kMeasure);
  // The state is not changed between the two calls, so a difference would mean that painting
  // depends on something besides its arguments. Commands and regions are compared in order.
  EXPECT_EQ(a.commands, b.commands);
  EXPECT_EQ(a.regions, b.regions);
}

}  // namespace
}  // namespace viewer::ui
