#pragma once
// Building a new table from a size and a width, and placing it at the caret.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include <velm_doc/doc.hpp>

namespace velm_doc {

inline constexpr std::size_t kMaxTableColumns = 63;

struct NewTableSpec {
  std::uint64_t rows = 1;
  std::uint64_t cols = 1;
  std::uint32_t width_twips = 11906 - 1440 - 1440;  // an A4 page with one-inch margins
  bool grid_style = false;                          // the style table has "TableGrid"
};

enum class InsertTableError : std::uint8_t {
  HasSelection = 0,
  AdjacentTable = 1,
  BadPosition = 2,
  MidParagraphInCell = 3,
};

// The message key the host shows for a refusal.
std::string_view message_key(InsertTableError error);

// Widths of min(n, 63) columns adding up to `width`.
std::vector<std::uint32_t> split_width(std::uint32_t width, std::uint64_t n);
velm_wml::WmlCell new_table_cell(std::uint32_t width);
velm_wml::WmlBorder single_border();
velm_wml::WmlTable build_new_table(const NewTableSpec& spec);

// On success the first global paragraph index of the new table.
std::expected<std::size_t, InsertTableError> insert_table_at(Doc& doc, std::size_t para, std::uint32_t offset,
                                                             bool has_selection, const NewTableSpec& spec);
std::expected<std::size_t, InsertTableError> insert_table_at_index(Doc& doc, std::size_t index,
                                                                   velm_wml::WmlTable table);
bool can_insert_table_at_caret(const Doc& doc, std::size_t para, std::uint32_t offset);

}  // namespace velm_doc
