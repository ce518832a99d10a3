#pragma once
// Which table cell a paragraph lies in, and the paragraphs around a cell.

#include <cstddef>
#include <optional>

#include <velm_doc/doc.hpp>
#include <velm_doc/slots.hpp>

namespace viewer::doc_state {

// The first paragraph of the cell holding `para` (`para` itself outside tables).
std::size_t cell_start_para(const velm_doc::Doc& doc, std::size_t para);
// The first paragraph after the cell holding `para`.
std::size_t cell_end_para(const velm_doc::Doc& doc, std::size_t para);
// Whether both paragraphs lie in cells of one table: their cell paths agree
// but for the innermost cell.
bool same_table_as(const velm_doc::Doc& doc, std::size_t a, std::size_t b);
// The innermost cell of a paragraph, or none outside tables.
std::optional<velm_doc::CellAt> innermost_cell(const velm_doc::Doc& doc, std::size_t para);

}  // namespace viewer::doc_state
