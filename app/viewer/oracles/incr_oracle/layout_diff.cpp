/*
 * Finds the first place where two layouts disagree and describes it in a short text. The
 * comparison goes from coarse to fine: page size, section starts and page count, then the content
 * of each page, then the caret lines with their runs, and last the table cell boxes. Each list has
 * its length compared before its elements, which is what lets one index serve both sides. The
 * small predicates decide equality, while the callers build the message, candidate values first
 * and reference values second.
 */
#include "viewer/oracles/incr_oracle/layout_diff.hpp"

#include <cmath>
#include <cstddef>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace viewer::oracles {

namespace {

// Plain == is false for two NaN values, so they are accepted explicitly; otherwise a layout
// holding one would differ from its own copy. There is no tolerance, but 0 and -0 are equal.
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
// Shape geometry: a NaN there is a fault of its own, never equal.
bool same_strict(float a, float b) { return a == b; }

bool same_glyph(const velm_layout::PositionedGlyph& a, const velm_layout::PositionedGlyph& b) {
  return a.look == b.look && a.glyph_id == b.glyph_id && same(a.x, b.x) && same(a.y, b.y);
}

bool same_rect(const velm_layout::FillRect& a, const velm_layout::FillRect& b) {
  return same(a.x, b.x) && same(a.y, b.y) && same(a.w, b.w) && same(a.h, b.h);
}

bool same_image(const velm_layout::PlacedImage& a, const velm_layout::PlacedImage& b) {
  return same(a.x, b.x) && same(a.y, b.y) && same(a.w, b.w) && same(a.h, b.h) && a.drawing_id == b.drawing_id;
}

// A NaN in the box makes a shape differ even from an identical copy. The line width counts only
// when both shapes have a line: without one, widths 1 and 2 are still the same shape. Text is left
// to shape_text_differs.
bool same_shape(const velm_layout::PlacedShape& a, const velm_layout::PlacedShape& b) {
  const bool box =
      same_strict(a.x, b.x) && same_strict(a.y, b.y) && same_strict(a.w, b.w) && same_strict(a.h, b.h);
  const bool line = a.line.has_value() == b.line.has_value() &&
                    (!a.line || (*a.line == *b.line && same_strict(a.line_width, b.line_width)));
  return box && a.fill == b.fill && line && a.z_order == b.z_order && a.behind_text == b.behind_text;
}

bool shape_text_differs(const velm_layout::PlacedShape& a, const velm_layout::PlacedShape& b) {
  // Stands in for missing text, so a shape without text equals one whose text has no glyphs. Being
  // static, it can be bound by reference below.
  static const std::vector<velm_layout::PositionedGlyph> kNone;
  const auto& ga = a.text ? a.text->glyphs : kNone;
  const auto& gb = b.text ? b.text->glyphs : kNone;
  if (ga.size() != gb.size()) return true;
  for (std::size_t i = 0; i < ga.size(); ++i) {
    if (ga[i].glyph_id != gb[i].glyph_id || !same(ga[i].x, gb[i].x) || !same(ga[i].y, gb[i].y)) return true;
  }
  return false;
}

// Elements are paired by index, so the same glyphs in another order are a difference. Each size
// test has to stay ahead of its loop, because the loop runs to the size of `a` and indexes `b`
// with it.
std::optional<std::string> page_difference(std::size_t p, const velm_layout::LayoutPage& a,
                                           const velm_layout::LayoutPage& b) {
  if (a.glyphs.size() != b.glyphs.size())
    return fmt::format("p{} glyphs: {} vs {}", p, a.glyphs.size(), b.glyphs.size());
  for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
    const auto& ga = a.glyphs[i];
    const auto& gb = b.glyphs[i];
    if (!same_glyph(ga, gb)) {
      // Positions are printed with two decimals but compared exactly: 10.001 against 10.002 is
      // reported with 10.00 on both sides. A difference in `look` alone prints two equal triples.
      return fmt::format("p{} glyph{}: ({},{:.2f},{:.2f}) vs ({},{:.2f},{:.2f})", p, i, ga.glyph_id, ga.x,
                         ga.y, gb.glyph_id, gb.x, gb.y);
    }
  }
  if (a.rects.size() != b.rects.size())
    return fmt::format("p{} rects: {} vs {}", p, a.rects.size(), b.rects.size());
  for (std::size_t i = 0; i < a.rects.size(); ++i) {
    if (!same_rect(a.rects[i], b.rects[i])) return fmt::format("p{} rect{}", p, i);
  }
  if (a.images.size() != b.images.size())
    return fmt::format("p{} images: {} vs {}", p, a.images.size(), b.images.size());
  for (std::size_t i = 0; i < a.images.size(); ++i) {
    if (!same_image(a.images[i], b.images[i])) return fmt::format("p{} image{}", p, i);
  }
  if (a.shapes.size() != b.shapes.size())
    return fmt::format("p{} shapes: {} vs {}", p, a.shapes.size(), b.shapes.size());
  for (std::size_t i = 0; i < a.shapes.size(); ++i) {
    if (!same_shape(a.shapes[i], b.shapes[i])) return fmt::format("p{} shape{}", p, i);
    // Tested after the shape itself, so the "text" message means that box, fill, line and order
    // already agreed.
    if (shape_text_differs(a.shapes[i], b.shapes[i])) return fmt::format("p{} shape{} text", p, i);
  }
  return std::nullopt;
}

// Takes the lines along with the runs because a run's text is obtained through the line that owns
// it.
bool same_run(const velm_layout::LineBox& line_a, const velm_layout::RunBox& a,
              const velm_layout::LineBox& line_b, const velm_layout::RunBox& b) {
  return a.face_key == b.face_key && line_a.text_of(a) == line_b.text_of(b) && a.first_char == b.first_char &&
         a.end_char == b.end_char && same(a.x, b.x) && same(a.width, b.width) &&
         a.size_half_pt == b.size_half_pt;
}

// Includes the number of runs, on which the run loop in first_layout_difference depends for its
// index.
bool same_line_head(const velm_layout::LineBox& a, const velm_layout::LineBox& b) {
  return a.para_key == b.para_key && a.page == b.page && same(a.top, b.top) && same(a.height, b.height) &&
         same(a.x0, b.x0) && a.first_char == b.first_char && a.end_char == b.end_char &&
         a.runs.size() == b.runs.size();
}

// The paragraph keys are shown only for a cell that has lines: keys 4 and 6 give "Some((4, 6))", a
// cell without lines gives "None".
std::string paras_text(const velm_layout::CellBox& cell) {
  if (cell.has_lines == 0) return "None";
  return fmt::format("Some(({}, {}))", cell.first_para_key, cell.last_para_key);
}

// Paragraph keys are ignored when neither cell has lines, so leftover values in them cannot cause
// a difference.
bool same_cell(const velm_layout::CellBox& a, const velm_layout::CellBox& b) {
  return a.table_key == b.table_key && a.page == b.page && a.row == b.row && a.col == b.col &&
         a.col_span == b.col_span && a.row_span == b.row_span && a.has_lines == b.has_lines &&
         (a.has_lines == 0 || (a.first_para_key == b.first_para_key && a.last_para_key == b.last_para_key)) &&
         a.has_table == b.has_table && same(a.x0, b.x0) && same(a.y0, b.y0) && same(a.x1, b.x1) &&
         same(a.y1, b.y1);
}

}  // namespace

std::optional<std::string> first_layout_difference(const velm_layout::DocLayout& candidate,
                                                   const velm_layout::DocLayout& reference) {
  const auto& a = candidate;
  const auto& b = reference;
  if (a.page_width != b.page_width || a.page_height != b.page_height)
    return fmt::format("page_wh: {}x{} vs {}x{}", a.page_width, a.page_height, b.page_width, b.page_height);
  if (a.section_first_pages != b.section_first_pages) {
    return fmt::format("sect_first_page: [{}] vs [{}]", fmt::join(a.section_first_pages, ", "),
                       fmt::join(b.section_first_pages, ", "));
  }
  if (a.pages.size() != b.pages.size()) return fmt::format("pages: {} vs {}", a.pages.size(), b.pages.size());
  // The page counts are equal from here on. A page that differs ends the search, so lines and
  // cells are compared only when all pages agree.
  for (std::size_t p = 0; p < a.pages.size(); ++p) {
    if (auto difference = page_difference(p, a.pages[p], b.pages[p])) return difference;
  }
  if (a.lines.size() != b.lines.size())
    return fmt::format("carets: {} vs {}", a.lines.size(), b.lines.size());
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    const auto& la = a.lines[i];
    const auto& lb = b.lines[i];
    if (!same_line_head(la, lb)) {
      // Names only paragraph, page and top. When all three pairs look equal, the difference lies
      // in another field of same_line_head, such as the height or the character range, or below
      // the one decimal shown.
      return fmt::format("caret{}: para {}/{} page {}/{} y {:.1f}/{:.1f}", i, la.para_key, lb.para_key,
                         la.page, lb.page, la.top, lb.top);
    }
    for (std::size_t r = 0; r < la.runs.size(); ++r) {
      if (!same_run(la, la.runs[r], lb, lb.runs[r])) return fmt::format("caret{} item", i);
    }
  }
  if (a.cell_boxes.size() != b.cell_boxes.size())
    return fmt::format("cells: {} vs {}", a.cell_boxes.size(), b.cell_boxes.size());
  for (std::size_t i = 0; i < a.cell_boxes.size(); ++i) {
    const auto& ca = a.cell_boxes[i];
    const auto& cb = b.cell_boxes[i];
    if (!same_cell(ca, cb)) {
      return fmt::format("cell{}: tbl {}/{} page {}/{} r{}c{}/r{}c{} y {:.1f}/{:.1f} paras {}/{}", i,
                         ca.table_key, cb.table_key, ca.page, cb.page, ca.row, ca.col, cb.row, cb.col, ca.y0,
                         cb.y0, paras_text(ca), paras_text(cb));
    }
  }
  return std::nullopt;
}

}  // namespace viewer::oracles
