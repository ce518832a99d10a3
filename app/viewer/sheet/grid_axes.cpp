/*
 * Fills a GridGeometry from a worksheet: widths and heights become pixel axes, merges become
 * ordered ranges, and the frozen pane becomes counts. The cell font gives two numbers, a digit
 * width that scales the character widths and a row height that serves as the fallback.
 * Floating-point numbers from the file may be NaN, infinite or out of range, so they are checked
 * and clamped before the cast to an integer, where such a value would be undefined behaviour.
 */
#include "viewer/sheet/grid_axes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <zuzi_dez/edit.hpp>

namespace viewer::sheet {

namespace {

using dozu_du::GridAxisBuilder;
using dozu_du::kGridColumns;
using dozu_du::kGridRows;

double round_half_away(double value) { return std::round(value); }

// Widths are kept in whole 1/256ths of a character, with the fraction cut off: 8.43 becomes 2158.
std::uint32_t to_w256(double width_chars) {
  if (!std::isfinite(width_chars)) return 0;
  return static_cast<std::uint32_t>(std::clamp(width_chars, 0.0, 255.0) * 256.0);
}

// m must not be zero; max_digit_width returns at least 1. With m = 7 the padding is 18, so 2158
// gives 2176 / 256 * 7 = 59.5, cut to 59 pixels.
std::uint32_t pixels_of_w256(std::uint32_t w256, std::uint32_t m) {
  const double md = static_cast<double>(m);
  const double padding = std::trunc(128.0 / md);
  return static_cast<std::uint32_t>(std::trunc((padding + static_cast<double>(w256)) / 256.0 * md));
}

float clamp_axis_size(double size) {
  if (!std::isfinite(size)) return dozu_du::kAxisMinSize;
  return static_cast<float>(std::clamp(size, static_cast<double>(dozu_du::kAxisMinSize),
                                       static_cast<double>(dozu_du::kAxisMaxSize)));
}

std::uint32_t row_pixels_of_points(double points) {
  if (!std::isfinite(points)) return 0;
  return static_cast<std::uint32_t>(std::clamp(points, 0.0, 409.0) * 4.0 / 3.0);
}

// Without a stated width, the base count of characters gets m / 2 + 2 extra pixels: 8 characters
// at m = 7 make 61 pixels, or 2230/256 characters, which pixels_of_w256 turns back into 61.
std::uint32_t default_column_pixels(const zuzi_dez::SheetFormat& format, std::uint32_t m) {
  if (format.default_column_width) return pixels_of_w256(to_w256(*format.default_column_width), m);
  const double md = static_cast<double>(m);
  const double base = static_cast<double>(std::min<std::uint32_t>(format.base_column_width.value_or(8), 255));
  const double chars = std::trunc((static_cast<double>(m / 2) + 2.0 + base * md) / md * 256.0) / 256.0;
  return pixels_of_w256(to_w256(chars), m);
}

// Column records fill one width per column and the axis is built once, so a
// file with many wide records costs time linear in its size.
dozu_du::GridAxis column_axis(const zuzi_dez::Worksheet& sheet, std::uint32_t m) {
  float default_size = clamp_axis_size(default_column_pixels(sheet.format, m));
  constexpr float kUnset = -1.0f;
  std::vector<float> widths;
  for (const zuzi_dez::ColumnInfo& record : sheet.cols) {
    float size = 0.0f;
    if (record.hidden) {
      size = dozu_du::kAxisMinSize;
    } else if (record.width) {
      size = static_cast<float>(column_pixels(*record.width, m));
    } else {
      continue;
    }
    // A record over the whole grid becomes the default and discards the widths of earlier records,
    // since the later record wins. Records after it still override single columns.
    if (record.first == 0 && record.last >= kGridColumns - 1) {
      default_size = clamp_axis_size(size);
      widths.clear();
      continue;
    }
    const std::uint32_t last = std::min(record.last, kGridColumns - 1);
    if (record.first > last) continue;
    // The table is allocated only once a record needs it. kUnset is negative, so no real size can
    // be mistaken for it.
    if (widths.empty()) widths.assign(kGridColumns, kUnset);
    std::fill(widths.begin() + record.first, widths.begin() + last + 1, size);
  }
  GridAxisBuilder builder(default_size, kGridColumns);
  for (std::uint32_t col = 0; col < widths.size(); ++col) {
    if (widths[col] != kUnset) builder.set_size(col, widths[col]);
  }
  return std::move(builder).build();
}

dozu_du::GridAxis row_axis(const zuzi_dez::Worksheet& sheet, std::uint32_t font_height) {
  const zuzi_dez::SheetFormat& format = sheet.format;
  const double default_height = format.custom_height && format.default_row_height
                                    ? row_pixels_of_points(*format.default_row_height)
                                    : font_height;
  const float default_size = clamp_axis_size(default_height);
  // A row listed without a height gets the font's height, which needs an entry of its own only
  // when the default differs from it.
  const bool font_differs =
      std::abs(default_height - static_cast<double>(font_height)) > std::numeric_limits<float>::epsilon();
  GridAxisBuilder builder(default_size, kGridRows);
  for (const auto& [row, info] : sheet.rows) {
    // Stopping here relies on sheet.rows being in ascending row order.
    if (row >= kGridRows) break;
    if (info.hidden) {
      builder.set_size(row, dozu_du::kAxisMinSize);
    } else if (info.height) {
      builder.set_size(row, static_cast<float>(row_pixels_of_points(*info.height)));
    } else if (font_differs) {
      builder.set_size(row, static_cast<float>(font_height));
    }
  }
  return std::move(builder).build();
}

std::uint32_t frozen_count(double split, std::uint32_t limit) {
  // NaN would pass through clamp into the cast, so it is sorted out first; infinity simply becomes
  // the limit.
  if (std::isnan(split)) return 0;
  return static_cast<std::uint32_t>(std::clamp(split, 0.0, static_cast<double>(limit)));
}

}  // namespace

std::uint32_t max_digit_width(const zuzi_dez::CellFont& font) {
  if (const auto metrics = zuzi_dez::font_metrics_for(font.family, font.size)) {
    return std::max<std::uint32_t>(metrics->digit_width, 1);
  }
  if (!std::isfinite(font.size)) return 6;
  // Without metrics, half the font size stands in: 11 gives 5.5, rounded to 6.
  return static_cast<std::uint32_t>(std::clamp(round_half_away(font.size * 0.5), 4.0, 64.0));
}

std::uint32_t font_row_height(const zuzi_dez::CellFont& font) {
  if (const auto metrics = zuzi_dez::font_metrics_for(font.family, font.size)) return metrics->row_height;
  if (!std::isfinite(font.size)) return 15;
  return static_cast<std::uint32_t>(std::clamp(round_half_away(font.size * 4.0 / 3.0), 8.0, 545.0));
}

std::uint32_t column_pixels(double width_chars, std::uint32_t m) {
  return pixels_of_w256(to_w256(width_chars), m);
}

void sheet_grid_axes(dozu_du::GridGeometry& out, const zuzi_dez::Worksheet& sheet,
                     const std::optional<zuzi_dez::CellFont>& font) {
  const zuzi_dez::CellFont cell_font = font.value_or(zuzi_dez::CellFont{});
  const std::uint32_t m = max_digit_width(cell_font);
  out.columns = column_axis(sheet, m);
  out.rows = row_axis(sheet, font_row_height(cell_font));

  std::vector<dozu_du::CellRange> ranges;
  std::uint64_t dropped = 0;
  for (const auto& [a, b] : sheet.merges) {
    // A merge of one cell joins nothing. The corners may come in any order, so they are sorted
    // below.
    if (a == b) continue;
    if (ranges.size() >= kMaxGridMerges) {
      ++dropped;
      continue;
    }
    ranges.push_back(
        {std::min(a.col, b.col), std::min(a.row, b.row), std::max(a.col, b.col), std::max(a.row, b.row)});
  }
  out.merges.assign(std::move(ranges));
  out.merges_dropped = dropped;
  out.scroll_x = 0.0f;
  out.scroll_y = 0.0f;
  out.frozen_cols = 0;
  out.frozen_rows = 0;
  // The prefix test also takes the state "frozenSplit".
  if (sheet.pane && sheet.pane->state.starts_with("frozen")) {
    out.frozen_cols = frozen_count(sheet.pane->x_split, kGridColumns);
    out.frozen_rows = frozen_count(sheet.pane->y_split, kGridRows);
  }
}

}  // namespace viewer::sheet
