// SUMPRODUCT and SUBTOTAL.

#include <cmath>

#include "fns/common.hpp"
#include "velm_base/ascii.hpp"
#include "zuzi_dez/calc/lexer.hpp"

namespace zuzi_dez::calc {
namespace {

// Gives rows and columns. Only the first area of a reference and the first row of an array are
// measured, and the bounds are widened to 64 bits before the + 1 so that it cannot overflow.
std::pair<std::uint64_t, std::uint64_t> shape_of(const Arg& arg) {
  switch (arg.kind) {
    case Arg::Kind::Missing:
    case Arg::Kind::Value:
      return {1, 1};
    case Arg::Kind::Ref:
      if (arg.areas.empty()) return {0, 0};
      return {static_cast<std::uint64_t>(arg.areas[0].last_row) - arg.areas[0].first_row + 1,
              static_cast<std::uint64_t>(arg.areas[0].last_col) - arg.areas[0].first_col + 1};
    case Arg::Kind::Array:
      if (arg.rows.empty()) return {0, 0};
      return {arg.rows.size(), arg.rows[0].size()};
  }
  return {0, 0};
}

}  // namespace

// Multiplies the arguments position by position and adds up the products: {2,3} and {4,5} give 8 +
// 15 = 23.
CellValue sumproduct_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.empty()) return CellValue::err(value_error_text());
  const auto shape = shape_of(args[0]);
  for (const Arg& arg : args) {
    // Shapes must match exactly, not just in cell count: 3 by 1 against 1 by 3 fails, and so does
    // a single value against a longer range.
    if (shape_of(arg) != shape) return CellValue::err(value_error_text());
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;
  const Arg& first = args[0];
  // Positions come from the first argument alone. An error in a later argument shows up only if
  // its position is in this list.
  if (first.kind == Arg::Kind::Ref) {
    AreaCellOffsets offsets(ctx.store, first.areas);
    while (const auto p = offsets.next()) positions.push_back(*p);
  } else if (first.kind == Arg::Kind::Array) {
    for (std::uint32_t r = 0; r < first.rows.size(); ++r) {
      for (std::uint32_t c = 0; c < first.rows[r].size(); ++c) positions.emplace_back(r, c);
    }
  } else {
    positions.emplace_back(0, 0);
  }
  double sum = 0.0;
  for (const auto& [r, c] : positions) {
    double p = 1.0;
    for (const Arg& arg : args) {
      const auto take_cell = [&](const CellValue& v) -> std::optional<CellValue> {
        if (v.is_err()) return v;
        if (v.is_num()) {
          p *= v.number();
        } else {
          // Text, booleans and empty cells turn the product into 0, but the loop over the
          // arguments goes on, so an error in a later argument at this position still ends the
          // call.
          p = 0.0;
        }
        return std::nullopt;
      };
      switch (arg.kind) {
        case Arg::Kind::Value:
          if (r == 0 && c == 0 && arg.value.is_num()) {
            p *= arg.value.number();
          } else {
            p = 0.0;
          }
          break;
        case Arg::Kind::Ref: {
          const auto value = area_value_at(ctx.store, arg, r, c);
          if (!value) {
            p = 0.0;
          } else if (auto error = take_cell(*value)) {
            return *error;
          }
          break;
        }
        case Arg::Kind::Array:
          // The shape test looked only at the first row's width, so a shorter row further down
          // needs this bounds check.
          if (r < arg.rows.size() && c < arg.rows[r].size()) {
            if (auto error = take_cell(arg.rows[r][c])) return *error;
          } else {
            p = 0.0;
          }
          break;
        case Arg::Kind::Missing:
          p = 0.0;
          break;
      }
    }
    sum = snapped_add(sum, p);
  }
  return finite_number(sum);
}

namespace {

// Whether a formula text calls SUBTOTAL: "SUBTOTAL" (ASCII letters compared
// upper-cased) followed, after any white space, by "(".
bool names_nested_subtotal(std::string_view text) {
  const std::string upper = velm_base::ascii_uppered(text);
  std::size_t from = 0;
  while ((from = upper.find("SUBTOTAL", from)) != std::string::npos) {
    // Moving past the eight letters before testing lets the search go on after a failed match. In
    // "SUBTOTAL_X+SUBTOTAL (9,A1)" the first occurrence fails on "_" and the second matches after
    // the space.
    from += 8;
    // The rest is decoded to code points because white space outside ASCII takes several bytes.
    const std::u32string rest = to_scalars(std::string_view(upper).substr(from));
    for (const char32_t c : rest) {
      if (is_unicode_white_space(c)) continue;
      if (c == U'(') return true;
      break;
    }
  }
  return false;
}

}  // namespace

// The helper has internal linkage, so tests reach it through this function.
bool names_nested_subtotal_for_test(std::string_view text) { return names_nested_subtotal(text); }

namespace {

// Gathers what the subtotal functions need in one pass. An error is remembered rather than
// returned, because whether it matters depends on the function chosen later.
struct Collected {
  std::vector<double> numbers;
  double count_all = 0;
  std::optional<CellError> first_error;

  void take(const CellValue& v) {
    switch (v.kind()) {
      case CellValue::Kind::Empty:
        // Returning here skips the count below. Text, booleans and errors do reach it, so
        // count_all is the number of non-empty values.
        return;
      case CellValue::Kind::Num:
        numbers.push_back(v.number());
        break;
      case CellValue::Kind::Err:
        if (!first_error) first_error = v.error();
        break;
      default:
        break;
    }
    ++count_all;
  }
};

}  // namespace

CellValue subtotal_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.size() < 2) return CellValue::err(value_error_text());
  const auto number = value_to_number(arg_scalar(ctx.store, args[0]));
  if (!number) return CellValue::err(number.error());
  const double truncated = std::trunc(*number);
  bool skip_hidden = false;
  int function = 0;
  // Truncation comes first, so 9.7 selects 9 and 0.5 becomes 0 and is refused. 109 also selects 9
  // but leaves out hidden rows. Testing the range before the cast keeps NaN and huge numbers away
  // from the conversion to int.
  if (truncated >= 1 && truncated <= 11) {
    function = static_cast<int>(truncated);
  } else if (truncated >= 101 && truncated <= 111) {
    function = static_cast<int>(truncated) - 100;
    skip_hidden = true;
  } else {
    return CellValue::err(value_error_text());
  }

  Collected collected;
  for (const Arg& arg : args.subspan(1)) {
    switch (arg.kind) {
      case Arg::Kind::Missing:
        break;
      case Arg::Kind::Value:
        collected.take(arg.value);
        break;
      case Arg::Kind::Array:
        for (const auto& row : arg.rows) {
          for (const CellValue& v : row) collected.take(v);
        }
        break;
      case Arg::Kind::Ref:
        for (const Area& area : arg.areas) {
          // If the sheet index is outside the workbook, the filters for hidden rows and nested
          // subtotals are skipped, but the cells are still collected.
          const Worksheet* sheet =
              area.sheet < ctx.workbook.sheets.size() ? &ctx.workbook.sheets[area.sheet] : nullptr;
          AreaCells cells(ctx.store, area);
          while (const auto cell = cells.next()) {
            if (sheet != nullptr) {
              if (skip_hidden) {
                const auto row = sheet->rows.find(cell->row);
                // A row with no entry in the map counts as visible.
                if (row != sheet->rows.end() && row->second.hidden) continue;
              }
              const std::optional<StoredCell> stored = cell_at(*sheet, cell->row, cell->col);
              if (stored && stored->formula) {
                // Cells that hold a SUBTOTAL themselves are left out so that nothing is counted
                // twice. With A3 as SUBTOTAL(9,A1:A2), a SUBTOTAL(9,A1:A4) adds A1, A2 and A4.
                // This applies to 1–11 and 101–111 alike.
                std::string_view text = stored->formula->text;
                const bool blank = is_blank_formula_text(text);
                // A shared formula may have blank text in its own cell; the text to search is then
                // the master's, found by the shared index. If no master is found, the cell is
                // collected like any other.
                if (blank && stored->formula->kind.tag == FormulaKind::Tag::Shared) {
                  // The master table is built once per recalculation, not
                  // once per call or per cell.
                  const SharedMasterTable* masters = nullptr;
                  SharedMasterTable local;
                  if (ctx.services != nullptr) {
                    masters = &ctx.services->shared_masters();
                  } else {
                    // `local` is declared outside this branch because `masters` points to it and
                    // is used after the branch ends.
                    local = expand_shared_formulas(ctx.workbook);
                    masters = &local;
                  }
                  const auto& sheet_masters = (*masters)[area.sheet];
                  const auto master = sheet_masters.find(stored->formula->kind.si);
                  if (master != sheet_masters.end() && names_nested_subtotal(master->second.text)) continue;
                } else if (!blank && names_nested_subtotal(text)) {
                  continue;
                }
              }
            }
            collected.take(*cell->value);
          }
        }
        break;
    }
  }

  // The two counting functions ignore errors: 3 counts such cells and 2 passes over them. Every
  // other function returns the first error met.
  if (function != 2 && function != 3 && collected.first_error) return CellValue::err(*collected.first_error);
  const auto& xs = collected.numbers;
  const auto snapped_sum = [&] {
    double s = 0.0;
    for (const double x : xs) s = snapped_add(s, x);
    return s;
  };
  switch (function) {
    case 1:
      if (xs.empty()) return CellValue::err(div0_error_text());
      return finite_number(snapped_sum() / static_cast<double>(xs.size()));
    case 2:
      return CellValue::num(static_cast<double>(xs.size()));
    case 3:
      return CellValue::num(collected.count_all);
    case 4:
    case 5: {
      // No numbers gives 0 here, and the check also guards the read of xs[0]. The product below
      // needs the same check, or its starting 1 would be returned.
      if (xs.empty()) return CellValue::num(0.0);
      double best = xs[0];
      for (const double x : xs) best = function == 4 ? std::max(best, x) : std::min(best, x);
      return finite_number(best);
    }
    case 6: {
      if (xs.empty()) return CellValue::num(0.0);
      double product = 1.0;
      for (const double x : xs) product *= x;
      return finite_number(product);
    }
    case 9:
      return finite_number(snapped_sum());
    // Handles 7, 8, 10 and 11: 7 and 10 divide by n - 1, 8 and 11 by n, and 7 and 8 take the root.
    // For 2, 4, 6 the squares sum to 8, so 10 gives 4 and 7 gives 2.
    default: {
      const std::size_t n = xs.size();
      if (n == 0) return CellValue::err(div0_error_text());
      const double mean = snapped_sum() / static_cast<double>(n);
      double squares = -0.0;
      for (const double x : xs) squares += (x - mean) * (x - mean);
      const bool sample = function == 7 || function == 10;
      const std::size_t divisor = sample ? n - 1 : n;
      // A single number has no sample variance, as n - 1 is 0. The earlier test for n == 0 keeps
      // that subtraction from wrapping.
      if (divisor == 0) return CellValue::err(div0_error_text());
      const double variance = squares / static_cast<double>(divisor);
      return finite_number(function == 7 || function == 8 ? std::sqrt(variance) : variance);
    }
  }
}

}  // namespace zuzi_dez::calc
