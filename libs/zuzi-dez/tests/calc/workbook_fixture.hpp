/*
 * Lets a test build a Workbook through chained setters, run the engine over it and compare the
 * results as short strings. The cell setters all end in put, which parses the address and stores
 * into the chosen sheet, so cells must be set before recalc is called. recalc hands the workbook
 * to load_and_recalc, turns the results into a map by address and keeps their sequence for order.
 * shown renders one entry of that map, and expect_formulas joins these steps for a table of
 * formulas and expected strings.
 */
#pragma once
// Small in-memory workbooks for engine tests: cells set by A1 address, one
// recalculation, results read back by address.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "zuzi_dez/addr.hpp"
#include "zuzi_dez/calc/engine.hpp"
#include "zuzi_dez/calc/lexer.hpp"
#include "zuzi_dez/model.hpp"
#include "zuzi_dez/number_text.hpp"

namespace zuzi_dez::calc::testing {

class Book {
 public:
  // The position of a name in this list is the sheet index that the setters take, so an index must
  // be below the number of names.
  explicit Book(std::initializer_list<const char*> sheet_names = {"Sheet1"}) {
    for (const char* name : sheet_names) {
      Worksheet sheet;
      sheet.name = name;
      workbook_.sheets.push_back(std::move(sheet));
    }
  }

  Book& num(const char* a1, double value, std::size_t sheet = 0) {
    put(sheet, a1, StoredCell{std::nullopt, StoredValue::num(value), std::nullopt, 0});
    return *this;
  }
  Book& text(const char* a1, const std::string& value, std::size_t sheet = 0) {
    // The cell holds only an index into the pool, so the text is interned before the cell is
    // built.
    const auto index = intern_text(workbook_.pool, value);
    put(sheet, a1, StoredCell{std::nullopt, StoredValue::shared_string(*index), std::nullopt, 0});
    return *this;
  }
  Book& boolean(const char* a1, bool value, std::size_t sheet = 0) {
    put(sheet, a1, StoredCell{std::nullopt, StoredValue::boolean(value), std::nullopt, 0});
    return *this;
  }
  Book& error(const char* a1, const std::string& value, std::size_t sheet = 0) {
    put(sheet, a1, StoredCell{std::nullopt, StoredValue::err(value), std::nullopt, 0});
    return *this;
  }
  // A formula without its "="; the stored value is what the file carried.
  Book& formula(const char* a1, const std::string& text, std::size_t sheet = 0,
                StoredValue stale = StoredValue::num(-999)) {
    // The default stale value of -999 stands out in a failed check if the stored value comes back
    // in place of a computed one.
    put(sheet, a1, StoredCell{CellFormula{text, FormulaKind::normal()}, stale, std::nullopt, 0});
    return *this;
  }
  Book& shared(const char* a1, const std::string& text, std::uint32_t si, std::size_t sheet = 0) {
    put(sheet, a1,
        StoredCell{CellFormula{text, FormulaKind::shared(si, std::nullopt)}, StoredValue::empty(),
                   std::nullopt, 0});
    return *this;
  }
  Book& other_kind(const char* a1, const std::string& text, std::size_t sheet = 0) {
    put(sheet, a1,
        StoredCell{CellFormula{text, FormulaKind::other_kind("dataTable")}, StoredValue::empty(),
                   std::nullopt, 0});
    return *this;
  }
  Book& hide_row(std::uint32_t row_one_based, std::size_t sheet = 0) {
    // Rows count from 1 here and from 0 in the model: hide_row(3) marks index 2. Passing 0 would
    // wrap to the largest unsigned value.
    workbook_.sheets[sheet].rows[row_one_based - 1].hidden = true;
    return *this;
  }

  Workbook& workbook() { return workbook_; }

  // Recalculates; each result keyed "Sheet!A1" (sheet index 0 keyed "A1").
  std::map<std::string, CellValue> recalc(std::optional<std::int64_t> today = 45000) {
    auto results = load_and_recalc(today, workbook_);
    EXPECT_TRUE(results.has_value());
    std::map<std::string, CellValue> out;
    // A failed recalculation is recorded above without stopping the test; the caller gets an empty
    // map, and order_ still holds the sequence of the previous run.
    if (!results) return out;
    order_.clear();
    for (const CellResult& r : *results) {
      std::string key = format_a1(CellKey{r.row, r.col});
      // With a second sheet named "Data", its cell B2 is keyed "Data!B2", while B2 of the first
      // sheet stays "B2".
      if (r.sheet != 0) key = workbook_.sheets[r.sheet].name + "!" + key;
      order_.push_back(key);
      out.emplace(key, r.value);
    }
    return out;
  }

  const std::vector<std::string>& order() const { return order_; }

 private:
  // Returns void because ASSERT_TRUE needs that, which is why the chainable setters leave the
  // check to this method. A bad address fails the test and stores nothing, but the chain goes on.
  void put(std::size_t sheet, const char* a1, StoredCell cell) {
    const auto key = parse_a1(a1);
    ASSERT_TRUE(key.has_value()) << a1;
    workbook_.sheets[sheet].cells.put(*key, cell);
  }

  Workbook workbook_;
  std::vector<std::string> order_;
};

// "none" when there is no result; numbers in shortest form, texts quoted.
inline std::string shown(const std::map<std::string, CellValue>& results, const std::string& key) {
  const auto it = results.find(key);
  if (it == results.end()) return "none";
  const CellValue& v = it->second;
  switch (v.kind()) {
    case CellValue::Kind::Empty:
      return "empty";
    case CellValue::Kind::Num:
      return number_text(v.number());
    case CellValue::Kind::Str:
      return "\"" + v.text() + "\"";
    case CellValue::Kind::Bool:
      return v.truth() ? "TRUE" : "FALSE";
    case CellValue::Kind::Err:
      return v.error().text;
  }
  return "?";
}

struct FormulaCase {
  const char* formula;
  const char* expected;
};

// Evaluates every formula in its own cell of column Z (rows from 1) over the
// same data and checks each result.
inline void expect_formulas(Book book, const std::vector<FormulaCase>& cases) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The first case goes to ZZ1, the second to ZZ2. Test data must keep out of column ZZ, or a
    // formula would overwrite it.
    const std::string a1 = "ZZ" + std::to_string(i + 1);
    cells.push_back(a1);
    book.formula(a1.c_str(), cases[i].formula);
  }
  const auto results = book.recalc();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(shown(results, cells[i]), cases[i].expected) << "=" << cases[i].formula;
  }
}

}  // namespace zuzi_dez::calc::testing
