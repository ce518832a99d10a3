/*
 * Reads and changes the cells of a sheet and turns stored values into plain ones. A stored text is
 * only an index into the string pool, so a value must be resolved against the pool it was interned
 * in. Changes go through set_cell, which keeps the sheet's count of unsourced cells and its set of
 * dirty cells in step with the cells.
 */
#include "zuzi_dez/model.hpp"

#include <fmt/format.h>

namespace zuzi_dez {

// The result is a copy, so changing it leaves the sheet alone until it is passed to set_cell.
std::optional<StoredCell> cell_at(const Worksheet& sheet, std::uint32_t row, std::uint32_t col) {
  const auto found = sheet.cells.find(CellKey{row, col});
  if (!found) return std::nullopt;
  return found->cell();
}

std::optional<UsedRange> used_range(const Worksheet& sheet) {
  const auto first = sheet.cells.first_key();
  const auto last = sheet.cells.last_key();
  if (!first || !last) return std::nullopt;
  // The first and last keys give only the rows. With cells at row 2, column 5 and row 4, column 1,
  // the columns run from 1 to 5, which neither key shows.
  const auto [low, high] = sheet.cells.column_bounds();
  return UsedRange{first->row, low, last->row, high};
}

std::expected<CellValue, WorkbookError> resolve_stored_value(const StoredValue& value,
                                                             const StringPool& pool) {
  switch (value.kind()) {
    case StoredValue::Kind::Empty:
      return CellValue::empty();
    case StoredValue::Kind::Num:
      return CellValue::num(value.number());
    case StoredValue::Kind::Bool:
      return CellValue::boolean(value.truth());
    case StoredValue::Kind::Err:
      return CellValue::err(value.error_text());
    case StoredValue::Kind::SharedString: {
      const std::uint32_t index = value.string_index();
      // An index past the pool is reported as an internal error and not shown as an empty cell.
      if (index < pool.texts.size()) return CellValue::str(std::string(pool.texts[index]));
      return std::unexpected(WorkbookError::Internal{
          fmt::format("a cell names text {} of a pool of {}", index, pool.texts.size())});
    }
  }
  return CellValue::empty();
}

std::optional<std::uint32_t> intern_text(StringPool& pool, std::string_view text) {
  if (text.size() > kMaxInternedTextBytes) return std::nullopt;
  return pool.index.find_or_append(pool.texts, text, kMaxPoolTexts);
}

// The hash must be that of this same text, as the lookup relies on it.
std::optional<std::uint32_t> intern_text(StringPool& pool, std::string_view text, TextIndex::Hash hash) {
  if (text.size() > kMaxInternedTextBytes) return std::nullopt;
  return pool.index.find_or_append(pool.texts, text, kMaxPoolTexts, hash);
}

// Stores a cell, or erases it when none is given, and returns the earlier one so that the caller
// can undo the step.
std::optional<StoredCell> set_cell(Worksheet& sheet, std::uint32_t row, std::uint32_t col,
                                   std::optional<StoredCell> cell) {
  const CellKey key{row, col};
  std::optional<StoredCell> previous;
  if (cell) {
    if (!cell->source) ++sheet.unsourced_cells;
    previous = sheet.cells.put(key, *cell);
  } else {
    previous = sheet.cells.erase(key);
  }
  // Replacing one unsourced cell by another adds 1 above and takes 1 off here, so the count stays
  // right.
  if (previous && !previous->source) --sheet.unsourced_cells;
  sheet.dirty_cells.insert(key);
  return previous;
}

}  // namespace zuzi_dez
