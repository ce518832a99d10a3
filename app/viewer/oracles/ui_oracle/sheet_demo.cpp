/*
 * Builds fixed spreadsheet screens from one constant table of display strings. The table is served
 * in two forms: single cell views for a grid that asks by position, and a full set of owned cells
 * inside a session model. Each named demonstration starts from the same base model and then
 * overwrites the few fields that set it apart. Nothing here is calculated, so totals, statistics
 * and chart bars are literals that have to be kept in step by hand.
 */
#include "viewer/oracles/ui_oracle/sheet_demo.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/formula_field.hpp"
#include "velm_base/utf8.hpp"

namespace viewer::ui_oracle {

namespace {

using Row = std::array<std::string_view, kSheetDemoCols>;

// Indexed [row][col] from 0, so kCells[7][3] is the sheet's D8. The figures agree with each other:
// D8 is 18.850 × 56.000.000, and the last row sums the five product rows above it. A changed
// amount therefore needs its total changed too, along with the statistics in base_session.
constexpr std::array<Row, kSheetDemoRows> kCells = {{
    {"Sản phẩm", "SL", "Đơn giá", "Thành tiền"},
    {"Danh mục điện tử, điện lạnh", "", "", ""},
    {"Tivi", "3", "10.500.000 ₫", "31.500.000 ₫"},
    {"Tủ lạnh", "1.440", "12.800.000 ₫", "18.432.000.000 ₫"},
    {"Điều hòa", "50.000", "8.600.000 ₫", "430.000.000.000 ₫"},
    {"Danh mục máy tính", "", "", ""},
    {"Chuột không dây Logitech MX Master 3S", "12", "120.000 ₫", "1.440.000 ₫"},
    {"Máy tính", "18.850", "56.000.000 ₫", "1.055.600.000.000 ₫"},
    {"Tổng", "70.305", "", "1.504.064.940.000 ₫"},
}};

}  // namespace

std::optional<dozu_du::CellView> clone_sheet_demo_cell(std::uint32_t col, std::uint32_t row) {
  // Must come before the lookup, because the array's operator[] does not check its range.
  if (col >= kSheetDemoCols || row >= kSheetDemoRows) return std::nullopt;
  const std::string_view text = kCells[row][col];
  if (text.empty()) return std::nullopt;
  dozu_du::CellView view;
  view.text = std::string(text);
  view.font =
      dozu_du::DocFont{.family = "Calibri", .size_pt = 11.0f, .bold = row == 0 || row == kSheetDemoRows - 1};
  view.halign = col == 0 ? dozu_du::HAlign::Left : dozu_du::HAlign::Right;
  view.valign = dozu_du::VAlign::Bottom;
  return view;
}

}  // namespace viewer::ui_oracle

namespace viewer::ui_oracle {

namespace {

using dozu_du::CellAddr;

// `flagged` is the one sheet kept without a tab; `first` and `shown` are
// the strip's scroll position and the tabs its last frame showed.
dozu_du::SheetTabsState tabs_of(std::span<const std::string_view> names, std::uint16_t active,
                                std::optional<std::size_t> flagged, std::uint16_t first,
                                std::uint16_t shown) {
  std::vector<dozu_du::TabEntry> tabs;
  for (std::size_t i = 0; i < names.size(); ++i) {
    dozu_du::TabEntry tab;
    tab.name = std::string(names[i]);
    tab.id = i + 1;
    // An empty optional equals no index, so passing std::nullopt leaves every tab unhidden.
    tab.hidden = flagged == i;
    tabs.push_back(std::move(tab));
  }
  // A fixed list of distinct, valid names is always a valid strip.
  dozu_du::SheetTabsState state = *dozu_du::sheet_tabs_new(std::move(tabs), active, shown);
  state.scroll = first;
  return state;
}

// The same table and the same bold and alignment rules as clone_sheet_demo_cell, in the session's
// types, so a styling change belongs in both. Here an empty string still yields a cell with empty
// text, where the other function returns none.
sheet::OwnedCells demo_cells() {
  sheet::OwnedCells owned;
  for (std::uint32_t row = 0; row < kSheetDemoRows; ++row) {
    std::vector<std::optional<sheet::CellDisplay>> cells;
    for (std::uint32_t col = 0; col < kSheetDemoCols; ++col) {
      sheet::CellDisplay cell;
      cell.text = std::string(kCells[row][col]);
      cell.bold = row == 0 || row == kSheetDemoRows - 1;
      cell.h_align = col == 0 ? zuzi_dez::HorizontalAlign::Left : zuzi_dez::HorizontalAlign::Right;
      cell.v_align = zuzi_dez::VerticalAlign::Bottom;
      cells.emplace_back(std::move(cell));
    }
    owned.rows.push_back(std::move(cells));
  }
  return owned;
}

// Feeds the field its events in order: editing begins, then picking, then the pick of column 1,
// row 7, which is B8. Each update consumes the state and returns a pair, of which only the new
// state is kept.
dozu_du::FormulaFieldState picking_formula() {
  using namespace dozu_du::formula_event;
  dozu_du::FormulaFieldState state = dozu_du::formula_field_new("=C8*");
  state = dozu_du::formula_field_update(std::move(state), BeginEdit{}).first;
  state = dozu_du::formula_field_update(std::move(state), BeginPick{}).first;
  return dozu_du::formula_field_update(std::move(state), PickCell{{1, 7}}).first;
}

sheet::SheetGridModel base_session() {
  sheet::SheetGridModel model;
  model.cells.source = demo_cells();
  dozu_du::GridAxisBuilder columns(100.0f, 20);
  for (std::uint32_t i = 0; i < 4; ++i) columns.set_size(i, std::array{170.0f, 80.0f, 140.0f, 170.0f}[i]);
  // build() consumes the column builder, so the widths have to be set before this point.
  model.geometry = {.columns = std::move(columns).build(),
                    .rows = dozu_du::GridAxisBuilder(24.0f, 30).build()};
  // Both minimums pick the axis's own count, 20 columns and 30 rows, so these literals must follow
  // the builders above. The columns add up to 170 + 80 + 140 + 170 + 16 × 100 = 2160 and the rows
  // to 30 × 24 = 720.
  model.content_width = dozu_du::axis_offset_of(model.geometry.columns, std::min(20, 24));
  model.content_height = dozu_du::axis_offset_of(model.geometry.rows, std::min(30, 400));
  model.formula = picking_formula();
  model.name_box = dedi_rareravu::textline_new("D8");
  // Column first, both from 0: {3, 7} is the D8 shown in the name box.
  model.active = CellAddr{3, 7};
  model.zoom_percent = 100;
  const std::array<std::string_view, 3> months = {"Tháng 7", "Tháng 8", "Tháng 9"};
  model.tabs = tabs_of(months, 2, std::nullopt, 0, 3);
  // The third value is the first divided by the second: 1.504.064.940.000 / 4 = 376.016.235.000.
  model.statistics = {{0, "1.504.064.940.000 ₫"}, {1, "4"}, {2, "376.016.235.000 ₫"}};
  model.default_font = "Inter";
  model.default_size_text = "13";
  model.text_color = velm_base::Rgba{0xC0, 0x00, 0x00};
  model.fill_color = velm_base::Rgba{0xFF, 0xF2, 0xCC};
  model.inspector_width = 280;
  model.tool_states = {{dozu_du::ToolId::SheetCurrency, dozu_du::ControlState::On},
                       {dozu_du::ToolId::SheetBold, dozu_du::ControlState::Outlined},
                       {dozu_du::ToolId::SheetFilter, dozu_du::ControlState::On}};
  return model;
}

// Replaces the base model's picking formula with a fresh field in edit mode holding `text`, and
// places the editor on D8, the active cell. With a preedit the field also shows unfinished
// input-method text.
void open_cell_editor(sheet::SheetGridModel& model, std::string_view text,
                      std::optional<std::string_view> preedit) {
  dozu_du::FormulaFieldState field = dozu_du::formula_field_new("");
  field = dozu_du::formula_field_update(std::move(field), dozu_du::formula_event::BeginEdit{}).first;
  // A reference into `field`, so all text changes must be made before the field is moved into the
  // model.
  dedi_rareravu::LineEdit& edit = field.edit;
  const dedi_rareravu::CharSpan selected = edit.selection();
  dedi_rareravu::textline_replace_range(edit, selected.start, selected.end, text);
  if (preedit) {
    // The length is counted in scalars, not bytes, since accented Vietnamese letters take several
    // bytes in UTF-8.
    dedi_rareravu::textline_set_preedit(edit, *preedit,
                                        static_cast<std::uint32_t>(velm_base::count_scalars(*preedit)));
  } else {
    // Puts the caret after the fourth character, or at the end of a shorter text: "Doanh thu quý
    // IV" gets it between "Doan" and "h".
    dedi_rareravu::textline_move_caret_to(
        edit, std::min<std::uint32_t>(4, static_cast<std::uint32_t>(velm_base::count_scalars(edit.text))),
        false);
  }
  model.formula = std::move(field);
  model.editor_cell = CellAddr{3, 7};
  model.editor_font = sheet::EditorFont{.family = "Inter", .size = 11.0f};
}

}  // namespace

dozu_du::SheetTabsState overflow_sheet_tabs() {
  const std::array<std::string_view, 12> names = {
      "Tổng hợp doanh thu", "PL Tiến độ thi công", "Bảng lương tháng 7", "Chi phí nguyên vật liệu",
      "Công nợ phải thu",   "Công nợ phải trả",    "Kế hoạch quý IV",    "Nhân sự",
      "Tồn kho cuối kỳ",    "Báo cáo thuế GTGT",   "Ghi chú nội bộ",     "Phụ lục"};
  // Position 4, "Công nợ phải thu", is active and position 10, "Ghi chú nội bộ", is hidden.
  // Starting at 3 with two tabs shown covers positions 3 and 4, so the active tab is in view.
  return tabs_of(names, 4, 10, 3, 2);
}

// A new name needs a branch here and an entry in kSheetDemoNames. "editing" is the base model
// unchanged.
std::optional<sheet::SheetGridModel> sheet_demo_session(std::string_view name) {
  sheet::SheetGridModel model = base_session();
  if (name == "editing") return model;
  if (name == "cell-editing") {
    open_cell_editor(model, "Doanh thu quý IV", std::nullopt);
  } else if (name == "cell-ime") {
    open_cell_editor(model, "Doanh thu q", "uý");
  } else if (name == "numbermenu") {
    model.number_menu_open = true;
  } else if (name == "chart") {
    model.chart_title = "Thành tiền theo sản phẩm";
    model.chart_bars = {
        {0.12f, "Tivi"}, {0.4f, "Tủ lạnh"}, {0.95f, "Điều hòa"}, {0.05f, "Chuột"}, {0.78f, "Máy tính"}};
    // Rows 3 to 8 leave out the header, the first category row and the total. Row 6 is a category
    // without an amount, so six rows give five bars.
    model.data_range = "A3:A8,D3:D8";
    model.x_axis = "A3:A8";
    model.series = {"D3:D8 · Thành tiền"};
    model.chart_width = 300.0f;
    model.chart_height = 180.0f;
    // E2, the first column to the right of the table.
    model.chart_anchor = CellAddr{4, 1};
    model.chart_checks = {false, true, true};
    model.chart_selected = true;
    model.inspector_open = true;
  } else if (name == "frozen") {
    model.geometry.frozen_rows = 1;
    model.geometry.frozen_cols = 1;
    // Both offsets stop partway through a cell: 60 is less than any of the first four column
    // widths, and 30 is one 24-high row plus 6.
    model.geometry.scroll_x = 60.0f;
    model.geometry.scroll_y = 30.0f;
  } else if (name == "renaming") {
    model.tabs = dozu_du::sheet_tabs_update(std::move(model.tabs), dozu_du::tabs_event::StartRename{2}).first;
    // The mode is a variant, so the edit text is reachable only if the update really entered
    // renaming.
    if (auto* renaming = std::get_if<dozu_du::tabs_mode::Renaming>(&model.tabs.mode)) {
      renaming->edit = dedi_rareravu::textline_new("Tháng 9 — doanh thu");
      // The first move drops the caret after "Tháng 9" (7 characters); the second extends from
      // there to the end at 19, leaving " — doanh thu" selected.
      dedi_rareravu::textline_move_caret_to(renaming->edit, 7, false);
      dedi_rareravu::textline_move_caret_to(renaming->edit, 19, true);
    }
  } else if (name == "toolbar-hidden") {
    model.toolbar_hidden = true;
  } else if (name == "tabs-overflow") {
    model.tabs = overflow_sheet_tabs();
  } else if (name == "sheet-list") {
    model.tabs = overflow_sheet_tabs();
    model.sheet_list_open = true;
  } else {
    return std::nullopt;
  }
  return model;
}

}  // namespace viewer::ui_oracle
