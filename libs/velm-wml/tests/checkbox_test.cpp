// Check boxes: recognition of both forms and writing a toggled state.

#include "support.hpp"

#include <velm_wml/check_boxes.hpp>

namespace {

using namespace velm_wml;
namespace xt = velm_xmltree;
using wml_test::document;
using wml_test::first_paragraph;
using wml_test::load;

// The between markup lands after the begin run and before the instruction run, where the reader
// has to decide what may interrupt a field. The default instruction has a blank on both sides, so
// each test using it also checks that those blanks are ignored.
std::string form_field(std::string_view checkbox, std::string_view between = "",
                       std::string_view instruction = " FORMCHECKBOX ") {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"C1\"/>" + std::string(checkbox) +
         "</w:ffData></w:fldChar></w:r>" + std::string(between) +
         "<w:r><w:instrText xml:space=\"preserve\">" + std::string(instruction) +
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// Looks at the paragraph's own items and does not enter hyperlinks. The pointer refers into the
// paragraph and is valid only while the loaded document lives; null means no field was recognised.
const FormCheckbox* form_item(const WmlParagraph& paragraph) {
  for (const auto& [position, item] : paragraph.items) {
    if (const auto* box = std::get_if<FormCheckbox>(&item)) return box;
  }
  return nullptr;
}

// Works as form_item does, for the content-control form.
const SdtCheckbox* sdt_item(const WmlParagraph& paragraph) {
  for (const auto& [position, item] : paragraph.items) {
    if (const auto* box = std::get_if<SdtCheckbox>(&item)) return box;
  }
  return nullptr;
}

TEST(WmlCheckboxRead, LegacyFieldStates) {
  struct Case {
    std::string checkbox;
    bool checked;
    bool has_checked_node;
  };
  // An explicit w:checked overrides the default: default 1 with checked 0 is off. Without
  // w:checked the default decides, and with neither the box is off. The value "maybe" beside a
  // default of 1 gives on, and its element still counts as present.
  const Case cases[] = {
      {"<w:checkBox><w:default w:val=\"1\"/></w:checkBox>", true, false},
      {"<w:checkBox><w:default w:val=\"1\"/><w:checked w:val=\"0\"/></w:checkBox>", false, true},
      // A checked element without a value is on, as ECMA-376 reads it.
      {"<w:checkBox><w:default w:val=\"0\"/><w:checked/></w:checkBox>", true, true},
      {"<w:checkBox><w:checked w:val=\"true\"/></w:checkBox>", true, true},
      {"<w:checkBox><w:checked w:val=\"off\"/></w:checkBox>", false, true},
      {"<w:checkBox><w:default w:val=\"1\"/><w:checked w:val=\"maybe\"/></w:checkBox>", true, true},
      {"<w:checkBox/>", false, false},
  };
  for (const auto& c : cases) {
    auto loaded = load(document("<w:p>" + form_field(c.checkbox) + "</w:p>"));
    const auto* box = form_item(first_paragraph(loaded));
    ASSERT_NE(box, nullptr) << c.checkbox;
    EXPECT_EQ(box->checked, c.checked) << c.checkbox;
    // Right after reading both states agree, which gives a later toggle a starting point to be
    // compared with.
    EXPECT_EQ(box->initial_checked, c.checked);
    // Whether the element exists matters beyond reading: LegacyFieldToggles rewrites it where it
    // is present and adds it where it is not.
    EXPECT_EQ(box->checked_node.has_value(), c.has_checked_node) << c.checkbox;
    // The begin, instruction and end runs all belong to the box.
    EXPECT_EQ(box->runs.size(), 3u);
  }
}

TEST(WmlCheckboxRead, LegacyFieldShapes) {
  struct Case {
    std::string paragraph;
    bool matches;
    std::size_t runs;
  };
  const std::string box = "<w:checkBox/>";
  // A bookmark between the runs is accepted and counted, giving 4 in place of 3. The other shapes
  // are refused: a proofing mark or bare text between runs, a lower-case instruction, white space
  // before w:fldChar or w:ffData, and a separator run. Being strict here matters because a
  // recognised box is written back as a unit.
  const Case cases[] = {
      {form_field(box, "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>"), true, 4},
      {form_field(box, "<w:proofErr w:type=\"gramStart\"/>"), false, 0},
      {form_field(box, "", "formcheckbox"), false, 0},
      {form_field(box, " "), false, 0},
      {"<w:r><w:rPr/>\n  <w:fldChar w:fldCharType=\"begin\"><w:ffData>" + box +
           "</w:ffData></w:fldChar></w:r><w:r><w:instrText>FORMCHECKBOX</w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
       false, 0},
      {"<w:r><w:fldChar w:fldCharType=\"begin\"> <w:ffData>" + box +
           "</w:ffData></w:fldChar></w:r><w:r><w:instrText>FORMCHECKBOX</w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
       false, 0},
      {"<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData>" + box +
           "</w:ffData></w:fldChar></w:r><w:r><w:instrText>FORMCHECKBOX</w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
       false, 0},
  };
  for (const auto& c : cases) {
    auto loaded = load(document("<w:p>" + c.paragraph + "</w:p>"));
    const auto& paragraph = first_paragraph(loaded);
    const auto* found = form_item(paragraph);
    EXPECT_EQ(found != nullptr, c.matches) << c.paragraph;
    if (found) {
      EXPECT_EQ(found->runs.size(), c.runs);
    } else {
      EXPECT_FALSE(paragraph.items.empty());  // read as ordinary runs
    }
  }
}

// The default content shows the unchecked glyph U+2610 whatever state is passed in. Cases that
// expect a checked box therefore prove that the state comes from w14:checked and not from the
// visible character.
std::string sdt(std::string_view checked, std::string_view checked_state = "2612",
                std::string_view content = "<w:r><w:t>\xE2\x98\x90</w:t></w:r>") {
  return "<w:sdt><w:sdtPr><w:id w:val=\"5\"/><w14:checkbox>" + std::string(checked) +
         "<w14:checkedState w14:val=\"" + std::string(checked_state) +
         "\" w14:font=\"MS Gothic\"/><w14:uncheckedState w14:val=\"2610\" w14:font=\"MS "
         "Gothic\"/></w14:checkbox>"
         "</w:sdtPr><w:sdtContent>" +
         std::string(content) + "</w:sdtContent></w:sdt>";
}

TEST(WmlCheckboxRead, ContentControls) {
  struct Case {
    std::string control;
    bool recognised;
    bool checked;
  };
  // A missing value means on, but the unknown value "2" or a missing w14:checked element means the
  // control is not a check box. The state characters must be real code points: D800 is a surrogate
  // and 110000 is one past the last code point, 10FFFF, so both are refused. A plus sign is
  // tolerated, so "+2612" reads as 2612.
  const Case cases[] = {
      {sdt("<w14:checked w14:val=\"0\"/>"), true, false},
      {sdt("<w14:checked w14:val=\"1\"/>"), true, true},
      {sdt("<w14:checked w14:val=\"true\"/>"), true, true},
      {sdt("<w14:checked/>"), true, true},
      {sdt("<w14:checked w14:val=\"2\"/>"), false, false},
      {sdt(""), false, false},
      {sdt("<w14:checked w14:val=\"0\"/>", "D800"), false, false},
      {sdt("<w14:checked w14:val=\"0\"/>", "110000"), false, false},
      {sdt("<w14:checked w14:val=\"0\"/>", "+2612"), true, false},
  };
  for (const auto& c : cases) {
    auto loaded = load(document("<w:p>" + c.control + "</w:p>"));
    const auto& paragraph = first_paragraph(loaded);
    const auto* box = sdt_item(paragraph);
    EXPECT_EQ(box != nullptr, c.recognised) << c.control;
    if (box) {
      EXPECT_EQ(box->checked, c.checked) << c.control;
      EXPECT_EQ(box->checked_char, U'\u2612');
      EXPECT_EQ(box->unchecked_char, U'\u2610');
      EXPECT_TRUE(box->glyph_text);
      // The source control has w:id 5, yet identity stays empty after reading;
      // NewControlFromTemplate sets it by hand for a box that has no source.
      EXPECT_FALSE(box->identity);
    } else {
      // A control that is not recognised is held in kept as a single entry and so is not dropped
      // from the paragraph.
      EXPECT_EQ(paragraph.kept.size(), 1u);
    }
  }
  // The content is a tab with no text element. The control is still recognised from its
  // properties, but there is no glyph for a toggle to replace.
  auto loaded =
      load(document("<w:p>" + sdt("<w14:checked w14:val=\"0\"/>", "2612", "<w:r><w:tab/></w:r>") + "</w:p>"));
  const auto* box = sdt_item(first_paragraph(loaded));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->glyph_text);
}

}  // namespace

namespace {

// Word counts and the layout both ask whether a paragraph holds a check
// box; one inside a hyperlink (at any depth) counts, a plain run does not.
TEST(WmlCheckboxRead, HoldsCheckBoxLooksInsideHyperlinks) {
  using velm_wml::FormCheckbox;
  using velm_wml::SdtCheckbox;
  using velm_wml::WmlHyperlink;
  using velm_wml::WmlInline;
  using velm_wml::WmlRun;
  using Items = std::vector<std::pair<std::uint32_t, WmlInline>>;
  // Nesting calls to link_of builds hyperlinks inside hyperlinks; the last case below uses two
  // levels.
  auto link_of = [](Items items) {
    WmlHyperlink link;
    link.items = std::move(items);
    return link;
  };
  // The item lists are built by hand without loading a document, since holds_check_box needs
  // nothing but the items. Both kinds of box appear, and the empty list and the link of plain runs
  // show that neither counts by itself.
  const struct {
    const char* name;
    Items items;
    bool holds;
  } cases[] = {
      {"nothing", {}, false},
      {"a run", {{0, WmlRun{}}}, false},
      {"a form check box", {{0, WmlRun{}}, {1, FormCheckbox{}}}, true},
      {"a content-control check box", {{0, SdtCheckbox{}}}, true},
      {"a hyperlink of runs", {{0, link_of({{0, WmlRun{}}})}}, false},
      {"a check box two hyperlinks deep", {{0, link_of({{0, link_of({{0, SdtCheckbox{}}})}})}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(velm_wml::holds_check_box(c.items), c.holds) << c.name;
}

}  // namespace
