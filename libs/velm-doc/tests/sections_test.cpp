// Sections, page margins, header and footer texts, document defaults.

#include <gtest/gtest.h>

#include <velm_doc/defaults.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/element_merge.hpp>
#include <velm_doc/hf_parts.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/sections.hpp>
#include <velm_doc/slots.hpp>
#include <velm_wml/serialize.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;

// A paragraph that ends a section. The margins text goes in as given, so a test can pass a broken
// w:pgMar or none at all.
std::string sect_para(std::string_view margins) {
  return "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>" + std::string(margins) +
         "</w:sectPr></w:pPr><w:r><w:t>s</w:t></w:r></w:p>";
}
const std::string kMargins =
    "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
    "w:header=\"708\" w:footer=\"709\" w:gutter=\"0\"/>";

TEST(Sections, CountAndMarginReading) {
  const Doc doc =
      load(sect_para(kMargins) + sect_para("<w:pgMar w:top=\"99999\" w:left=\"abc\" w:bottom=\"-720\"/>") +
           sect_para("") + "<w:sectPr>" + kMargins + "</w:sectPr>");
  EXPECT_EQ(section_count(doc), 4u);
  EXPECT_EQ(section_margins_at(doc, 0), (PageMargins{1440, 1440, 1440, 1440}));
  // PageMargins lists top, right, bottom, left. The top of 99999 is held to 31680, the missing
  // right side and the unreadable left fall back to 1440, and the negative bottom is kept.
  EXPECT_EQ(section_margins_at(doc, 1), (PageMargins{31680, 1440, -720, 1440}));
  // No w:pgMar: the margins the page is laid out with.
  EXPECT_EQ(section_margins_at(doc, 2), default_page_margins());
  EXPECT_EQ(section_margins_at(doc, 3), (PageMargins{1440, 1440, 1440, 1440}));
  // Four sections make 3 the last index; past it the answer is a default-constructed PageMargins
  // and no error.
  EXPECT_EQ(section_margins_at(doc, 4), (PageMargins{}));
  const Doc no_body_sect = load(sect_para(kMargins));
  EXPECT_EQ(section_count(no_body_sect), 1u);
  EXPECT_EQ(section_margins_at(no_body_sect, 1), (PageMargins{}));
}

// Where the file gives no margins the model reads what the layout lays the
// page with, so the page dialog and the ruler show the page's margins.
TEST(Sections, MissingMarginsReadAsTheLayoutDefaults) {
  EXPECT_EQ(default_page_margins(), (PageMargins{1440, 1440, 1440, 1440}));
  const Doc no_sections = load("<w:p><w:r><w:t>a</w:t></w:r></w:p>");
  // A document without sections still answers for index 0, as its pages are laid out with
  // something, but not for index 1.
  EXPECT_EQ(section_count(no_sections), 0u);
  EXPECT_EQ(section_margins_at(no_sections, 0), default_page_margins());
  EXPECT_EQ(section_margins_at(no_sections, 1), (PageMargins{}));
  const Doc bare = load("<w:p><w:r><w:t>a</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"12240\"/></w:sectPr>");
  EXPECT_EQ(section_margins_at(bare, 0), default_page_margins());
  const Doc one_side =
      load("<w:p><w:r><w:t>a</w:t></w:r></w:p><w:sectPr><w:pgMar w:left=\"720\"/></w:sectPr>");
  EXPECT_EQ(section_margins_at(one_side, 0), (PageMargins{1440, 1440, 1440, 720}));
}

// The margins the page dialog shows are the ones the pages are laid out
// with: white space around a number and a fractional number read as the
// layout reads them, not as the 1440 default.
TEST(Sections, MarginsReadAsThePagesUseThem) {
  const Doc doc =
      load(sect_para("<w:pgMar w:top=\" 720 \" w:right=\"900.4\" w:bottom=\"-0.6\" w:left=\"1e3\"/>") +
           "<w:sectPr/>");
  // Values are rounded to the nearest whole number: 900.4 gives 900 and -0.6 gives -1, where
  // cutting off the fraction would give 0. The exponent form 1e3 reads as 1000.
  EXPECT_EQ(section_margins_at(doc, 0), (PageMargins{720, 900, -1, 1000}));
}

TEST(Sections, SettingMarginsClampsKeepsTheRestAndUndoes) {
  Doc doc = load("<w:p><w:r><w:t>a</w:t></w:r></w:p><w:sectPr>" + kMargins + "</w:sectPr>");
  const std::string original = doc_to_xml(doc);
  // Two calls that return false: section 2 does not exist, and the margins of section 0 are the
  // ones it has. Neither may leave an undo step.
  EXPECT_FALSE(set_sect_margins(doc, 2, PageMargins{1, 1, 1, 1}));
  EXPECT_FALSE(set_sect_margins(doc, 0, PageMargins{1440, 1440, 1440, 1440}));
  EXPECT_TRUE(doc.undo.empty());
  // 40000 is held to 31680 while 0 is a valid margin. The header, footer and gutter attributes are
  // not part of PageMargins and have to come through unchanged.
  ASSERT_TRUE(set_sect_margins(doc, 0, PageMargins{40000, 0, 720, 720}));
  const std::string saved = doc_to_xml(doc);
  EXPECT_NE(saved.find("w:top=\"31680\" w:right=\"0\" w:bottom=\"720\" w:left=\"720\" w:header=\"708\" "
                       "w:footer=\"709\" w:gutter=\"0\""),
            std::string::npos)
      << saved;
  EXPECT_TRUE(doc.needs_full_relayout);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), original);
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(doc_to_xml(doc), saved);
}

TEST(Sections, UntouchedMarginsKeepTheirText) {
  Doc doc = load(
      "<w:p/><w:sectPr><w:pgMar w:top=\"+1440\" w:right=\"99999\" w:bottom=\"-360\" w:left=\"1440\"/>"
      "</w:sectPr>");
  // Each side is compared by the value it reads as, not by its text. +1440 reads as 1440 and 99999
  // as 31680, so those sides count as unchanged and keep their spelling; only left goes from 1440
  // to 720.
  ASSERT_TRUE(set_sect_margins(doc, 0, PageMargins{1440, 31680, -360, 720}));
  EXPECT_NE(doc_to_xml(doc).find("w:top=\"+1440\" w:right=\"99999\" w:bottom=\"-360\" w:left=\"720\""),
            std::string::npos)
      << doc_to_xml(doc);
}

TEST(Sections, MarginsOnAFoldedParagraphSurviveSaving) {
  Doc doc = load(sect_para(kMargins) + "<w:p><w:r><w:t>b</w:t></w:r></w:p><w:sectPr/>");
  ASSERT_TRUE(insert_text(doc, 0, 0, "x"));
  rebuild_slots(doc);  // folds the edited paragraph into a replacement text
  // Makes sure the margin edit below meets the folded text and not a paragraph still waiting to be
  // written.
  ASSERT_TRUE(doc.dirty_slots.empty());
  ASSERT_TRUE(set_sect_margins(doc, 0, PageMargins{720, 720, 720, 720}));
  const std::string saved = doc_to_xml(doc);
  EXPECT_NE(saved.find("w:top=\"720\""), std::string::npos) << saved;
  // The typed x in front of the s shows that changing the margins worked on the folded text and
  // did not bring back the paragraph as loaded.
  EXPECT_NE(saved.find("xs"), std::string::npos);
  EXPECT_FALSE(velm_xmltree::check_ns_wellformed(saved).has_value());
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_NE(doc_to_xml(doc).find("w:top=\"1440\""), std::string::npos);
}

// Undo of a margin edit gives back the bytes it found, however the file
// ordered the margins' attributes, for a paragraph's section and the
// body's, folded or not.
TEST(Sections, UndoOfAMarginEditGivesBackTheBytesItFound) {
  // margins is a whole w:pgMar element. body puts it in the body's section instead of a
  // paragraph's, and folded has the paragraph edited and folded before the margins change.
  struct Case {
    const char* name;
    std::string margins;
    bool body;
    bool folded;
  };
  // The same values as kMargins in another order, so a rewrite in the usual order after undo would
  // show as a difference.
  const std::string reordered =
      "<w:pgMar w:left=\"1440\" w:gutter=\"0\" w:top=\"1440\" w:footer=\"709\" w:right=\"1440\" "
      "w:header=\"708\" w:bottom=\"1440\"/>";
  const Case cases[] = {
      {"paragraph, reordered", reordered, false, false},
      {"paragraph, reordered, folded", reordered, false, true},
      {"paragraph, four sides only",
       "<w:pgMar w:bottom=\"+1000\" w:top=\"1000\" w:left=\"900\" w:right=\"900\"/>", false, false},
      {"paragraph, in the usual order", kMargins, false, false},
      {"body, reordered", reordered, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc = c.body ? load("<w:p><w:r><w:t>a</w:t></w:r></w:p><w:sectPr>" + c.margins + "</w:sectPr>")
                     : load(sect_para(c.margins) + "<w:p><w:r><w:t>b</w:t></w:r></w:p><w:sectPr/>");
    if (c.folded) {
      ASSERT_TRUE(insert_text(doc, 0, 0, "x"));
      rebuild_slots(doc);
    }
    // Taken after the folding, as undo has to return to the text just before the margin edit and
    // not to the loaded file.
    const std::string original = doc_to_xml(doc);
    ASSERT_TRUE(set_sect_margins(doc, 0, PageMargins{720, 720, 720, 720}));
    const std::string edited = doc_to_xml(doc);
    EXPECT_NE(edited.find("w:top=\"720\""), std::string::npos) << edited;
    ASSERT_TRUE(doc_undo(doc));
    EXPECT_EQ(doc_to_xml(doc), original);
    ASSERT_TRUE(doc_redo(doc));
    EXPECT_EQ(doc_to_xml(doc), edited);
    ASSERT_TRUE(doc_undo(doc));
    EXPECT_EQ(doc_to_xml(doc), original);
  }
}

TEST(Sections, PageSetupClampsAndDropsOrientation) {
  const Doc doc = load("<w:p/><w:sectPr><w:pgSz w:w=\"1\" w:h=\"2\" w:orient=\"landscape\"/></w:sectPr>");
  const auto section = final_section(doc).value();
  // The section comes back as a changed copy, as the document is const. Width 100 is raised to 144
  // and height 40000 lowered to 31680, and a request that is not landscape removes the orient
  // attribute instead of writing another value.
  const auto setup = with_page_setup(doc.xml, section, PageSetup{9, 100, 40000, {720, 720, 720, 720}, false});
  EXPECT_EQ(setup.pg_sz->w->text(), "144");
  EXPECT_EQ(setup.pg_sz->h->whole(), 31680);
  EXPECT_FALSE(setup.pg_sz->orient);
  EXPECT_EQ(setup.pg_sz->code, "9");
}

TEST(HeaderFooter, ChangedPartsAndHistory) {
  Doc doc = load("<w:p/>");
  EXPECT_TRUE(hf_parts_changed(doc).empty());
  load_hf_parts(doc, {{"word/header1.xml", "<hdr>a</hdr>"}, {"word/footer1.xml", "<ftr/>"}});
  EXPECT_TRUE(hf_parts_changed(doc).empty());
  EXPECT_EQ(hf_part_names(doc.hf_parts), (std::vector<std::string>{"word/footer1.xml", "word/header1.xml"}));
  EXPECT_FALSE(hf_part_get(doc, "word/Header1.xml"));
  // The copies hold pointers to const strings, so giving the map a new string leaves before with
  // the old one.
  HfParts before = doc.hf_parts;
  doc.hf_parts["word/header1.xml"] = std::make_shared<const std::string>("<hdr>b</hdr>");
  HfParts after = doc.hf_parts;
  // A leftover redo step with keep_redo set: the commit has to drop it all the same, since a new
  // edit ends the line of steps that could be redone.
  doc.keep_redo = true;
  doc.redo.push_back(Step{});
  const auto generation = doc.generation;
  commit_hf_step(doc, before, after);
  EXPECT_TRUE(doc.redo.empty());
  EXPECT_EQ(doc.generation, generation + 1);
  ASSERT_EQ(hf_parts_changed(doc).size(), 1u);
  EXPECT_EQ(hf_parts_changed(doc)[0].second, "<hdr>b</hdr>");
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_TRUE(hf_parts_changed(doc).empty());
  EXPECT_EQ(*hf_part_get(doc, "word/header1.xml"), "<hdr>a</hdr>");
}

constexpr std::string_view kStylesOpen =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

TEST(ElementMerge, LeafAndContainerPatches) {
  const auto tree = velm_xmltree::parse_xml(
                        "<w:rPr xmlns:w=\"urn:w\"><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hint=\"eastAsia\" "
                        "w:cs=\"X\"/><w:b/><w:color w:val=\"1\"/><w:sz w:val=\"1\"/><w:sz w:val=\"2\"/>"
                        "<w:lang w:val=\"en\"/></w:rPr>")
                        .value();
  // The four parts are the values to set, the element name, the order attributes are written in
  // and the attributes to drop. Theme fonts have to go because they take precedence over the plain
  // font names in the same element.
  LeafPatch fonts{
      {{"ascii", "Verdana"}, {"eastAsia", "Verdana"}, {"hAnsi", "Verdana"}, {"cs", "Verdana"}},
      "rFonts",
      {"hint", "ascii", "hAnsi", "eastAsia", "cs", "asciiTheme", "hAnsiTheme", "eastAsiaTheme", "cstheme"},
      {"asciiTheme", "eastAsiaTheme", "hAnsiTheme", "cstheme", "hint"}};
  const ElementPatch patch{
      "rPr",
      {fonts, LeafPatch{{{"val", "24"}}, "sz", {}, {}}, LeafPatch{{{"val", "24"}}, "szCs", {}, {}}},
      {},
      &velm_wml::rpr_rank};
  // The two w:sz become one with 24. w:szCs is new and gets its place from rpr_rank, after w:sz
  // and before w:lang. The font attributes follow the order list, so hAnsi comes before eastAsia
  // although the values name them the other way round.
  const std::string merged = merge_element(tree, tree.root, "w", "rPr", patch);
  EXPECT_EQ(
      merged,
      "<w:rPr xmlns:w=\"urn:w\"><w:rFonts w:ascii=\"Verdana\" w:hAnsi=\"Verdana\" w:eastAsia=\"Verdana\" "
      "w:cs=\"Verdana\"/><w:b/><w:color w:val=\"1\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"
      "<w:lang w:val=\"en\"/></w:rPr>");
  // A declaration the rewritten leaf still uses stays; one it does not use goes.
  const auto used =
      velm_xmltree::parse_start_tag("<w:spacing xmlns:w=\"urn:w\" xmlns:x=\"urn:x\" w:before=\"1\"/>");
  EXPECT_EQ(leaf_tag(used, "w", LeafPatch{{{"line", "240"}}, "spacing", {"before", "line"}, {}}),
            "<w:spacing xmlns:w=\"urn:w\" w:before=\"1\" w:line=\"240\"/>");
}

TEST(Defaults, RebuildStylesAndSectionsAsOneStep) {
  Doc doc = load(sect_para(kMargins) + "<w:p/><w:sectPr>" + kMargins + "</w:sectPr>");
  ASSERT_TRUE(
      read_styles_xml(doc,
                      std::string(kStylesOpen) +
                          "<w:latentStyles/><w:style w:type=\"paragraph\" w:default=\"1\" "
                          "w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
                          "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                          "<w:link w:val=\"H1C\"/><w:rPr><w:color w:val=\"2F5496\" w:themeColor=\"accent1\"/>"
                          "</w:rPr></w:style><w:style w:type=\"character\" w:styleId=\"H1C\">"
                          "<w:name w:val=\"Heading 1 Char\"/></w:style></w:styles>")
          .value());
  // Some values lie out of range to reach the clamps: the size of 5000 becomes 3276 and the first
  // line indent of 40000 becomes 31680. Style Heading2 is not in the loaded styles, so it has to
  // be created.
  DefaultsRequest request;
  request.font = "Arial";
  request.size_half_pt = 5000;
  request.line = LineSpacing::automatic(1.15f);
  request.first_line = 40000;
  request.headings = {HeadingDefaults{1, std::nullopt, "FF0000", 0},
                      HeadingDefaults{2, "Arial", std::nullopt, 30}};
  request.page = PageSetup{9, 11906, 16838, {720, 720, 720, 720}, false};
  EXPECT_FALSE(rebuild_doc_defaults(doc, DefaultsRequest{}, false, 0));
  ASSERT_TRUE(rebuild_doc_defaults(doc, request, false, 0));
  const std::string styles = styles_part_xml(doc).value();
  EXPECT_FALSE(velm_xmltree::check_ns_wellformed(styles).has_value()) << styles;
  // The schema wants docDefaults before latentStyles. If it were missing, find would return npos
  // and the comparison would fail as well.
  EXPECT_LT(styles.find("<w:docDefaults>"), styles.find("<w:latentStyles/>"));
  EXPECT_NE(styles.find("<w:sz w:val=\"3276\"/>"), std::string::npos);
  // Automatic spacing counts 240 to the line: 1.15 times 240 is 276.
  EXPECT_NE(styles.find("<w:spacing w:line=\"276\" w:lineRule=\"auto\"/>"), std::string::npos);
  EXPECT_NE(styles.find("<w:ind w:firstLine=\"31680\"/>"), std::string::npos);
  // The whole element is matched, so the themeColor the style had must be gone; left in place it
  // would override the new colour.
  EXPECT_NE(styles.find("<w:color w:val=\"FF0000\"/>"), std::string::npos) << styles;
  EXPECT_EQ(doc_test::count_of(styles, "<w:color w:val=\"FF0000\"/>"), 2u);  // heading and its linked style
  EXPECT_NE(styles.find("w:styleId=\"Heading2\""), std::string::npos);
  const std::string saved = doc_to_xml(doc);
  EXPECT_EQ(doc_test::count_of(saved, "w:w=\"11906\""), 2u) << saved;
  EXPECT_EQ(doc.undo.size(), 1u);
  // Asking for the same again changes nothing and returns false, and adds no step for the undo
  // below to trip over.
  EXPECT_FALSE(rebuild_doc_defaults(doc, request, false, 0));
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_FALSE(styles_part_xml(doc));
  EXPECT_EQ(doc_test::count_of(doc_to_xml(doc), "w:w=\"11906\""), 0u);
}

TEST(Defaults, Refusals) {
  Doc no_styles = load("<w:p/><w:sectPr/>");
  DefaultsRequest fonts;
  fonts.font = "Arial";
  EXPECT_FALSE(rebuild_doc_defaults(no_styles, fonts, false, 0));
  Doc no_body_sect = load(sect_para(kMargins));
  DefaultsRequest page;
  page.page = PageSetup{std::nullopt, 12240, 15840, {1440, 1440, 1440, 1440}, false};
  // A paragraph's section is not enough: the page setup needs a section of the body itself.
  EXPECT_FALSE(rebuild_doc_defaults(no_body_sect, page, false, 0));
  EXPECT_TRUE(no_body_sect.undo.empty());
  Doc styled = load("<w:p/><w:sectPr/>");
  ASSERT_TRUE(read_styles_xml(styled, std::string(kStylesOpen) + "</w:styles>").value());
  DefaultsRequest bad_font;
  bad_font.font = std::string("A\x02");
  EXPECT_FALSE(rebuild_doc_defaults(styled, bad_font, false, 0));
  DefaultsRequest bad_level;
  bad_level.headings = {HeadingDefaults{7, "Arial", std::nullopt, std::nullopt}};
  EXPECT_FALSE(rebuild_doc_defaults(styled, bad_level, false, 0));
  EXPECT_FALSE(styles_part_xml(styled));
}

TEST(Defaults, HeadingLevelOfStyle) {
  Doc doc = load("<w:p/>");
  ASSERT_TRUE(read_styles_xml(
                  doc, std::string(kStylesOpen) +
                           "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"Title\"/>"
                           "</w:style><w:style w:type=\"paragraph\" w:styleId=\"Titre1\">"
                           "<w:name w:val=\"heading 1\"/></w:style></w:styles>")
                  .value());
  // The style id decides for Heading3, whose name is Title, and the name decides for Titre1, so
  // either one is enough. Body is not among the styles and has no level.
  EXPECT_EQ(heading_level_of_style(doc, "Heading3"), 3);
  EXPECT_EQ(heading_level_of_style(doc, "Titre1"), 1);
  EXPECT_FALSE(heading_level_of_style(doc, "Body"));
}

}  // namespace
