/*
 * Finds the extent of a table cell by stepping from a paragraph to its neighbours while they share
 * its cell, and compares tables through a paragraph's cell path, whose last entry is the innermost
 * cell.
 */
#include "viewer/doc_state/table_cells.hpp"

#include <vector>

namespace viewer::doc_state {

namespace {

// False when `a` has no cell, so two neighbouring body paragraphs do not count as sharing one.
bool same_cell(const velm_doc::Doc& doc, std::size_t a, std::size_t b) {
  const std::optional<velm_doc::NodeRef> cell_a = velm_doc::cell_ref_of_para(doc, a);
  return cell_a && cell_a == velm_doc::cell_ref_of_para(doc, b);
}

}  // namespace

std::size_t cell_start_para(const velm_doc::Doc& doc, std::size_t para) {
  while (para > 0 && same_cell(doc, para - 1, para)) --para;
  return para;
}

// With paragraphs 4 to 6 in one cell, 4 gives 7; a paragraph without a cell gives `para` + 1.
std::size_t cell_end_para(const velm_doc::Doc& doc, std::size_t para) {
  const std::size_t count = velm_doc::para_count(doc);
  std::size_t next = para + 1;
  while (next < count && same_cell(doc, para, next)) ++next;
  return next;
}

bool same_table_as(const velm_doc::Doc& doc, std::size_t a, std::size_t b) {
  const auto path_a = velm_doc::cell_of_para(doc, a);
  const auto path_b = velm_doc::cell_of_para(doc, b);
  if (!path_a || !path_b || path_a->empty() || path_a->size() != path_b->size()) return false;
  // The last entry is left out since its cells may differ; its table is compared below.
  for (std::size_t i = 0; i + 1 < path_a->size(); ++i) {
    if ((*path_a)[i] != (*path_b)[i]) return false;
  }
  return path_a->back().table == path_b->back().table;
}

std::optional<velm_doc::CellAt> innermost_cell(const velm_doc::Doc& doc, std::size_t para) {
  const auto path = velm_doc::cell_of_para(doc, para);
  if (!path || path->empty()) return std::nullopt;
  return path->back();
}

}  // namespace viewer::doc_state
