// The read-back check of a save: the saved model against the model read from
// the saved bytes.

#include <fmt/format.h>

#include <set>

#include "velm_xmltree/space.hpp"
#include "xlsx/fresh_values.hpp"
#include "zuzi_dez/save.hpp"

namespace zuzi_dez {
namespace {

bool same_value(const StoredValue& a, const StringPool& pool_a, const StoredValue& b,
                const StringPool& pool_b) {
  // A number and a string that looks like it are different: kinds must match before payloads are
  // compared, which also keeps the accessors below from failing.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case StoredValue::Kind::Empty:
      return true;
    case StoredValue::Kind::Num:
      // Exact comparison without tolerance, so a NaN never matches, not even itself.
      return a.number() == b.number();
    case StoredValue::Kind::Bool:
      return a.truth() == b.truth();
    case StoredValue::Kind::Err:
      return a.error_text() == b.error_text();
    case StoredValue::Kind::SharedString: {
      const bool a_in = a.string_index() < pool_a.texts.size();
      const bool b_in = b.string_index() < pool_b.texts.size();
      // An index outside its pool has no text to compare. Two such values count as equal, one
      // alone as a difference.
      if (!a_in || !b_in) return a_in == b_in;
      // The pools may number their texts differently, so index 3 in one can equal index 0 in the
      // other; only the texts matter.
      return pool_a.texts[a.string_index()] == pool_b.texts[b.string_index()];
    }
  }
  return false;
}

bool same_cell(const StoredCell& a, const StringPool& pool_a, const StoredCell& b, const StringPool& pool_b) {
  // Checked first so that the next line can read both formulas once a has one.
  if (a.formula.has_value() != b.formula.has_value()) return false;
  if (a.formula && !(a.formula->text == b.formula->text && a.formula->kind == b.formula->kind)) return false;
  return a.style == b.style && same_value(a.value, pool_a, b.value, pool_b);
}

// A formula cell saved with its computed value: the same formula and style,
// and that value read back.
bool same_computed_cell(const StoredCell& a, const CellValue& computed, const StoredCell& b,
                        const StringPool& pool_b) {
  if (!a.formula || !b.formula) return false;
  if (!(a.formula->text == b.formula->text && a.formula->kind == b.formula->kind)) return false;
  // The stored form is resolved through the pool to a CellValue, since the computed value has no
  // pool index. A value that does not resolve counts as different.
  const auto value = resolve_stored_value(b.value, pool_b);
  return a.style == b.style && value && *value == computed;
}

// A member of a shared group (blank text) whose group has no master left.
std::optional<CellKey> orphaned_member(const Worksheet& sheet) {
  // Masters are gathered in a full pass first, so a member that comes before its master in the
  // cell order is not taken for an orphan.
  std::set<std::uint32_t> masters;
  for (const auto& [key, cell] : sheet.cells) {
    if (cell.formula && cell.formula->kind.tag == FormulaKind::Tag::Shared &&
        !velm_xmltree::is_xml_space_only(cell.formula->text)) {
      masters.insert(cell.formula->kind.si);
    }
  }
  for (const auto& [key, cell] : sheet.cells) {
    if (cell.formula && cell.formula->kind.tag == FormulaKind::Tag::Shared &&
        velm_xmltree::is_xml_space_only(cell.formula->text) && !masters.contains(cell.formula->kind.si)) {
      return key;
    }
  }
  return std::nullopt;
}

}  // namespace

// Returns a message for the first difference found, or none when the workbooks match. Counts name
// the read-back side first: "sheets 2 != 3" means two were read back and three were saved.
std::optional<std::string> compare_workbooks(const Workbook& saved, const Workbook& read_back,
                                             const FormulaValueLookup& current) {
  if (saved.sheets.size() != read_back.sheets.size()) {
    return fmt::format("sheets {} != {}", read_back.sheets.size(), saved.sheets.size());
  }
  // A formula cell listed here is expected back with its computed value; the others must keep the
  // stored one.
  const std::vector<std::vector<xlsx::FreshValue>> fresh = xlsx::fresh_formula_values(saved, current);
  for (std::size_t i = 0; i < saved.sheets.size(); ++i) {
    const Worksheet& a = saved.sheets[i];
    const Worksheet& b = read_back.sheets[i];
    if (a.name != b.name) return fmt::format("sheet {}: name differs", i);
    // Equal counts let the loop below advance both iterators while testing only one for the end.
    if (a.cells.size() != b.cells.size()) {
      return fmt::format("sheet {}: cells {} != {}", i, b.cells.size(), a.cells.size());
    }
    // Cursor into this sheet's fresh values. It moves only forward, so it restarts for each sheet
    // and relies on cells coming in ascending key order.
    std::size_t next_fresh = 0;
    for (auto ai = a.cells.begin(), bi = b.cells.begin(); ai != a.cells.end(); ++ai, ++bi) {
      const CellKey a_key = ai.view().key();
      const CellKey b_key = bi.view().key();
      if (a_key != b_key) {
        return fmt::format("sheet {}: cell {} read back as {}", i, format_a1(a_key), format_a1(b_key));
      }
      const CellValue* computed = xlsx::take_fresh_value(fresh[i], next_fresh, a_key);
      const bool same = computed != nullptr
                            ? same_computed_cell((*ai).second, *computed, (*bi).second, read_back.pool)
                            : same_cell((*ai).second, saved.pool, (*bi).second, read_back.pool);
      if (!same) {
        return fmt::format("sheet {}: cell {} differs", i, format_a1(a_key));
      }
    }
    // A member of a shared group is only a formula while its master exists.
    if (const auto orphan = orphaned_member(b); orphan && !orphaned_member(a)) {
      // Reported only if the saved sheet had no orphan of its own, so a defect already present
      // before the save does not fail the check.
      return fmt::format("sheet {}: cell {} lost its formula", i, format_a1(*orphan));
    }
  }
  return std::nullopt;
}

}  // namespace zuzi_dez
