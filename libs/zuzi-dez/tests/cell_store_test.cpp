#include "zuzi_dez/cell_store.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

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
  if (seed % 2 == 1) cell.source = SourceSpan{seed, 10};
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
      EXPECT_FALSE(store.put(CellKey{row, col * 3}, cell));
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
  // Columns of every row count, not only of the first and last.
  std::uint32_t low = kLastColumn;
  std::uint32_t high = 0;
  for (const auto& [key, cell] : model) {
    low = std::min(low, key.col);
    high = std::max(high, key.col);
  }
  EXPECT_EQ(store.column_bounds(), (std::pair{low, high}));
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
