// deps: velm-layout velm-wml
// Random XML through the document reader, then every table, nested ones
// included, through the table model and column fitting with content widths
// taken from the input: lengths stay finite and spans in range whatever the
// file says.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <velm_layout/table.hpp>
#include <velm_wml/model.hpp>

namespace {

// Each table found in the document body is built into a model and fitted twice, first as built and
// then with content widths made from the raw input bytes. After each fitting, check tests the
// spans of the model and the lengths of the placement, and require stops the program on the first
// that fails. tables_in calls itself on the blocks of every cell, so nested tables take the same
// path.
void require(bool holds) {
  if (!holds) std::abort();
}

void check(const velm_layout::TableModel& model, const velm_layout::PlacedTable& placed) {
  for (const auto& row : model.rows) {
    for (const auto& cell : row.cells)
      require(cell.grid_span >= 1 && cell.grid_span <= velm_layout::kMaxGridSpan);
  }
  require(std::isfinite(placed.x) && std::isfinite(placed.width));
  for (const auto& row : placed.rows) {
    for (const auto& cell : row) {
      require(std::isfinite(cell.x) && std::isfinite(cell.width) && std::isfinite(cell.content_x));
      // NaN fails here as well, because it never compares as greater than or equal to 0.
      require(cell.content_width >= 0 && cell.margin_top >= 0 && cell.margin_bottom >= 0);
    }
  }
}

void tables_in(const velm_xmltree::XmlTree& tree,
               const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks,
               const std::string& bytes) {
  for (const auto& [position, block] : blocks) {
    const auto* table = std::get_if<velm_wml::WmlTable>(&block);
    if (!table) continue;
    auto model = velm_layout::build_table_model(*table, nullptr);
    check(model, velm_layout::autofit_columns(model, 1440, 9360));
    std::vector<velm_layout::ColumnContentWidths> content;
    // Two bytes make one pair, 32 pairs at most: bytes 100 and 50 give 3700 and 50. An odd last
    // byte serves twice, so a lone 10 gives 370 and 10. The cast to unsigned char keeps bytes
    // above 127 from turning negative.
    for (std::size_t i = 0; i < bytes.size() && i < 64; i += 2) {
      content.push_back(
          {static_cast<float>(static_cast<unsigned char>(bytes[i])) * 37.0f,
           static_cast<float>(static_cast<unsigned char>(bytes[i + 1 < bytes.size() ? i + 1 : i]))});
    }
    // The number of pairs follows the input length and not the columns of the table, so the two
    // need not match.
    model.content_widths = std::move(content);
    check(model, velm_layout::autofit_columns(model, 0, 12240));
    for (const auto& [row_position, row] : table->rows) {
      for (const auto& [cell_position, cell] : row.cells) tables_in(tree, cell.blocks, bytes);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto tree = velm_xmltree::parse_xml(bytes)) {
    if (auto doc = velm_wml::wml_read_document(*tree); doc && doc->body)
      tables_in(*tree, doc->body->blocks, bytes);
  }
  return 0;
}
