#include "zuzi_dez/calc/store.hpp"

#include <algorithm>

#include "zuzi_dez/calc/lexer.hpp"
#include "zuzi_dez/calc/values.hpp"

namespace zuzi_dez::calc {
namespace {

bool read_by_column(const Area& area) {
  return reads_by_column(area.first_row, area.first_col, area.last_row, area.last_col);
}

}  // namespace

// Tall narrow areas go through the column index: a whole-column reference
// then costs the cells of its columns, not of every column in its rows.
bool reads_by_column(std::uint32_t first_row, std::uint32_t first_col, std::uint32_t last_row,
                     std::uint32_t last_col) {
  const std::uint64_t columns = static_cast<std::uint64_t>(last_col) - first_col + 1;
  const std::uint64_t rows = static_cast<std::uint64_t>(last_row) - first_row + 1;
  return columns <= kColumnIndexMaxColumns && rows > kColumnIndexMinRows;
}

const ColumnIndex& column_index(const SheetStore& sheet) {
  if (!sheet.by_column) {
    auto index = std::make_unique<ColumnIndex>();
    for (const auto& [key, value] : sheet.values) index->values.emplace(key, &value);
    index->pending.insert(sheet.pending.begin(), sheet.pending.end());
    sheet.by_column = std::move(index);
  }
  return *sheet.by_column;
}

ValueStore build_value_store(const Workbook& workbook) {
  ValueStore store;
  store.workbook = &workbook;
  store.sheets.resize(workbook.sheets.size());
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    SheetStore& sheet = store.sheets[s];
    const CellStore& cells = workbook.sheets[s].cells;
    for (auto it = cells.begin(), end = cells.end(); it != end; ++it) {
      const CellStore::CellView cell = it.view();
      if (cell.has_formula()) {
        sheet.pending.insert(sheet.pending.end(), cell.key());
      } else if (cell.value_kind() != StoredValue::Kind::Empty) {
        sheet.values.emplace_hint(sheet.values.end(), cell.key(),
                                  resolve_stored_value(cell.value(), workbook.pool));
      }
    }
  }
  return store;
}

void store_value(ValueStore& store, std::uint64_t sheet, std::uint32_t row, std::uint32_t col,
                 CellValue value) {
  if (sheet >= store.sheets.size()) return;
  SheetStore& s = store.sheets[sheet];
  const CellKey key{row, col};
  auto [it, inserted] = s.values.insert_or_assign(key, std::move(value));
  s.pending.erase(key);
  if (s.by_column) {
    if (inserted) s.by_column->values.emplace(key, &it->second);
    s.by_column->pending.erase(key);
  }
}

CellValue stored_value_at(const ValueStore& store, std::uint64_t sheet, std::uint32_t row,
                          std::uint32_t col) {
  if (sheet >= store.sheets.size()) return CellValue::empty();
  const auto& values = store.sheets[sheet].values;
  const auto it = values.find(CellKey{row, col});
  return it == values.end() ? CellValue::empty() : it->second;
}

bool is_pending(const ValueStore& store, std::uint64_t sheet, std::uint32_t row, std::uint32_t col) {
  return sheet < store.sheets.size() && store.sheets[sheet].pending.contains(CellKey{row, col});
}

bool touches_pending(const ValueStore& store, std::span<const Area> areas) {
  for (const Area& area : areas) {
    if (area.sheet >= store.sheets.size()) continue;
    const SheetStore& sheet = store.sheets[area.sheet];
    if (sheet.pending.empty()) continue;
    if (area.is_single_cell()) {
      if (sheet.pending.contains(CellKey{area.first_row, area.first_col})) return true;
      continue;
    }
    if (read_by_column(area)) {
      const auto& pending = column_index(sheet).pending;
      for (std::uint32_t c = area.first_col;; ++c) {
        const auto it = pending.lower_bound(CellKey{area.first_row, c});
        if (it != pending.end() && it->col == c && it->row <= area.last_row) return true;
        if (c == area.last_col) break;
      }
      continue;
    }
    for (auto it = sheet.pending.lower_bound(CellKey{area.first_row, 0});
         it != sheet.pending.end() && it->row <= area.last_row; ++it) {
      if (it->col >= area.first_col && it->col <= area.last_col) return true;
    }
  }
  return false;
}

AreaCells::AreaCells(const ValueStore& store, const Area& area) : area_(area) {
  if (area.sheet >= store.sheets.size()) return;
  sheet_ = &store.sheets[area.sheet];
  by_column_ = read_by_column(area);
  if (!by_column_) {
    it_ = sheet_->values.lower_bound(CellKey{area.first_row, 0});
    end_ = sheet_->values.end();
    return;
  }
  const auto& by_column = column_index(*sheet_).values;
  for (std::uint32_t c = area.first_col;; ++c) {
    for (auto it = by_column.lower_bound(CellKey{area.first_row, c});
         it != by_column.end() && it->first.col == c && it->first.row <= area.last_row; ++it) {
      gathered_.push_back(
          AreaCell{it->second, it->first.row, c, it->first.row - area.first_row, c - area.first_col});
    }
    if (c == area.last_col) break;
  }
  std::sort(gathered_.begin(), gathered_.end(), [](const AreaCell& a, const AreaCell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
}

std::optional<AreaCell> AreaCells::next() {
  if (sheet_ == nullptr) return std::nullopt;
  if (by_column_) {
    if (gathered_pos_ >= gathered_.size()) return std::nullopt;
    return gathered_[gathered_pos_++];
  }
  while (it_ != end_ && it_->first.row <= area_.last_row) {
    const auto& [key, value] = *it_;
    ++it_;
    if (key.col < area_.first_col || key.col > area_.last_col) continue;
    return AreaCell{&value, key.row, key.col, key.row - area_.first_row, key.col - area_.first_col};
  }
  return std::nullopt;
}

void for_each_area_cell(const ValueStore& store, std::span<const Area> areas,
                        const std::function<bool(const AreaCell&)>& fn) {
  for (const Area& area : areas) {
    AreaCells cells(store, area);
    while (const auto cell = cells.next()) {
      if (!fn(*cell)) return;
    }
  }
}

AreaCellOffsets::AreaCellOffsets(const ValueStore& store, std::span<const Area> areas)
    : store_(store), areas_(areas) {}

std::optional<std::pair<std::uint32_t, std::uint32_t>> AreaCellOffsets::next() {
  for (;;) {
    if (!current_) {
      if (index_ >= areas_.size()) return std::nullopt;
      current_.emplace(store_, areas_[index_++]);
    }
    if (const auto cell = current_->next()) return std::make_pair(cell->row_offset, cell->col_offset);
    current_.reset();
  }
}

std::optional<Area> IntersectAreas::next() {
  while (i_ < left_.size()) {
    if (j_ >= right_.size()) {
      ++i_;
      j_ = 0;
      continue;
    }
    const Area& a = left_[i_];
    const Area& b = right_[j_++];
    if (a.sheet != b.sheet) continue;
    const std::uint32_t top = std::max(a.first_row, b.first_row);
    const std::uint32_t left = std::max(a.first_col, b.first_col);
    const std::uint32_t bottom = std::min(a.last_row, b.last_row);
    const std::uint32_t right = std::min(a.last_col, b.last_col);
    if (top <= bottom && left <= right) return Area{a.sheet, top, left, bottom, right};
  }
  return std::nullopt;
}

std::optional<std::uint32_t> exact_match_scan(const ValueStore& store, const Area& area,
                                              const CellValue& value, bool use_pattern, bool vertical) {
  std::u32string pattern;
  if (use_pattern) pattern = unicode_upper(to_scalars(value.text()));
  AreaCells cells(store, area);
  while (const auto cell = cells.next()) {
    bool match = false;
    if (use_pattern) {
      match =
          cell->value->is_str() && wildcard_match(pattern, unicode_upper(to_scalars(cell->value->text())));
    } else {
      const auto order = compare_values(value, *cell->value);
      match = order && *order == Ordering::Equal;
    }
    if (match) return vertical ? cell->row_offset : cell->col_offset;
  }
  return std::nullopt;
}

std::optional<CellValue> to_scalar(const ValueStore& store, const EvalResult& result) {
  switch (result.kind) {
    case EvalResult::Kind::Value:
      return result.value;
    case EvalResult::Kind::Ref:
      if (touches_pending(store, result.areas)) return std::nullopt;
      if (result.areas.size() == 1 && result.areas[0].is_single_cell()) {
        const Area& a = result.areas[0];
        return stored_value_at(store, a.sheet, a.first_row, a.first_col);
      }
      return CellValue::err(value_error_text());
    case EvalResult::Kind::Array:
      if (result.rows.empty() || result.rows[0].empty()) return CellValue::empty();
      return result.rows[0][0];
    case EvalResult::Kind::Unavailable:
      return std::nullopt;
  }
  return std::nullopt;
}

CellValue arg_scalar(const ValueStore& store, const Arg& arg) {
  switch (arg.kind) {
    case Arg::Kind::Missing:
      return CellValue::empty();
    case Arg::Kind::Value:
      return arg.value;
    case Arg::Kind::Ref:
      if (arg.areas.size() == 1 && arg.areas[0].is_single_cell()) {
        const Area& a = arg.areas[0];
        return stored_value_at(store, a.sheet, a.first_row, a.first_col);
      }
      return CellValue::err(value_error_text());
    case Arg::Kind::Array:
      if (arg.rows.empty() || arg.rows[0].empty()) return CellValue::empty();
      return arg.rows[0][0];
  }
  return CellValue::empty();
}

std::optional<CellValue> area_value_at(const ValueStore& store, const Arg& arg, std::uint32_t row_offset,
                                       std::uint32_t col_offset) {
  if (arg.kind != Arg::Kind::Ref || arg.areas.empty()) return std::nullopt;
  const Area& a = arg.areas[0];
  const std::uint64_t row = static_cast<std::uint64_t>(a.first_row) + row_offset;
  const std::uint64_t col = static_cast<std::uint64_t>(a.first_col) + col_offset;
  if (row > a.last_row || col > a.last_col) return std::nullopt;
  return stored_value_at(store, a.sheet, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
}

std::vector<CellValue> arg_values(const ValueStore& store, const Arg& arg) {
  std::vector<CellValue> out;
  switch (arg.kind) {
    case Arg::Kind::Missing:
      break;
    case Arg::Kind::Value:
      out.push_back(arg.value);
      break;
    case Arg::Kind::Ref:
      for_each_area_cell(store, arg.areas, [&](const AreaCell& cell) {
        out.push_back(*cell.value);
        return true;
      });
      break;
    case Arg::Kind::Array:
      for (const auto& row : arg.rows) out.insert(out.end(), row.begin(), row.end());
      break;
  }
  return out;
}

}  // namespace zuzi_dez::calc
