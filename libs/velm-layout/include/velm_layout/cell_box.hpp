#pragma once
// The box of one table cell on one page, for hit testing, selection and
// caret movement between cells.

#include <cstdint>

namespace velm_layout {

struct CellBox {
  std::uint64_t has_lines = 0;  // 1 when the cell's own paragraphs produced line boxes
  std::uint64_t first_para_key = 0;
  std::uint64_t last_para_key = 0;
  std::uint64_t table_key = 0;  // paragraph number of the table's block
  std::uint64_t page = 0;
  std::uint64_t row = 0;  // first row of the cell's vertical merge group
  std::uint64_t col = 0;
  std::uint64_t col_span = 1;
  std::uint64_t row_span = 1;
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  std::uint8_t has_table = 0;
  bool operator==(const CellBox&) const = default;
};

}  // namespace velm_layout
