#include "zuzi_dez/cell_store.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <string>

namespace zuzi_dez {
namespace {

StoredCell make_cell(std::uint32_t seed) {
  StoredCell cell;
  cell.style = seed % 3;
  switch (seed % 5) {
    case 0:
      cell.value = StoredValue::num(seed * 0.5);
      break;
    case 1:
      cell.value = StoredValue::shared_string(seed);
      break;
    case 2:
      cell.value = StoredValue::boolean(seed % 2 == 0);
      break;
    case 3:
      cell.value = StoredValue::err(fmt::format("#E{}", seed));
      break;
    default:
      break;
  }
  if (seed % 4 == 0) cell.formula = CellFormula{fmt::format("A{}", seed), FormulaKind::normal()};
  if (seed % 7 == 0) cell.formula = CellFormula{"", FormulaKind::shared(seed, std::nullopt)};
  if (seed % 11 == 0) cell.formula = CellFormula{"B1", FormulaKind::array(fmt::format("B1:B{}", seed))};
  if (seed % 13 == 0) cell.formula = CellFormula{"x", FormulaKind::other_kind("dataTable")};
  // Element lengths on both sides of what a record holds by itself.
  constexpr std::uint32_t kLengths[] = {10, 254, 255, 256, 70000};
  if (seed % 2 == 1) cell.source = SourceSpan{seed, kLengths[seed / 2 % 5]};
  return cell;
}

void expect_same(const CellStore& store, const std::map<CellKey, StoredCell>& model) {
  ASSERT_EQ(store.size(), model.size());
  auto expected = model.begin();
  for (auto it = store.begin(); it != store.end(); ++it, ++expected) {
    const auto [key, cell] = *it;
    ASSERT_EQ(key, expected->first);
    EXPECT_EQ(cell.value, expected->second.value);
    EXPECT_EQ(cell.formula, expected->second.formula);
    EXPECT_EQ(cell.source, expected->second.source);
    EXPECT_EQ(cell.style, expected->second.style);
  }
  if (model.empty()) {
    EXPECT_FALSE(store.first_key());
  } else {
    EXPECT_EQ(store.first_key(), model.begin()->first);
    EXPECT_EQ(store.last_key(), model.rbegin()->first);
  }
}

// Appends, edits in the middle of rows, new rows between old ones and
// removals, checked against an ordered map after every step.
TEST(CellStore, AgreesWithAnOrderedMapUnderEdits) {
  CellStore store;
  std::map<CellKey, StoredCell> model;
  // A load: rows in order, cells in column order.
  for (std::uint32_t row = 0; row < 50; row += 2) {
    for (std::uint32_t col = 0; col < 6; ++col) {
      const StoredCell cell = make_cell(row * 7 + col);
      if (!cell.formula && cell.source && cell.source->length < 255) {
        // A loader's usual cell takes the short way.
        EXPECT_TRUE(store.append_plain(CellKey{row, col * 3}, cell.value, cell.style, *cell.source));
      } else {
        EXPECT_FALSE(store.put(CellKey{row, col * 3}, cell));
      }
      model[CellKey{row, col * 3}] = cell;
    }
  }
  expect_same(store, model);
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  for (int step = 0; step < 600; ++step) {
    const CellKey key{next(60), next(25)};
    const auto before = model.find(key);
    const std::uint32_t op = next(8);
    if (op == 0) {
      // A new value for a cell, present or not; the rest of the cell stays.
      const StoredValue value = make_cell(next(1000)).value;
      EXPECT_EQ(store.set_value(key, value), before != model.end());
      if (before != model.end()) before->second.value = value;
    } else if (op == 7) {
      // The short way takes only a cell after every other one, and
      // changes nothing when it refuses.
      StoredCell cell = make_cell(next(1000));
      cell.formula.reset();
      cell.source = SourceSpan{next(1000), 1 + next(200)};
      const CellKey after{model.empty() ? 0 : model.rbegin()->first.row + next(2), next(25)};
      const bool appended = store.append_plain(after, cell.value, cell.style, *cell.source);
      if (appended) {
        EXPECT_TRUE(model.empty() || model.rbegin()->first < after);
        model[after] = cell;
      }
      expect_same(store, model);
    } else if (op < 3) {
      const auto previous = store.erase(key);
      EXPECT_EQ(previous.has_value(), before != model.end());
      if (before != model.end()) {
        EXPECT_EQ(previous->value, before->second.value);
        model.erase(before);
      }
    } else {
      const StoredCell cell = make_cell(next(1000));
      const auto previous = store.put(key, cell);
      EXPECT_EQ(previous.has_value(), before != model.end());
      if (previous) {
        EXPECT_EQ(previous->formula, before->second.formula);
      }
      model[key] = cell;
    }
    const auto found = store.find(key);
    EXPECT_EQ(found.has_value(), model.contains(key));
    if (step % 50 == 0) expect_same(store, model);
  }
  expect_same(store, model);
  const CellStore copy = store;
  expect_same(copy, model);
  // Columns of every row count, not only of the first and last.
  std::uint32_t low = kLastColumn;
  std::uint32_t high = 0;
  for (const auto& [key, cell] : model) {
    low = std::min(low, key.col);
    high = std::max(high, key.col);
  }
  EXPECT_EQ(store.column_bounds(), (std::pair{low, high}));
}

TEST(CellStore, NumbersKeepEveryBit) {
  // Bit patterns whose halves differ, and the ones arithmetic treats
  // specially: each must read back exactly as stored, whatever its
  // neighbours hold.
  const std::uint64_t patterns[] = {
      0x8000000000000000u,  // -0
      0x0000000000000001u,  // the smallest subnormal
      0x7FEFFFFFFFFFFFFFu,  // the largest finite
      0xFFEFFFFFFFFFFFFFu,  // the lowest finite
      0x7FF0000000000000u,  // infinity
      0x7FF8000000000001u,  // a quiet NaN with a payload
      0x3FB999999999999Au,  // 0.1
      0x4330000000000001u,  // 2^52 + 1
      0x00000000FFFFFFFFu,  // low half only
      0xFFFFFFFF00000000u,  // high half only
  };
  CellStore store;
  std::uint32_t col = 0;
  for (const std::uint64_t bits : patterns) {
    const StoredCell number{std::nullopt, StoredValue::num(std::bit_cast<double>(bits)),
                            SourceSpan{(col + 1) * 10, 9}, col + 1};
    store.put(CellKey{1, col}, number);
    store.put(CellKey{1, col + 1}, make_cell(3));  // an error text beside it
    col += 2;
  }
  col = 0;
  for (const std::uint64_t bits : patterns) {
    const StoredCell cell = store.at(CellKey{1, col});
    ASSERT_EQ(cell.value.kind(), StoredValue::Kind::Num) << col;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(cell.value.number()), bits) << fmt::format("{:#x}", bits);
    EXPECT_EQ(cell.style, col + 1);
    EXPECT_EQ(cell.source, (SourceSpan{(col + 1) * 10, 9}));
    col += 2;
  }
}

TEST(CellStore, RowsMadeByEditsHaveNoSource) {
  CellStore store;
  store.put(CellKey{3, 0}, make_cell(1));
  store.set_row_source(6, RowSource{{40, 7}, {40, 7}, false});
  EXPECT_FALSE(store.has_row_source(3));
  EXPECT_TRUE(store.has_row_source(6));
  EXPECT_EQ(store.row_source_count(), 1u);
  std::vector<std::pair<std::uint32_t, bool>> seen;
  store.for_each_row(
      [&](const CellStore::RowView& row) { seen.emplace_back(row.row, row.source != nullptr); });
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, bool>>{{3, false}, {6, true}}));
}

TEST(CellStore, RowElementsWithoutCellsAreKept) {
  CellStore store;
  store.set_row_source(4, RowSource{{10, 5}, {10, 12}, false});
  store.put(CellKey{2, 1}, make_cell(1));
  store.set_row_source(4, RowSource{{30, 5}, {30, 6}, true});  // a later element replaces it
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(store.row_source_count(), 1u);
  EXPECT_TRUE(store.has_row_source(4));
  EXPECT_FALSE(store.has_row_source(2));
  std::vector<std::uint32_t> rows;
  store.for_each_row([&](const CellStore::RowView& row) {
    rows.push_back(row.row);
    if (row.row == 4) {
      EXPECT_TRUE(row.cells.empty());
      EXPECT_EQ(row.source->start_tag, (SourceSpan{30, 5}));
      EXPECT_TRUE(row.source->holds_cells);
    }
  });
  EXPECT_EQ(rows, (std::vector<std::uint32_t>{2, 4}));
}

}  // namespace
}  // namespace zuzi_dez
