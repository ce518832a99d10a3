#pragma once
// The workbook's cell formats, fonts, borders and number formats, and the
// questions asked of a cell's style index.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuzi_dez/theme.hpp"

namespace zuzi_dez {

enum class HorizontalAlign : std::uint8_t { General = 0, Left = 1, Center = 2, Right = 3 };
enum class VerticalAlign : std::uint8_t { Top = 0, Center = 1, Bottom = 2 };

enum class BorderStyle : std::uint8_t {
  Hair = 0,
  Thin = 1,
  Medium = 2,
  Thick = 3,
  Double = 4,
  Dotted = 5,
  Dashed = 6,
  DashDot = 7,
  DashDotDot = 8,
  MediumDashed = 9,
  MediumDashDot = 10,
  MediumDashDotDot = 11,
  SlantDashDot = 12,
};

// One `xf` of `cellXfs`.
struct CellXf {
  std::uint32_t num_fmt_id = 0;  // 0..65535
  std::uint32_t font_id = 0;     // 0..200000, may exceed the font list
  std::uint32_t border_id = 0;   // 0..200000, may exceed the border list
  std::uint32_t fill_id = 0;     // 0..200000, may exceed the fill list
  std::uint32_t indent = 0;      // 0..250
  HorizontalAlign horizontal = HorizontalAlign::General;
  VerticalAlign vertical = VerticalAlign::Bottom;
  bool apply_number_format = false;
  bool wrap_text = false;

  friend bool operator==(const CellXf&, const CellXf&) = default;
};

// The font of a cell style; "Calibri" 11 when the workbook defines none.
struct CellFont {
  std::string family = "Calibri";
  double size = 11.0;  // points
  std::optional<Rgba> color;
  bool bold = false;
  bool italic = false;
  bool underline = false;

  friend bool operator==(const CellFont&, const CellFont&) = default;
};

struct BorderSide {
  BorderStyle style = BorderStyle::Thin;
  std::optional<Rgba> color;

  friend bool operator==(const BorderSide&, const BorderSide&) = default;
};

struct CellBorder {
  std::optional<BorderSide> left;
  std::optional<BorderSide> right;
  std::optional<BorderSide> top;
  std::optional<BorderSide> bottom;

  friend bool operator==(const CellBorder&, const CellBorder&) = default;
};

// The background of a cell: a patterned fill shows its foreground colour;
// "none", and a pattern without a colour, leave the cell unfilled.
struct CellFill {
  std::optional<Rgba> color;

  friend bool operator==(const CellFill&, const CellFill&) = default;
};

struct WorkbookStyles {
  std::vector<CellXf> cell_formats;
  std::vector<CellFont> fonts;
  std::vector<CellBorder> borders;
  std::vector<CellFill> fills;
  std::map<std::uint32_t, std::string> custom_number_formats;  // numFmtId -> code
  // Whether the package has a styles part, and what it held when read:
  // fonts and formats past these counts, and the number formats listed here,
  // were added by edits and are appended to the part on save.
  bool part_read = false;
  std::size_t fonts_read = 0;
  std::size_t cell_formats_read = 0;
  std::vector<std::uint32_t> added_number_formats;
};

// "thin" -> Thin ...; exact names, "none" and anything else give none.
[[nodiscard]] std::optional<BorderStyle> border_style_from_name(std::string_view name) noexcept;

// A theme index of a colour element: 0 lt1, 1 dk1, 2 lt2, 3 dk2, 4..11 as
// they stand; then the tint. Other indexes give none.
[[nodiscard]] std::optional<Rgba> theme_slot_rgb(const ThemeColors& theme, std::uint32_t index,
                                                 double tint) noexcept;

// Entry `index` of the fixed legacy indexed palette (0..63), else none.
[[nodiscard]] std::optional<Rgba> indexed_palette_rgb(std::uint32_t index) noexcept;

// The custom code of the id, else its built-in code, else none.
[[nodiscard]] std::optional<std::string> builtin_format_code(const WorkbookStyles& styles,
                                                             std::uint32_t num_fmt_id);

// The number-format code of a style index: the custom code of its id, then
// "d/m/yy" for id 14, then the built-in code.
[[nodiscard]] std::optional<std::string> format_code_for_xf(const WorkbookStyles& styles,
                                                            std::uint32_t style);

// The style's font, else the first font, else "Calibri" 11.
[[nodiscard]] CellFont font_for_xf(const WorkbookStyles& styles, std::uint32_t style);

}  // namespace zuzi_dez
