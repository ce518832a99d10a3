// Column fitting and cell placement.

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "velm_layout/table.hpp"

namespace velm_layout {

namespace {

// The larger or smaller of two values, where a value that is not a number
// yields the other one.
float larger(float a, float b) { return std::fmax(a, b); }
float smaller(float a, float b) { return std::fmin(a, b); }

// A right border line keeps this much room beside the right margin.
constexpr float kRightLineClearance = 10.0f;

// Only a value that is not a number becomes zero here; an infinite one passes through.
// `finite_or_zero` turns both into zero.
float number_or_zero(float value) { return std::isnan(value) ? 0.0f : value; }
float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

// A `grid_span` of 0 counts as one column, so each cell moves the column counter on by at least
// one.
std::uint64_t span_of(const TableCellModel& cell) { return std::max<std::uint64_t>(cell.grid_span, 1); }

// Stops at the largest value instead of wrapping round, so a huge span cannot bring the counter
// back to a low column and give later cells the wrong widths.
std::uint64_t advance(std::uint64_t column, std::uint64_t span) {
  return column > std::numeric_limits<std::uint64_t>::max() - span ? std::numeric_limits<std::uint64_t>::max()
                                                                   : column + span;
}

// Columns past the end of `widths` add nothing: with three widths, `first` 2 and `span` 4 give
// just `widths[2]`, and a start past the end gives 0.
float sum_range(std::span<const float> widths, std::uint64_t first, std::uint64_t span) {
  float sum = 0.0f;
  if (first >= widths.size()) return sum;
  const std::uint64_t end = std::min<std::uint64_t>(widths.size(), advance(first, span));
  for (std::uint64_t i = first; i < end; ++i) sum += widths[i];
  return sum;
}

// The fallback serves an absent margin only. One that is present but not a number becomes zero.
float margin_or(const std::optional<float>& margin, float fallback) {
  return margin ? number_or_zero(*margin) : fallback;
}

// Widths of the columns measured in `content_widths`, fitted to the target
// width: surplus shared out, or columns shrunk towards their minimums.
std::vector<float> fit_columns(const TableModel& model, const std::vector<ColumnContentWidths>& content,
                               float available) {
  const std::size_t n = content.size();
  std::vector<float> result(n, 0.0f);
  if (n == 0) return result;
  // Measured content widths get the table's own left and right margins added, the same sum for
  // each column; margins set on single cells play no part in the fitting.
  const float m = margin_or(model.cell_margins.left, kDefaultCellMarginLeftRight) +
                  margin_or(model.cell_margins.right, kDefaultCellMarginLeftRight);

  // Only the first row's unspanned cells fix column widths.
  std::vector<std::optional<float>> fixed(n);
  if (!model.rows.empty()) {
    std::uint64_t column = 0;
    for (const auto& cell : model.rows.front().cells) {
      // The bound on `column` matters because the first row may reach past the measured columns. A
      // cell without a preferred width leaves its column free.
      if (cell.grid_span < 2 && column < n) fixed[column] = cell.pref_width;
      column = advance(column, span_of(cell));
    }
  }

  std::vector<float> minimum(n), preferred(n);
  float sum_pref = 0.0f, sum_min = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    minimum[i] = number_or_zero(content[i].min) + m;
    // A fixed width is taken as it stands, without margins added, but never below the minimum:
    // with a minimum of 50, a fixed 30 gives 50 and a fixed 80 gives 80.
    preferred[i] = fixed[i] ? larger(*fixed[i], minimum[i]) : number_or_zero(content[i].max) + m;
    sum_pref += preferred[i];
    sum_min += minimum[i];
  }

  float target = 0.0f;
  switch (model.width_kind) {
    case TableWidthKind::Dxa:
      target = larger(sum_min, model.width);
      break;
    case TableWidthKind::Pct:
      // A width of 5000 means all of the available width, so 2500 of 600 gives 300, raised to the
      // sum of minimums if that is larger.
      target = larger(sum_min, model.width * available / 5000.0f);
      break;
    case TableWidthKind::Auto:
      // The table takes its preferred sum up to the available width. With 500 available, a
      // preferred sum of 300 gives 300 and one of 700 gives 500. The target can fall below the sum
      // of minimums, which the last shrinking step deals with.
      target = larger(smaller(available, sum_min), smaller(available, sum_pref));
      break;
  }

  if (target >= sum_pref) {
    const float surplus = target - sum_pref;
    float free = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      if (!fixed[i]) free += preferred[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
      float share = 0.0f;
      // Free columns share the surplus by preferred width while fixed ones keep theirs. With 100
      // fixed, 50 and 150 free and a target of 400, the surplus of 100 splits into 25 and 75,
      // giving 100, 75 and 225.
      if (free > 0.0f) {
        share = fixed[i] ? 0.0f : preferred[i] / free;
      } else if (sum_pref > 0.0f) {
        // With no free width to grow, the fixed columns have to take the surplus as well, in
        // proportion.
        share = preferred[i] / sum_pref;
      } else {
        share = 1.0f / static_cast<float>(n);
      }
      result[i] = preferred[i] + share * surplus;
    }
    return result;
  }

  const float excess = sum_pref - target;
  float slack = 0.0f;
  for (std::size_t i = 0; i < n; ++i) slack += preferred[i] - minimum[i];
  for (std::size_t i = 0; i < n; ++i) {
    // Each column gives up the same part of its room above the minimum. Preferred 100 and 200,
    // minimums 50 and 50 and a target of 210 give an excess of 90 and a slack of 200, so 77.5 and
    // 132.5. Slack that falls short by up to one unit still counts as enough.
    if (slack >= excess - 1.0f && slack > 0.0f) {
      result[i] = preferred[i] - (preferred[i] - minimum[i]) * excess / slack;
    } else if (sum_min > 0.0f) {
      // The minimums themselves do not fit, so they are scaled to the target: 300 and 100 at a
      // target of 200 become 150 and 50.
      result[i] = minimum[i] * target / sum_min;
    } else {
      result[i] = target / static_cast<float>(n);
    }
  }
  return result;
}

bool fitting_applies(const TableModel& model) {
  if (model.fixed || !model.content_widths) return false;
  float grid_sum = 0.0f;
  for (float width : model.grid) grid_sum += width;
  // The negated test also treats a sum that is not a number as no usable grid.
  return !(grid_sum > 0.0f);
}

// How a fixed table of percentage width reaches that width: by its first
// row's preferred widths when every cell of that row gives one, else by its
// grid, each scaled to the percentage of the available width.
struct FixedPercentageScale {
  float scale = 1.0f;
  bool grid = false;  // the grid is scaled, and cells take their widths from it
};

// A zero sum makes the quotient infinite or not a number; the scale is then 1 and widths stay as
// given.
float finite_scale(float target, float sum) {
  const float scale = target / sum;
  return std::isfinite(scale) ? scale : 1.0f;
}

FixedPercentageScale fixed_percentage_scale(const TableModel& model, float available) {
  if (!model.fixed || model.width_kind != TableWidthKind::Pct || model.rows.empty()) return {};
  const auto& first = model.rows.front().cells;
  if (first.empty()) return {};
  const float target = model.width * available / 5000.0f;
  float sum = 0.0f;
  for (const auto& cell : first) {
    // One cell without a preferred width drops the sum gathered so far and turns the whole table
    // over to its grid.
    if (!cell.pref_width) {
      float grid_sum = 0.0f;
      for (float width : model.grid) grid_sum += width;
      if (!(grid_sum > 0.0f)) return {};
      return {finite_scale(target, grid_sum), true};
    }
    sum += *cell.pref_width;
  }
  return {finite_scale(target, sum), false};
}

// Holds the model by reference, so a rule must not outlive it. `cell_width` tries the fitted
// columns first, then the scaled grid, then the cell's own width, then the plain grid.
struct WidthRule {
  const TableModel& model;
  std::optional<std::vector<float>> fitted;
  FixedPercentageScale percentage;

  float cell_width(const TableCellModel& cell, std::uint64_t column) const {
    if (fitted) return sum_range(*fitted, column, span_of(cell));
    if (percentage.grid)
      return finite_or_zero(sum_range(model.grid, column, span_of(cell)) * percentage.scale);
    if (model.fixed && cell.pref_width && *cell.pref_width > 0.0f) {
      return finite_or_zero(*cell.pref_width * percentage.scale);
    }
    return sum_range(model.grid, column, span_of(cell));
  }
};

}  // namespace

PlacedTable autofit_columns(const TableModel& model, float x, float available_width) {
  x = finite_or_zero(x);
  available_width = finite_or_zero(available_width);
  // Fitting needs a table that is not fixed and percentage scaling needs a fixed one, so at most
  // one of them takes effect.
  WidthRule rule{model, std::nullopt, fixed_percentage_scale(model, available_width)};
  if (fitting_applies(model)) rule.fitted = fit_columns(model, *model.content_widths, available_width);

  PlacedTable placed;
  if (model.rows.empty()) {
    for (float width : model.grid) placed.width += width;
  } else {
    // The first row alone sets the table width used for alignment; other rows may end elsewhere.
    std::uint64_t column = 0;
    for (const auto& cell : model.rows.front().cells) {
      placed.width += rule.cell_width(cell, column);
      column = advance(column, span_of(cell));
    }
  }

  placed.x = x;
  switch (model.jc) {
    case TableJc::Start:
    case TableJc::Both:
      placed.x += model.indent;
      break;
    case TableJc::Center:
      // A table wider than the room starts left of `x`: 500 in 400 gives -50 here and -100 for
      // `End`.
      placed.x += (available_width - placed.width) / 2.0f;
      break;
    case TableJc::End:
      placed.x += available_width - placed.width;
      break;
  }
  placed.x += model.border_left / 2.0f;

  const float default_left = margin_or(model.cell_margins.left, kDefaultCellMarginLeftRight);
  const float default_right = margin_or(model.cell_margins.right, kDefaultCellMarginLeftRight);
  placed.rows.reserve(model.rows.size());
  for (const auto& row : model.rows) {
    auto& cells = placed.rows.emplace_back();
    cells.reserve(row.cells.size());
    std::uint64_t column = 0;
    float cell_x = placed.x;
    for (std::size_t k = 0; k < row.cells.size(); ++k) {
      const auto& cell = row.cells[k];
      PlacedCell out;
      out.col = column;
      out.span = span_of(cell);
      out.x = cell_x;
      out.width = rule.cell_width(cell, column);
      const float left_line =
          cell.border_left ? *cell.border_left : (column == 0 ? model.border_left : model.border_inside_v);
      // The outer line goes to the last cell of the row, whichever column it ends in, so a short
      // row gets it too.
      const float right_line = k + 1 == row.cells.size() ? model.border_right : model.border_inside_v;
      const float left_margin = margin_or(cell.margins.left, default_left);
      const float right_margin = margin_or(cell.margins.right, default_right);
      const float left_inset = larger(left_line / 2.0f, left_margin);
      // A right margin of 5 and a line of 4 give 5 + 10 - 2 = 13; without a line the inset is just
      // the margin.
      const float right_inset =
          right_line > 0.0f
              ? larger(right_margin + kRightLineClearance - right_line / 2.0f, right_line / 2.0f)
              : right_margin;
      out.content_x = out.x + left_inset;
      out.content_width = larger(out.width - left_inset - right_inset, 0.0f);
      out.margin_top = larger(margin_or(cell.margins.top, margin_or(model.cell_margins.top, 0.0f)), 0.0f);
      out.margin_bottom =
          larger(margin_or(cell.margins.bottom, margin_or(model.cell_margins.bottom, 0.0f)), 0.0f);
      out.vmerge = cell.vmerge;
      cells.push_back(out);
      column = advance(column, out.span);
      cell_x += out.width;
    }
  }
  return placed;
}

}  // namespace velm_layout
