#include "zuzi_dez/model.hpp"

#include <fmt/format.h>

namespace zuzi_dez {

bool operator==(const FormulaKind& a, const FormulaKind& b) {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case FormulaKind::Tag::Normal:
      return true;
    case FormulaKind::Tag::Shared:
      return a.si == b.si && a.ref == b.ref;
    case FormulaKind::Tag::Array:
      return a.ref == b.ref;
    case FormulaKind::Tag::Other:
      return a.other == b.other;
  }
  return false;
}

const StoredCell* cell_at(const Worksheet& sheet, std::uint32_t row, std::uint32_t col) {
  const auto found = sheet.cells.find(CellKey{row, col});
  return found == sheet.cells.end() ? nullptr : &found->second;
}

std::optional<UsedRange> used_range(const Worksheet& sheet) {
  if (sheet.cells.empty()) return std::nullopt;
  UsedRange range;
  range.first_row = sheet.cells.begin()->first.row;
  range.last_row = sheet.cells.rbegin()->first.row;
  range.first_col = sheet.cells.begin()->first.col;
  range.last_col = range.first_col;
  for (const auto& [key, cell] : sheet.cells) {
    range.first_col = std::min(range.first_col, key.col);
    range.last_col = std::max(range.last_col, key.col);
  }
  return range;
}

CellValue resolve_stored_value(const StoredValue& value, const StringPool& pool) {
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
      if (index < pool.texts.size()) return CellValue::str(pool.texts[index]);
      return CellValue::err(fmt::format("#VELM_POOL_MISS({})", index));
    }
  }
  return CellValue::empty();
}

std::optional<std::uint32_t> intern_text(StringPool& pool, std::string_view text) {
  if (text.size() > kMaxInternedTextBytes) return std::nullopt;
  if (const auto found = pool.index.find(text); found != pool.index.end()) return found->second;
  if (pool.texts.size() >= kMaxPoolTexts) return std::nullopt;
  const auto position = static_cast<std::uint32_t>(pool.texts.size());
  pool.texts.emplace_back(text);
  pool.index.emplace(pool.texts.back(), position);
  return position;
}

std::optional<StoredCell> set_cell(Worksheet& sheet, std::uint32_t row, std::uint32_t col,
                                   std::optional<StoredCell> cell) {
  const CellKey key{row, col};
  std::optional<StoredCell> previous;
  if (cell) {
    if (!cell->source) ++sheet.unsourced_cells;
    auto [position, inserted] = sheet.cells.try_emplace(key);
    if (!inserted) previous = std::move(position->second);
    position->second = std::move(*cell);
  } else if (auto found = sheet.cells.find(key); found != sheet.cells.end()) {
    previous = std::move(found->second);
    sheet.cells.erase(found);
  }
  if (previous && !previous->source) --sheet.unsourced_cells;
  sheet.dirty_cells.insert(key);
  return previous;
}

}  // namespace zuzi_dez
