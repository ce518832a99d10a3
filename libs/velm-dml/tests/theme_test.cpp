/*
 * Checks how theme parts are read and how their colours are computed. One sample theme serves the
 * font and scheme tests, which change a single piece of its text at a time to see whether the
 * theme is still accepted. Single colour elements are parsed on their own to pin the reading
 * rules, and packed colours are run through transforms and tints to pin the arithmetic and
 * rounding. The last test runs the same reader over the theme parts of a folder of real files,
 * when that folder exists.
 */
#include "velm_dml/theme.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "velm_opc/raw.hpp"

#include "velm_xmltree/tree.hpp"

namespace velm_dml {
namespace {

// The check is recorded but does not stop the test, so the text passed in has to be well-formed
// XML for the dereference below it.
velm_xmltree::XmlTree parse(std::string text) {
  auto tree = velm_xmltree::parse_xml(std::move(text));
  EXPECT_TRUE(tree.has_value());
  return std::move(*tree);
}

std::optional<DmlColor> color_of(std::string xml) {
  const auto tree = parse(std::move(xml));
  return read_color(tree, *tree.root);
}

// The sample mixes the forms a reader meets: system colours for dk1 and lt1, a named colour for
// accent6, and hex values elsewhere. The minor fonts hold a repeated ea, an entry without a script
// and one with an empty typeface. Several tests search and replace exact pieces of this text, so a
// change here can break their find calls and fixed lengths.
constexpr const char* kTheme = R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">
<a:themeElements><a:clrScheme name="Office">
<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>
<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>
<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>
<a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4>
<a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:prstClr val="green"/></a:accent6>
<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme>
<a:fontScheme name="Office"><a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface=""/><a:cs typeface=""/>
<a:font script="Jpan" typeface="Yu Gothic Light"/></a:majorFont>
<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface="SimSun"/><a:ea typeface=""/>
<a:font script="Viet" typeface="Times New Roman"/><a:font typeface="NoScript"/><a:font script="Hang" typeface=""/>
</a:minorFont></a:fontScheme></a:themeElements></a:theme>)";

TEST(ThemeFonts, ReadsBothGroupsAndResolvesNames) {
  const ThemeFonts fonts = parse_theme_fonts(kTheme);
  EXPECT_EQ(fonts.major_latin, "Calibri Light");
  // An empty typeface counts as not given, not as a font with an empty name.
  EXPECT_FALSE(fonts.major_ea.has_value());
  EXPECT_FALSE(fonts.minor_ea.has_value());  // a later empty ea clears the earlier one
  ASSERT_EQ(fonts.minor_fonts.size(), 1u);   // no script, or an empty typeface: not listed
  EXPECT_EQ(theme_font_typeface(fonts, "majorHAnsi", std::nullopt), "Calibri Light");
  EXPECT_EQ(theme_font_typeface(fonts, "minorAscii", std::nullopt), "Calibri");
  // A script listed in the group wins over the latin font; an unlisted one such as Thai falls back
  // to it.
  EXPECT_EQ(theme_font_typeface(fonts, "minorHAnsi", "Viet"), "Times New Roman");
  EXPECT_EQ(theme_font_typeface(fonts, "majorHAnsi", "Jpan"), "Yu Gothic Light");
  EXPECT_EQ(theme_font_typeface(fonts, "minorHAnsi", "Thai"), "Calibri");
  // There is no fallback to latin for East Asian text: minor_ea was cleared, so nothing is
  // returned.
  EXPECT_EQ(theme_font_typeface(fonts, "minorEastAsia", std::nullopt), std::nullopt);
  // Theme font names are matched with exact case, and only known suffixes count.
  EXPECT_EQ(theme_font_typeface(fonts, "MinorHAnsi", std::nullopt), std::nullopt);
  EXPECT_EQ(theme_font_typeface(fonts, "minorLatin", std::nullopt), std::nullopt);
  // Input that is not XML gives an empty set of fonts instead of an error.
  EXPECT_EQ(parse_theme_fonts("not xml <"), ThemeFonts{});
}

TEST(ThemeFonts, ScriptForLanguage) {
  // The language matches without regard to case, either alone or followed by a hyphen; "vie" and
  // "vi_VN" therefore do not count.
  for (const char* viet : {"vi", "VI", "vi-VN", "Vi-vn"})
    EXPECT_EQ(theme_script_for_lang(viet), "Viet") << viet;
  for (const char* other : {"vie", "vi_VN", "en-US", "", "v"}) {
    EXPECT_EQ(theme_script_for_lang(other), std::nullopt) << other;
  }
}

TEST(ThemeColors, ReadsACompleteSchemeWithFonts) {
  const auto theme = parse_theme_colors(parse(kTheme));
  ASSERT_TRUE(theme);
  // Slots follow the order of the scheme: dk1 is 0, lt1 is 1, accent1 is 4 and accent6 is 9. The
  // named colour green is (0, 0x80, 0), not full green.
  EXPECT_EQ(theme->colors.slots[0], (Rgba{0, 0, 0}));
  EXPECT_EQ(theme->colors.slots[4], (Rgba{0x44, 0x72, 0xC4}));
  EXPECT_EQ(theme->colors.slots[9], (Rgba{0, 0x80, 0}));
  EXPECT_EQ(theme->fonts.minor_latin, "Calibri");

  std::string scheme_dk2(kTheme);
  // The 25 is the length of the replaced srgbClr element. A slot that refers to another scheme
  // colour makes the whole scheme incomplete.
  scheme_dk2.replace(scheme_dk2.find(R"(<a:srgbClr val="44546A"/>)"), 25, R"(<a:schemeClr val="dk1"/>)");
  EXPECT_FALSE(parse_theme_colors(parse(scheme_dk2)).has_value());

  // Real themes name dk1 and lt1 by system colour without the last value
  // seen; such a scheme is not complete and callers fall back to defaults.
  std::string system_only(kTheme);
  // Removes the 17 characters of the first lastClr attribute, the one in dk1, leaving the system
  // colour without a usable value.
  system_only.replace(system_only.find(R"( lastClr="000000")"), 17, "");
  EXPECT_FALSE(parse_theme_colors(parse(system_only)).has_value());

  // The 15 is the length of the closing tag, so the whole font scheme disappears. Missing fonts do
  // not invalidate the theme, unlike a missing colour.
  std::string no_fonts(kTheme);
  no_fonts.erase(no_fonts.find("<a:fontScheme"),
                 no_fonts.find("</a:fontScheme>") + 15 - no_fonts.find("<a:fontScheme"));
  const auto without = parse_theme_colors(parse(no_fonts));
  ASSERT_TRUE(without);
  EXPECT_EQ(without->fonts, ThemeFonts{});
}

TEST(ColorElements, ReadingRules) {
  // Surrounding spaces are trimmed and lower-case digits accepted, but there must be exactly six
  // of them; five or eight give no colour.
  EXPECT_EQ(color_of(R"(<a:srgbClr val=" 4472c4 "/>)")->rgb, (Rgba{0x44, 0x72, 0xC4}));
  EXPECT_FALSE(color_of(R"(<a:srgbClr val="4472C"/>)"));
  EXPECT_FALSE(color_of(R"(<a:srgbClr val="4472C4FF"/>)"));
  // A system colour is usable only through its lastClr value, since the name alone is not
  // resolved.
  EXPECT_FALSE(color_of(R"(<a:sysClr val="windowText"/>)"));
  EXPECT_EQ(color_of(R"(<a:sysClr val="windowText" lastClr="000000"/>)")->kind, DmlColor::Kind::System);
  // Preset colour names are case-sensitive.
  EXPECT_FALSE(color_of(R"(<a:prstClr val="Red"/>)"));
  EXPECT_EQ(color_of(R"(<a:prstClr val="cyan"/>)")->rgb, color_of(R"(<a:prstClr val="aqua"/>)")->rgb);
  const auto ph = color_of(R"(<a:schemeClr val="phClr"/>)");
  ASSERT_TRUE(ph);
  EXPECT_EQ(ph->scheme, SchemeColor::phClr);
  EXPECT_FALSE(color_of(R"(<a:solidFill><a:scrgbClr r="0" g="0" b="0"/></a:solidFill>)"));
  // Inside a fill, elements that are not colours are passed over. Transforms that are out of
  // range, negative for tint, or unknown are dropped one by one without losing the colour, and the
  // rest keep their order: lumMod 75000, then alpha 50000.
  const auto filled = color_of(R"(<a:solidFill><a:ext/><a:schemeClr val="accent1"><a:lumMod val="100000001"/>
      <a:tint val="-1"/><a:lumMod val="75000"/><a:foo val="1"/><a:alpha val=" 50000 "/></a:schemeClr></a:solidFill>)");
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->scheme, SchemeColor::accent1);
  EXPECT_EQ(filled->transforms, (std::vector<ColorTransform>{{ColorTransform::Kind::LumMod, 75000},
                                                             {ColorTransform::Kind::Alpha, 50000}}));
  // The value is read as three pairs, and each pair may be a plus sign with one digit, so "+F" is
  // 15.
  EXPECT_EQ(color_of(R"(<a:srgbClr val="+F+F+F"/>)")->rgb, (Rgba{15, 15, 15}));
  EXPECT_EQ(color_of("<a:srgbClr val=\"\u00a0FFFFFF\u2003\"/>")->rgb, (Rgba{255, 255, 255}));
}

TEST(ColorTransforms, HslArithmetic) {
  using K = ColorTransform::Kind;
  const PackedColor white = pack_rgb({255, 255, 255});
  const PackedColor black = pack_rgb({0, 0, 0});
  const PackedColor accent = pack_rgb({0x44, 0x72, 0xC4});
  struct Case {
    PackedColor input;
    std::vector<ColorTransform> transforms;
    PackedColor expected;
  };
  // Amounts are in thousandths of a percent, and results are rounded: alpha 50000 gives 127.5,
  // stored as 128, and lumMod 75000 on white gives 191.25, stored as 0xBF. Tint keeps the given
  // share of the colour and fills the rest with white, so 40000 on black is 60% white, 0x99. Grey
  // has no saturation for satMod to multiply, and lumOff is clamped at white and black.
  const Case cases[] = {
      {accent, {}, pack_rgb({0x44, 0x72, 0xC4}, 255)},
      {accent, {{K::Alpha, 50000}}, pack_rgb({0x44, 0x72, 0xC4}, 128)},
      {white, {{K::LumMod, 75000}}, pack_rgb({0xBF, 0xBF, 0xBF}, 255)},
      {white, {{K::Shade, 50000}}, pack_rgb({0x80, 0x80, 0x80}, 255)},
      {black, {{K::Tint, 40000}}, pack_rgb({0x99, 0x99, 0x99}, 255)},
      {pack_rgb({0x80, 0x80, 0x80}), {{K::SatMod, 200000}}, pack_rgb({0x80, 0x80, 0x80}, 255)},
      {accent, {{K::LumOff, 100000}}, pack_rgb({255, 255, 255}, 255)},
      {accent, {{K::LumOff, -100000}}, pack_rgb({0, 0, 0}, 255)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apply_color_transforms(c.input, c.transforms), c.expected) << std::hex << c.expected;
  }
  // lumMod 20000 + lumOff 80000 lightens an accent to L*0.2 + 0.8.
  const Rgba light = unpack_rgb(apply_color_transforms(accent, {{K::LumMod, 20000}, {K::LumOff, 80000}}));
  // The lightness of the accent is (0x44 + 0xC4) / 510, about 0.52, and becomes about 0.90. Hue is
  // kept, so blue stays above red.
  EXPECT_GT(light.r, 0xD0);
  EXPECT_GT(light.b, light.r);
}

TEST(ColorTransforms, TintsAndThemeSlots) {
  // A negative tint scales lightness down, 255 * 0.75 = 191 or 0xBF; a positive one moves it
  // toward white, so 0.5 on black gives 0x80.
  EXPECT_EQ(apply_tint(pack_rgb({255, 255, 255}), -0.25), pack_rgb({0xBF, 0xBF, 0xBF}));
  EXPECT_EQ(apply_tint(pack_rgb({0, 0, 0}), 0.5), pack_rgb({0x80, 0x80, 0x80}));
  // A tint of zero or NaN returns the input bit for bit, without a trip through HSL that could
  // round it or touch the top byte.
  EXPECT_EQ(apply_tint(0x12345678u, 0.0), 0x12345678u);
  EXPECT_EQ(apply_tint(0x12345678u, std::numeric_limits<double>::quiet_NaN()), 0x12345678u);

  ThemeColors colors;
  // Each slot gets its own index as red, so a wrong lookup shows which slot was used.
  for (std::size_t i = 0; i < 12; ++i) colors.slots[i] = {static_cast<std::uint8_t>(i), 0, 0};
  // Indexes 12 and 13 are aliases that lead to slots 1 and 0, crossed over from their numeric
  // order. Indexes past the known range give 0.
  EXPECT_EQ(theme_color_by_index(colors, 13), pack_rgb(colors.slots[0]));  // tx1 -> dk1
  EXPECT_EQ(theme_color_by_index(colors, 12), pack_rgb(colors.slots[1]));  // bg1 -> lt1
  EXPECT_EQ(theme_color_by_index(colors, 5), pack_rgb(colors.slots[5]));
  EXPECT_EQ(theme_color_by_index(colors, 16), 0u);
  EXPECT_EQ(theme_color_by_index(colors, 99), 0u);
  // A map pointing back into the map resolves to black instead of looping.
  const std::array<SchemeColor, 4> loop{SchemeColor::tx1, SchemeColor::bg1, SchemeColor::lt2,
                                        SchemeColor::dk2};
  EXPECT_EQ(theme_color_by_index(colors, 12, loop), 0u);
}

// Whether a slot of the theme's colour scheme has no colour a reader can
// take: a system colour without its last value, a scheme colour, or nothing.
bool has_unreadable_slot(const velm_xmltree::XmlTree& tree) {
  // A tree without a root or a colour scheme counts as unreadable too, so the corpus test accepts
  // a failed parse for it.
  if (!tree.root) return true;
  const auto schemes = find_theme_schemes(tree, *tree.root);
  if (!schemes.color_scheme) return true;
  std::size_t readable = 0;
  for (const auto& child : tree.children_of(*schemes.color_scheme)) {
    // Whitespace between the slots forms nodes of its own and must not be counted.
    if (!child.is_element()) continue;
    const auto color = read_color(tree, child.node);
    if (color && color->kind != DmlColor::Kind::Scheme) ++readable;
  }
  // A complete scheme has twelve slots, so fewer readable ones mean at least one is missing or
  // unusable.
  return readable < 12;
}

TEST(ThemeColors, CorpusThemesParse) {
  // Every theme part of the real documents and workbooks gives a complete
  // colour scheme and a minor latin font, unless a slot of its scheme holds
  // no colour the reader can take (then callers use the default colours).
  const std::filesystem::path corpus(VELM_CORPUS_DIR);
  // Without the corpus folder the test is skipped, not failed, so the suite also runs where those
  // files are absent.
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::size_t themes = 0;
  for (const char* folder : {"docx", "xlsx"}) {
    if (!std::filesystem::is_directory(corpus / folder)) continue;
    for (const auto& file : std::filesystem::directory_iterator(corpus / folder)) {
      std::ifstream in(file.path(), std::ios::binary);
      velm_opc::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
      auto archive = velm_opc::open_zip(std::move(bytes));
      // Files that do not open as a zip archive are passed over; once one opens, a theme part that
      // cannot be read or parsed stops the test.
      if (!archive) continue;
      for (std::size_t i = 0; i < archive->entries.size(); ++i) {
        const std::string& name = archive->entries[i].name;
        // The suffix check keeps out other entries under the theme folders, such as relationship
        // parts ending in .rels.
        if (!(name.starts_with("word/theme/") || name.starts_with("xl/theme/")) || !name.ends_with(".xml"))
          continue;
        const auto part = velm_opc::read_entry(*archive, i);
        ASSERT_TRUE(part) << file.path() << " " << name;
        auto tree = velm_xmltree::parse_xml(std::string(velm_opc::as_text(*part)));
        ASSERT_TRUE(tree) << file.path() << " " << name;
        const auto theme = parse_theme_colors(*tree);
        EXPECT_TRUE(theme.has_value() || has_unreadable_slot(*tree)) << file.path() << " " << name;
        if (theme) {
          EXPECT_TRUE(theme->fonts.minor_latin.has_value()) << file.path() << " " << name;
        }
        ++themes;
      }
    }
  }
  // Guards against passing without having looked at a single theme, for instance when the folders
  // are empty or the name filter stops matching.
  EXPECT_GT(themes, 0u);
}

}  // namespace
}  // namespace velm_dml
