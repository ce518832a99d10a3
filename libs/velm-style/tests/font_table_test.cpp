/*
 * Checks `velm_wml::read_font_table_text`, first on small handwritten parts with exact expected
 * entries, then on input that does not read, and last on real packages. Values the reader does not
 * know fall back to defaults without dropping the font, while a part that cannot be read gives an
 * empty table. The corpus test judges by majority, since real tables may disagree about a face,
 * and skips itself when there are no files.
 */
#include "velm_style/font_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support.hpp"

namespace velm_style {
namespace {

// Declares the `w` prefix on the root, so the cases below can be written as bare children.
std::string fonts_part(std::string_view children) {
  return std::string("<w:fonts xmlns:w=\"") + std::string(style_test::kNsW) + "\">" + std::string(children) +
         "</w:fonts>";
}

TEST(FontTable, EntriesCarryTheirClassAndPitch) {
  struct Case {
    std::string bytes;
    std::vector<FontTableEntry> expected;
  };
  // Whole entries are compared in document order. A missing pitch is expected as `Default`, and
  // the match on values is case-sensitive: "Swiss" with a capital gives `Auto`, not `Swiss`.
  const Case cases[] = {
      {fonts_part(R"(<w:font w:name="Courier New"><w:panose1 w:val="02070309020205020404"/>)"
                  R"(<w:charset w:val="00"/><w:family w:val="modern"/><w:pitch w:val="fixed"/></w:font>)"
                  R"(<w:font w:name="Arial"><w:family w:val="swiss"/><w:pitch w:val="variable"/></w:font>)"
                  R"(<w:font w:name="Cambria"><w:family w:val="roman"/></w:font>)"),
       {{"Courier New", FontFamilyClass::Modern, FontPitch::Fixed},
        {"Arial", FontFamilyClass::Swiss, FontPitch::Variable},
        {"Cambria", FontFamilyClass::Roman, FontPitch::Default}}},
      {fonts_part(
           R"(<w:font w:name="Brush Script"><w:family w:val="script"/></w:font>)"
           R"(<w:font w:name="Wingdings"><w:family w:val="decorative"/><w:pitch w:val="default"/></w:font>)"
           R"(<w:font w:name="SimSun"><w:family w:val="auto"/></w:font>)"),
       {{"Brush Script", FontFamilyClass::Script, FontPitch::Default},
        {"Wingdings", FontFamilyClass::Decorative, FontPitch::Default},
        {"SimSun", FontFamilyClass::Auto, FontPitch::Default}}},
      // Unknown values read as the defaults; an unnamed font and other
      // elements are left out; a name may be any text.
      {fonts_part(R"(<w:font w:name="Odd"><w:family w:val="Swiss"/><w:pitch w:val="wide"/></w:font>)"
                  R"(<w:font><w:family w:val="swiss"/></w:font><w:font w:name=""/>)"
                  R"(<w:other w:name="Not a font"/><w:font w:name="ＭＳ 明朝"><w:family/></w:font>)"),
       {{"Odd", FontFamilyClass::Auto, FontPitch::Default},
        {"ＭＳ 明朝", FontFamilyClass::Auto, FontPitch::Default}}},
      {fonts_part(""), {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(velm_wml::read_font_table_text(c.bytes).fonts, c.expected) << c.bytes;
}

TEST(FontTable, PartsThatDoNotReadGiveAnEmptyTable) {
  struct Case {
    std::string_view bytes;
    bool said;  // one line on the diagnostic channel
  };
  // The first case breaks off inside open elements and is reported; the two without a root element
  // give an empty table without a word.
  const Case cases[] = {
      {"<w:fonts><w:font w:name=\"Arial\">", true},
      {"not xml at all", false},  // text without a root element
      {"<!-- only a comment -->", false},
  };
  for (const Case& c : cases) {
    // The capture starts and ends within each case, so the newline count below belongs to one
    // reading alone.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(velm_wml::read_font_table_text(c.bytes).fonts.empty()) << c.bytes;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::ranges::count(err, '\n'), c.said ? 1 : 0) << err;
    if (c.said) {
      EXPECT_TRUE(err.starts_with("font table part unreadable, ignored: ")) << err;
    }
  }
}

TEST(FontTable, RealFontTablesClassifyTheCommonFacesAsMostWritersDo) {
  const auto files = style_test::corpus_docx();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  // Some writers call every face they do not know "roman"; the class most
  // tables give a well-known face is still its usual one.
  struct Known {
    std::string_view name;
    FontFamilyClass family;
    // For each class, the number of entries in the corpus that give this face that class.
    std::map<FontFamilyClass, int> votes;
  };
  Known known[] = {{"Arial", FontFamilyClass::Swiss, {}},
                   {"Calibri", FontFamilyClass::Swiss, {}},
                   {"Times New Roman", FontFamilyClass::Roman, {}},
                   {"Cambria", FontFamilyClass::Roman, {}},
                   {"Courier New", FontFamilyClass::Modern, {}}};
  int courier_fixed = 0;
  int courier_entries = 0;
  std::size_t tables = 0;
  for (const auto& file : files) {
    const auto archive = style_test::open_package(file);
    if (!archive) continue;
    const auto part = style_test::part_text(*archive, "word/fontTable.xml");
    if (!part) continue;
    ++tables;
    const FontTable table = velm_wml::read_font_table_text(*part);
    EXPECT_FALSE(table.fonts.empty()) << file.filename();
    for (const FontTableEntry& entry : table.fonts) {
      EXPECT_FALSE(entry.name.empty()) << file.filename();
      for (Known& k : known) {
        // `Auto` makes no statement about the class, so it gets no vote and cannot outnumber the
        // tables that do state one.
        if (entry.name == k.name && entry.family != FontFamilyClass::Auto) ++k.votes[entry.family];
      }
      if (entry.name == "Courier New") {
        ++courier_entries;
        courier_fixed += entry.pitch == FontPitch::Fixed ? 1 : 0;
      }
    }
  }
  EXPECT_GT(tables, 0u);
  for (const Known& k : known) {
    // Stops the test before `max_element` would return the end of an empty map, which must not be
    // read through. It also demands that each of these faces occurs in the corpus with a stated
    // class.
    ASSERT_FALSE(k.votes.empty()) << k.name;
    // On a tie the first of the largest counts is returned, which is the class that sorts lowest
    // in the map.
    const auto most = std::ranges::max_element(k.votes, {}, [](const auto& vote) { return vote.second; });
    EXPECT_EQ(most->first, k.family) << k.name;
  }
  // Strictly more than half must be fixed: of ten entries, five fail (10 > 10) and six pass (12 >
  // 10). No entries at all fail too, since 0 > 0 is false.
  EXPECT_GT(courier_fixed * 2, courier_entries);
}

}  // namespace
}  // namespace velm_style
