/*
 * Turns run property XML into layers and applies those layers to a resolved style. Two routes lead
 * to a layer: rpr_of converts the children of a bare rPr element, while parse_run_props starts
 * from a run in a loaded paragraph and also yields the style id. resolve_run_fonts then lays one
 * layer over a ResolvedRunStyle, so calling it repeatedly on the same object lets later layers win
 * where they set a value.
 */
#include "velm_style/run_props.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace velm_style {
namespace {

using style_test::load_paragraph;
using style_test::parse_w;

// Wraps the children in an rPr element that becomes the tree's root, which read_rpr_children takes
// as its starting node.
RPrLayer rpr_of(std::string_view children) {
  const auto tree = parse_w(std::string("<w:rPr>") + std::string(children) + "</w:rPr>");
  return rpr_layer_from_values(velm_wml::read_rpr_children(tree, *tree.root));
}

velm_dml::ThemeFonts calibri_theme() {
  velm_dml::ThemeFonts fonts;
  fonts.minor_latin = "Calibri";
  fonts.major_latin = "Calibri Light";
  // Only the minor font gets a script entry, so "Viet" can change what minorHAnsi resolves to.
  fonts.minor_fonts.emplace_back("Viet", "Times New Roman");
  return fonts;
}

TEST(RunProps, TogglesUnderlineAndTexts) {
  const auto layer = rpr_of(
      R"(<w:b/><w:i w:val="0"/><w:strike w:val="yes"/><w:u/><w:color w:val="FF0000"/><w:shd w:fill="FFFF00"/>)"
      R"(<w:highlight w:val="yellow"/><w:vertAlign w:val="superscript"/>)");
  EXPECT_EQ(layer.bold, true);
  EXPECT_EQ(layer.italic, false);
  // "yes" counts as on here, and the bare u element below counts as a single underline.
  EXPECT_EQ(layer.strike, true);
  EXPECT_EQ(layer.underline, "single");
  EXPECT_EQ(layer.color, "FF0000");
  EXPECT_EQ(layer.shd_fill, "FFFF00");
  EXPECT_EQ(layer.highlight, "yellow");
  EXPECT_EQ(layer.vert_align, "superscript");
  // "none" is kept as a value instead of leaving the field unset, so a layer can state that there
  // is no underline.
  EXPECT_EQ(rpr_of(R"(<w:u w:val="none"/>)").underline, "none");
  // An attribute that is absent leaves the field as an earlier element set it.
  EXPECT_EQ(rpr_of(R"(<w:color w:val="00FF00"/><w:color/>)").color, "00FF00");
}

TEST(RunProps, SizeScaleAndSpacingRanges) {
  struct SizeCase {
    const char* val;
    std::uint32_t expected;
  };
  // Sizes are clamped to 1 to 3276: 5000 becomes 3276, while 0, -4 and the unreadable "abc" all
  // become 1.
  const SizeCase sizes[] = {{"0", 1}, {"abc", 1}, {"5000", 3276}, {"-4", 1}, {"+24", 24}, {"22", 22}};
  for (const auto& c : sizes) {
    EXPECT_EQ(rpr_of(std::string(R"(<w:sz w:val=")") + c.val + R"("/>)").sz, c.expected) << c.val;
  }
  // A missing val leaves the size unset, unlike an unreadable one, which gives 1.
  EXPECT_FALSE(rpr_of("<w:sz/>").sz);

  // Scale and spacing are not clamped like sizes: a value out of range is dropped and the field
  // stays unset, so a lower layer can still supply it.
  EXPECT_FALSE(rpr_of(R"(<w:w w:val="0"/>)").char_scale);
  EXPECT_FALSE(rpr_of(R"(<w:w w:val="700"/>)").char_scale);
  EXPECT_EQ(rpr_of(R"(<w:w w:val="80"/>)").char_scale, 80.0f);
  EXPECT_EQ(rpr_of(R"(<w:spacing w:val="-40"/>)").char_spacing, -40.0f);
  EXPECT_FALSE(rpr_of(R"(<w:spacing w:val="40000"/>)").char_spacing);
  EXPECT_FALSE(rpr_of(R"(<w:spacing w:val="nan"/>)").char_spacing);
}

TEST(RunProps, ThemeFontsWinOverExplicitNamesOfTheSameLayer) {
  const auto layer = rpr_of(R"(<w:rFonts w:ascii="Arial" w:asciiTheme="minorHAnsi"/>)");
  const auto theme = calibri_theme();
  struct Case {
    const velm_dml::ThemeFonts* fonts;
    const RPrLayer layer;
    std::optional<std::string> expected;
  };
  // The explicit name is a fallback: Arial is used when there is no theme or when the theme does
  // not know the reference.
  const Case cases[] = {
      {&theme, layer, "Calibri"},
      {nullptr, layer, "Arial"},
      {&theme, rpr_of(R"(<w:rFonts w:ascii="Arial" w:asciiTheme="noSuchFont"/>)"), "Arial"},
      {&theme, rpr_of(R"(<w:rFonts w:asciiTheme="majorHAnsi"/>)"), "Calibri Light"},
  };
  for (const auto& c : cases) {
    ResolvedRunStyle style;
    resolve_run_fonts(style, c.layer, c.fonts, std::nullopt);
    EXPECT_EQ(style.font_ascii, c.expected);
  }
  // The theme script picks the per-script typeface.
  ResolvedRunStyle viet;
  resolve_run_fonts(viet, layer, &theme, "Viet");
  EXPECT_EQ(viet.font_ascii, "Times New Roman");
}

TEST(RunProps, LayersOverrideSlotBySlot) {
  ResolvedRunStyle style;
  resolve_run_fonts(
      style, rpr_of(R"(<w:rFonts w:ascii="A" w:hAnsi="H" w:eastAsia="E" w:cs="C"/><w:sz w:val="20"/>)"),
      nullptr, std::nullopt);
  // This layer names just one of the four font slots, so the other three and the size must survive
  // from the call above.
  resolve_run_fonts(style, rpr_of(R"(<w:rFonts w:hAnsi="H2"/><w:color w:val="auto"/><w:w w:val="90"/>)"),
                    nullptr, std::nullopt);
  EXPECT_EQ(style.font_ascii, "A");
  EXPECT_EQ(style.font_h_ansi, "H2");
  EXPECT_EQ(style.font_east_asia, "E");
  EXPECT_EQ(style.font_cs, "C");
  EXPECT_EQ(style.sz, 20u);
  EXPECT_EQ(style.color, "auto");
  EXPECT_EQ(style.char_scale, 90.0f);
  // Neither layer sets spacing, so this is the style's initial value.
  EXPECT_EQ(style.char_spacing, 0.0f);
  // Toggles are left to the resolution that combines layers.
  resolve_run_fonts(style, rpr_of("<w:b/>"), nullptr, std::nullopt);
  EXPECT_FALSE(style.bold);
}

TEST(RunProps, BodyRunTypedThenVerbatim) {
  const auto loaded = load_paragraph(
      R"(<w:p><w:r><w:rPr><w:rStyle w:val="Strong"/><w:rFonts w:ascii="Arial" w:asciiTheme="minorHAnsi"/>)"
      R"(<w:b w:val="0"/><w:i/><w:spacing w:val="20"/><w:w w:val="150"/><w:sz w:val="abc"/><w:u/>)"
      R"(<w:shd w:val="clear" w:fill="CCCCCC"/><w:color w:val="112233"/><w:color w:val="445566"/></w:rPr><w:t>x</w:t></w:r></w:p>)");
  // The typed route has to agree with rpr_of on the awkward values: the unreadable size still
  // gives 1 and the bare u still gives "single". The theme reference stays beside the explicit
  // name, unresolved, since no theme is involved at this stage.
  const auto props = parse_run_props(loaded->first_run());
  EXPECT_EQ(props.style_id, "Strong");
  EXPECT_EQ(props.layer.ascii, "Arial");
  EXPECT_EQ(props.layer.ascii_theme, "minorHAnsi");
  EXPECT_EQ(props.layer.bold, false);
  EXPECT_EQ(props.layer.italic, true);
  EXPECT_EQ(props.layer.char_spacing, 20.0f);
  EXPECT_EQ(props.layer.char_scale, 150.0f);
  EXPECT_EQ(props.layer.sz, 1u);
  EXPECT_EQ(props.layer.underline, "single");
  EXPECT_EQ(props.layer.shd_fill, "CCCCCC");
  EXPECT_EQ(props.layer.color, "445566");  // the repeated element is kept verbatim and wins

  const auto bare = load_paragraph("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
  const auto empty = parse_run_props(bare->first_run());
  // A run without rPr yields an empty layer, not an error.
  EXPECT_EQ(empty.layer, RPrLayer{});
  EXPECT_FALSE(empty.style_id);
}

TEST(RunProps, RepeatedRunStyleLastWins) {
  const auto loaded =
      load_paragraph(R"(<w:p><w:r><w:rPr><w:rStyle w:val="Emphasis"/><w:rStyle/><w:i/></w:rPr></w:r></w:p>)");
  // The bare second rStyle overrides Emphasis although it names nothing. A repeated color without
  // val behaves differently and keeps the earlier value.
  const auto props = parse_run_props(loaded->first_run());
  EXPECT_FALSE(props.style_id);  // an rStyle without val clears it
  EXPECT_EQ(props.layer.italic, true);
}

}  // namespace
}  // namespace velm_style
