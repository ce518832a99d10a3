// The cell text pass of the grid: which band of the row a cell's text may
// use (its cell, its merged range, or the empty cells to its right), how it
// breaks into lines, where the lines sit and where a line that does not fit
// is cut with "…".

#include <algorithm>
#include <cmath>

#include "dozu_du/grid.hpp"
#include "grid_cell_rects.hpp"
#include "text_fit.hpp"

namespace dozu_du {
namespace {

constexpr float kTolerance = 0.01f;
constexpr std::string_view kEllipsis = "…";

bool has_text(const CellSource& source, std::uint32_t col, std::uint32_t row) {
  const auto view = source.cell_view(col, row);
  return view && !view->text.empty();
}

// Collects lines up to the cap; reports when the cap is reached.
struct LineSink {
  std::vector<std::string>& lines;
  bool emit(std::string line) {
    if (lines.size() < kMaxWrappedLines) lines.push_back(std::move(line));
    return lines.size() >= kMaxWrappedLines;
  }
};

struct CellText {
  const CellTextPass& pass;
  Frame& frame;
  const TextMeasure& m;
  std::uint32_t frozen_cols;

  // The right end of a left-aligned, unwrapped text's band after flowing
  // over the empty cells that follow column position `at` in display order.
  float overflow_right(std::size_t at, std::uint32_t row, float right) const {
    const std::uint32_t col = pass.columns[at];
    const AxisView columns = grid_column_view(pass.input.geometry, pass.cells_area);
    for (std::size_t j = at + 1; j < pass.columns.size(); ++j) {
      const std::uint32_t next = pass.columns[j];
      if ((next < frozen_cols) != (col < frozen_cols)) break;
      if (detail::region_merge(pass.regions, next, row) != nullptr) break;
      if (has_text(pass.input.source, next, row)) break;
      const auto span = axis_view_span(columns, next);
      if (!span || std::fabs(span->first - right) > kTolerance) break;
      right = span->second;
    }
    return right;
  }

  void paint(std::size_t at, std::uint32_t row) {
    const std::uint32_t col = pass.columns[at];
    const CellRange* merge = detail::region_merge(pass.regions, col, row);
    if (merge != nullptr && !(merge->c0 == col && merge->r0 == row)) return;
    const auto view = pass.input.source.cell_view(col, row);
    if (!view || view->text.empty()) return;
    const GridGeometry& geometry = pass.input.geometry;
    const auto visible = detail::merged_cell_rect(geometry, pass.cells_area, col, row, merge);
    const auto full = detail::full_cell_rect(geometry, pass.cells_area, col, row, merge);
    if (!visible || !full) return;
    const Rect& a = *visible;
    const Rect& f = *full;
    if (a.y0 != f.y0 || a.y1 != f.y1) return;  // cut at the top or bottom: no text
    const DocFont& font = view->font;
    const float line_height = m.doc_line_height(font);
    if (!(a.height() + kTolerance >= 0.75f * m.scale_px(font.size_pt * 4.0f / 3.0f))) return;

    const float left = a.x0;
    float right = a.x1;
    if (!view->wrap) right = merge != nullptr ? f.x1 : overflow_right(at, row, right);
    switch (view->halign) {
      case HAlign::Left:
        if (a.x0 != f.x0) return;
        break;
      case HAlign::Center:
        if (a.x0 != f.x0 || a.x1 != f.x1) return;
        right = a.x1;
        break;
      case HAlign::Right:
        if (a.x1 != f.x1) return;
        right = a.x1;
        break;
    }
    const float pad = m.scale_px(4.0f);
    const float avail = right - left - 2.0f * pad;

    std::vector<std::string> lines;
    if (view->wrap && avail > 0.0f && std::isfinite(avail)) {
      lines = wrap_words(view->text, avail, font, m);
    } else {
      lines.push_back(view->text);
    }

    const float ascent = m.doc_ascent(font);
    const float descent = std::max(0.0f, line_height - ascent);
    const auto n = static_cast<float>(lines.size());
    const float h = a.height();
    float first_baseline;
    if (lines.size() >= 2 && line_height * n > h) {
      first_baseline = a.y0 + ascent;
    } else {
      switch (view->valign) {
        case VAlign::Top:
          first_baseline = a.y0 + ascent;
          break;
        case VAlign::Center:
          first_baseline = a.y0 + (h - line_height * n) * 0.5f + ascent;
          break;
        case VAlign::Bottom:
        default:
          first_baseline = a.y1 - descent - (n - 1.0f) * line_height;
          break;
      }
    }

    for (std::size_t i = 0; i < lines.size(); ++i) {
      const float baseline = first_baseline + static_cast<float>(i) * line_height;
      // The first line always shows: a row a little lower than its font's
      // line (the height check above lets it through) would otherwise show
      // bottom-aligned text and lose the same text aligned to the top or centre.
      if (i > 0 && !(baseline + descent <= a.y1 + kTolerance)) continue;
      std::string line = std::move(lines[i]);
      // One measurement serves both the fit and the placing of a text that fits.
      float w = line.empty() ? 0.0f : m.doc_text_width(line, font);
      if (!view->wrap && avail > 0.0f && w > avail) {
        line = fit_with_ellipsis(line, avail, font, m);
        w = line.empty() ? 0.0f : m.doc_text_width(line, font);
      }
      if (line.empty()) continue;
      float x;
      switch (view->halign) {
        case HAlign::Right:
          x = a.x1 - pad - w;
          break;
        case HAlign::Center:
          if (w > avail) continue;
          x = a.x0 + (a.width() - w) * 0.5f;
          break;
        case HAlign::Left:
        default:
          x = a.x0 + pad;
          break;
      }
      frame.commands.emplace_back(
          cmd::DocText{{x, baseline}, std::move(line), font, view->colour, font.underline});
    }
  }
};

}  // namespace

void grid_paint_cell_text(const CellTextPass& pass, Frame& frame, const TextMeasure& measure) {
  const GridGeometry& geometry = pass.input.geometry;
  CellText text{pass, frame, measure, std::min(geometry.columns.count, geometry.frozen_cols)};
  for (const std::uint32_t row : pass.rows) {
    for (std::size_t at = 0; at < pass.columns.size(); ++at) text.paint(at, row);
  }
}

std::vector<std::string> wrap_words(std::string_view text, float width, const DocFont& font,
                                    const TextMeasure& measure) {
  std::vector<std::string> lines;
  LineSink sink{lines};
  const auto measure_text = [&](std::string_view s) { return measure.doc_text_width(s, font); };
  const float space = measure_text(" ");
  bool full = false;
  std::size_t paragraph_start = 0;
  while (!full) {
    const std::size_t paragraph_end = std::min(text.find('\n', paragraph_start), text.size());
    const std::string_view paragraph = text.substr(paragraph_start, paragraph_end - paragraph_start);
    std::string line;
    float line_width = 0.0f;
    std::size_t word_start = 0;
    while (!full) {
      const std::size_t word_end = std::min(paragraph.find(' ', word_start), paragraph.size());
      const std::string_view word = paragraph.substr(word_start, word_end - word_start);
      const float word_width = measure_text(word);
      if (!line.empty() && line_width + space + word_width > width) {
        full = sink.emit(std::move(line));
        line.clear();
        line_width = 0.0f;
      }
      if (full) break;
      if (word_width > width) {
        // A word no line can hold is broken between characters.
        if (!line.empty()) full = sink.emit(std::move(line));
        std::string piece;
        for (std::size_t at = 0; at < word.size() && !full;) {
          const std::size_t length = detail::character_length(word, at);
          const std::string_view character = word.substr(at, length);
          at += length;
          std::string longer = piece;
          longer += character;
          if (measure_text(longer) > width) {
            full = sink.emit(std::move(piece));
            piece = std::string(character);
          } else {
            piece = std::move(longer);
          }
        }
        line = std::move(piece);
        line_width = measure_text(line);
      } else {
        if (!line.empty()) {
          line += ' ';
          line_width += space;
        }
        line += word;
        line_width += word_width;
      }
      if (word_end >= paragraph.size()) break;
      word_start = word_end + 1;
    }
    if (full) break;
    full = sink.emit(std::move(line));
    if (paragraph_end >= text.size()) break;
    paragraph_start = paragraph_end + 1;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::string fit_with_ellipsis(std::string_view text, float width, const DocFont& font,
                              const TextMeasure& measure) {
  return detail::fit_prefix_with_suffix(text, kEllipsis, width, [&](const std::string& candidate) {
    return measure.doc_text_width(candidate, font);
  });
}

}  // namespace dozu_du
