/*
 * Looks up the formats, fonts, colours and borders that style records refer to by number or name.
 * Cells point to a cell format by index, and that record points on to a font and a number format.
 * Formats listed in the workbook are searched before the built-in table. Most lookups return
 * nothing for an unknown key, while the font lookup falls back to a usable font.
 */
#include "zuzi_dez/styles.hpp"

#include <array>
#include <utility>

namespace zuzi_dez {
namespace {

struct BuiltinFormat {
  std::uint32_t id;
  std::string_view code;
};

// The built-in number formats of SpreadsheetML, except that 14 is shown
// day-first.
constexpr std::array<BuiltinFormat, 28> kBuiltinFormats{{
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/?\?"},
    {14, "d/m/yy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yy h:mm"},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;[Red](#,##0.00)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mmss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
}};

// The default indexed colour table of SpreadsheetML.
constexpr std::array<std::uint32_t, 64> kIndexedPalette{
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 0-7
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 8-15
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 16-23
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 24-31
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 32-39
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 40-47
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 48-55
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 56-63
};

constexpr std::array<std::pair<std::string_view, BorderStyle>, 13> kBorderStyles{{
    {"hair", BorderStyle::Hair},
    {"thin", BorderStyle::Thin},
    {"medium", BorderStyle::Medium},
    {"thick", BorderStyle::Thick},
    {"double", BorderStyle::Double},
    {"dotted", BorderStyle::Dotted},
    {"dashed", BorderStyle::Dashed},
    {"dashDot", BorderStyle::DashDot},
    {"dashDotDot", BorderStyle::DashDotDot},
    {"mediumDashed", BorderStyle::MediumDashed},
    {"mediumDashDot", BorderStyle::MediumDashDot},
    {"mediumDashDotDot", BorderStyle::MediumDashDotDot},
    {"slantDashDot", BorderStyle::SlantDashDot},
}};

// The table has gaps, so an id such as 5 gives nothing.
std::optional<std::string_view> builtin_code(std::uint32_t id) {
  for (const auto& format : kBuiltinFormats) {
    if (format.id == id) return format.code;
  }
  return std::nullopt;
}

}  // namespace

// Names must match exactly, case included. A name outside the table, such as none, gives no style.
std::optional<BorderStyle> border_style_from_name(std::string_view name) noexcept {
  for (const auto& [text, style] : kBorderStyles) {
    if (text == name) return style;
  }
  return std::nullopt;
}

std::optional<Rgba> theme_slot_rgb(const ThemeColors& theme, std::uint32_t index, double tint) noexcept {
  // The spreadsheet numbers the light slots first.
  static constexpr std::array<std::size_t, 12> kSlotOfIndex{1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
  // The first four indexes are swapped in pairs: index 0 reads slot 1, 1 reads 0, 2 reads 3 and 3
  // reads 2, while 4 to 11 read their own slot. The tint is applied to the colour found, and an
  // index from 12 up has none.
  if (index >= kSlotOfIndex.size()) return std::nullopt;
  return apply_tint(theme.slots[kSlotOfIndex[index]], tint);
}

std::optional<Rgba> indexed_palette_rgb(std::uint32_t index) noexcept {
  // The table ends at 63, so higher indexes give no colour and the caller has to choose one.
  if (index >= kIndexedPalette.size()) return std::nullopt;
  const std::uint32_t packed = kIndexedPalette[index];
  // Each cast keeps the lowest eight bits: 0x3366FF splits into 0x33, 0x66 and 0xFF.
  return Rgba{static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
              static_cast<std::uint8_t>(packed)};
}

// Despite its name, this looks at the workbook's own formats first, so a file that lists a code
// under a built-in id overrides the table.
std::optional<std::string> builtin_format_code(const WorkbookStyles& styles, std::uint32_t num_fmt_id) {
  if (const auto custom = styles.custom_number_formats.find(num_fmt_id);
      custom != styles.custom_number_formats.end()) {
    return custom->second;
  }
  if (const auto code = builtin_code(num_fmt_id)) return std::string(*code);
  return std::nullopt;
}

// Goes from a cell's style index to its format record and from there to the code. Nothing comes
// back for a style past the list or for an id without a code.
std::optional<std::string> format_code_for_xf(const WorkbookStyles& styles, std::uint32_t style) {
  if (style >= styles.cell_formats.size()) return std::nullopt;
  const std::uint32_t id = styles.cell_formats[style].num_fmt_id;
  if (const auto custom = styles.custom_number_formats.find(id);
      custom != styles.custom_number_formats.end()) {
    return custom->second;
  }
  if (id == 14) return std::string("d/m/yy");
  return builtin_format_code(styles, id);
}

// Never fails: a style past the list, or a record that names a missing font, gets the first font
// of the workbook, and a workbook without fonts gets the default CellFont. format_with_change
// builds its bold and italic changes on this result.
CellFont font_for_xf(const WorkbookStyles& styles, std::uint32_t style) {
  if (style < styles.cell_formats.size()) {
    const std::uint32_t font_id = styles.cell_formats[style].font_id;
    if (font_id < styles.fonts.size()) return styles.fonts[font_id];
  }
  if (!styles.fonts.empty()) return styles.fonts.front();
  return CellFont{};
}

}  // namespace zuzi_dez
