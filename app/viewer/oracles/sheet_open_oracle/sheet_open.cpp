/*
 * Opens one workbook and compares several independent readings of it: the text and alignment of
 * its cells, a painted frame of the first sheet at scales 1 and 2, and the hidden rows, hidden
 * columns and font names found in the raw XML. sheet_open_oracle_run drives the sequence and fills
 * one report; check_scale paints a frame and hands it to check_frame, which works from the frame's
 * hit regions and draw commands. A package that will not open is sorted into a refusal, when a
 * worksheet part is damaged, or a failure. Later checks still run after a failed one, and the
 * report keeps the last failure set.
 */
#include "viewer/oracles/sheet_open_oracle/sheet_open.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include <dozu_du/frame.hpp>
#include <dozu_du/grid_axis.hpp>
#include <dozu_du/grid_geometry.hpp>
#include <dozu_du/theme.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/reader.hpp>
#include <zuzi_dez/errors.hpp>
#include <zuzi_dez/model.hpp>
#include <zuzi_dez/styles.hpp>
#include <zuzi_dez/xlsx.hpp>

#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/oracle_runner/mutant.hpp"
#include "viewer/oracles/sheet_open_oracle/hidden_rows.hpp"
#include "viewer/oracles/sheet_open_oracle/sheet_corpus.hpp"
#include "viewer/sheet/cell_text.hpp"
#include "viewer/sheet/screen.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/ui/chrome/ui_state.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::oracles {

namespace {

using Clock = std::chrono::steady_clock;
using dozu_du::CellAddr;
using dozu_du::GridHitKind;
using dozu_du::Rect;
using dozu_du::WidgetKind;

// A row at least this tall (times the scale) carries its number.
constexpr float kNormalRowPx = 13.0f;
// A merged area smaller than this on either side is left out of the line test.
constexpr float kMergeLineTestPx = 4.0f;

using FontKey = std::tuple<std::string, bool, bool, bool>;

std::string font_key_text(const FontKey& key) {
  return fmt::format("(\"{}\", {}, {}, {})", std::get<0>(key), std::get<1>(key), std::get<2>(key),
                     std::get<3>(key));
}

// Fonts are compared by family and three style flags alone; fonts that differ in anything else
// count as equal.
FontKey key_of(const zuzi_dez::CellFont& font) {
  return {font.family, font.bold, font.italic, font.underline};
}

std::string cell_addr_text(std::uint32_t col, std::uint32_t row) {
  return fmt::format("CellAddr {{ col: {}, row: {} }}", col, row);
}

// The text in quoted form, with quotes and backslashes escaped.
std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The alignment a display record is drawn with: its own, else by the kind
// of value (text left, numbers right, the rest centred).
sheet::TextAlign resolved_align(const sheet::CellDisplay& display) {
  // A missing alignment is treated as General, and both go on to the value class: a number with no
  // alignment of its own resolves to Right.
  switch (display.h_align.value_or(zuzi_dez::HorizontalAlign::General)) {
    case zuzi_dez::HorizontalAlign::Left:
      return sheet::TextAlign::Left;
    case zuzi_dez::HorizontalAlign::Center:
      return sheet::TextAlign::Centre;
    case zuzi_dez::HorizontalAlign::Right:
      return sheet::TextAlign::Right;
    case zuzi_dez::HorizontalAlign::General:
      break;
  }
  switch (display.value_class) {
    case zuzi_dez::DisplayClass::Text:
      return sheet::TextAlign::Left;
    case zuzi_dez::DisplayClass::Number:
      return sheet::TextAlign::Right;
    case zuzi_dez::DisplayClass::Other:
      break;
  }
  return sheet::TextAlign::Centre;
}

// Right and bottom edges are excluded, so a point on the border of two adjoining rectangles
// belongs to one of them only.
bool contains_point(const Rect& rect, float x, float y) {
  return rect.x0 <= x && x < rect.x1 && rect.y0 <= y && y < rect.y1;
}

// Edges are drawn on whole pixels while cell rectangles keep their
// fractions: half a pixel either way still counts as inside.
constexpr float kEdgeSlackPx = 0.5f;

// With slack 0.5, an edge starting at 9.6 still lies inside a cell starting at 10.0, since the
// limit becomes 9.5.
bool inside(const Rect& inner, const Rect& outer, float slack = 0.0f) {
  return inner.x0 >= outer.x0 - slack && inner.x1 <= outer.x1 + slack && inner.y0 >= outer.y0 - slack &&
         inner.y1 <= outer.y1 + slack;
}

// Whether a refused open comes from a damaged worksheet part: the refusal
// text when so.
std::optional<std::string> damaged_worksheet(const std::filesystem::path& path,
                                             const std::string& session_error) {
  // The first read's bytes were moved into the failed open, so the package is read again. An empty
  // result means the refusal could not be traced to a worksheet part, and the caller then reports
  // a plain failure.
  auto bytes = doc_state::read_package_file(path);
  if (!bytes) return std::nullopt;
  auto archive = velm_opc::open_zip(std::move(*bytes));
  if (!archive) return std::nullopt;
  for (const velm_opc::ZipEntry& entry : archive->entries) {
    // Relationship files under worksheets/ end in ".rels", so the suffix test passes them by.
    if (entry.name.find("worksheets/") == std::string::npos || !entry.name.ends_with(".xml")) continue;
    const auto part = velm_opc::read_part(*archive, entry.name);
    if (!part || velm_opc::as_text(*part).find("<worksheet") == std::string_view::npos) {
      return fmt::format("{} không đọc lại được / không có thẻ gốc <worksheet> ({})", entry.name,
                         session_error);
    }
  }
  return std::nullopt;
}

// What one scale's check found. The counts may be half filled when `failure` is set, so the caller
// copies them only when it is empty.
struct ScaleOutcome {
  std::optional<std::string> failure;
  SheetFrameCounts counts;
  std::uint64_t text_draws = 0;
  std::uint64_t non_normal_draws = 0;
  std::uint64_t bordered_cells = 0;
};

// Asks the grid model first and then the live cells, so text the model does not give for a
// position can still be found. The result is empty when neither has any.
std::optional<std::string> display_text_at(const sheet::SheetGridModel& model, const sheet::LiveCells& live,
                                           std::uint32_t col, std::uint32_t row) {
  if (auto shown = model.cells.display_of(col, row)) return shown->text;
  if (auto shown = sheet::sheet_cell_display_at(live, col, row)) return shown->text;
  return std::nullopt;
}

// Steps 2 to 9 of one scale's frame check; the first failure ends them.
std::optional<std::string> check_frame(const sheet::SheetGridModel& model, const dozu_du::Frame& frame,
                                       const sheet::LiveCells& live, float scale, ScaleOutcome& out,
                                       std::vector<std::uint32_t>& row_headers,
                                       std::vector<std::uint32_t>& col_headers) {
  const dozu_du::GridGeometry& geometry = model.geometry;
  // The first cell region registered by the grid gives the cell area; the views, merge rectangles
  // and cell rectangles below are all measured against it.
  std::optional<Rect> area;
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (region.id.kind() == WidgetKind::Grid && region.id.grid_hit().kind == GridHitKind::Cell) {
      area = region.rect;
      break;
    }
  }
  if (!area) return std::string("khung hình không có vùng ô");
  // Visibility is worked out from the geometry and not from what was painted, which gives the
  // registered headers something independent to be held against.
  const dozu_du::AxisView col_view = dozu_du::grid_column_view(geometry, *area);
  const dozu_du::AxisView row_view = dozu_du::grid_row_view(geometry, *area);
  const std::vector<std::uint32_t> visible_cols = dozu_du::axis_visible_indices(col_view);
  const std::vector<std::uint32_t> visible_rows = dozu_du::axis_visible_indices(row_view);
  const std::set<std::uint32_t> col_set(visible_cols.begin(), visible_cols.end());
  const std::set<std::uint32_t> row_set(visible_rows.begin(), visible_rows.end());

  // Each painted header must belong to a visible index. The indices are also left in the caller's
  // vectors, which check_scale later holds against the hidden rows and columns.
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (region.id.kind() != WidgetKind::Grid) continue;
    const dozu_du::GridHit hit = region.id.grid_hit();
    if (hit.kind == GridHitKind::ColHeader) {
      if (!col_set.contains(hit.index))
        return fmt::format("header cột {} vẽ mà model không khai nhìn thấy", hit.index);
      col_headers.push_back(hit.index);
    } else if (hit.kind == GridHitKind::RowHeader) {
      if (!row_set.contains(hit.index))
        return fmt::format("header hàng {} vẽ mà model không khai nhìn thấy", hit.index);
      row_headers.push_back(hit.index);
    }
  }
  out.counts.col_headers = col_headers.size();
  out.counts.row_headers = row_headers.size();

  // The reverse check, by number only: at scale 2 the limit is 26 px, so a 40 px row must be
  // matched by a header while a 20 px row may go without one.
  if (!visible_rows.empty()) {
    std::uint64_t normal = 0;
    for (const std::uint32_t row : visible_rows) {
      const auto span = dozu_du::axis_view_span(row_view, row);
      if (span && span->second - span->first >= kNormalRowPx * scale) ++normal;
    }
    if (normal > row_headers.size()) {
      return fmt::format(
          "{} header hàng đăng ký / {} hàng thường (≥ {} px) nhìn thấy ở hệ số {} — hàng thường mất số hàng",
          row_headers.size(), normal, kNormalRowPx * scale, scale);
    }
  }

  struct VisibleMerge {
    dozu_du::CellRange range;
    std::optional<Rect> rect;
  };
  std::vector<VisibleMerge> merges;
  // minmax needs a non-empty range, so with no visible column or row the merge list stays empty
  // and the merge checks below have nothing to do.
  if (!visible_cols.empty() && !visible_rows.empty()) {
    const auto [c_lo, c_hi] = std::ranges::minmax(visible_cols);
    const auto [r_lo, r_hi] = std::ranges::minmax(visible_rows);
    for (const dozu_du::CellRange& range : dozu_du::grid_merges_in(geometry.merges, c_lo, c_hi, r_lo, r_hi)) {
      merges.push_back(
          {range, dozu_du::grid_range_rect(geometry, *area, range.c0, range.r0, range.c1, range.r1)});
    }
  }
  out.counts.merges_visible = merges.size();

  std::vector<Rect> grid_lines;
  for (const dozu_du::DrawCmd& command : frame.commands) {
    if (const auto* fill = std::get_if<dozu_du::cmd::Rect>(&command);
        fill && fill->fill == dozu_du::ThemeToken::GridLine)
      grid_lines.push_back(fill->r);
  }
  for (const VisibleMerge& merge : merges) {
    // Written as "not greater" so that a NaN size is skipped as well. Above 4 px the centre lies
    // more than 2 px from each side, clear of lines drawn along the border.
    if (!merge.rect || !(merge.rect->width() > kMergeLineTestPx) ||
        !(merge.rect->height() > kMergeLineTestPx))
      continue;
    const float cx = (merge.rect->x0 + merge.rect->x1) / 2.0f;
    const float cy = (merge.rect->y0 + merge.rect->y1) / 2.0f;
    for (const Rect& line : grid_lines) {
      // A merge spanning x 10 to 50 and y 20 to 60 has its centre at (30, 40); a line covering x
      // 30 to 31 and y 0 to 100 contains that point and fails the frame.
      if (line.width() > 0.0f && line.height() > 0.0f && contains_point(line, cx, cy)) {
        return fmt::format("đường kẻ cắt qua tâm vùng gộp {}..{}",
                           cell_addr_text(merge.range.c0, merge.range.r0),
                           cell_addr_text(merge.range.c1, merge.range.r1));
      }
    }
  }

  // Only the top left cell of a merge may show its text. The other cells it covers can still hold
  // values, and each such text is searched for among the draws that start inside the merge.
  for (const VisibleMerge& merge : merges) {
    const std::string top_left = display_text_at(model, live, merge.range.c0, merge.range.r0).value_or("");
    for (std::uint32_t row = merge.range.r0; row <= merge.range.r1; ++row) {
      for (std::uint32_t col = merge.range.c0; col <= merge.range.c1; ++col) {
        if (col == merge.range.c0 && row == merge.range.r0) continue;
        const auto text = display_text_at(model, live, col, row);
        // Text equal to the top left cell's is skipped, because a match could not be told apart
        // from that cell's own draw.
        if (!text || text->empty() || *text == top_left) continue;
        // Counted before the rectangle test, so a merge without a valid rectangle still adds to
        // the tally though no draws are searched for it.
        ++out.counts.swallowed_checked;
        if (!merge.rect || !dozu_du::rect_is_valid(*merge.rect)) continue;
        for (const dozu_du::DrawCmd& command : frame.commands) {
          const auto* run = std::get_if<dozu_du::cmd::DocText>(&command);
          if (run && run->s == *text && contains_point(*merge.rect, run->at.x, run->at.y)) {
            return fmt::format("chữ {} của ô bị nuốt {} vẽ trong vùng gộp", quoted_text(*text),
                               cell_addr_text(col, row));
          }
        }
      }
    }
  }

  // The border and font checks need the workbook's styles, so they run only when the model draws
  // from live cells.
  if (const auto* cells = std::get_if<sheet::LiveCells>(&model.cells.source)) {
    const zuzi_dez::Workbook& workbook = *cells->workbook;
    // An index past the last sheet gives null; no cell is then found, and only the default font is
    // expected.
    const zuzi_dez::Worksheet* ws =
        cells->sheet < workbook.sheets.size() ? &workbook.sheets[cells->sheet] : nullptr;
    const FontKey default_key = workbook.styles.fonts.empty() ? FontKey{"Calibri", false, false, false}
                                                              : key_of(workbook.styles.fonts.front());
    // Starts with the workbook's first font, so text drawn in the default is accepted even if no
    // visible stored cell uses it.
    std::set<FontKey> expected{default_key};
    std::vector<Rect> literal_fills;
    for (const dozu_du::DrawCmd& command : frame.commands) {
      // Border edges are document-colour fills: their own colour, or the
      // document's text colour for an automatic one.
      if (const auto* fill = std::get_if<dozu_du::cmd::DocRect>(&command)) literal_fills.push_back(fill->r);
    }
    for (const std::uint32_t row : visible_rows) {
      for (const std::uint32_t col : visible_cols) {
        // CellKey takes the row first, unlike the (col, row) order of the display and geometry
        // calls here. Positions with no stored cell add neither a font nor a border.
        const auto stored = ws ? ws->cells.find(zuzi_dez::CellKey{row, col}) : std::nullopt;
        if (!stored) continue;
        // Has to stay above the border tests: cells they skip, such as borderless, merged or
        // partly visible ones, can still draw text, and their fonts must be expected.
        expected.insert(key_of(zuzi_dez::font_for_xf(workbook.styles, stored->style())));
        const auto border = sheet::sheet_cell_borders_at(*cells, col, row);
        if (!border || (!border->left && !border->right && !border->top && !border->bottom)) continue;
        // Borders are tested only on unmerged cells lying wholly in the area. A merge hands its
        // edges to a larger rectangle, and a clipped cell may have its edge outside the frame.
        if (geometry.merges.lookup(col, row)) continue;
        const auto own = dozu_du::grid_cell_rect_merged(geometry, *area, col, row);
        const auto merged = dozu_du::grid_merged_cell_rect(geometry, *area, col, row);
        if (!own || !merged || !(*own == *merged) || !inside(*own, *area)) continue;
        // One fill within half a pixel of the cell is enough; which side it lies on, and its
        // colour, are not compared.
        const bool edge =
            std::ranges::any_of(literal_fills, [&](const Rect& r) { return inside(r, *own, kEdgeSlackPx); });
        if (!edge)
          return fmt::format("ô {} khai viền trong styles.xml mà khung hình không kẻ cạnh nào",
                             cell_addr_text(col, row));
        ++out.bordered_cells;
      }
    }
    // Runs after the cell loop because `expected` is complete only once all visible cells have
    // added their fonts.
    for (const dozu_du::DrawCmd& command : frame.commands) {
      const auto* run = std::get_if<dozu_du::cmd::DocText>(&command);
      if (!run) continue;
      const FontKey key{run->font.family, run->font.bold, run->font.italic, run->font.underline};
      if (!expected.contains(key))
        return fmt::format("vẽ chữ ô bằng font {} mà styles.xml không khai cho ô nhìn thấy nào",
                           font_key_text(key));
      ++out.text_draws;
      if (key != default_key) ++out.non_normal_draws;
    }
  }
  return std::nullopt;
}

// Paints the default view at the given scale and checks the frame, then holds the headers it
// registered against the hidden rows and columns in the first sheet's XML. The painter must have
// been built for the same scale.
ScaleOutcome check_scale(const sheet::WorkbookLoad& load, const ui::painter::Painter& painter, float scale) {
  ScaleOutcome out;
  const sheet::SheetGridModel model =
      sheet::sheet_grid_model_at(load.workbook, load.values, sheet::SheetView{}, scale);
  // On the heap: optimising, GCC 12 loses track of a state this large on the
  // stack and warns that its members' destructors may read them unset.
  const auto ui_state = std::make_unique<const ui::UiState>();
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  const sheet::SheetScreenInput input{model, std::nullopt, std::nullopt, false,
                                      true,  false,        false,        ui_state.get()};
  sheet::paint_sheet_screen(frame, input, Rect{0.0f, 0.0f, kSheetFrameWidth, kSheetFrameHeight}, painter);
  // Sheet 0 here, matching the first sheet whose XML is read below.
  const sheet::LiveCells live{load.workbook, load.values, 0};
  std::vector<std::uint32_t> row_headers;
  std::vector<std::uint32_t> col_headers;
  if (auto failure = check_frame(model, frame, live, scale, out, row_headers, col_headers)) {
    out.failure = fmt::format("khung hình @{}: {}", scale, *failure);
    return out;
  }
  const zuzi_dez::Workbook& workbook = *load.workbook;
  // A part whose text cannot be had becomes null, and the hidden check is then left out for this
  // scale.
  const auto first_part =
      workbook.sheets.empty()
          ? std::shared_ptr<const std::string>{}
          : zuzi_dez::sheet_part_text(workbook, workbook.sheets.front()).value_or(nullptr);
  if (first_part) {
    const HiddenRowsCols hidden = read_hidden_rows_cols(*first_part);
    // With the mutant on, hidden rows are added as if their headers had been painted, so a sheet
    // that has any must fail below. This shows that the check is able to fail.
    if (mutant_on(kSheetOpenMutant))
      row_headers.insert(row_headers.end(), hidden.rows.begin(), hidden.rows.end());
    for (const std::uint32_t row : row_headers) {
      if (hidden.rows.contains(row)) {
        out.failure = fmt::format("hidden-rows @{}: header hàng {} đăng ký cho một hàng ẨN", scale, row);
        return out;
      }
    }
    for (const std::uint32_t col : col_headers) {
      if (hidden.cols.contains(col)) {
        out.failure = fmt::format("hidden-rows @{}: header cột {} đăng ký cho một cột ẨN", scale, col);
        return out;
      }
    }
  }
  return out;
}

// The font names "xl/styles.xml" declares, read with the pull reader.
std::expected<std::set<std::string>, velm_opc::PackageError> declared_font_names(
    const zuzi_dez::Workbook& workbook) {
  // A workbook without a styles part declares no names: nothing to compare.
  if (!velm_opc::has_part(workbook.package, "xl/styles.xml")) return std::set<std::string>{};
  const auto bytes = velm_opc::read_part(workbook.package, "xl/styles.xml");
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const std::string_view text = velm_opc::as_text(*bytes);
  std::set<std::string> names;
  for_each_raw_tag(text, [&names](std::string_view name, std::string_view tag) {
    // Matched in full, prefix included, unlike the row and col tags of read_hidden_rows_cols.
    if (name != "name") return;
    const auto element = velm_xmltree::parse_start_tag(tag);
    if (!element) return;
    if (auto value = velm_xmltree::attr_value(*element, "val")) names.insert(std::move(*value));
  });
  return names;
}

// Checks that the family the model gives each cell format occurs among the names in the raw styles
// part. `xfs_compared` becomes the number of formats on success and 0 on failure; with no declared
// names the report is left untouched.
void compare_raw_fonts(const zuzi_dez::Workbook& workbook, SheetOpenReport& report) {
  const auto names = declared_font_names(workbook);
  if (!names) {
    report.failure = fmt::format("cell-style/styles.xml: {}", velm_opc::display(names.error()));
    report.xfs_compared = 0;
    return;
  }
  if (names->empty()) return;
  const std::size_t count = workbook.styles.cell_formats.size();
  for (std::size_t index = 0; index < count; ++index) {
    const zuzi_dez::CellFont font = zuzi_dez::font_for_xf(workbook.styles, static_cast<std::uint32_t>(index));
    // The fallback family is accepted undeclared; check_frame uses the same one when the styles
    // hold no fonts.
    if (font.family == "Calibri" || names->contains(font.family)) continue;
    report.failure =
        fmt::format("cell-style/styles.xml: xf {} mang họ font {} mà styles.xml THÔ không khai tên ấy", index,
                    font.family);
    report.xfs_compared = 0;
    return;
  }
  report.xfs_compared = count;
}

}  // namespace

// Both painters are built once and lent to each run; the scales given here must agree with those
// passed to check_scale.
SheetOpenPainters::SheetOpenPainters()
    : scale1(std::make_unique<ui::painter::Painter>(dozu_du::defaults().light, 1.0f)),
      scale2(std::make_unique<ui::painter::Painter>(dozu_du::defaults().light, 2.0f)) {}
SheetOpenPainters::~SheetOpenPainters() = default;

// Never stops at a failed comparison: only an unreadable file or a package that will not open
// returns early. The checks share report.failure, and each new failure overwrites the previous
// one, so changing their order changes which message is seen.
SheetOpenReport sheet_open_oracle_run(const std::filesystem::path& path, const SheetOpenPainters& painters) {
  SheetOpenReport report;
  report.file_name = file_name_text(path);
  auto bytes = doc_state::read_package_file(path);
  if (!bytes) {
    report.failure = fmt::format("đọc: {}", bytes.error().detail);
    return report;
  }
  // The bytes are moved away here, which is why damaged_worksheet takes the path and not the
  // buffer.
  auto load = sheet::open_workbook_session(std::move(*bytes), sheet::today_serial());
  if (!load) {
    const std::string error = zuzi_dez::display(load.error());
    if (auto refusal = damaged_worksheet(path, error)) {
      report.refusal = std::move(refusal);
    } else {
      report.failure = fmt::format("mở: {}", error);
    }
    return report;
  }
  report.parse_ms = load->load_ms;
  report.calc_ms = load->calc_ms;
  const zuzi_dez::Workbook& workbook = *load->workbook;

  const auto geom_start = Clock::now();
  for (std::size_t index = 0; index < workbook.sheets.size(); ++index) {
    // Axes are built for each sheet, not just the painted one, so geom_ms and the merge total
    // cover the whole workbook.
    const dozu_du::GridGeometry geometry = sheet::build_sheet_axes(workbook, index, 1.0f);
    report.merges += geometry.merges.size();
  }
  report.geom_ms = whole_ms_since(geom_start);

  const auto scan_start = Clock::now();
  std::uint64_t mismatches = 0;
  for (std::size_t index = 0; index < workbook.sheets.size(); ++index) {
    const sheet::CellContext context{workbook, *load->values, index};
    const sheet::LiveCells live{load->workbook, load->values, index};
    for (auto it = workbook.sheets[index].cells.begin(); it != workbook.sheets[index].cells.end(); ++it) {
      const zuzi_dez::CellKey key = it.view().key();
      ++report.cells;
      // The two calls take their position in opposite orders, row then column here and column then
      // row below. Swapping one would compare different cells.
      const auto first = sheet::cell_display_text(context, key.row, key.col);
      const auto second = sheet::sheet_cell_display_at(live, key.col, key.row);
      // A stored cell that neither path shows is agreement: it adds to `cells` but to neither
      // `shown` nor the mismatches. A cell shown by one path alone is a mismatch.
      if (!first && !second) continue;
      if (first && second && first->text == second->text && first->align == resolved_align(*second)) {
        ++report.shown;
      } else {
        ++mismatches;
      }
    }
  }
  report.scan_ms = whole_ms_since(scan_start);

  const ScaleOutcome one = check_scale(*load, *painters.scale1, 1.0f);
  if (one.failure) {
    report.failure = one.failure;
  } else {
    report.frame = one.counts;
    report.text_draws = one.text_draws;
    report.non_normal_draws = one.non_normal_draws;
    report.bordered_cells = one.bordered_cells;
  }
  // Runs even when scale 1 failed, and a failure here replaces that one's message. On success only
  // the row header count is kept from this scale.
  const ScaleOutcome two = check_scale(*load, *painters.scale2, 2.0f);
  if (two.failure) {
    report.failure = two.failure;
  } else {
    report.row_headers_x2 = two.counts.row_headers;
  }

  std::optional<std::string> hidden_failure;
  for (std::size_t index = 0; index < workbook.sheets.size(); ++index) {
    const zuzi_dez::Worksheet& ws = workbook.sheets[index];
    const auto part = zuzi_dez::sheet_part_text(workbook, ws).value_or(nullptr);
    if (!part) continue;
    // Each sheet gets its own model at scale 1, so hidden rows and columns are checked beyond the
    // first sheet, the only one the frame checks paint.
    sheet::SheetView view;
    view.sheet = index;
    const sheet::SheetGridModel model = sheet::sheet_grid_model_at(load->workbook, load->values, view, 1.0f);
    const HiddenRowsCols hidden = read_hidden_rows_cols(*part);
    report.hidden_rows += hidden.rows.size();
    report.hidden_cols += hidden.cols.size();
    // After the first failure the remaining sheets still add to the hidden totals but are no
    // longer compared.
    if (hidden_failure) continue;
    for (const std::uint32_t row : hidden.rows) {
      // The XML may hide rows past the end of the model's axis; those have no size to look up.
      if (row >= model.geometry.rows.count) continue;
      const float size = dozu_du::axis_size_of(model.geometry.rows, row);
      // Compared with exactly zero: a hidden row has to take no space at all, so even a size of
      // 0.5 px fails.
      if (size != 0.0f) {
        hidden_failure = fmt::format("sheet {}: hàng {} khai hidden=\"1\" trong XML mà bề dày {} px ≠ 0",
                                     index, row, size);
        break;
      }
    }
    if (hidden_failure) continue;
    for (const std::uint32_t col : hidden.cols) {
      if (col >= model.geometry.columns.count) continue;
      const float size = dozu_du::axis_size_of(model.geometry.columns, col);
      if (size != 0.0f) {
        hidden_failure = fmt::format("sheet {}: cột {} khai hidden=\"1\" trong XML mà bề rộng {} px ≠ 0",
                                     index, col, size);
        break;
      }
    }
  }
  if (hidden_failure) report.failure = hidden_failure;

  compare_raw_fonts(workbook, report);
  // Set last, so a mismatch between the two cell readings takes the place of any other failure
  // message.
  if (mismatches != 0) report.failure = fmt::format("danh tính: {} ô cell() ≠ display_of()", mismatches);
  return report;
}

}  // namespace viewer::oracles
