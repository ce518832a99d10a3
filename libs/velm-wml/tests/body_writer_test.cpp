// The body writer: paragraphs, runs, hyperlinks and check boxes regenerated
// from the model.

#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace {

using namespace velm_wml;
namespace xt = velm_xmltree;
using wml_test::document;
using wml_test::first_paragraph;
using wml_test::load;

// write_paragraph appends to its output, so each call here starts from an empty string. The
// paragraph may be an edited copy, but it must come from the same loaded document, whose tree the
// writer consults for names and original markup.
std::string paragraph_text(const wml_test::Loaded& loaded, const WmlParagraph& paragraph) {
  std::string out;
  write_paragraph(loaded.tree, paragraph, out);
  return out;
}

TEST(WmlBodyWriter, ParagraphShapes) {
  struct Case {
    std::string source;
    std::string expected;
  };
  // The cases fix what regeneration keeps and what it normalises. Blanks between elements and the
  // comment inside the run disappear, and w:pPr moves ahead of a bookmark that stood before it. A
  // foreign prefix such as x stays, and w:history="true" becomes "1". An empty w:t collapses to
  // one tag, but with xml:space="preserve" it keeps its separate end tag.
  const Case cases[] = {
      {"<w:p w:rsidR=\"1\"/>", "<w:p w:rsidR=\"1\"/>"},
      {"<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>",
       "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>"},
      {"<w:p> <w:bookmarkStart w:id=\"0\" w:name=\"a\"/> <w:pPr/><w:r> <w:t>x</w:t> <!--c--> </w:r></w:p>",
       "<w:p><w:pPr/><w:bookmarkStart w:id=\"0\" w:name=\"a\"/><w:r><w:t>x</w:t></w:r></w:p>"},
      {"<x:p xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><x:r><x:t>a</x:t><x:br "
       "x:clear=\"all\"/></x:r></x:p>",
       "<x:p xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><x:r><x:t>a</x:t><x:br "
       "x:clear=\"all\"/></x:r></x:p>"},
      {"<w:p><w:hyperlink r:id=\"rId4\" w:history=\"true\"/></w:p>",
       "<w:p><w:hyperlink r:id=\"rId4\" w:history=\"1\"/></w:p>"},
      {"<w:p><w:r><w:t></w:t><w:t xml:space=\"preserve\"></w:t><w:t>a&amp;b&lt;c&gt;</w:t></w:r></w:p>",
       "<w:p><w:r><w:t/><w:t xml:space=\"preserve\"></w:t><w:t>a&amp;b&lt;c&gt;</w:t></w:r></w:p>"},
  };
  for (const auto& c : cases) {
    auto loaded = load(document(c.source));
    EXPECT_EQ(paragraph_text(loaded, first_paragraph(loaded)), c.expected) << c.source;
  }
}

TEST(WmlBodyWriter, EditedRunsAndNewRecords) {
  auto loaded = load(document("<w:p><w:r><w:t>a</w:t></w:r></w:p>"));
  // The paragraph is copied, so the edits below leave the loaded model and its tree as they were.
  WmlParagraph paragraph = first_paragraph(loaded);
  auto& run = std::get<WmlRun>(paragraph.items[0].second);
  std::get<RunText>(run.items[0].second).text = "two  spaces";
  // The false in RunText does not stop xml:space="preserve" from being written: the expected
  // output has it for the leading blank here and for the double blank in the edited text above.
  // The writer looks at the text itself, so an edit can't lose blanks.
  run.items.emplace_back(9, RunText{" lead", false});
  // This item shares position 9 with the text before it, and the two are written in the order they
  // were appended.
  run.items.emplace_back(9, RunBreak{std::nullopt, "all"});
  // The source run has no properties, so they must be created before b can be set; they are then
  // written first in the run.
  run.rpr = WmlRPr{};
  run.rpr->b = true;
  WmlRun added;  // made by the editor: default name, no attributes
  added.items.emplace_back(0, WmlRunItem(RunTab{}));
  paragraph.items.emplace_back(5, WmlInline(std::move(added)));
  EXPECT_EQ(paragraph_text(loaded, paragraph),
            "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">two  spaces</w:t>"
            "<w:t xml:space=\"preserve\"> lead</w:t><w:br w:clear=\"all\"/></w:r><w:r><w:tab/></w:r></w:p>");

  // A paragraph that was never read from a document has no source element to take a name from, so
  // it is written with the default w:p.
  WmlParagraph fresh;
  std::string out;
  write_paragraph(loaded.tree, fresh, out);
  EXPECT_EQ(out, "<w:p/>");
}

TEST(WmlBodyWriter, HyperlinkIdUsesTheDocumentsPrefix) {
  // The document binds rel and not r to the relationships namespace. Writing a fixed r:id here
  // would use an unbound prefix.
  auto loaded = load(
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body><w:p>"
      "<w:hyperlink rel:id=\"rId1\"><w:r/></w:hyperlink></w:p></w:body></w:document>");
  EXPECT_EQ(paragraph_text(loaded, first_paragraph(loaded)),
            "<w:p><w:hyperlink rel:id=\"rId1\"><w:r/></w:hyperlink></w:p>");

  // With no prefix bound to the relationships namespace, the writer has to declare one on the
  // hyperlink itself once an id is set. The link is loaded with an anchor alone so that the id is
  // a pure addition.
  auto bare = load(
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>"
      "<w:hyperlink w:anchor=\"x\"/></w:p></w:body></w:document>");
  WmlParagraph paragraph = first_paragraph(bare);
  std::get<WmlHyperlink>(paragraph.items[0].second).id = "rId9";
  const std::string text = paragraph_text(bare, paragraph);
  EXPECT_EQ(
      text,
      "<w:p><w:hyperlink xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "r:id=\"rId9\" w:anchor=\"x\"/></w:p>");
  // Splices the new text over the original paragraph and checks the whole document, because a
  // prefix can be judged only together with the declarations around it. nullopt means no problem
  // was found.
  EXPECT_EQ(xt::check_ns_wellformed(wml_test::replaced(bare.tree, paragraph.node, text)), std::nullopt);
}

// Builds a control whose glyph agrees with its state: "1" gives U+2612 and anything else U+2610,
// the code points named in the two state elements. The single-quoted attribute holding a double
// quote makes copied markup distinguishable from rewritten markup.
std::string sdt_control(std::string_view state) {
  return "<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=\"" + std::string(state) +
         "\" w14:x='a\"b'/><w14:checkedState w14:val=\"2612\"/><w14:uncheckedState w14:val=\"2610\"/>"
         "</w14:checkbox></w:sdtPr><w:sdtContent><w:r><w:t>" +
         std::string(state == "1" ? "\xE2\x98\x92" : "\xE2\x98\x90") + "</w:t></w:r></w:sdtContent></w:sdt>";
}

TEST(WmlCheckboxWrite, ContentControlToggles) {
  auto loaded = load(document("<w:p>" + sdt_control("0") + "</w:p>"));
  WmlParagraph paragraph = first_paragraph(loaded);
  auto& box = std::get<SdtCheckbox>(paragraph.items[0].second);
  const std::string original = paragraph_text(loaded, paragraph);
  // An untouched control is copied from the source, so even the single quotes around a"b survive.
  EXPECT_EQ(original, "<w:p>" + sdt_control("0") + "</w:p>");

  box.checked = true;
  const std::string toggled = paragraph_text(loaded, paragraph);
  // Two places change, the w14:checked element and the glyph. The rewritten element uses double
  // quotes, so the quote inside its extra attribute must become &quot; to keep the markup valid.
  EXPECT_EQ(
      toggled,
      "<w:p><w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=\"1\" w14:x=\"a&quot;b\"/>"
      "<w14:checkedState w14:val=\"2612\"/><w14:uncheckedState w14:val=\"2610\"/></w14:checkbox></w:sdtPr>"
      "<w:sdtContent><w:r><w:t>\xE2\x98\x92</w:t></w:r></w:sdtContent></w:sdt></w:p>");
  EXPECT_EQ(xt::check_ns_wellformed(wml_test::replaced(loaded.tree, paragraph.node, toggled)), std::nullopt);

  box.checked = false;  // toggled twice: byte for byte the original
  // What counts is whether the state differs from the one that was read, not whether checked was
  // ever assigned, so a box set back to its first state is copied again.
  EXPECT_EQ(paragraph_text(loaded, paragraph), original);
}

TEST(WmlCheckboxWrite, ContentControlWithoutValueOrGlyph) {
  // The control has an empty w:sdtContent and a w14:checked element with no value, so a toggle
  // must add the attribute and find nothing to replace in the content.
  auto loaded = load(document(
      "<w:p><w:sdt><w:sdtPr><w14:checkbox><w14:checked/><w14:checkedState w14:val=\"2612\"/>"
      "<w14:uncheckedState w14:val=\"2610\"/></w14:checkbox></w:sdtPr><w:sdtContent/></w:sdt></w:p>"));
  WmlParagraph paragraph = first_paragraph(loaded);
  auto& box = std::get<SdtCheckbox>(paragraph.items[0].second);
  ASSERT_TRUE(box.checked);  // no value reads as checked
  box.checked = false;
  // The toggle writes an explicit value; no glyph element to patch.
  EXPECT_EQ(
      paragraph_text(loaded, paragraph),
      "<w:p><w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=\"0\"/><w14:checkedState w14:val=\"2612\"/>"
      "<w14:uncheckedState w14:val=\"2610\"/></w14:checkbox></w:sdtPr><w:sdtContent/></w:sdt></w:p>");
}

// A field of three runs (begin, instruction, end) with no separator and no result run. The check
// box markup sits in the begin run, so a toggle touches that run and leaves the other two alone.
std::string legacy(std::string_view checkbox) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData>" + std::string(checkbox) +
         "</w:ffData></w:fldChar></w:r><w:r><w:instrText>FORMCHECKBOX</w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

TEST(WmlCheckboxWrite, LegacyFieldToggles) {
  struct Case {
    std::string checkbox;
    std::string toggled;
  };
  // An existing w:checked is rewritten, and one without a value reads as on, so its toggle writes
  // "0". Where the element is missing it is added as the last child, after w:size and w:default,
  // and the default itself is not altered. The self-closed w:checkBox must be opened to take the
  // new child.
  const Case cases[] = {
      {"<w:checkBox><w:checked w:val=\"0\"/></w:checkBox>",
       "<w:checkBox><w:checked w:val=\"1\"/></w:checkBox>"},
      {"<w:checkBox><w:checked/></w:checkBox>", "<w:checkBox><w:checked w:val=\"0\"/></w:checkBox>"},
      {"<w:checkBox><w:size w:val=\"20\"/><w:default w:val=\"0\"/></w:checkBox>",
       "<w:checkBox><w:size w:val=\"20\"/><w:default w:val=\"0\"/><w:checked w:val=\"1\"/></w:checkBox>"},
      {"<w:checkBox/>", "<w:checkBox><w:checked w:val=\"1\"/></w:checkBox>"},
  };
  for (const auto& c : cases) {
    auto loaded = load(document("<w:p>" + legacy(c.checkbox) + "</w:p>"));
    WmlParagraph paragraph = first_paragraph(loaded);
    // The three runs of the field are read as one item, which is why the box is at index 0 and
    // writing it must give back all three.
    auto& box = std::get<FormCheckbox>(paragraph.items[0].second);
    const std::string original = paragraph_text(loaded, paragraph);
    EXPECT_EQ(original, "<w:p>" + legacy(c.checkbox) + "</w:p>");
    box.checked = !box.checked;
    const std::string toggled = paragraph_text(loaded, paragraph);
    EXPECT_EQ(toggled, "<w:p>" + legacy(c.toggled) + "</w:p>") << c.checkbox;
    // Read back, the state is the new one.
    auto again = load(wml_test::replaced(loaded.tree, paragraph.node, toggled));
    EXPECT_EQ(std::get<FormCheckbox>(first_paragraph(again).items[0].second).checked, box.checked)
        << c.checkbox;
    box.checked = !box.checked;
    // The second toggle restores the source even in the cases where the first one had added a
    // w:checked element.
    EXPECT_EQ(paragraph_text(loaded, paragraph), original);
  }
}

TEST(WmlCheckboxWrite, NewControlFromTemplate) {
  auto loaded = load(document("<w:p/>"));
  WmlParagraph paragraph = first_paragraph(loaded);
  // This box has no source markup behind it, so the writer must produce the complete control,
  // taking the state, the glyph and the w:id from its fields.
  SdtCheckbox box;
  box.identity = 42;
  box.checked = true;
  paragraph.items.emplace_back(0, WmlInline(box));
  const std::string text = paragraph_text(loaded, paragraph);
  EXPECT_EQ(
      text,
      "<w:p><w:sdt><w:sdtPr><w:id w:val=\"42\"/><w14:checkbox><w14:checked w14:val=\"1\"/>"
      "<w14:checkedState w14:val=\"2612\" w14:font=\"MS Gothic\"/><w14:uncheckedState w14:val=\"2610\" "
      "w14:font=\"MS Gothic\"/></w14:checkbox></w:sdtPr><w:sdtContent><w:r><w:rPr><w:rFonts "
      "w:ascii=\"MS Gothic\" w:eastAsia=\"MS Gothic\" w:hAnsi=\"MS Gothic\" w:hint=\"eastAsia\"/></w:rPr>"
      "<w:t>\xE2\x98\x92</w:t></w:r></w:sdtContent></w:sdt></w:p>");
  auto again = load(wml_test::replaced(loaded.tree, paragraph.node, text));
  // Reading the result back shows that the template meets the reader's own conditions for a check
  // box; std::get would throw if the control came back as another kind of item.
  const auto& read = std::get<SdtCheckbox>(first_paragraph(again).items.at(0).second);
  EXPECT_TRUE(read.checked);

  // A document that binds no Word 2010 prefix gets it declared on the control.
  auto bare = load(
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p/>"
      "</w:body></w:document>");
  // The same box is placed in a document with fewer namespaces, so any difference in the output
  // comes from the document and not from the box.
  WmlParagraph plain = first_paragraph(bare);
  plain.items.emplace_back(0, WmlInline(box));
  const std::string declared = paragraph_text(bare, plain);
  // The declaration belongs on w:sdt, the outermost element of the control, so that it covers each
  // w14 name inside.
  EXPECT_TRUE(declared.starts_with(
      "<w:p><w:sdt xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:sdtPr>"));
  EXPECT_EQ(xt::check_ns_wellformed(wml_test::replaced(bare.tree, plain.node, declared)), std::nullopt);
}

}  // namespace
