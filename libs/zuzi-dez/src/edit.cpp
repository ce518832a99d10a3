// Cell edits and their undo.

#include "zuzi_dez/edit.hpp"
#include "velm_xmltree/space.hpp"

#include <cfloat>
#include <cmath>

#include <fmt/format.h>

#include "velm_base/utf8.hpp"
#include "xml_chars.hpp"
#include "zuzi_dez/limits.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

// In a shared group the master is the cell that carries the text; a member has the same tag but
// blank text.
bool is_shared_master(const std::optional<StoredCell>& cell) {
  return cell.has_value() && cell->formula && cell->formula->kind.tag == FormulaKind::Tag::Shared &&
         !velm_xmltree::is_xml_space_only(cell->formula->text);
}

// The members of the master's group: same `si`, blank text, inside its range
// when it names one.
std::vector<CellKey> shared_members(const Worksheet& sheet, CellKey master_key, const StoredCell& master) {
  // Keys are collected rather than views, because the caller rewrites these cells and that may
  // move the records.
  std::vector<CellKey> members;
  const std::uint32_t si = master.formula->kind.si;
  CellKey first{0, 0};
  CellKey last{kLastRow, kLastColumn};
  if (master.formula->kind.ref) {
    if (const auto range = parse_range_ref(*master.formula->kind.ref)) {
      // Only the rows of the range narrow the walk: for B2:C9 it visits rows 2 to 9 at full width,
      // and si and blank text pick the members. A range that does not parse leaves the whole grid.
      first = CellKey{range->first.row, 0};
      last = CellKey{range->second.row, kLastColumn};
    }
  }
  sheet.cells.for_each_between(first, last, [&](const CellStore::CellView& cell) {
    if (cell.key() != master_key && cell.has_formula() && cell.formula_tag() == FormulaKind::Tag::Shared &&
        cell.formula_si() == si && velm_xmltree::is_xml_space_only(cell.formula_text())) {
      members.push_back(cell.key());
    }
  });
  return members;
}

}  // namespace

bool operator==(const CellEdit& a, const CellEdit& b) {
  // With equal indexes, the get_if on b below cannot return null when the one on a succeeds.
  if (a.value.index() != b.value.index()) return false;
  if (const auto* x = a.get_if<CellEdit::Number>()) return x->value == b.get_if<CellEdit::Number>()->value;
  if (const auto* x = a.get_if<CellEdit::Text>()) return x->text == b.get_if<CellEdit::Text>()->text;
  if (const auto* x = a.get_if<CellEdit::Bool>()) return x->value == b.get_if<CellEdit::Bool>()->value;
  if (const auto* x = a.get_if<CellEdit::Formula>()) return x->text == b.get_if<CellEdit::Formula>()->text;
  return true;
}

// All checks, and the interning of text, come before the first cell is written, so an error return
// leaves the cells, the undo and redo lists and the generation as they were.
std::expected<void, WorkbookError> apply_cell_edit(Workbook& workbook, std::size_t sheet_index,
                                                   std::uint32_t row, std::uint32_t col, CellEdit edit,
                                                   const EditLimits& edit_limits) {
  if (sheet_index >= workbook.sheets.size()) {
    return std::unexpected(WorkbookError::NoSuchSheet{fmt::format("index {}", sheet_index)});
  }
  Worksheet& sheet = workbook.sheets[sheet_index];
  const std::optional<StoredCell> current = cell_at(sheet, row, col);
  // Overwriting adds no cell. In a sheet of 100 cells with a limit of 100, an edit of a present
  // cell passes, and one of an absent cell counts 101 and is refused.
  const std::uint64_t new_count = sheet.cells.size() + (current ? 0 : 1);
  const std::uint64_t cell_limit = std::min(edit_limits.cells_per_sheet, limits::kCellsPerSheet);
  if (new_count > cell_limit) {
    return std::unexpected(WorkbookError::TooLarge{limits::kCellsPerSheetWhat, cell_limit, new_count});
  }
  if (const auto* text = edit.get_if<CellEdit::Text>()) {
    if (const auto bad = first_bad_xml_char(text->text))
      return std::unexpected(WorkbookError::BadXmlChar{"cell text", *bad});
  } else if (const auto* formula = edit.get_if<CellEdit::Formula>()) {
    if (const auto bad = first_bad_xml_char(formula->text))
      return std::unexpected(WorkbookError::BadXmlChar{"formula", *bad});
  }

  StoredCell cell;
  cell.style = current ? current->style : 0;
  std::visit(
      [&](auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, CellEdit::Number>) {
          const double x = payload.value;
          if (std::isnan(x)) {
            cell.value = StoredValue::err(FormulaError::Num);
          } else if (std::isinf(x)) {
            cell.value = StoredValue::err(FormulaError::Div0);
          } else {
            // Magnitudes below DBL_MIN, such as 1e-310, are stored as zero, and so is negative
            // zero.
            cell.value = StoredValue::num(std::fabs(x) < DBL_MIN ? 0.0 : x);
          }
        } else if constexpr (std::is_same_v<T, CellEdit::Bool>) {
          cell.value = StoredValue::boolean(payload.value);
        } else if constexpr (std::is_same_v<T, CellEdit::Formula>) {
          cell.formula = CellFormula{std::move(payload.text), FormulaKind::normal()};
        }
      },
      edit.value);
  // Handled outside the visit because a full pool must return from this function, which the lambda
  // cannot do.
  if (const auto* text = edit.get_if<CellEdit::Text>()) {
    const auto index = intern_text(workbook.pool, text->text);
    if (!index) {
      return std::unexpected(
          WorkbookError::TooLarge{limits::kPoolWhat, limits::kPoolTexts, workbook.pool.texts.size() + 1});
    }
    cell.value = StoredValue::shared_string(*index);
  }

  CellUndoStep step;
  step.sheet = sheet_index;
  // Members of a shared group whose master is overwritten keep their
  // formulas as formulas of their own, moved from the master's text.
  if (is_shared_master(current)) {
    const CellKey master_key{row, col};
    const std::string master_text = current->formula->text;
    for (const CellKey member : shared_members(sheet, master_key, *current)) {
      StoredCell own = sheet.cells.at(member);
      // The shift is the member's distance from the master, signed because a member may lie to its
      // left: master C5 and member B7 give 2 rows and -1 column.
      own.formula = CellFormula{shift_formula_text(master_text, static_cast<std::int64_t>(member.row) - row,
                                                   static_cast<std::int64_t>(member.col) - col),
                                FormulaKind::normal()};
      // The span belongs to the member's former content, the blank shared formula, and no longer
      // matches the cell.
      own.source.reset();
      step.entries.push_back(
          {set_cell(sheet, member.row, member.col, std::move(own)), member.row, member.col});
    }
  }
  // The master's own entry goes last, after those of its members, so one step undoes the whole
  // edit.
  step.entries.push_back({set_cell(sheet, row, col, std::move(cell)), row, col});
  workbook.undo.push_back(std::move(step));
  // Redo steps hold cell contents that fit the state before this edit, so they cannot be applied
  // after it.
  workbook.redo.clear();
  ++workbook.generation;
  return {};
}

// Puts the previous cells back from last to first and collects what they replace. The inverse is
// then reversed into the original order, so undo and redo can both use this function. A sheet
// index out of range makes at() throw.
CellUndoStep apply_undo_step(std::vector<Worksheet>& sheets, CellUndoStep step) {
  Worksheet& sheet = sheets.at(step.sheet);
  CellUndoStep inverse;
  inverse.sheet = step.sheet;
  inverse.entries.reserve(step.entries.size());
  for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it) {
    inverse.entries.push_back({set_cell(sheet, it->row, it->col, std::move(it->previous)), it->row, it->col});
  }
  std::reverse(inverse.entries.begin(), inverse.entries.end());
  return inverse;
}

bool undo_cell_edit(Workbook& workbook) {
  if (workbook.undo.empty()) return false;
  CellUndoStep step = std::move(workbook.undo.back());
  workbook.undo.pop_back();
  workbook.redo.push_back(apply_undo_step(workbook.sheets, std::move(step)));
  // An undo counts as a change too: the generation goes up and does not return to its earlier
  // value.
  ++workbook.generation;
  return true;
}

bool redo_cell_edit(Workbook& workbook) {
  if (workbook.redo.empty()) return false;
  CellUndoStep step = std::move(workbook.redo.back());
  workbook.redo.pop_back();
  // Goes straight onto the undo list without clearing redo, so the remaining steps can still be
  // redone.
  workbook.undo.push_back(apply_undo_step(workbook.sheets, std::move(step)));
  ++workbook.generation;
  return true;
}

}  // namespace zuzi_dez
