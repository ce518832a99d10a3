/*
 * Draws one page of a laid-out document into an area of a picture and tints a block of table cells
 * on it. The request is split into a path and numbers, the document is loaded, a table is picked
 * by position, and the two corner cells are looked up among the layout's cell boxes. The block and
 * its rectangles are derived from those corners. Each step that can return false comes before the
 * first drawing call on the target, so a refused request leaves the picture as it was.
 */
#include "viewer/oracles/ui_oracle/cell_doc.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "viewer/doc_state/cell_block.hpp"
#include "velm_layout/font_resolution.hpp"
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"
#include "viewer/oracles/ui_oracle/picture.hpp"
#include "viewer/render/page_drawings.hpp"
#include "viewer/render/page_raster.hpp"
#include "viewer/render/paper_colours.hpp"

namespace viewer::ui_oracle {

namespace {

// Optionally signed decimal pieces split at ",", up to the first that does
// not parse.
std::vector<std::int64_t> block_numbers(std::string_view block) {
  // Stops without reporting an error: "1,2,x,4" gives just 1 and 2, and the caller notices through
  // the count.
  std::vector<std::int64_t> numbers;
  // The comma position is clamped to the end of the text, so after the last piece start becomes
  // size + 1 and the loop ends.
  for (std::size_t start = 0; start <= block.size();) {
    const std::size_t comma = std::min(block.find(',', start), block.size());
    std::string_view piece = block.substr(start, comma - start);
    // from_chars accepts a minus sign but not a plus, so the plus is removed first.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The end test rejects pieces such as "12a", where from_chars succeeds on the leading digits
    // alone.
    if (piece.empty() || error != std::errc{} || end != piece.data() + piece.size()) break;
    numbers.push_back(value);
    start = comma + 1;
  }
  return numbers;
}

// Returns a pointer into the given vector, valid only as long as that vector is unchanged, or null
// if no box has exactly this table, row and column. Negative positions are turned away first
// because the cast would wrap -1 to a huge index.
const velm_layout::CellBox* find_cell(const std::vector<velm_layout::CellBox>& cells, std::uint64_t table,
                                 std::int64_t row, std::int64_t col) {
  if (row < 0 || col < 0) return nullptr;
  for (const velm_layout::CellBox& cell : cells)
    if (cell.table_key == table && cell.row == static_cast<std::uint64_t>(row) &&
        cell.col == static_cast<std::uint64_t>(col))
      return &cell;
  return nullptr;
}

}  // namespace

bool render_cell_doc(std::string_view request, render::Pixmap& target, const dozu_du::Rect& area,
                     const dozu_du::Theme& theme, bool dark_paper) {
  // Without a bar, substr takes the whole request as the path, and the block falls back to the
  // cell at row 0, column 0.
  const std::size_t bar = request.find('|');
  const std::string path(request.substr(0, bar));
  const std::string_view block_text = bar == std::string_view::npos ? "0,0,0,0" : request.substr(bar + 1);
  const std::vector<std::int64_t> numbers = block_numbers(block_text);
  if (numbers.size() != 4 && numbers.size() != 5) {
    fmt::print(stderr, "--cell-doc: khối phải là 'r0,c0,r1,c1[,bảng]' — nhận {}\n", block_text);
    return false;
  }
  const auto opened = oracles::load_and_layout_or_why(path, "cell-doc");
  if (!opened) {
    if (opened.error() == oracles::DocLoadFailure::Refused) {
      fmt::print(stderr, "--cell-doc: velm-doc từ chối {}\n", path);
    } else {
      fmt::print(stderr, "--cell-doc: không mở được {}\n", path);
    }
    return false;
  }
  const std::unique_ptr<doc_state::DocState>& doc = *opened;
  const velm_layout::DocLayout& laid = doc->layout;
  if (laid.pages.empty()) {
    fmt::print(stderr, "--cell-doc: {} không có trang nào\n", path);
    return false;
  }
  // The fifth number is a zero-based position among the distinct table keys in ascending order,
  // not a key. Boxes with keys 40, 7, 7 and 12 give the list 7, 12, 40, so position 1 picks key
  // 12.
  std::vector<std::uint64_t> tables;
  for (const velm_layout::CellBox& cell : laid.cell_boxes) tables.push_back(cell.table_key);
  std::ranges::sort(tables);
  tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
  const std::int64_t position = numbers.size() == 5 ? numbers[4] : 0;
  // Also catches a document without tables, where even the default position 0 is out of range. The
  // sign is tested before the cast for the same reason as in find_cell.
  if (position < 0 || static_cast<std::uint64_t>(position) >= tables.size()) {
    fmt::print(stderr, "--cell-doc: {} chỉ có {} bảng\n", path, tables.size());
    return false;
  }
  const std::uint64_t key = tables[static_cast<std::size_t>(position)];
  const velm_layout::CellBox* first = find_cell(laid.cell_boxes, key, numbers[0], numbers[1]);
  if (first == nullptr) {
    fmt::print(stderr, "--cell-doc: bảng {} không có ô ({},{})\n", key, numbers[0], numbers[1]);
    return false;
  }
  const velm_layout::CellBox* last = find_cell(laid.cell_boxes, key, numbers[2], numbers[3]);
  if (last == nullptr) {
    fmt::print(stderr, "--cell-doc: bảng {} không có ô ({},{})\n", key, numbers[2], numbers[3]);
    return false;
  }
  const std::optional<doc_state::CellBlock> block = doc_state::cell_block_of(laid.cell_boxes, *first, *last);
  if (!block) {
    fmt::print(stderr, "--cell-doc: hai ô không cùng một bảng\n");
    return false;
  }

  const std::uint64_t page = first->page;
  // Both sides are kept at 1 or more because they are divisors below.
  const float page_w = static_cast<float>(std::max(laid.page_width, 1));
  const float page_h = static_cast<float>(std::max(laid.page_height, 1));
  const float area_w = area.x1 - area.x0;
  // The page takes at most 76% of the area's width, and its height leaves 24 above and 24 below.
  // An area of 1000 by 848 with a page of 800 by 1000 gives 0.95 by width and 0.8 by height, so
  // the scale is 0.8.
  const float by_width = 0.76f * area_w / page_w;
  const float by_height = std::max(1.0f, (area.y1 - area.y0) - 48.0f) / page_h;
  // std::min would return a NaN first argument, hence the separate test.
  const float scale = std::isnan(by_width) ? by_height : std::min(by_width, by_height);
  dozu_du::DarkPaper dark;
  render::RgbaF paper = velm_base::to_float(theme.color(dozu_du::ThemeToken::DocumentPage));
  if (dark_paper) {
    dark = {true, theme.color(dozu_du::ThemeToken::DocumentDarkPaperText),
            theme.color(dozu_du::ThemeToken::DocumentDarkPaperPage)};
    paper = velm_base::to_float(dark.paper);
  }
  const render::FaceMap faces = velm_layout::snapshot_font_faces(doc->ctx.fonts);
  const auto picture = render::render_page_pixmap(laid, static_cast<std::size_t>(page), faces,
                                                  render::PageDrawings{}, paper, dark, scale);
  if (!picture) {
    fmt::print(stderr, "--cell-doc: không mở được {}\n", path);
    return false;
  }
  // Rounded to whole pixels so that the finished page picture is copied without being resampled
  // between pixels.
  const double x = std::round(area.x0 + (area_w - scale * page_w) / 2.0f);
  const double y = std::round(area.y0 + 24.0f);
  // Limited to the page being drawn. The rectangles are in page units, so they need the same scale
  // and offset as the page picture to land on its cells.
  const std::vector<doc_state::PageRect> rects =
      doc_state::cell_block_rects(laid.cell_boxes, *block, page, page);
  {
    const render::CairoContext context = target.context();
    cairo_t* cr = context.get();
    cairo_set_source_surface(cr, picture->surface(), x, y);
    cairo_paint(cr);
    // The page's own colours stay readable under the tint: multiply on light
    // paper, screen on dark paper.
    const render::SelectionColors colours = render::selection_colors(theme);
    // Set only after the page is painted; otherwise the page itself would be blended with what the
    // target already holds.
    cairo_set_operator(cr, dark_paper ? CAIRO_OPERATOR_SCREEN : CAIRO_OPERATOR_MULTIPLY);
    render::set_source(cr, colours.selection);
    for (const doc_state::PageRect& rect : rects)
      cairo_rectangle(cr, x + rect.x * scale, y + rect.y * scale, rect.width * scale, rect.height * scale);
    // One fill for all the rectangles together, so that overlapping ones are not tinted twice.
    cairo_fill(cr);
  }
  // Block bounds are inclusive, hence the + 1: rows 1 to 3 are three rows. The last number counts
  // the rectangles painted, which can differ from the number of grid cells.
  fmt::print("CELL-DOC {} bảng {} trang {} khối r{}..={} c{}..={} = {}×{} ô lưới ({} ô tô)\n", path, key,
             page + 1, block->row0, block->row1, block->col0, block->col1, block->row1 - block->row0 + 1,
             block->col1 - block->col0 + 1, rects.size());
  return true;
}

}  // namespace viewer::ui_oracle
