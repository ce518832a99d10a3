// Rows of dialogs and lists stay where they can be hit: inside their body,
// clear of the buttons and of each other, never a sliver too thin to hit;
// every icon-only button of the find panel and the theme row explains itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "viewer/ui/chrome/chrome.hpp"

namespace viewer::ui {
namespace {

using dozu_du::FixedMeasure;
using dozu_du::HitRegion;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Edges are compared strictly, so rectangles that only share an edge do not overlap. The last four
// tests drop empty or inverted rectangles: one of zero height at y 5 would otherwise count as
// overlapping one spanning 0 to 10, since 5 < 10 and 0 < 5.
bool overlap(const Rect& a, const Rect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1 && a.x0 < a.x1 && a.y0 < a.y1 &&
         b.x0 < b.x1 && b.y0 < b.y1;
}

// Pairs of regions of the two kinds that overlap with positive area.
std::size_t overlaps_between(const Frame& f, WidgetKind a, WidgetKind b) {
  // Callers pass two different kinds; with the same kind twice, each non-empty region would also
  // pair with itself. A kind with no region in the frame gives 0, so a row left out of a low
  // window passes.
  std::size_t n = 0;
  for (const HitRegion& x : f.regions) {
    if (x.id.kind() != a) continue;
    for (const HitRegion& y : f.regions) {
      if (y.id.kind() == b && overlap(x.rect, y.rect)) ++n;
    }
  }
  return n;
}

UiState with_document() {
  UiState s;
  s.lang = i18n::Lang::Vi;
  s.document_open = true;
  return s;
}

TEST(PanelRows, DialogRowsStayAboveTheirButtonsInEveryWindow) {
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    const FixedMeasure measure(scale, 8.0f);
    // The window keeps its size while the scale grows, so 200 at scale 2 is the tightest case. The
    // fractional height brings in edges off whole pixels.
    for (const float height : {800.0f, 431.3f, 300.0f, 260.0f, 200.0f}) {
      const Rect window{0.0f, 0.0f, 1280.0f, height};
      UiState para = with_document();
      // The comma is the decimal separator the fields are written with, and the negative last
      // value is a hanging first line.
      para.chrome.para_dialog = para_options_group({1.15, 6.0, 9.0, -0.35}, ',');
      const Frame p = paint_chrome(para, window, measure);
      for (const WidgetKind button : {WidgetKind::ParaDialogOk, WidgetKind::ParaDialogCancel}) {
        EXPECT_EQ(overlaps_between(p, WidgetKind::ParaDialogField, button), 0u) << scale << " " << height;
      }
      UiState tabs = with_document();
      TabsDialogState dialog;
      dialog.rows = {{720.0f, TabKind::Left, 0}, {1440.0f, TabKind::Right, 1}};
      dialog.selected = 0;
      tabs.tabs_dialog = dialog;
      const Frame t = paint_chrome(tabs, window, measure);
      for (const WidgetKind row : {WidgetKind::TabsDialogKind, WidgetKind::TabsDialogLeader}) {
        for (const WidgetKind button : {WidgetKind::TabsDialogOk, WidgetKind::TabsDialogRemove}) {
          EXPECT_EQ(overlaps_between(t, row, button), 0u) << scale << " " << height;
        }
      }
    }
  }
}

TEST(PanelRows, FindResultRowsTouchWithoutOverlapAndNoSliverIsHit) {
  FindPanelState p;
  p.query.needle = "hoa";
  FindGroups groups;
  // Runs on across the groups, so the 30 hits get the distinct ids 0 to 29 and the counter ends as
  // the total.
  std::uint32_t id = 0;
  for (std::uint64_t page = 1; page <= 6; ++page) {
    FindResultGroup g;
    g.page = page;
    for (int k = 0; k < 5; ++k) g.rows.push_back({"…trước ", "hoa", " sau…", id++, false, page - 1, false});
    groups.push_back(std::move(g));
  }
  p.total = id;
  p.has_body_hits = true;
  // Every state below copies the panel, and the copies share this one immutable list.
  p.groups = std::make_shared<const FindGroups>(std::move(groups));
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    const FixedMeasure measure(scale, 8.0f);
    for (const float height : {700.0f, 613.0f, 487.5f}) {
      UiState s;
      s.lang = i18n::Lang::Vi;
      s.find_panel = p;
      s.left_tab = 2;
      Frame f = dozu_du::frame_start(std::nullopt);
      paint_sidebar(f, {0.0f, 0.0f, 320.0f, height}, dozu_du::Side::Left, s, measure);
      std::vector<Rect> rows;
      for (const HitRegion& r : f.regions) {
        // The kind is checked before the find id is read. Group headings and hits are collected
        // together, so a heading may not overlap a hit either.
        if (r.id.kind() != WidgetKind::Find) continue;
        const auto kind = r.id.find_id().kind;
        if (kind != dozu_du::FindKind::Hit && kind != dozu_du::FindKind::Group) continue;
        rows.push_back(r.rect);
        // The minimum is in frame units and does not grow with the scale.
        EXPECT_GE(r.rect.height(), 10.0f) << scale << " " << height;
      }
      // Without enough rows the pair check below would pass with nothing compared.
      ASSERT_GT(rows.size(), 3u);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // Starting after i compares each pair once and never a row with itself.
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
          EXPECT_FALSE(overlap(rows[i], rows[j])) << scale << " " << height << " rows " << i << ", " << j;
        }
      }
    }
  }
}

TEST(PanelRows, IconOnlyButtonsHaveATooltipInBothLanguages) {
  // The state below sets only the language, so the texts for hit 3 must come without any find
  // results filled in.
  const WidgetId ids[] = {
      WidgetId::find({dozu_du::FindKind::Expand, 0}), WidgetId::find({dozu_du::FindKind::More, 0}),
      WidgetId::find({dozu_du::FindKind::ReplaceHit, 3}), WidgetId::find({dozu_du::FindKind::ExcludeHit, 3}),
      WidgetId::pref({dozu_du::PrefKind::ThemeInstall, {}, 0})};
  for (const i18n::Lang lang : {i18n::Lang::Vi, i18n::Lang::En}) {
    UiState s;
    s.lang = lang;
    for (const WidgetId& id : ids) {
      const auto text = element_tooltip_text(id, s, i18n::strings_for(lang));
      // Stops the test here, because the next line dereferences the optional.
      ASSERT_TRUE(text.has_value()) << dozu_du::widget_id_text(id);
      EXPECT_FALSE(text->empty()) << dozu_du::widget_id_text(id);
    }
  }
  UiState s;
  EXPECT_FALSE(element_tooltip_text(WidgetId::find({dozu_du::FindKind::FindField, 0}), s,
                                    i18n::strings_for(i18n::Lang::Vi)))
      << "a text field has no tooltip";
}

}  // namespace
}  // namespace viewer::ui
