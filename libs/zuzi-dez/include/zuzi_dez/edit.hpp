#pragma once
// Cell edits with their undo, typed cell input, and the display text and
// font metrics the grid asks for.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zuzi_dez/errors.hpp"
#include "zuzi_dez/limits.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez {

// One requested change of a cell. No edit removes a cell: `Empty` keeps the
// cell (and its style) with no value.
struct CellEdit {
  struct Empty {};
  struct Number {
    double value = 0;
  };
  struct Text {
    std::string text;
  };
  struct Bool {
    bool value = false;
  };
  struct Formula {
    std::string text;  // without the leading "="
  };

  using Value = std::variant<Empty, Number, Text, Bool, Formula>;
  Value value;

  template <typename Variant>
  CellEdit(Variant v)  // NOLINT(google-explicit-constructor): edits are built from their variants
      requires std::is_constructible_v<Value, Variant&&> : value(std::move(v)) {}

  template <typename Variant>
  [[nodiscard]] const Variant* get_if() const noexcept {
    return std::get_if<Variant>(&value);
  }
  friend bool operator==(const CellEdit& a, const CellEdit& b);
};

// The limits edits work under; the defaults are the workbook's limits. Hosts
// and tests may edit under tighter ones, never looser.
struct EditLimits {
  std::uint64_t cells_per_sheet = limits::kCellsPerSheet;
};

// Applies one edit, records its undo step and empties the redo stack. On error
// nothing changes. Overwriting the master of a shared formula first turns its
// members into formulas of their own (recorded in the same step), so no
// member is left without its formula.
[[nodiscard]] std::expected<void, WorkbookError> apply_cell_edit(Workbook& workbook, std::size_t sheet,
                                                                 std::uint32_t row, std::uint32_t col,
                                                                 CellEdit edit,
                                                                 const EditLimits& limits = {});

// Puts the step's cells back, last entry first; returns the step that undoes this.
[[nodiscard]] CellUndoStep apply_undo_step(std::vector<Worksheet>& sheets, CellUndoStep step);

// Undo and redo as the host runs them; false when there was nothing to do.
bool undo_cell_edit(Workbook& workbook);
bool redo_cell_edit(Workbook& workbook);

// A formula's text moved by (rows, cols): relative references shift, "$"
// parts stay; a reference pushed off the grid becomes #REF!.
[[nodiscard]] std::string shift_formula_text(std::string_view text, std::int64_t rows, std::int64_t cols);

// What typed text means, with the user's separators ("," decimal and "."
// group in the sheet host). Never fails: anything else is text.
[[nodiscard]] CellEdit parse_cell_input(std::string_view typed, char32_t decimal_separator,
                                        char32_t group_separator);

struct FontMetrics {
  std::uint32_t digit_width = 0;  // pixels
  std::uint32_t row_height = 0;   // pixels

  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

// Known metrics of nine common fonts; none for any other family or size.
[[nodiscard]] std::optional<FontMetrics> font_metrics_for(std::string_view family, double size_points);

}  // namespace zuzi_dez
