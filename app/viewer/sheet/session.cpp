/*
 * Turns a workbook's bytes into a session and builds the grid model that the sheet screen paints.
 * Opening parses the package, runs the formula engine if there are formulas, then works out the
 * axes, the first active cell and the content size before the first model is built. A model holds
 * shared pointers to the workbook and the computed values and reads its cells on demand through a
 * memo, so building one does not copy the cells. The session's grid is replaced, not edited: a
 * full rebuild follows a change of content or view, while scrolling copies the model and changes
 * two offsets. The last part answers the painter's questions per cell and translates workbook
 * formats into drawing types.
 */
#include "viewer/sheet/session.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>
#include <zuzi_dez/addr.hpp>
#include <zuzi_dez/calc/engine.hpp>
#include <zuzi_dez/serial_date.hpp>
#include <zuzi_dez/xlsx.hpp>

#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/sheet/grid_axes.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/tool_states.hpp"

namespace viewer::sheet {

namespace {

using Clock = std::chrono::steady_clock;

// Truncates to whole milliseconds, so 1.9 ms is reported as 1.
std::uint64_t whole_ms(Clock::duration elapsed) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The engine's results as one map; the error text when the engine failed.
std::pair<std::shared_ptr<const ComputedValues>, std::optional<std::string>> run_engine(
    const zuzi_dez::Workbook& workbook, std::int64_t today) {
  auto results = zuzi_dez::calc::load_and_recalc(today, workbook);
  if (!results) return {nullptr, zuzi_dez::display(results.error())};
  auto values = std::make_shared<ComputedValues>();
  values->reserve(results->size());
  // The values are moved out of the engine's list, which is not used afterwards. The key is sheet,
  // row and column, in that order.
  for (zuzi_dez::calc::CellResult& result : *results) {
    (*values)[ValueKey{result.sheet, result.row, result.col}] = std::move(result.value);
  }
  // One half of the pair is set: a map without an error here, or a null map with the error text
  // above. Callers test the pointer.
  return {std::move(values), std::nullopt};
}

// Reduces the workbook's line styles to four classes. The medium dashed and dotted styles become
// plain Medium, and a style not listed is drawn Thin. A side without a colour keeps the edge's
// default colour.
std::optional<dozu_du::BorderEdge> edge_of(const std::optional<zuzi_dez::BorderSide>& side) {
  if (!side) return std::nullopt;
  dozu_du::BorderEdge edge;
  if (side->color) edge.colour = velm_base::opaque(*side->color);
  using zuzi_dez::BorderStyle;
  switch (side->style) {
    case BorderStyle::Medium:
    case BorderStyle::MediumDashed:
    case BorderStyle::MediumDashDot:
    case BorderStyle::MediumDashDotDot:
    case BorderStyle::SlantDashDot:
      edge.style = dozu_du::BorderClass::Medium;
      break;
    case BorderStyle::Thick:
      edge.style = dozu_du::BorderClass::Thick;
      break;
    case BorderStyle::Double:
      edge.style = dozu_du::BorderClass::Double;
      break;
    default:
      edge.style = dozu_du::BorderClass::Thin;
      break;
  }
  return edge;
}

// Whole sizes lose their fraction and others get a decimal comma: 11.0 gives "11" and 10.5 gives
// "10,5". The finite test comes first because casting an infinity or NaN to an integer is
// undefined.
std::string size_text(double size) {
  if (std::isfinite(size) && size == std::trunc(size))
    return fmt::format("{}", static_cast<std::int64_t>(size));
  std::string text = fmt::format("{}", size);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// An index past the end falls back to the first sheet. For a workbook with no sheets the result is
// still 0, so callers must check the size before indexing.
std::size_t active_sheet_of(const zuzi_dez::Workbook& workbook, std::uint64_t sheet) {
  return sheet < workbook.sheets.size() ? static_cast<std::size_t>(sheet) : 0;
}

}  // namespace

// Counts days from 30 December 1899, the usual zero of spreadsheet dates: 1 January 1900 gives 2
// and 1 January 1970 gives 25569. The month and day are expected to form a real date.
std::int64_t serial_of_date(int year, unsigned month, unsigned day) {
  const std::chrono::sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                                   std::chrono::day{day}};
  constexpr std::chrono::sys_days epoch{std::chrono::year{1899} / std::chrono::December / 30};
  return (date - epoch).count();
}

// Uses the local calendar date, so the serial changes at local midnight.
std::int64_t today_serial() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the local time cannot be had, the UTC day is used: 25569 plus the whole days since 1970.
  if (localtime_r(&now, &local) == nullptr) return serial_of_date(1970, 1, 1) + now / 86400;
  // `tm_year` counts from 1900 and `tm_mon` from 0, hence the two corrections.
  return serial_of_date(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                        static_cast<unsigned>(local.tm_mday));
}

// Fails only when the workbook cannot be loaded. A failure of the engine still yields a load, with
// `engine_error` set and no computed values, so the document can be shown without them.
std::expected<WorkbookLoad, zuzi_dez::WorkbookError> open_workbook_session(velm_opc::Bytes bytes,
                                                                           std::int64_t today) {
  const auto t0 = Clock::now();
  auto workbook = zuzi_dez::load_workbook(std::move(bytes));
  if (!workbook) return std::unexpected(std::move(workbook.error()));
  WorkbookLoad load;
  load.load_ms = whole_ms(Clock::now() - t0);
  load.workbook = std::make_shared<zuzi_dez::Workbook>(std::move(*workbook));

  const auto t1 = Clock::now();
  // The search for formulas falls inside the timed span, so `calc_ms` covers it even when the
  // engine is not run.
  load.formulas = zuzi_dez::formula_cells(*load.workbook).size();
  if (load.formulas == 0) {
    // Nothing to compute: the engine's pass over every cell is skipped.
    load.values = std::make_shared<const ComputedValues>();
    load.calc_ms = whole_ms(Clock::now() - t1);
    return load;
  }
  auto [values, error] = run_engine(*load.workbook, today);
  if (values) {
    load.computed = values->size();
    load.values = std::move(values);
  } else {
    // An empty map instead of a null pointer, because the cell display code dereferences `values`
    // without a test.
    load.values = std::make_shared<const ComputedValues>();
    load.engine_error = std::move(error);
  }
  load.calc_ms = whole_ms(Clock::now() - t1);
  return load;
}

// The order matters: the axes need the workbook, the active cell and the content size need the
// axes, and the model needs them all. `load.workbook` must not be null.
SheetSession sheet_session_new(WorkbookLoad load, const std::filesystem::path& path) {
  SheetSession session;
  session.load = std::move(load);
  const std::string last = path.filename().string();
  // The name comes from the path as given, before links are resolved, so a file opened through a
  // link keeps the link's name. A path ending in a slash has no file name and is shown whole.
  session.name = velm_base::to_utf8_lossy(last.empty() ? path.string() : last);
  // The overload with an error code does not throw on a file system error; a path that cannot be
  // resolved is kept as given.
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  session.path = error ? path : canonical;
  session.geometry = build_sheet_axes(*session.load.workbook, 0, 1.0f);
  session.view.active = first_shown_cell(session.geometry);
  std::tie(session.content_width, session.content_height) =
      content_extent(*session.load.workbook, 0, session.geometry);
  rebuild_sheet_grid(session);
  return session;
}

// Takes row and column 0 unless they have no size, in which case the axis is stepped forward from
// 0 to a shown one. With column A hidden and B shown, the active cell starts in B.
CellAddr first_shown_cell(const dozu_du::GridGeometry& geometry) {
  const auto first = [](const dozu_du::GridAxis& axis) {
    return dozu_du::axis_size_of(axis, 0) > 0.0f ? 0u : dozu_du::axis_step_shown(axis, 0, 1);
  };
  return CellAddr{first(geometry.columns), first(geometry.rows)};
}

// Works in three steps: the sheet's own sizes, then hidden columns and rows, then the scale over
// the finished axes. The sheet's first font is passed along for the sizes, if the workbook has
// any.
dozu_du::GridGeometry build_sheet_axes(const zuzi_dez::Workbook& workbook, std::size_t sheet, float scale) {
  dozu_du::GridGeometry geometry;
  if (sheet < workbook.sheets.size()) {
    const zuzi_dez::Worksheet& ws = workbook.sheets[sheet];
    std::optional<zuzi_dez::CellFont> font;
    if (!workbook.styles.fonts.empty()) font = workbook.styles.fonts.front();
    sheet_grid_axes(geometry, ws, font);
    for (const zuzi_dez::ColumnInfo& record : ws.cols) {
      if (!record.hidden) continue;
      // Column records are inclusive ranges that may run past the grid, so the end is cut to the
      // last grid column. A record that starts beyond it makes the loop run zero times.
      const std::uint32_t last = std::min(record.last, dozu_du::kGridColumns - 1);
      for (std::uint32_t col = record.first; col <= last; ++col) dozu_du::axis_hide(geometry.columns, col);
    }
    for (const auto& [row, info] : ws.rows) {
      if (info.hidden && row < dozu_du::kGridRows) dozu_du::axis_hide(geometry.rows, row);
    }
  } else {
    // A sheet index out of range still gets a usable grid with uniform columns of 100 and rows of
    // 24, before scaling.
    geometry.columns = dozu_du::GridAxis{{}, 100.0f, dozu_du::kGridColumns};
    geometry.rows = dozu_du::GridAxis{{}, 24.0f, dozu_du::kGridRows};
  }
  dozu_du::grid_scale_sizes(geometry, scale);
  return geometry;
}

// Gives the right and bottom edges of the used range in the geometry's scaled units. If the last
// used column is 3, the offset of column 4 is the summed width of columns 0 to 3. An empty sheet
// gives zero for both.
std::pair<float, float> content_extent(const zuzi_dez::Workbook& workbook, std::size_t sheet,
                                       const dozu_du::GridGeometry& geometry) {
  if (sheet >= workbook.sheets.size()) return {0.0f, 0.0f};
  const std::optional<zuzi_dez::UsedRange> used = zuzi_dez::used_range(workbook.sheets[sheet]);
  if (!used) return {0.0f, 0.0f};
  const std::uint32_t cols = std::min({used->last_col + 1, geometry.columns.count, dozu_du::kGridColumns});
  const std::uint32_t rows = std::min({used->last_row + 1, geometry.rows.count, dozu_du::kGridRows});
  return {dozu_du::axis_offset_of(geometry.columns, cols), dozu_du::axis_offset_of(geometry.rows, rows)};
}

// The text for the formula field: the formula itself, not its result. Since the cell's style is
// not read, a number appears without its cell's number format, but with the given decimal and
// group marks.
std::string cell_source_text(const zuzi_dez::Workbook& workbook, std::size_t sheet, CellAddr cell,
                             NumberSeparators marks) {
  if (sheet >= workbook.sheets.size()) return {};
  const auto stored = workbook.sheets[sheet].cells.find(zuzi_dez::CellKey{cell.row, cell.col});
  if (!stored) return {};
  // A cell marked as a formula but without formula text falls through and shows its stored value.
  if (stored->has_formula() && !stored->formula_text().empty()) {
    return fmt::format("={}", stored->formula_text());
  }
  const zuzi_dez::StoredValue value = stored->value();
  if (value.kind() == zuzi_dez::StoredValue::Kind::SharedString) {
    const std::uint32_t index = stored->string_index();
    // An index beyond the string pool gives an empty text instead of reading past the list.
    return index < workbook.pool.texts.size() ? std::string(workbook.pool.texts[index]) : std::string();
  }
  const auto resolved = zuzi_dez::resolve_stored_value(value, workbook.pool);
  if (!resolved) return {};
  const auto shown = zuzi_dez::value_display_text(*resolved, std::nullopt, marks.decimal, marks.group);
  return shown ? shown->text : std::string();
}

// Builds a complete model from its arguments without touching a session. `workbook` must not be
// null; `editor` may be, meaning no cell is being edited.
SheetGridModel build_sheet_grid_model(const std::shared_ptr<const zuzi_dez::Workbook>& workbook,
                                      const std::shared_ptr<const ComputedValues>& values,
                                      const SheetView& view, const dozu_du::GridGeometry& geometry,
                                      const CellEditor* editor, float content_width, float content_height) {
  SheetGridModel model;
  const std::size_t sheet = active_sheet_of(*workbook, view.sheet);
  const NumberSeparators marks = typed_number_separators(i18n::current_lang() == i18n::Lang::En);
  // Each build starts with an empty memo, so cell looks remembered before an edit are not reused.
  // Copies of the model share the memo through its pointer.
  model.cells.source = LiveCells{workbook, values, sheet, std::make_shared<CellMemo>(), marks};
  model.name_box =
      dedi_rareravu::textline_new(zuzi_dez::format_a1(zuzi_dez::CellKey{view.active.row, view.active.col}));
  model.name_box.max_chars = 20;

  std::optional<zuzi_dez::CellFont> first_font;
  if (!workbook->styles.fonts.empty()) first_font = workbook->styles.fonts.front();
  // An editor open on another sheet is ignored here, and the formula field then shows the active
  // cell's source.
  if (editor != nullptr && editor->sheet == sheet) {
    model.formula = editor->field;
    const LiveCells& live = std::get<LiveCells>(model.cells.source);
    EditorFont font;
    // The editor takes the font the cell is displayed with. A cell that displays nothing has none
    // to offer, so the workbook's first font stands in.
    if (const auto shown = sheet_cell_display_at(live, editor->cell.col, editor->cell.row)) {
      font = {shown->font_family, shown->font_size, shown->bold, shown->italic, shown->underline};
    } else if (first_font) {
      font = {first_font->family, static_cast<float>(first_font->size), first_font->bold, first_font->italic,
              first_font->underline};
    }
    model.editor_font = std::move(font);
    model.editor_cell = editor->cell;
  } else {
    model.formula = dozu_du::formula_field_new(cell_source_text(*workbook, sheet, view.active, marks));
  }
  model.tabs = sheet_tab_labels(workbook->sheets, sheet, view.tab_first, view.tab_visible);
  model.geometry = geometry;
  // The scroll offsets belong to the view; they replace whatever the copied geometry carried.
  model.geometry.scroll_x = view.scroll_x;
  model.geometry.scroll_y = view.scroll_y;
  if (first_font) {
    model.default_font = first_font->family;
    model.default_size_text = size_text(first_font->size);
  }
  model.content_width = content_width;
  model.content_height = content_height;
  model.active = view.active;
  model.range_end = view.range_end;
  model.zoom_percent = view.zoom_percent;
  if (view.range_end) {
    model.statistics = selection_statistics(std::get<LiveCells>(model.cells.source), view.active,
                                            *view.range_end, i18n::current_lang());
    // The statistics are computed first and then filtered by the view's bit mask, where bit n
    // stands for the kind with value n: kind 2 stays if the mask contains 4.
    std::erase_if(model.statistics,
                  [&](const auto& entry) { return (view.shown_statistics & (1u << entry.first)) == 0; });
  }
  model.number_menu_open = view.number_menu_open;
  model.stats_menu_open = view.stats_menu_open;
  model.shown_statistics = view.shown_statistics;
  model.number_preset = number_preset_of(*workbook, sheet, view.active);
  model.tool_states =
      selection_tool_states(std::get<LiveCells>(model.cells.source), view.active, view.range_end);
  const ToolColours colours = active_cell_colours(std::get<LiveCells>(model.cells.source), view.active);
  model.text_color = colours.text;
  model.fill_color = colours.fill;
  // The sheet index was already brought into range, so the fallback to true is for a workbook
  // without sheets.
  model.show_grid_lines = sheet < workbook->sheets.size() ? workbook->sheets[sheet].show_grid_lines : true;
  model.sheet_list_open = view.sheet_list_open;
  model.can_undo = !workbook->undo.empty();
  model.can_redo = !workbook->redo.empty();
  return model;
}

// Combines the display scale with the zoom: a scale of 2 at 150 percent gives 3.
float grid_scale(const SheetSession& session) {
  return session.scale * static_cast<float>(session.view.zoom_percent) / 100.0f;
}

// The two corners may come in any order. The cells 2, 4 and "x" give Sum 6, Average 3 and Count 3,
// since Count includes text while the other two use numbers. A single cell gives no entries.
std::vector<std::pair<std::uint8_t, std::string>> selection_statistics(const LiveCells& cells, CellAddr first,
                                                                       CellAddr last, i18n::Lang lang) {
  std::vector<std::pair<std::uint8_t, std::string>> entries;
  if (first == last || !cells.workbook || cells.sheet >= cells.workbook->sheets.size()) return entries;
  const zuzi_dez::Worksheet& sheet = cells.workbook->sheets[cells.sheet];
  const std::uint32_t col0 = std::min(first.col, last.col);
  const std::uint32_t col1 = std::max(first.col, last.col);
  // The walk goes by row across all columns, and the callback drops cells outside the column span.
  // For B2:C4 it visits the stored cells of rows 1 to 3 and keeps columns 1 and 2.
  const zuzi_dez::CellKey top{std::min(first.row, last.row), 0};
  const zuzi_dez::CellKey bottom{std::max(first.row, last.row), zuzi_dez::kLastColumn};
  std::uint64_t filled = 0;
  std::uint64_t numbers = 0;
  double sum = 0.0;
  sheet.cells.for_each_between(top, bottom, [&](const zuzi_dez::CellStore::CellView& cell) {
    const zuzi_dez::CellKey key = cell.key();
    if (key.col < col0 || key.col > col1) return;
    std::optional<double> number;
    bool empty = false;
    // A formula counts as filled even when it has no computed value; it joins the sum only if the
    // engine produced a number.
    if (cell.has_formula()) {
      if (cells.values) {
        const auto computed = cells.values->find(ValueKey{cells.sheet, key.row, key.col});
        if (computed != cells.values->end() && computed->second.is_num()) number = computed->second.number();
      }
    } else {
      switch (cell.value_kind()) {
        case zuzi_dez::StoredValue::Kind::Empty:
          // A cell can be stored without a value, and such a cell does not count as filled.
          empty = true;
          break;
        case zuzi_dez::StoredValue::Kind::Num:
          number = cell.number();
          break;
        default:
          break;
      }
    }
    if (empty) return;
    ++filled;
    // Infinities and NaN are left out, as a single one would spoil both the sum and the average.
    if (number && std::isfinite(*number)) {
      ++numbers;
      sum += *number;
    }
  });
  if (filled == 0) return entries;
  const auto text = [&](double x) { return i18n::format_grouped_number(x, 10, lang); };
  // Without numbers there is no sum to show and the average would divide by zero, so only the
  // count follows.
  if (numbers > 0) {
    entries.emplace_back(static_cast<std::uint8_t>(StatisticKind::Sum), text(sum));
    entries.emplace_back(static_cast<std::uint8_t>(StatisticKind::Average),
                         text(sum / static_cast<double>(numbers)));
  }
  entries.emplace_back(static_cast<std::uint8_t>(StatisticKind::Count),
                       i18n::format_grouped_int(velm_base::saturating_cast<std::int64_t>(filled), lang));
  return entries;
}

// Puts a new model in place of the old one. Anyone still holding the previous pointer keeps an
// unchanged model.
void rebuild_sheet_grid(SheetSession& session) {
  const CellEditor* editor = session.editor ? &*session.editor : nullptr;
  session.grid = std::make_shared<const SheetGridModel>(
      build_sheet_grid_model(session.load.workbook, session.load.values, session.view, session.geometry,
                             editor, session.content_width, session.content_height));
}

// Cheaper than a rebuild: the copy shares the memo, so cells already looked up stay known, and
// statistics and tool states are not worked out again. It carries over just the scroll offsets, so
// other view changes need `rebuild_sheet_grid`.
void scroll_sheet_grid(SheetSession& session) {
  if (!session.grid) {
    rebuild_sheet_grid(session);
    return;
  }
  auto model = std::make_shared<SheetGridModel>(*session.grid);
  model->geometry.scroll_x = session.view.scroll_x;
  model->geometry.scroll_y = session.view.scroll_y;
  session.grid = std::move(model);
}

// Relies on the stored formula count: while that is zero it returns without even rebuilding the
// grid. On an engine error the previous values and grid stay in place and just the error text
// changes; a success clears the error.
void recalculate_sheet(SheetSession& session) {
  if (session.load.formulas == 0) return;
  auto [values, error] = run_engine(*session.load.workbook, today_serial());
  if (!values) {
    session.load.engine_error = std::move(error);
    return;
  }
  session.load.computed = values->size();
  session.load.values = std::move(values);
  session.load.engine_error.reset();
  rebuild_sheet_grid(session);
}

// Builds a model without a session or an editor, working out the axes and content size each time.
// `scale` is applied to the axes as it is; the view's zoom is not multiplied in.
SheetGridModel sheet_grid_model_at(const std::shared_ptr<const zuzi_dez::Workbook>& workbook,
                                   const std::shared_ptr<const ComputedValues>& values, const SheetView& view,
                                   float scale) {
  const std::size_t sheet = active_sheet_of(*workbook, view.sheet);
  const dozu_du::GridGeometry geometry = build_sheet_axes(*workbook, sheet, scale);
  const auto [width, height] = content_extent(*workbook, sheet, geometry);
  return build_sheet_grid_model(workbook, values, view, geometry, nullptr, width, height);
}

// Read errors name the path and the detail; workbook errors use the library's own text.
std::string display(const SheetOpenError& error) {
  switch (error.kind) {
    case SheetOpenErrorKind::Read:
      return fmt::format("đọc {}: {}", error.path.string(), error.detail);
    case SheetOpenErrorKind::Workbook:
      return zuzi_dez::display(error.workbook);
  }
  return {};
}

// Reads, opens and models a file with a default view. Reading and loading are reported as separate
// error kinds, with the path filled in for the first. An engine failure is not an error here: the
// model comes back without computed values.
std::expected<SheetGridModel, SheetOpenError> sheet_session_from_file(const std::filesystem::path& path,
                                                                      float scale) {
  auto bytes = doc_state::read_package_file(path);
  if (!bytes) {
    return std::unexpected(SheetOpenError{
        .kind = SheetOpenErrorKind::Read, .path = path, .detail = std::move(bytes.error().detail)});
  }
  auto load = open_workbook_session(std::move(*bytes), today_serial());
  if (!load) {
    return std::unexpected(
        SheetOpenError{.kind = SheetOpenErrorKind::Workbook, .workbook = std::move(load.error())});
  }
  return sheet_grid_model_at(load->workbook, load->values, SheetView{}, scale);
}

// `cells.workbook` and `cells.values` must both be set, as they are dereferenced at once. None
// means that the cell has no text to show, even if it is stored with a format.
std::optional<CellDisplay> sheet_cell_display_at(const LiveCells& cells, std::uint32_t col,
                                                 std::uint32_t row) {
  const zuzi_dez::Workbook& workbook = *cells.workbook;
  const auto text =
      cell_display_text(CellContext{workbook, *cells.values, cells.sheet, cells.marks}, row, col);
  if (!text) return std::nullopt;
  const zuzi_dez::Worksheet& sheet = workbook.sheets[cells.sheet];
  const auto stored = sheet.cells.find(zuzi_dez::CellKey{row, col});
  // Text can exist for a cell that is not in the store; it is then shown with style 0.
  const std::uint32_t style = stored ? stored->style() : 0;
  const zuzi_dez::CellFont font = zuzi_dez::font_for_xf(workbook.styles, style);
  CellDisplay display;
  display.text = text->text;
  display.font_family = font.family;
  display.font_size = static_cast<float>(font.size);
  display.bold = font.bold;
  display.italic = font.italic;
  display.underline = font.underline;
  // A colour that comes with the text takes precedence over the font's colour.
  display.color = text->colour ? text->colour : font.color;
  display.value_class = text->display_class;
  // Alignment and wrapping are read only from an existing format record; otherwise the display's
  // defaults remain.
  if (stored && style < workbook.styles.cell_formats.size()) {
    const zuzi_dez::CellXf& xf = workbook.styles.cell_formats[style];
    display.h_align = xf.horizontal;
    display.v_align = xf.vertical;
    display.wrap = xf.wrap_text;
  }
  return display;
}

namespace {

// The format record of a stored cell, or none for an empty cell or a style
// index past the workbook's list.
const zuzi_dez::CellXf* stored_cell_format(const LiveCells& cells, std::uint32_t col, std::uint32_t row) {
  const zuzi_dez::Workbook& workbook = *cells.workbook;
  if (cells.sheet >= workbook.sheets.size()) return nullptr;
  const auto stored = workbook.sheets[cells.sheet].cells.find(zuzi_dez::CellKey{row, col});
  if (!stored) return nullptr;
  const std::uint32_t style = stored->style();
  if (style >= workbook.styles.cell_formats.size()) return nullptr;
  // Points into the workbook's style list, so it must not be kept across a change to that list.
  return &workbook.styles.cell_formats[style];
}

}  // namespace

std::optional<zuzi_dez::CellBorder> sheet_cell_borders_at(const LiveCells& cells, std::uint32_t col,
                                                          std::uint32_t row) {
  const zuzi_dez::Workbook& workbook = *cells.workbook;
  const zuzi_dez::CellXf* format = stored_cell_format(cells, col, row);
  if (format == nullptr) return std::nullopt;
  const std::uint32_t border = format->border_id;
  if (border >= workbook.styles.borders.size()) return std::nullopt;
  const zuzi_dez::CellBorder& record = workbook.styles.borders[border];
  // A record with no side set is reported as none, so the caller need not look at four empty
  // edges.
  if (!record.left && !record.right && !record.top && !record.bottom) return std::nullopt;
  return record;
}

// None can mean no stored cell, a bad index, or a fill record without a colour.
std::optional<zuzi_dez::Rgba> sheet_cell_fill_at(const LiveCells& cells, std::uint32_t col,
                                                 std::uint32_t row) {
  const zuzi_dez::Workbook& workbook = *cells.workbook;
  const zuzi_dez::CellXf* format = stored_cell_format(cells, col, row);
  if (format == nullptr) return std::nullopt;
  const std::uint32_t fill = format->fill_id;
  if (fill >= workbook.styles.fills.size()) return std::nullopt;
  return workbook.styles.fills[fill].color;
}

// A cell's text, borders and fill as read from the workbook.
struct CellLook {
  // The three parts may each be none, and that answer is remembered too, so an empty cell is not
  // looked up again.
  std::optional<CellDisplay> display;
  std::optional<zuzi_dez::CellBorder> borders;
  std::optional<zuzi_dez::Rgba> fill;
};

// The key holds neither sheet nor workbook, so one memo must serve a single `LiveCells` source and
// its copies.
struct CellMemo {
  // A screenful or two of cells; past it the memo starts over rather than
  // grow with every row scrolled past.
  static constexpr std::size_t kMostCells = 1u << 14;
  std::unordered_map<std::uint64_t, CellLook> cells;

  // The reference lasts until the memo is next cleared, which a later call may do, so callers copy
  // what they need right away. The first question about a cell reads text, borders and fill
  // together; the next two are then answered from the map.
  const CellLook& look(const LiveCells& live, std::uint32_t col, std::uint32_t row) {
    // The row fills the upper 32 bits and the column the lower: row 2, column 3 gives 8589934595,
    // and no two cells share a key.
    const std::uint64_t key = (static_cast<std::uint64_t>(row) << 32) | col;
    if (const auto found = cells.find(key); found != cells.end()) return found->second;
    if (cells.size() >= kMostCells) cells.clear();
    CellLook made{sheet_cell_display_at(live, col, row), sheet_cell_borders_at(live, col, row),
                  sheet_cell_fill_at(live, col, row)};
    return cells.emplace(key, std::move(made)).first->second;
  }
};

// Live cells go through the memo if there is one and are read directly otherwise. Owned rows may
// differ in length, so the column is checked against its own row.
std::optional<CellDisplay> SheetCells::display_of(std::uint32_t col, std::uint32_t row) const {
  if (const auto* live = std::get_if<LiveCells>(&source)) {
    if (live->memo) return live->memo->look(*live, col, row).display;
    return sheet_cell_display_at(*live, col, row);
  }
  const auto& owned = std::get<OwnedCells>(source);
  if (row >= owned.rows.size() || col >= owned.rows[row].size()) return std::nullopt;
  return owned.rows[row][col];
}

// Owned cells carry no borders, so the answer for them is none.
std::optional<zuzi_dez::CellBorder> SheetCells::borders_of(std::uint32_t col, std::uint32_t row) const {
  if (const auto* live = std::get_if<LiveCells>(&source)) {
    if (live->memo) return live->memo->look(*live, col, row).borders;
    return sheet_cell_borders_at(*live, col, row);
  }
  return std::nullopt;
}

std::optional<zuzi_dez::Rgba> SheetCells::fill_of(std::uint32_t col, std::uint32_t row) const {
  if (const auto* live = std::get_if<LiveCells>(&source)) {
    if (live->memo) return live->memo->look(*live, col, row).fill;
    return sheet_cell_fill_at(*live, col, row);
  }
  return std::nullopt;
}

// Lists at most `kMaxSheetTabs` sheets. At least one tab is reported as visible, even if the view
// says 0.
dozu_du::SheetTabsState sheet_tab_labels(std::span<const zuzi_dez::Worksheet> sheets, std::size_t active,
                                         std::uint16_t first, std::uint16_t visible) {
  dozu_du::SheetTabsState state;
  state.tabs.reserve(std::min(sheets.size(), dozu_du::kMaxSheetTabs));
  for (std::size_t i = 0; i < sheets.size() && i < dozu_du::kMaxSheetTabs; ++i) {
    // The shift binds tighter than the |, so the id is 0x40000000 combined with the position plus
    // one: the first tab is 0x40000001.
    state.tabs.push_back(
        dozu_du::TabEntry{sheets[i].name, (static_cast<std::uint64_t>(i + 1)) | 0x4000u << 16});
  }
  state.active = static_cast<std::uint16_t>(std::min<std::size_t>(active, 65535));
  state.scroll = first;
  state.visible = std::max<std::uint16_t>(visible, 1);
  return state;
}

// Returns the first match in the order given, which need not be the order of the sheets. The
// ending test leaves out entries such as "xl/worksheets/_rels/sheet1.xml.rels".
std::optional<std::string> first_worksheet_entry(std::span<const std::string> entry_names) {
  for (const std::string& raw : entry_names) {
    const std::string name = velm_base::to_utf8_lossy(raw);
    // The test runs on a repaired UTF-8 copy, but the raw name is returned so that it still
    // matches the entry in the package.
    if (name.find("worksheets/") != std::string::npos && name.ends_with(".xml")) return raw;
  }
  return std::nullopt;
}

// Translates a cell's display into drawing terms, with the font size multiplied by the source's
// zoom. A vertical alignment other than top or centre is drawn at the bottom.
std::optional<dozu_du::CellView> ModelCellSource::cell_view(std::uint32_t col, std::uint32_t row) const {
  std::optional<CellDisplay> display = cells_.display_of(col, row);
  if (!display) return std::nullopt;
  dozu_du::CellView view;
  view.text = std::move(display->text);
  view.font = dozu_du::DocFont{std::move(display->font_family), display->font_size * zoom_, display->bold,
                               display->italic, display->underline};
  if (display->color) view.colour = velm_base::opaque(*display->color);
  view.wrap = display->wrap;
  view.valign = display->v_align == zuzi_dez::VerticalAlign::Top      ? dozu_du::VAlign::Top
                : display->v_align == zuzi_dez::VerticalAlign::Center ? dozu_du::VAlign::Center
                                                                      : dozu_du::VAlign::Bottom;
  // A cell without a horizontal alignment is treated as General, which decides by content: numbers
  // go right, text goes left and other classes are centred.
  zuzi_dez::HorizontalAlign align = display->h_align.value_or(zuzi_dez::HorizontalAlign::General);
  switch (align) {
    case zuzi_dez::HorizontalAlign::Left:
      view.halign = dozu_du::HAlign::Left;
      break;
    case zuzi_dez::HorizontalAlign::Center:
      view.halign = dozu_du::HAlign::Center;
      break;
    case zuzi_dez::HorizontalAlign::Right:
      view.halign = dozu_du::HAlign::Right;
      break;
    case zuzi_dez::HorizontalAlign::General:
      view.halign = display->value_class == zuzi_dez::DisplayClass::Number ? dozu_du::HAlign::Right
                    : display->value_class == zuzi_dez::DisplayClass::Text ? dozu_du::HAlign::Left
                                                                           : dozu_du::HAlign::Center;
      break;
  }
  return view;
}

// Each side is converted on its own, so a cell with just a bottom line gets three empty edges and
// one set.
std::optional<dozu_du::CellBorders> ModelCellSource::cell_borders(std::uint32_t col,
                                                                  std::uint32_t row) const {
  const std::optional<zuzi_dez::CellBorder> record = cells_.borders_of(col, row);
  if (!record) return std::nullopt;
  return dozu_du::CellBorders{edge_of(record->left), edge_of(record->right), edge_of(record->top),
                              edge_of(record->bottom)};
}

std::optional<dozu_du::Rgba> ModelCellSource::cell_fill(std::uint32_t col, std::uint32_t row) const {
  const std::optional<zuzi_dez::Rgba> fill = cells_.fill_of(col, row);
  if (!fill) return std::nullopt;
  return velm_base::opaque(*fill);
}

}  // namespace viewer::sheet
