/*
 * Feeds small style sheets to read_styles and a theme part to load_theme_colors, and checks the
 * result for usual, odd and out-of-range input. Most tests go through styles_of, which wraps a
 * fragment in a root element, parses it with read_xml_part and hands the tree to the reader;
 * color_of narrows that to the colour of one font. Records are found by their position in their
 * list, so the order of elements in a fragment decides which index a check must use.
 */
#include <gtest/gtest.h>

#include <string>

#include "zuzi_dez/styles.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

constexpr std::string_view kMain = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";

// The fragment must be well formed and within the reader's limits, since both results are
// dereferenced to return the styles by value. A test that expects a refusal calls read_xml_part
// and read_styles itself, as RecordLimits does.
WorkbookStyles styles_of(const std::string& inner, const ThemeColors& theme = default_theme_colors()) {
  auto tree =
      read_xml_part("<styleSheet " + std::string(kMain) + ">" + inner + "</styleSheet>", "xl/styles.xml");
  EXPECT_TRUE(tree.has_value());
  auto styles = read_styles(*tree, theme);
  EXPECT_TRUE(styles.has_value());
  return *styles;
}

// None means that the reader took no colour from the element, not that the font is missing: at(0)
// throws if no font was loaded.
std::optional<Rgba> color_of(const std::string& color_element) {
  const auto styles = styles_of("<fonts><font>" + color_element + "</font></fonts>");
  return styles.fonts.at(0).color;
}

TEST(ReadStyles, NumberFormats) {
  const auto styles = styles_of(
      R"(<numFmts><numFmt numFmtId="abc" formatCode="x"/><numFmt numFmtId="70000" formatCode="big"/>)"
      R"(<numFmt numFmtId="164" formatCode="first"/><numFmt numFmtId="164" formatCode="second"/>)"
      R"(<numFmt numFmtId="165"/><numFmt formatCode="no id"/><numFmt numFmtId="166" formatCode="a&amp;b"/></numFmts>)");
  // Seven elements leave three entries. The id abc is no number, 165 has no format code and one
  // element has no id, so these are dropped, and the two elements for 164 share one entry.
  EXPECT_EQ(styles.custom_number_formats.size(), 3u);
  // An id above 65535 is clamped and not dropped, so 70000 is stored under 65535.
  EXPECT_EQ(styles.custom_number_formats.at(65535), "big");
  // For a repeated id the later element replaces the earlier one.
  EXPECT_EQ(styles.custom_number_formats.at(164), "second");
  EXPECT_EQ(styles.custom_number_formats.at(166), "a&b");
}

TEST(ReadStyles, FormatCodeForXf) {
  auto styles =
      styles_of(R"(<cellXfs><xf numFmtId="14"/><xf numFmtId="5"/><xf numFmtId="2"/><xf numFmtId="49"/>)"
                R"(<xf numFmtId="164"/></cellXfs>)");
  // The second argument is a position in cellXfs, not a number format id: position 0 holds id 14,
  // which has a built-in code.
  EXPECT_EQ(format_code_for_xf(styles, 0), "d/m/yy");
  EXPECT_EQ(format_code_for_xf(styles, 1), std::nullopt);
  EXPECT_EQ(format_code_for_xf(styles, 2), "0.00");
  EXPECT_EQ(format_code_for_xf(styles, 3), "@");
  // Id 164 has no built-in code and no custom one yet, so there is nothing to return. Position 5
  // below is past the five formats and gives the same answer.
  EXPECT_EQ(format_code_for_xf(styles, 4), std::nullopt);
  EXPECT_EQ(format_code_for_xf(styles, 5), std::nullopt);
  // A custom code wins over the built-in one with the same id, so position 0 changes from d/m/yy
  // to yyyy-mm-dd without any change to the cell format.
  styles.custom_number_formats[14] = "yyyy-mm-dd";
  styles.custom_number_formats[164] = "0.0";
  EXPECT_EQ(format_code_for_xf(styles, 0), "yyyy-mm-dd");
  EXPECT_EQ(format_code_for_xf(styles, 4), "0.0");
  // This lookup takes the number format id itself, where format_code_for_xf takes a position in
  // cellXfs.
  EXPECT_EQ(builtin_format_code(styles, 22), "m/d/yy h:mm");
  EXPECT_EQ(builtin_format_code(styles, 23), std::nullopt);
}

TEST(ReadStyles, Fonts) {
  const auto styles =
      styles_of(R"(<fonts>)"
                R"(<font><b val="false"/><i val="0"/><sz val="0.5"/></font>)"
                R"(<font><b val="False"/><i val="off"/><sz val="500"/><name val="Arial"/></font>)"
                R"(<font><b/><u val="double"/><sz val="10.5"/><name val=""/></font>)"
                R"(<font><u val="none"/><u/></font>)"
                R"(<font><u/></font>)"
                R"(</fonts>)");
  ASSERT_EQ(styles.fonts.size(), 5u);
  EXPECT_FALSE(styles.fonts[0].bold);
  EXPECT_FALSE(styles.fonts[0].italic);
  // A size out of range, 0.5 here and 500 in the next font, is replaced by the default of 11 and
  // not moved to the nearest limit.
  EXPECT_EQ(styles.fonts[0].size, 11.0);
  EXPECT_EQ(styles.fonts[0].family, "Calibri");
  // Font flags are off for the exact values false and 0. Other spellings, such as False and off,
  // count as on.
  EXPECT_TRUE(styles.fonts[1].bold);
  EXPECT_TRUE(styles.fonts[1].italic);
  EXPECT_EQ(styles.fonts[1].size, 11.0);
  EXPECT_EQ(styles.fonts[1].family, "Arial");
  EXPECT_TRUE(styles.fonts[2].bold);
  EXPECT_TRUE(styles.fonts[2].underline);
  EXPECT_EQ(styles.fonts[2].size, 10.5);
  EXPECT_EQ(styles.fonts[2].family, "Calibri");
  // The first u element decides: none comes before a bare u, so the font is not underlined. The
  // next font has the bare u alone and is.
  EXPECT_FALSE(styles.fonts[3].underline);
  EXPECT_TRUE(styles.fonts[4].underline);
}

TEST(ReadStyles, FontForXf) {
  const auto styles =
      styles_of(R"(<fonts><font><name val="Arial"/></font><font><name val="Tahoma"/></font></fonts>)"
                R"(<cellXfs><xf fontId="1"/><xf fontId="9"/></cellXfs>)");
  EXPECT_EQ(font_for_xf(styles, 0).family, "Tahoma");
  // Font 9 does not exist, so the first font stands in for it. A cell format past the end of the
  // list, 7 below, falls back the same way.
  EXPECT_EQ(font_for_xf(styles, 1).family, "Arial");
  EXPECT_EQ(font_for_xf(styles, 7).family, "Arial");
  // Without fonts there is no first record to fall back on, and the built-in default, Calibri at
  // 11 points, is returned.
  const WorkbookStyles empty;
  EXPECT_EQ(font_for_xf(empty, 0).family, "Calibri");
  EXPECT_EQ(font_for_xf(empty, 0).size, 11.0);
}

TEST(ReadColor, RgbThemeIndexed) {
  const Rgba green{0x00, 0xB0, 0x50};
  // Eight digits carry the alpha first, and it is dropped; six digits are the bare colour. Letter
  // case does not matter.
  EXPECT_EQ(color_of(R"(<color rgb="FF00B050"/>)"), green);
  EXPECT_EQ(color_of(R"(<color rgb="00b050"/>)"), green);
  // An unreadable rgb value is passed over and the theme attribute is used instead.
  EXPECT_EQ(color_of(R"(<color rgb="GG0000" theme="4"/>)"), (Rgba{0x5B, 0x9B, 0xD5}));
  // The theme attribute counts light before dark: 0 is white and 1 is black, although a colour
  // scheme lists dk1 before lt1.
  EXPECT_EQ(color_of(R"(<color theme="0"/>)"), (Rgba{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(color_of(R"(<color theme="1"/>)"), (Rgba{0, 0, 0}));
  EXPECT_EQ(color_of(R"(<color theme="3"/>)"), (Rgba{0x44, 0x54, 0x6A}));
  // Once a theme attribute is present it decides, even when its index is too large or no number.
  // The indexed attribute, which alone would give red, is not tried.
  EXPECT_EQ(color_of(R"(<color theme="12" indexed="2"/>)"), std::nullopt);
  EXPECT_EQ(color_of(R"(<color theme="x" indexed="2"/>)"), std::nullopt);
  EXPECT_EQ(color_of(R"(<color indexed="64"/>)"), std::nullopt);
  EXPECT_EQ(color_of(R"(<color indexed="2"/>)"), (Rgba{0xFF, 0, 0}));
  EXPECT_EQ(color_of(R"(<color indexed="22"/>)"), (Rgba{0xC0, 0xC0, 0xC0}));
  EXPECT_EQ(color_of(R"(<color auto="1"/>)"), std::nullopt);
  // A tint lightens or darkens the theme slot.
  EXPECT_EQ(color_of(R"(<color theme="0" tint="-0.25"/>)"), (Rgba{0xBF, 0xBF, 0xBF}));
  // Half way from black to white is 127.5, rounded to 128, or 0x80. The darkening above takes a
  // quarter off 255, which leaves 191.25 and gives 0xBF.
  EXPECT_EQ(color_of(R"(<color theme="1" tint="0.5"/>)"), (Rgba{0x80, 0x80, 0x80}));
  EXPECT_EQ(color_of(R"(<color theme="1" tint="7"/>)"), (Rgba{0, 0, 0}));  // out of range: no tint
}

TEST(ReadStyles, BordersAndAlignment) {
  const auto styles = styles_of(
      R"(<borders><border><left style="none"/><right/><top style="thin"/><bottom style="dashDot"><color rgb="FF0000FF"/></bottom></border>)"
      R"(<border><left style="Thin"/></border></borders>)"
      R"(<cellXfs><xf applyNumberFormat="true"><alignment horizontal="fill" vertical="justify" wrapText="1" indent="300"/></xf>)"
      R"(<xf><alignment horizontal="centerContinuous" vertical="center"/></xf><xf><alignment vertical="bottom"/></xf>)"
      R"(<xf numFmtId="x" fontId="300000" borderId="-1"/></cellXfs>)");
  ASSERT_EQ(styles.borders.size(), 2u);
  // A side exists only when its style is a known name. The style none, a missing style and the
  // wrongly cased Thin each leave the side unset.
  EXPECT_FALSE(styles.borders[0].left);
  EXPECT_FALSE(styles.borders[0].right);
  EXPECT_EQ(styles.borders[0].top, (BorderSide{BorderStyle::Thin, std::nullopt}));
  EXPECT_EQ(styles.borders[0].bottom, (BorderSide{BorderStyle::DashDot, Rgba{0, 0, 0xFF}}));
  EXPECT_FALSE(styles.borders[1].left);
  ASSERT_EQ(styles.cell_formats.size(), 4u);
  // Alignments without a counterpart are mapped to a near one: fill becomes left, justify becomes
  // top, and centerContinuous becomes center.
  EXPECT_EQ(styles.cell_formats[0].horizontal, HorizontalAlign::Left);
  EXPECT_EQ(styles.cell_formats[0].vertical, VerticalAlign::Top);
  EXPECT_TRUE(styles.cell_formats[0].wrap_text);
  // The indent is clamped, here from 300 to 250.
  EXPECT_EQ(styles.cell_formats[0].indent, 250u);
  EXPECT_TRUE(styles.cell_formats[0].apply_number_format);
  EXPECT_EQ(styles.cell_formats[1].horizontal, HorizontalAlign::Center);
  EXPECT_EQ(styles.cell_formats[1].vertical, VerticalAlign::Center);
  EXPECT_EQ(styles.cell_formats[2].vertical, VerticalAlign::Bottom);
  // Ids that are no number or are negative become 0, while one that is too large is clamped to
  // 200000, the same number as the record limit for fonts.
  EXPECT_EQ(styles.cell_formats[3].num_fmt_id, 0u);
  EXPECT_EQ(styles.cell_formats[3].font_id, 200000u);
  EXPECT_EQ(styles.cell_formats[3].border_id, 0u);
  EXPECT_EQ(styles.cell_formats[3].horizontal, HorizontalAlign::General);
  EXPECT_EQ(styles.cell_formats[3].vertical, VerticalAlign::Bottom);
}

TEST(ReadStyles, FillsShowTheirPatternColour) {
  const auto styles = styles_of(
      R"(<fills><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor rgb="FF1F4E78"/><bgColor indexed="64"/></patternFill></fill>)"
      R"(<fill><patternFill patternType="solid"><bgColor rgb="FF00FF00"/></patternFill></fill>)"
      R"(<fill><patternFill patternType="lightGray"><fgColor theme="0" tint="-0.25"/></patternFill></fill>)"
      R"(<fill><patternFill><fgColor rgb="FFFF0000"/></patternFill></fill>)"
      R"(<fill><gradientFill><stop position="0"><color rgb="FF0000FF"/></stop></gradientFill></fill></fills>)"
      R"(<cellXfs><xf fillId="2"/><xf fillId="x"/><xf fillId="300000"/></cellXfs>)");
  ASSERT_EQ(styles.fills.size(), 7u);
  EXPECT_EQ(styles.fills[0].color, std::nullopt);
  EXPECT_EQ(styles.fills[1].color, std::nullopt);  // a pattern without a colour
  // A solid fill shows its foreground colour. The background is used when there is no foreground,
  // as in the next fill.
  EXPECT_EQ(styles.fills[2].color, (Rgba{0x1F, 0x4E, 0x78}));
  EXPECT_EQ(styles.fills[3].color, (Rgba{0, 0xFF, 0}));
  EXPECT_EQ(styles.fills[4].color, (Rgba{0xBF, 0xBF, 0xBF}));
  EXPECT_EQ(styles.fills[5].color, std::nullopt);  // no pattern type is "none"
  // A gradient is reduced to a single colour, here that of its one stop.
  EXPECT_EQ(styles.fills[6].color, (Rgba{0, 0, 0xFF}));
  ASSERT_EQ(styles.cell_formats.size(), 3u);
  EXPECT_EQ(styles.cell_formats[0].fill_id, 2u);
  EXPECT_EQ(styles.cell_formats[1].fill_id, 0u);
  EXPECT_EQ(styles.cell_formats[2].fill_id, 200000u);
}

TEST(BorderStyleNames, ExactNamesOnly) {
  EXPECT_EQ(border_style_from_name("hair"), BorderStyle::Hair);
  EXPECT_EQ(border_style_from_name("slantDashDot"), BorderStyle::SlantDashDot);
  EXPECT_EQ(border_style_from_name("mediumDashDotDot"), BorderStyle::MediumDashDotDot);
  // The name none is not a style of its own but no style, which is how a border side comes out
  // unset.
  EXPECT_EQ(border_style_from_name("none"), std::nullopt);
  EXPECT_EQ(border_style_from_name("THIN"), std::nullopt);
}

TEST(ReadStyles, RecordLimits) {
  // The list is left without its end tag so that the same text can be closed at the limit or
  // extended by one more font.
  std::string fonts = "<fonts>";
  for (int i = 0; i < 200000; ++i) fonts += "<font/>";
  auto at_limit = read_xml_part("<styleSheet>" + fonts + "</fonts></styleSheet>", "xl/styles.xml");
  ASSERT_TRUE(at_limit.has_value());
  const auto loaded = read_styles(*at_limit, default_theme_colors());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->fonts.size(), 200000u);
  auto over = read_xml_part("<styleSheet>" + fonts + "<font/></fonts></styleSheet>", "xl/styles.xml");
  // Parsing still succeeds with one font too many, so the refusal checked below comes from
  // read_styles.
  ASSERT_TRUE(over.has_value());
  const auto refused = read_styles(*over, default_theme_colors());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(display(refused.error()), "too large: font records limit=200000 saw=200001");
}

TEST(ThemeColorsPart, SchemeOrDefaults) {
  const std::string theme =
      R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements><a:clrScheme name="x">)"
      R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
      R"(<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>)"
      R"(<a:accent1><a:srgbClr val="4F81BD"/></a:accent1><a:accent2><a:srgbClr val="C0504D"/></a:accent2>)"
      R"(<a:accent3><a:srgbClr val="9BBB59"/></a:accent3><a:accent4><a:srgbClr val="8064A2"/></a:accent4>)"
      R"(<a:accent5><a:srgbClr val="4BACC6"/></a:accent5><a:accent6><a:srgbClr val="F79646"/></a:accent6>)"
      R"(<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/></a:folHlink>)"
      R"(</a:clrScheme></a:themeElements></a:theme>)";
  const auto colors = load_theme_colors(theme, "xl/theme/theme1.xml");
  // Slots follow the order of the scheme, dk1, lt1, dk2, lt2 and then the accents, so dk2 is slot
  // 2 and accent1 is slot 4.
  EXPECT_EQ(colors.slots[2], (Rgba{0x1F, 0x49, 0x7D}));
  EXPECT_EQ(colors.slots[4], (Rgba{0x4F, 0x81, 0xBD}));
  EXPECT_EQ(load_theme_colors("<a:theme", "xl/theme/theme1.xml"), default_theme_colors());
  std::string incomplete = theme;
  // The 25 characters replaced are the whole srgbClr element of dk2. What takes its place refers
  // to another slot and holds no colour of its own.
  incomplete.replace(incomplete.find("<a:srgbClr val=\"1F497D\"/>"), 25, "<a:schemeClr val=\"dk1\"/>");
  // One slot without a usable colour discards the whole scheme, including the accents that could
  // be read, so colours of two themes are not mixed.
  EXPECT_EQ(load_theme_colors(incomplete, "xl/theme/theme1.xml"), default_theme_colors());
}

}  // namespace
}  // namespace zuzi_dez
