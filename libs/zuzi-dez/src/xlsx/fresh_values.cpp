/*
 * Picks the formula cells whose computed value should replace the cached one, and hands them out
 * during an ordered walk over the cells. A formula cell is listed when the lookup has a value for
 * it, the value can be written, and it differs from the stored one. The lists hold pointers to the
 * lookup's values, so those must outlive them.
 */
#include "xlsx/fresh_values.hpp"

#include <cmath>

#include "xml_chars.hpp"

namespace zuzi_dez::xlsx {
namespace {

// One sheet with unsourced cells is enough to count the whole workbook as edited, since formulas
// on other sheets may depend on it.
bool workbook_edited(const Workbook& workbook) {
  for (const Worksheet& sheet : workbook.sheets) {
    if (sheet.unsourced_cells != 0) return true;
  }
  return false;
}

// Whether the value goes into a `v` element and reads back equal.
bool writable(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Empty:
      return false;
    case CellValue::Kind::Num:
      // Infinities and NaN have no numeric form in a cell's value element.
      return std::isfinite(value.number());
    case CellValue::Kind::Str:
      return value.text().size() <= kMaxInternedTextBytes && !first_bad_xml_char(value.text());
    case CellValue::Kind::Err:
      return !value.error().text.empty() && !first_bad_xml_char(value.error().text);
    case CellValue::Kind::Bool:
      return true;
  }
  return false;
}

std::vector<FreshValue> fresh_values_of(const Worksheet& sheet, std::size_t index, const StringPool& pool,
                                        const FormulaValueLookup& current) {
  std::vector<FreshValue> out;
  for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it) {
    const CellStore::CellView cell = it.view();
    if (!cell.has_formula()) continue;
    const CellValue* value = current(index, cell.key());
    if (value == nullptr || !writable(*value)) continue;
    const auto stored = resolve_stored_value(cell.value(), pool);
    // A stored value that cannot be resolved counts as different, so the computed one is listed.
    if (stored && *stored == *value) continue;
    out.push_back({cell.key(), value});
  }
  return out;
}

}  // namespace

std::vector<std::vector<FreshValue>> fresh_formula_values(const Workbook& workbook,
                                                          const FormulaValueLookup& current) {
  // Sized before the early return, so callers can index it by sheet even when nothing is fresh.
  std::vector<std::vector<FreshValue>> out(workbook.sheets.size());
  if (!current || !workbook_edited(workbook)) return out;
  for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
    out[i] = fresh_values_of(workbook.sheets[i], i, workbook.pool, current);
  }
  return out;
}

const CellValue* take_fresh_value(std::span<const FreshValue> values, std::size_t& next,
                                  CellKey key) noexcept {
  while (next < values.size() && values[next].key < key) ++next;
  // With keys 2 and 5 listed, asking for 3 skips 2 and returns null, and asking for 5 then returns
  // its value. Going back to 2 would find nothing.
  if (next < values.size() && values[next].key == key) return values[next++].value;
  return nullptr;
}

}  // namespace zuzi_dez::xlsx
