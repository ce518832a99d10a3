#include "viewer/oracles/ui_oracle/sheet_demo.hpp"

#include <array>
#include <string_view>

namespace viewer::ui_oracle {

namespace {

using Row = std::array<std::string_view, kSheetDemoCols>;

constexpr std::array<Row, kSheetDemoRows> kCells = {{
    {"Sản phẩm", "SL", "Đơn giá", "Thành tiền"},
    {"Danh mục điện tử, điện lạnh", "", "", ""},
    {"Tivi", "3", "10.500.000 ₫", "31.500.000 ₫"},
    {"Tủ lạnh", "1.440", "12.800.000 ₫", "18.432.000.000 ₫"},
    {"Điều hòa", "50.000", "8.600.000 ₫", "430.000.000.000 ₫"},
    {"Danh mục máy tính", "", "", ""},
    {"Chuột không dây Logitech MX Master 3S", "12", "120.000 ₫", "1.440.000 ₫"},
    {"Máy tính", "18.850", "56.000.000 ₫", "1.055.600.000.000 ₫"},
    {"Tổng", "70.305", "", "1.504.064.940.000 ₫"},
}};

}  // namespace

std::optional<dozu_du::CellView> clone_sheet_demo_cell(std::uint32_t col, std::uint32_t row) {
  if (col >= kSheetDemoCols || row >= kSheetDemoRows) return std::nullopt;
  const std::string_view text = kCells[row][col];
  if (text.empty()) return std::nullopt;
  dozu_du::CellView view;
  view.text = std::string(text);
  view.font =
      dozu_du::DocFont{.family = "Calibri", .size_pt = 11.0f, .bold = row == 0 || row == kSheetDemoRows - 1};
  view.halign = col == 0 ? dozu_du::HAlign::Left : dozu_du::HAlign::Right;
  view.valign = dozu_du::VAlign::Bottom;
  return view;
}

}  // namespace viewer::ui_oracle
