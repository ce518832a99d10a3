#pragma once
// Fixtures of the structure-edit tests: grid tables written as text, and the
// grid check of a saved part.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <velm_doc/doc.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace doc_test {

inline std::string para_xml(std::string_view text) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// A table of `rows` x `cols` cells of `width` twips, cell text "rRcC".
inline std::string grid_table(std::size_t rows, std::size_t cols, std::string_view width = "3000",
                              std::string_view tbl_w = "<w:tblW w:w=\"0\" w:type=\"auto\"/>") {
  std::string out = "<w:tbl><w:tblPr>" + std::string(tbl_w) + "</w:tblPr><w:tblGrid>";
  for (std::size_t c = 0; c < cols; ++c) out += "<w:gridCol w:w=\"" + std::string(width) + "\"/>";
  out += "</w:tblGrid>";
  for (std::size_t r = 0; r < rows; ++r) {
    out += "<w:tr>";
    for (std::size_t c = 0; c < cols; ++c) {
      out += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::string(width) + "\" w:type=\"dxa\"/></w:tcPr>" +
             para_xml(fmt::format("r{}c{}", r, c)) + "</w:tc>";
    }
    out += "</w:tr>";
  }
  return out + "</w:tbl>";
}

inline std::uint64_t count_attr(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::uint64_t value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Tables (nested ones included) whose rows' spans do not add up to the grid.
inline std::size_t ragged_tables(const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks);

inline std::size_t ragged_table(const velm_wml::WmlTable& table) {
  std::size_t ragged = 0;
  const std::size_t columns = table.grid ? table.grid->cols.size() : 0;
  bool bad = false;
  for (const auto& [position, row] : table.rows) {
    std::uint64_t sum = 0;
    if (row.tr_pr) sum += count_attr(row.tr_pr->gridBefore) + count_attr(row.tr_pr->gridAfter);
    for (const auto& [cell_position, cell] : row.cells) {
      sum += velm_wml::grid_span(cell.tc_pr);
      ragged += ragged_tables(cell.blocks);
    }
    if (sum != columns) bad = true;
  }
  return ragged + (bad ? 1 : 0);
}

inline std::size_t ragged_tables(const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks) {
  std::size_t ragged = 0;
  for (const auto& [position, block] : blocks) {
    if (const auto* table =
            std::get_if<velm_wml::WmlTable>(&static_cast<const velm_wml::WmlBlockBase&>(block)))
      ragged += ragged_table(*table);
  }
  return ragged;
}

inline std::size_t ragged_tables(const velm_doc::Doc& doc) {
  return doc.wml.body ? ragged_tables(doc.wml.body->blocks) : 0;
}

// The saved text as a save that deflates while it writes receives it.
inline std::string saved_in_pieces(const velm_doc::Doc& doc) {
  std::string joined;
  velm_doc::doc_to_xml(doc, [&joined](std::string_view piece) { joined += piece; });
  return joined;
}

// Saves, checks the part is namespace well-formed and re-parses to the same
// paragraph texts, and that the text given in pieces is the same; returns
// the saved text.
inline std::string saved_and_checked(const velm_doc::Doc& doc) {
  const std::string saved = velm_doc::doc_to_xml(doc);
  EXPECT_EQ(saved_in_pieces(doc), saved);
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(saved), std::nullopt) << saved;
  auto again = velm_doc::doc_from_xml(saved);
  EXPECT_TRUE(again) << saved;
  if (again) {
    EXPECT_EQ(texts(*again), texts(doc));
  }
  return saved;
}

// The body's end after a fixture table: an empty paragraph and the section.
inline constexpr std::string_view kTableBodyEnd = "<w:p/><w:sectPr/>";

// Saves, checks the part re-parses with every table's grid consistent, and
// gives the document read again.
inline velm_doc::Doc reparsed(const velm_doc::Doc& doc) {
  const std::string saved = velm_doc::doc_to_xml(doc);
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(saved), std::nullopt) << saved;
  auto again = velm_doc::doc_from_xml(saved);
  EXPECT_TRUE(again) << saved;
  if (!again) return velm_doc::Doc{};
  EXPECT_EQ(texts(*again), texts(doc));
  EXPECT_EQ(ragged_tables(*again), 0u) << saved;
  return std::move(*again);
}

}  // namespace doc_test
