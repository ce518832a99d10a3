/*
 * Exercises the workbook model in memory, with no file involved. A text cell holds just a
 * position: intern_text hands that position out, and resolve_stored_value turns it back into text
 * or reports a fault. A pool keeps its texts and an index over them as two members, and the index
 * is given the texts on each call, so positions must stay in step between the two. Cells go in
 * through set_cell, which also maintains the unsourced count and the dirty addresses, whereas the
 * used range tests put cells in directly.
 */
#include "zuzi_dez/model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zuzi_dez {
namespace {

// Makes a cell that carries a source span, so set_cell does not count it as unsourced. The node is
// the caller's choice, which lets a test recognise the cell later: node 7 must come back as the
// span {7, 4}.
StoredCell sourced(std::uint32_t node) {
  StoredCell cell;
  cell.source = SourceSpan{node, 4};
  cell.value = StoredValue::num(1);
  return cell;
}

TEST(FormulaError, EachKindHasTheTextFilesAndCellsUse) {
  const std::pair<FormulaError, std::string_view> table[] = {
      {FormulaError::GettingData, "#GETTING_DATA"},
      {FormulaError::Div0, "#DIV/0!"},
      {FormulaError::Value, "#VALUE!"},
      {FormulaError::Name, "#NAME?"},
      {FormulaError::Null, "#NULL!"},
      {FormulaError::Num, "#NUM!"},
      {FormulaError::Ref, "#REF!"},
      {FormulaError::NA, "#N/A"},
      {FormulaError::Circular, "#VELM_CIRCULAR!"},
  };
  // Both directions and each way of building a value go through the same table. It is written by
  // hand, so a new kind is covered once it has a row here.
  for (const auto& [error, text] : table) {
    EXPECT_EQ(error_text(error), text);
    EXPECT_EQ(formula_error_of(text), error) << text;
    // A value built from the kind must equal one built from the text, or the same error would
    // compare as a change depending on where it came from.
    EXPECT_EQ(CellValue::err(error), CellValue::err(std::string(text))) << text;
    EXPECT_EQ(StoredValue::err(error).error_text(), text);
    EXPECT_EQ(CellError::of(error).kind(), error) << text;
  }
  // A file's own error text is kept as it stands and has no kind.
  EXPECT_EQ(formula_error_of("#SPILL!"), std::nullopt);
  // The lookup is case-sensitive: "#DIV/0!" has a kind, its lower-case form has none.
  EXPECT_EQ(formula_error_of("#div/0!"), std::nullopt);
  EXPECT_EQ(StoredValue::err("#SPILL!").error_text(), "#SPILL!");
}

TEST(UsedRange, FromFirstAndLastKeysAndAllColumns) {
  Worksheet sheet;
  EXPECT_FALSE(used_range(sheet).has_value());
  sheet.cells.put(*parse_a1("C5"), StoredCell{});  // a styled blank counts
  // Positions count from zero, in the order first row, first column, last row, last column: C5 is
  // row 4, column 2, and is both corners.
  EXPECT_EQ(used_range(sheet), (UsedRange{4, 2, 4, 2}));
  sheet.cells.clear();
  sheet.cells.put(*parse_a1("B2"), StoredCell{});
  sheet.cells.put(*parse_a1("D1"), StoredCell{});
  // Rows can come from the first and last keys, columns cannot. D1 (row 0, column 3) gives the top
  // row and the right edge, B2 (row 1, column 1) the bottom row and the left edge.
  EXPECT_EQ(used_range(sheet), (UsedRange{0, 1, 1, 3}));
}

TEST(ResolveStoredValue, EveryKindAndAPoolMiss) {
  StringPool pool;
  // The misses below count on this being the pool's one text, which makes position 1 the first
  // that does not exist.
  ASSERT_EQ(intern_text(pool, "hello"), 0u);
  EXPECT_EQ(resolve_stored_value(StoredValue::empty(), pool), CellValue::empty());
  EXPECT_EQ(resolve_stored_value(StoredValue::num(2.5), pool), CellValue::num(2.5));
  EXPECT_EQ(resolve_stored_value(StoredValue::boolean(true), pool), CellValue::boolean(true));
  EXPECT_EQ(resolve_stored_value(StoredValue::err("#DIV/0!"), pool), CellValue::err("#DIV/0!"));
  EXPECT_EQ(resolve_stored_value(StoredValue::shared_string(0), pool), CellValue::str("hello"));
  // A miss is this program's fault, never a value a cell could show or a
  // save could write.
  for (const std::uint32_t index : {1u, 7u, 0xFFFFFFFFu}) {
    const auto missed = resolve_stored_value(StoredValue::shared_string(index), pool);
    ASSERT_FALSE(missed.has_value()) << index;
    ASSERT_TRUE(missed.error().is<WorkbookError::Internal>()) << index;
    EXPECT_EQ(display(missed.error()),
              fmt::format("internal fault: a cell names text {} of a pool of 1", index));
  }
}

TEST(InternText, ReusesAndRefusesAtTheLimits) {
  StringPool pool;
  EXPECT_EQ(intern_text(pool, "a"), 0u);
  EXPECT_EQ(intern_text(pool, "A"), 1u);  // byte comparison
  EXPECT_EQ(intern_text(pool, "a"), 0u);
  EXPECT_EQ(pool.texts.size(), 2u);
  EXPECT_TRUE(intern_text(pool, std::string(131072, 'x')).has_value());
  // One byte over the limit of 131072 is refused, and the refusal leaves nothing behind: the pool
  // still holds just "a", "A" and the long text.
  EXPECT_FALSE(intern_text(pool, std::string(131073, 'x')).has_value());
  EXPECT_EQ(pool.texts.size(), 3u);
}

TEST(InternText, FullPoolStillFindsPooledTexts) {
  StringPool pool;
  pool.texts.resize(kMaxPoolTexts);  // empty texts, then one named one at the end
  pool.texts.replace(kMaxPoolTexts - 1, "known");
  // The texts were put in without intern_text, so the index knows none of them yet. An entry is
  // made from the text at its position, so this has to follow the replace above.
  pool.index.insert(pool.texts, 0);
  pool.index.insert(pool.texts, static_cast<std::uint32_t>(kMaxPoolTexts - 1));
  EXPECT_FALSE(intern_text(pool, "new text").has_value());
  // The search comes before the limit: a full pool turns away new texts but still answers for
  // those it holds.
  EXPECT_EQ(intern_text(pool, "known"), kMaxPoolTexts - 1);
  EXPECT_EQ(intern_text(pool, ""), 0u);
  EXPECT_EQ(pool.texts.size(), kMaxPoolTexts);
}

TEST(SetCell, KeepsUnsourcedCountAndDirtySet) {
  Worksheet sheet;
  set_cell(sheet, 0, 0, sourced(7));
  EXPECT_EQ(sheet.unsourced_cells, 0u);
  StoredCell edited;
  edited.value = StoredValue::num(5);
  // The replaced cell comes back with its source span, so a caller can put it back exactly, as is
  // done a few lines below.
  const auto previous = set_cell(sheet, 0, 0, edited);
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(previous->source, (SourceSpan{7, 4}));
  EXPECT_EQ(sheet.unsourced_cells, 1u);
  set_cell(sheet, 0, 0, previous);
  EXPECT_EQ(sheet.unsourced_cells, 0u);
  // Three writes to one address leave one dirty entry, and putting the old cell back does not take
  // it out.
  EXPECT_EQ(sheet.dirty_cells.size(), 1u);

  // Removing an empty address returns none and still marks it dirty.
  EXPECT_FALSE(set_cell(sheet, 3, 3, std::nullopt).has_value());
  EXPECT_EQ(sheet.unsourced_cells, 0u);
  EXPECT_TRUE(sheet.dirty_cells.contains(CellKey{3, 3}));

  // A new unsourced cell removed again brings the count back.
  set_cell(sheet, 1, 1, edited);
  EXPECT_EQ(sheet.unsourced_cells, 1u);
  set_cell(sheet, 1, 1, std::nullopt);
  EXPECT_EQ(sheet.unsourced_cells, 0u);
}

TEST(FormulaKindEquality, ComparesOnlyTheFieldsOfItsTag) {
  EXPECT_EQ(FormulaKind::shared(0, "B1:B3"), FormulaKind::shared(0, "B1:B3"));
  // A missing range is a value of its own: a shared formula that names its range differs from one
  // with the same index that does not.
  EXPECT_NE(FormulaKind::shared(0, "B1:B3"), FormulaKind::shared(0, std::nullopt));
  EXPECT_NE(FormulaKind::shared(0, std::nullopt), FormulaKind::shared(1, std::nullopt));
  EXPECT_NE(FormulaKind::normal(), FormulaKind::array(std::nullopt));
  EXPECT_EQ(FormulaKind::other_kind("dataTable"), FormulaKind::other_kind("dataTable"));
}

TEST(CellValueEquality, ValuesOfDifferentKindsNeverMatch) {
  // Values that print alike or convert alike stay apart: a recalculation
  // that turns one into the other is a change.
  const std::pair<CellValue, CellValue> pairs[] = {
      {CellValue::num(0), CellValue::boolean(false)}, {CellValue::num(1), CellValue::boolean(true)},
      {CellValue::str(""), CellValue::empty()},       {CellValue::str("#N/A"), CellValue::err("#N/A")},
      {CellValue::str("1"), CellValue::num(1)},       {CellValue::str("TRUE"), CellValue::boolean(true)},
  };
  for (const auto& [a, b] : pairs) {
    EXPECT_NE(a, b);
    // Without this, a comparison that called everything different would pass the test.
    EXPECT_EQ(a, a);
  }
}

TEST(TextIndex, FindsEveryTextAcrossGrowthKeepingFirstPositions) {
  PoolTexts texts;
  TextIndex index;
  // Positions 3000 to 4999 repeat t0 to t1999. Position 3017 holds "t17" again, so its insert
  // returns false and a lookup still gives 17.
  for (std::uint32_t i = 0; i < 5000; ++i) {
    texts.push_back(fmt::format("t{}", i % 3000));
    EXPECT_EQ(index.insert(texts, i), i < 3000) << i;
  }
  EXPECT_EQ(index.size(), 3000u);
  for (std::uint32_t i = 0; i < 3000; ++i) EXPECT_EQ(index.find(texts, fmt::format("t{}", i)), i);
  EXPECT_FALSE(index.find(texts, "t3000").has_value());
  EXPECT_FALSE(index.find(texts, "").has_value());
  EXPECT_FALSE(index.insert(texts, 5000));  // no such position
  index.reserve(100000);                    // growing keeps every entry
  EXPECT_EQ(index.find(texts, "t2999"), 2999u);
  EXPECT_EQ(index.size(), 3000u);
  EXPECT_EQ(index.find_or_append(texts, "t17", 10), 17u);  // found: no limit applies
  // The limit is a number of texts: with 5000 held, a limit of 5000 leaves no room, while 5001
  // lets the new text take position 5000.
  EXPECT_FALSE(index.find_or_append(texts, "new", texts.size()).has_value());
  EXPECT_EQ(index.find_or_append(texts, "new", texts.size() + 1), 5000u);
  EXPECT_EQ(texts.size(), 5001u);
  EXPECT_EQ(index.find(texts, "new"), 5000u);
  const TextIndex copy = index;
  TextIndex moved = std::move(index);
  EXPECT_EQ(index.size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from index is empty
  EXPECT_FALSE(index.find(texts, "t1").has_value());
  EXPECT_EQ(moved.find(texts, "t1"), 1u);
  // The copy was taken before the move and has its own entries, so emptying the source does not
  // touch it.
  EXPECT_EQ(copy.find(texts, "t2"), 2u);
}

TEST(PoolTexts, KeepsTextsAcrossBlocksCopiesAndReplacement) {
  PoolTexts texts;
  const std::string long_text(3 << 20, 'x');  // longer than any shared block
  // Text 7 is 3 MiB among thousands of short ones, so the texts before and after it show whether a
  // long text disturbs its neighbours.
  for (std::uint32_t i = 0; i < 20000; ++i) texts.push_back(i == 7 ? long_text : "text " + std::to_string(i));
  texts.push_back("");
  ASSERT_EQ(texts.size(), 20001u);
  // Taken before the replacement, so the loop below must still find "text 3" here while the
  // changed pool gives "changed".
  const PoolTexts copy = texts;
  texts.replace(3, "changed");
  texts.push_back("after");
  for (std::uint32_t i = 0; i < 20000; ++i) {
    const std::string expected = i == 7 ? long_text : "text " + std::to_string(i);
    EXPECT_EQ(copy[i], expected);
    if (i != 3) {
      EXPECT_EQ(texts[i], expected);
    }
  }
  EXPECT_EQ(texts[3], "changed");
  EXPECT_EQ(texts.at(20000), "");
  EXPECT_EQ(texts.back(), "after");
  PoolTexts moved = std::move(texts);
  EXPECT_EQ(texts.size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from pool is empty
  EXPECT_EQ(moved.at(20000), "");
  // A moved-from pool can be filled again by assignment.
  texts = std::move(moved);
  texts.resize(2);
  EXPECT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts.back(), "text 1");
  texts.resize(5);
  // Growing after a cut gives empty texts, not the old ones: position 4 held "text 4" before the
  // resize to 2.
  EXPECT_EQ(texts.at(4), "");
}

}  // namespace
}  // namespace zuzi_dez
