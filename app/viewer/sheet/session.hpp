#pragma once
// The open workbook behind the window: the workbook and its computed values,
// the active sheet's grid geometry, the view (sheet, active cell, scroll, tab
// strip), the in-cell editor, and the one immutable screen model painted
// from it. The model is never edited: every change builds a new one.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <dedi_rareravu/line_edit.hpp>
#include <dozu_du/colour.hpp>
#include <dozu_du/formula_field.hpp>
#include <dozu_du/frame_ids.hpp>
#include <dozu_du/grid.hpp>
#include <dozu_du/grid_geometry.hpp>
#include <dozu_du/sheet_tabs.hpp>
#include <dozu_du/widget.hpp>
#include <velm_base/colour.hpp>
#include <velm_opc/raw.hpp>
#include <zuzi_dez/display_text.hpp>
#include <zuzi_dez/errors.hpp>
#include <zuzi_dez/model.hpp>
#include <zuzi_dez/styles.hpp>

#include "viewer/i18n/strings.hpp"
#include "viewer/sheet/cell_text.hpp"

namespace viewer::sheet {

using dozu_du::CellAddr;

struct WorkbookLoad {
  std::uint64_t load_ms = 0;
  std::uint64_t calc_ms = 0;
  std::uint64_t computed = 0;
  std::uint64_t formulas = 0;
  std::shared_ptr<zuzi_dez::Workbook> workbook;
  std::shared_ptr<const ComputedValues> values;
  std::optional<std::string> engine_error;
};

struct SheetView {
  std::uint64_t sheet = 0;
  CellAddr active;
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
  std::uint16_t tab_first = 0;
  std::uint16_t tab_visible = 1;
  std::uint16_t tab_first_drawn = 0;
  bool sheet_list_open = false;
  bool tab_follow = false;
  // The far corner of a selected range (the active cell is the other one);
  // none while only the active cell is selected.
  std::optional<CellAddr> range_end;
  std::uint32_t zoom_percent = 100;
  // The pop-ups of the toolbar's "123" button and of the statistics
  // chooser, and which statistics the bottom bar shows (a bit per
  // `StatisticKind`).
  bool number_menu_open = false;
  bool stats_menu_open = false;
  std::uint8_t shown_statistics = 0b111;
};

struct CellEditor {
  dozu_du::FormulaFieldState field;
  std::size_t sheet = 0;
  CellAddr cell;
  bool caret_mode = false;
};

struct CellDisplay {
  std::string text;
  std::string font_family = "Calibri";
  float font_size = 11.0f;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<zuzi_dez::Rgba> color;
  bool wrap = false;
  zuzi_dez::DisplayClass value_class = zuzi_dez::DisplayClass::Text;
  std::optional<zuzi_dez::HorizontalAlign> h_align;
  zuzi_dez::VerticalAlign v_align = zuzi_dez::VerticalAlign::Bottom;
  bool operator==(const CellDisplay&) const = default;
};

// Where the screen model reads its cells: the live workbook, or ready-made
// rows (demonstration sheets, and the empty list that stands in while the
// workbook is being changed).
struct CellMemo;
struct LiveCells {
  std::shared_ptr<const zuzi_dez::Workbook> workbook;
  std::shared_ptr<const ComputedValues> values;
  std::size_t sheet = 0;
  // What the cells read so far show, kept for the next frame: a wheel step
  // shows mostly the cells of the last one. Shared by the copies a scroll
  // makes of the model; a model built after a change starts its own.
  std::shared_ptr<CellMemo> memo;
  NumberSeparators marks{};  // the interface language's, as the cell editor reads them
};
struct OwnedCells {
  std::vector<std::vector<std::optional<CellDisplay>>> rows;
};
struct SheetCells {
  std::variant<OwnedCells, LiveCells> source;

  std::optional<CellDisplay> display_of(std::uint32_t col, std::uint32_t row) const;
  std::optional<zuzi_dez::CellBorder> borders_of(std::uint32_t col, std::uint32_t row) const;
  std::optional<zuzi_dez::Rgba> fill_of(std::uint32_t col, std::uint32_t row) const;
};

struct EditorFont {
  std::string family = "Calibri";
  float size = 11.0f;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

struct SheetGridModel {
  SheetCells cells;
  dozu_du::FormulaFieldState formula;
  dedi_rareravu::LineEdit name_box;
  dozu_du::SheetTabsState tabs;
  dozu_du::GridGeometry geometry;
  std::string default_font = "Calibri";
  std::string default_size_text = "11";
  std::optional<EditorFont> editor_font;
  std::optional<CellAddr> editor_cell;
  float content_width = 0.0f;
  float content_height = 0.0f;
  CellAddr active;
  std::optional<CellAddr> range_end;
  std::uint32_t zoom_percent = 100;
  bool show_grid_lines = true;
  bool sheet_list_open = false;
  bool can_undo = false;
  bool can_redo = false;
  // The chrome's own fields, which every model built from a workbook starts
  // the same way: the inspector's saved width and tab, the selection's
  // statistics and the chart's series, the chart's data range, its title and
  // the toolbar colours, the number-format preset, and the inspector, toolbar,
  // number-format menu and chart flags.
  std::uint32_t inspector_width = 280;
  std::uint16_t inspector_tab = 0;
  std::vector<std::pair<std::uint8_t, std::string>> statistics;
  std::vector<std::string> series;
  std::string data_range;
  std::optional<std::string> chart_title;
  std::optional<velm_base::Rgba> text_color;
  std::optional<velm_base::Rgba> fill_color;
  std::uint32_t number_preset = 0;
  // The chart of the sheet as the inspector and the floating card show it.
  std::string x_axis;
  std::array<bool, 3> chart_checks{};  // aggregate, header row, label column
  std::uint8_t series_colour = 0;
  std::optional<CellAddr> chart_anchor;
  float chart_width = 0.0f;  // unscaled
  float chart_height = 0.0f;
  std::vector<std::pair<float, std::string>> chart_bars;  // value in [0, 1], label
  bool inspector_open = false;
  bool toolbar_hidden = false;
  bool number_menu_open = false;
  bool chart_selected = false;
  bool stats_menu_open = false;
  std::uint8_t shown_statistics = 0b111;
  // The toolbar buttons drawn pressed (`On`) or half-pressed (`Outlined`,
  // a selection that is partly so); a slot not listed is drawn plain.
  std::vector<std::pair<dozu_du::ToolId, dozu_du::ControlState>> tool_states;
};

struct SheetSession {
  std::optional<CellEditor> editor;
  dozu_du::GridGeometry geometry;
  WorkbookLoad load;
  SheetView view;
  std::string name;
  std::optional<std::filesystem::path> path;
  std::shared_ptr<const SheetGridModel> grid;
  float content_width = 0.0f;
  float content_height = 0.0f;
  std::uint64_t saved_generation = 0;
  float scale = 1.0f;
};

// Days since 1899-12-30 of today in the system time zone.
std::int64_t today_serial();
// The same for a civil date (2026-12-13 is 46369).
std::int64_t serial_of_date(int year, unsigned month, unsigned day);

std::expected<WorkbookLoad, zuzi_dez::WorkbookError> open_workbook_session(velm_opc::Bytes bytes,
                                                                           std::int64_t today);

// A session around a successful open: sheet 0, A1 active, scale 1.
SheetSession sheet_session_new(WorkbookLoad load, const std::filesystem::path& path);

dozu_du::GridGeometry build_sheet_axes(const zuzi_dez::Workbook& workbook, std::size_t sheet, float scale);

// The top-left cell of a sheet that is shown (A1 unless its row or column
// is hidden): where the cursor starts, so typing never lands out of sight.
CellAddr first_shown_cell(const dozu_du::GridGeometry& geometry);

// The extent of a sheet's used range on the axes (0 × 0 for an empty sheet).
std::pair<float, float> content_extent(const zuzi_dez::Workbook& workbook, std::size_t sheet,
                                       const dozu_du::GridGeometry& geometry);

SheetGridModel build_sheet_grid_model(const std::shared_ptr<const zuzi_dez::Workbook>& workbook,
                                      const std::shared_ptr<const ComputedValues>& values,
                                      const SheetView& view, const dozu_du::GridGeometry& geometry,
                                      const CellEditor* editor, float content_width, float content_height);

void rebuild_sheet_grid(SheetSession& session);
// The model after a scroll, when nothing else changed: a copy of the last
// one at the view's scroll, so a selected range's statistics and formats
// are not worked out again at every wheel step.
void scroll_sheet_grid(SheetSession& session);
void recalculate_sheet(SheetSession& session);

SheetGridModel sheet_grid_model_at(const std::shared_ptr<const zuzi_dez::Workbook>& workbook,
                                   const std::shared_ptr<const ComputedValues>& values, const SheetView& view,
                                   float scale);

enum class SheetOpenErrorKind : std::uint8_t {
  Read,      // the file cannot be read (`path`, `detail`)
  Workbook,  // the bytes do not open as a workbook (`workbook`)
};

struct SheetOpenError {
  SheetOpenErrorKind kind = SheetOpenErrorKind::Read;
  std::filesystem::path path;
  std::string detail;  // what went wrong reading, without the path
  zuzi_dez::WorkbookError workbook = zuzi_dez::WorkbookError::NotAWorkbook{};
};

// "đọc {path}: {detail}", or the workbook error's own sentence.
std::string display(const SheetOpenError& error);

// A screen model for the verification modes, or why not.
std::expected<SheetGridModel, SheetOpenError> sheet_session_from_file(const std::filesystem::path& path,
                                                                      float scale);

std::optional<CellDisplay> sheet_cell_display_at(const LiveCells& cells, std::uint32_t col,
                                                 std::uint32_t row);
std::optional<zuzi_dez::CellBorder> sheet_cell_borders_at(const LiveCells& cells, std::uint32_t col,
                                                          std::uint32_t row);
// The background colour of the cell's style; none when it has no fill.
std::optional<zuzi_dez::Rgba> sheet_cell_fill_at(const LiveCells& cells, std::uint32_t col,
                                                 std::uint32_t row);

dozu_du::SheetTabsState sheet_tab_labels(std::span<const zuzi_dez::Worksheet> sheets, std::size_t active,
                                         std::uint16_t first, std::uint16_t visible);

std::optional<std::string> first_worksheet_entry(std::span<const std::string> entry_names);

// The active cell's text as the formula bar shows it: "=" and the formula,
// else the stored value under the General format.
std::string cell_source_text(const zuzi_dez::Workbook& workbook, std::size_t sheet, CellAddr cell,
                             NumberSeparators marks = {});

// The kinds of the selection's statistics, as the bottom bar labels them.
enum class StatisticKind : std::uint8_t { Sum = 0, Count = 1, Average = 2 };

// The statistics of a range of more than one cell (corners in any order):
// the sum and the average of its numbers (computed values for formulas)
// when it holds any, then the count of its cells that are not empty; none
// for a single cell or an empty range. Numbers are written in the
// language's marks, grouped, up to ten significant digits ("1.234,5" in
// Vietnamese, "1,234.5" in English), so the painter shows them as given.
std::vector<std::pair<std::uint8_t, std::string>> selection_statistics(const LiveCells& cells, CellAddr first,
                                                                       CellAddr last, i18n::Lang lang);

// The bounds of the sheet's zoom, in percent.
inline constexpr std::uint32_t kMinSheetZoom = 50;
inline constexpr std::uint32_t kMaxSheetZoom = 300;

// The grid's pixels per unscaled pixel: the UI scale times the sheet's zoom.
float grid_scale(const SheetSession& session);

// The model's cells as the grid painter reads them, their fonts times the
// sheet's zoom (`zoom` 1 at 100 %).
class ModelCellSource final : public dozu_du::CellSource {
 public:
  explicit ModelCellSource(const SheetCells& cells, float zoom = 1.0f) : cells_(cells), zoom_(zoom) {}
  std::optional<dozu_du::CellView> cell_view(std::uint32_t col, std::uint32_t row) const override;
  std::optional<dozu_du::CellBorders> cell_borders(std::uint32_t col, std::uint32_t row) const override;
  std::optional<dozu_du::Rgba> cell_fill(std::uint32_t col, std::uint32_t row) const override;

 private:
  const SheetCells& cells_;
  float zoom_ = 1.0f;
};

}  // namespace viewer::sheet
