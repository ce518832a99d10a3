#pragma once
// Helpers the built-in functions share.

#include <cstdint>
#include <expected>
#include <span>

#include "zuzi_dez/calc/eval.hpp"
#include "zuzi_dez/calc/values.hpp"

namespace zuzi_dez::calc {

// Visits every value of a Ref (stored cells, row-major per area) or Array
// (row by row); fn returns false to stop.
template <typename Fn>
void for_each_arg_cell(const ValueStore& store, const Arg& arg, Fn&& fn) {
  if (arg.kind == Arg::Kind::Ref) {
    for (const Area& area : arg.areas) {
      AreaCells cells(store, area);
      if (!cells.visit([&](const AreaCell& cell) { return fn(*cell.value); })) return;
    }
  } else if (arg.kind == Arg::Kind::Array) {
    for (const auto& row : arg.rows) {
      for (const CellValue& v : row) {
        if (!fn(v)) return;
      }
    }
  }
}

// A scalar reduced to a number: errors pass, texts through text_to_number.
inline std::expected<double, CellError> scalar_number(const CellValue& v) { return value_to_number(v); }

// to_number_arg of the date and financial functions.
std::expected<double, CellError> to_number_arg(const ValueStore& store, const Arg& arg);
// Truncated towards zero, saturated; "#VALUE!" for infinities and NaN.
std::expected<std::int64_t, CellError> to_integer_arg(const ValueStore& store, const Arg& arg);

// Joins with the 32767-character limit of formula texts.
bool exceeds_text_limit(std::string_view text);

}  // namespace zuzi_dez::calc
