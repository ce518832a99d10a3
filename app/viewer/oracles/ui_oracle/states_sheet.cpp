// The spreadsheet and scrollbar families of the sweep.

#include <array>
#include <memory>

#include <fmt/format.h>

#include "dozu_du/grid_axis.hpp"
#include "viewer/oracles/ui_oracle/matrix.hpp"
#include "viewer/oracles/ui_oracle/sheet_demo.hpp"
#include "viewer/shell/ui_state.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::Appearance;
using dozu_du::ToolId;
using dozu_du::WidgetId;
using i18n::Lang;

// Every name goes through demo_or_stop, so one that sheet_demo_session does not know stops the
// sweep. They also form part of the case names.
constexpr std::array<std::string_view, 10> kDemoNames = {
    "editing", "frozen",   "cell-editing",   "cell-ime",      "numbermenu",
    "chart",   "renaming", "toolbar-hidden", "tabs-overflow", "sheet-list"};

// A demonstration screen as the session the sweep's sheet states carry.
std::optional<sheet::SheetSession> sweep_sheet_demo(std::string_view name) {
  // The geometry and content sizes are copied out first because the model itself is moved into the
  // shared grid at the end; reading it after that move would give a hollow model.
  std::optional<sheet::SheetGridModel> model = sheet_demo_session(name);
  if (!model) return std::nullopt;
  sheet::SheetSession session;
  session.geometry = model->geometry;
  session.content_width = model->content_width;
  session.content_height = model->content_height;
  session.name = "doanh-thu.xlsx";
  session.grid = std::make_shared<const sheet::SheetGridModel>(std::move(*model));
  return session;
}

// Turns a missing demo into a SweepStop carrying the given message, so callers can use the session
// without testing it.
sheet::SheetSession demo_or_stop(std::string_view name, std::string_view message) {
  std::optional<sheet::SheetSession> session = sweep_sheet_demo(name);
  if (!session) throw SweepStop(std::string(message));
  return std::move(*session);
}

// Describes an open, editable document on page 3 of 12 and lets the caller vary just the scroller
// style, the extents and the window. Whatever differs between two of these cases thus comes from
// the scrollbar.
UiCase scrollbar_case(std::string name, dozu_du::ScrollerStyle style, float w, float h,
                      ui::ScrollExtents scroll, float s) {
  ui::UiState ui = shell::ui_state_default();
  ui.document_open = true;
  ui.page = ui::PageInfo{3, 12};
  ui.doc_name = ui::DocName{"bao-cao.docx", false};
  ui.zoom_percent = 100;
  ui.facts.document = ui::DocumentState::Editable;
  ui.facts.selection = false;
  ui.facts.has_styles = true;
  ui.scroller = style;
  ui.recently_scrolled = true;
  ui.scroll = scroll;
  return light_case(std::move(ui), std::move(name), w, h, s);
}

}  // namespace

// Only the grid pointer is taken from the session, so states made from the same session share one
// immutable grid and copying such a state stays cheap. The default state comes first and the
// language, profile and facts are laid over it.
ui::UiState sheet_ui_state(Lang lang, const sheet::SheetSession& session) {
  ui::UiState ui = shell::ui_state_default();
  set_lang(ui, lang);
  ui.profile = &shell::sheet_profile();
  ui.workbook_open = true;
  ui.sheet_screen = session.grid;
  ui.facts.document = ui::DocumentState::Editable;
  ui.facts.selection = true;
  ui.facts.has_styles = true;
  ui.facts.workbook = ui::WorkbookFacts{};
  return ui;
}

// Two scales, two styles and two window sizes give 8 combinations with 5 cases each, 40 in all:
// three scroll positions, one page that fits and one sheet.
std::vector<UiCase> scrollbar_states() {
  std::vector<UiCase> out;
  for (const float s : {1.0f, 2.0f}) {
    for (const dozu_du::ScrollerStyle style :
         {dozu_du::ScrollerStyle::Overlay, dozu_du::ScrollerStyle::Legacy}) {
      const std::string_view style_name = scroller_name(style);
      for (const auto& [w, h] : {std::pair{1280.0f, 800.0f}, std::pair{640.0f, 480.0f}}) {
        const std::array<std::pair<std::string_view, float>, 3> positions{
            {{"top", 0.0f}, {"mid", 0.5f}, {"bottom", 1.0f}}};
        for (const auto& [position, share] : positions) {
          // Content is 5 windows high and 1.6 wide, so the furthest offsets are 4h and 0.6w. At
          // 1280×800 that is 4000 by 2048 of content, with offsets of 384 and 1600 in the middle
          // and 768 and 3200 at the end.
          const ui::ScrollExtents scroll{5.0f * h, 1.6f * w, 0.6f * w * share, 4.0f * h * share};
          out.push_back(scrollbar_case(fmt::format("scrollbar/{}/{}/{}x{}@{}", style_name, position,
                                                   number_text(w), number_text(h), number_text(s)),
                                       style, w, h, scroll, s));
        }
        // An extent of 1×1 is smaller than either window, so this case has nothing to scroll.
        out.push_back(scrollbar_case(fmt::format("scrollbar/{}/fits/{}x{}@{}", style_name, number_text(w),
                                                 number_text(h), number_text(s)),
                                     style, w, h, ui::ScrollExtents{1.0f, 1.0f, 0.0f, 0.0f}, s));
        ui::UiState sheet_ui = sheet_ui_state(Lang::Vi, demo_or_stop("editing", "trạng thái demo"));
        sheet_ui.scroller = style;
        sheet_ui.recently_scrolled = true;
        out.push_back(light_case(std::move(sheet_ui),
                                 fmt::format("scrollbar-sheet/{}/{}x{}@{}", style_name, number_text(w),
                                             number_text(h), number_text(s)),
                                 w, h, s));
      }
    }
  }
  return out;
}

// Goes from the full demo matrix to tiny windows, then to single interactions on the "editing" and
// "chart" demos. The painter is used to probe those two for hoverable widgets.
std::vector<UiCase> sheet_states(const ui::painter::Painter& probe) {
  std::vector<UiCase> out;
  for (const std::string_view name : kDemoNames) {
    for (const auto& [lang, look] : lang_mode_pairs()) {
      // Loaded once per language and appearance, then shared by all large viewports of that pair.
      const sheet::SheetSession session = demo_or_stop(name, "trạng thái demo");
      for (const SweepViewport& v : large_viewports()) {
        out.push_back(make_ui_case(
            sheet_ui_state(lang, session),
            fmt::format("sheet/{}/{}/{}/{}x{}@{}", name, lang_name(lang), dozu_du::appearance_name(look),
                        number_text(v.w), number_text(v.h), number_text(v.s)),
            look, v.w, v.h, v.s));
      }
    }
    for (const SweepViewport& v : sweep_viewports()) {
      // Keeps viewports below 640 wide or below 480 high, at scale 1 only. A 640×480 window is
      // skipped because both sides reach the limit, while 1280×200 at scale 1 stays and the same
      // size at scale 2 goes.
      if ((v.w >= 640.0f && v.h >= 480.0f) || std::abs(v.s - 1.0f) > 0.000001f) continue;
      out.push_back(light_case(
          sheet_ui_state(Lang::Vi, demo_or_stop(name, "demo")),
          fmt::format("sheet-tiny/{}/{}x{}@{}", name, number_text(v.w), number_text(v.h), number_text(v.s)),
          v.w, v.h, v.s));
    }
  }
  const ui::UiState editing = sheet_ui_state(Lang::Vi, demo_or_stop("editing", "demo"));
  // Probing uses the size the hover cases are painted at, so each id found exists in its own case.
  for (const WidgetId& id : probe_ids(editing, 1440, 856, probe)) {
    ui::UiState ui = editing;
    ui.hovered = id;
    out.push_back(
        light_case(std::move(ui), fmt::format("sheet-hover/{}", dozu_du::widget_id_text(id)), 1440, 856));
  }
  // The same width with plenty of height and with very little, to see where a tooltip goes when
  // the room below or above runs out.
  const std::array<std::tuple<std::string_view, float, float>, 2> windows{
      {{"rong", 1280, 800}, {"det", 1280, 200}}};
  // Covers tool numbers 30 to 59 in both windows, 60 cases. The range is written as numbers, so it
  // must be kept in step with ToolId when tools are added or moved.
  for (std::uint8_t t = 30; t < 60; ++t) {
    const auto tool = static_cast<ToolId>(t);
    for (const auto& [window, w, h] : windows) {
      ui::UiState ui = editing;
      ui.hovered = WidgetId::tool(tool);
      ui.tooltip_target = WidgetId::tool(tool);
      out.push_back(light_case(
          std::move(ui), fmt::format("sheet-tooltip-{}/{}", window, dozu_du::tool_id_name(tool)), w, h));
    }
  }
  ui::UiState overflow = editing;
  overflow.chrome.combo.open = keys::ComboKind::of(keys::Combo::Overflow);
  out.push_back(light_case(std::move(overflow), "sheet-overflow-open/1024x700", 1024, 700));
  // Hover and tooltip target are separate fields, and a tooltip case sets both to the same widget.
  ui::UiState narrow = editing;
  narrow.hovered = WidgetId::tool(ToolId::Overflow);
  narrow.tooltip_target = WidgetId::tool(ToolId::Overflow);
  out.push_back(light_case(std::move(narrow), "sheet-tooltip-narrow/Overflow", 1024, 700));

  const ui::UiState chart = sheet_ui_state(Lang::Vi, demo_or_stop("chart", "demo"));
  std::vector<WidgetId> inspector;
  // Collects the chart inspector's widgets plus the right splitter, which borders that panel but
  // has a kind of its own.
  for (const WidgetId& id : probe_ids(chart, 1440, 856, probe)) {
    if (id.kind() == dozu_du::WidgetKind::Inspector || id == WidgetId::splitter(dozu_du::Side::Right)) {
      inspector.push_back(id);
    }
  }
  // Needs at least 11 ids. Without this stop, a panel that failed to open would leave the loop
  // below nearly empty and the sweep would still look complete.
  if (inspector.size() <= 10) {
    throw SweepStop(fmt::format("panel Biểu đồ phải đăng ký >10 widget, đếm {}", inspector.size()));
  }
  for (const WidgetId& id : inspector) {
    ui::UiState ui = chart;
    ui.hovered = id;
    out.push_back(light_case(
        std::move(ui), fmt::format("sheet-inspector-hover/{}", dozu_du::widget_id_text(id)), 1440, 856));
  }
  // Two widgets in two windows give four tooltip cases.
  for (const WidgetId& id : {WidgetId::inspector({dozu_du::InspectorKind::Close, 0}),
                             WidgetId::inspector({dozu_du::InspectorKind::Swatch, 2})}) {
    for (const auto& [window, w, h] : windows) {
      ui::UiState ui = chart;
      ui.hovered = id;
      ui.tooltip_target = id;
      out.push_back(light_case(
          std::move(ui), fmt::format("sheet-inspector-tooltip-{}/{}", window, dozu_du::widget_id_text(id)), w,
          h));
    }
  }
  ui::UiState drag = chart;
  drag.splitter_drag = dozu_du::Side::Right;
  out.push_back(light_case(std::move(drag), "sheet-inspector-drag/Right", 1440, 856));
  for (const Lang lang : {Lang::Vi, Lang::En}) {
    // Opens each of the eight top-level menus in both languages; j goes into the first slot of the
    // path and the other slots stay 0.
    for (std::uint8_t j = 0; j < 8; ++j) {
      ui::UiState ui = sheet_ui_state(lang, demo_or_stop("editing", "demo"));
      ui.chrome.menu.open = dozu_du::MenuPath{1, {j, 0, 0, 0}};
      out.push_back(
          light_case(std::move(ui), fmt::format("sheet-menu-top{}/{}", j, lang_name(lang)), 1280, 800));
    }
  }
  return out;
}

}  // namespace viewer::ui_oracle
