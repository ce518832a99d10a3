// Formatting edits over every corpus document: each saved part re-parses and
// is namespace well-formed, and undoing everything gives the loaded bytes.

#include <gtest/gtest.h>

#include <velm_doc/defaults.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/marks.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/sections.hpp>
#include <velm_doc/selection.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/styles.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;

using doc_test::package_part;

// XML can be well-formed and still use a prefix that is not declared, so the namespaces get a
// check of their own.
void expect_sound(const std::string& text, const std::string& what) {
  EXPECT_TRUE(velm_xmltree::parse_xml(text).has_value()) << what;
  const auto problem = velm_xmltree::check_ns_wellformed(text);
  EXPECT_FALSE(problem.has_value()) << what << ": " << problem.value_or("");
}

// Each document goes through a pile of formatting edits whose results are ignored: a document may
// refuse some of them, and the checks after them must hold either way.
TEST(FormatCorpus, EditedPartsStaySoundAndUndoGivesTheBytesBack) {
  const auto files = doc_test::corpus_docx();
  if (files.empty()) GTEST_SKIP() << "corpus not present";
  std::size_t edited = 0;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    const auto main = package_part(file, "word/document.xml");
    if (!main) continue;
    auto loaded = doc_from_xml(*main);
    if (!loaded) continue;
    Doc& doc = *loaded;
    if (const auto styles = package_part(file, "word/styles.xml")) (void)read_styles_xml(doc, *styles);
    const std::size_t paras = para_count(doc);
    if (paras == 0) continue;
    ++edited;
    // Taken before the first edit and from the writer, so the comparison at the end is between two
    // saves and not with the bytes in the package.
    const std::string before = doc_to_xml(doc);
    const std::size_t last = paras - 1;
    const std::uint32_t last_len = para_char_len(doc, last).value_or(0);

    RunMarks marks;
    marks.bold = Toggle::On;
    marks.size = 28;
    marks.font = "Verdana";
    (void)set_range_marks(doc, {0, 0}, {last, last_len}, marks);
    (void)set_range_marks(doc, {paras / 2, 0}, {paras / 2, 1}, marks);
    ParaPropsEdit centre;
    centre.align = velm_wml::Justify::Center;
    centre.line_spacing = LineSpacing::automatic(1.5f);
    centre.style_edit = StyleEdit{StyleEdit::Kind::Heading, 1};
    (void)apply_para_props(doc, {0, 0}, {std::min<std::size_t>(last, 3), 0}, centre, 0, 0);
    (void)set_sect_margins(doc, 0, PageMargins{720, 720, 720, 720});
    DefaultsRequest request;
    request.font = "Arial";
    request.size_half_pt = 22;
    request.line = LineSpacing::automatic(1.15f);
    // Level 5 leaves its font and size unset, so a partly filled heading is run beside a full one.
    request.headings = {HeadingDefaults{1, "Arial", "FF0000", 32},
                        HeadingDefaults{5, std::nullopt, "00FF00", {}}};
    request.page = PageSetup{9, 11906, 16838, {1134, 1134, 1134, 1134}, false};
    (void)rebuild_doc_defaults(doc, request, false, 0);
    (void)edit_selection(doc, {0, 0}, {std::min<std::size_t>(last, 2), 0}, SelectionInsert::of_text("é"));

    expect_sound(doc_to_xml(doc), name + " main part");
    if (const auto styles = styles_part_xml(doc)) expect_sound(*styles, name + " styles part");

    // Runs until undo refuses, so the loop need not know how many steps the edits made. It reaches
    // the start only while the history's byte cap has dropped no step.
    while (doc_undo(doc)) {
    }
    EXPECT_EQ(doc_to_xml(doc), before) << name;
    // No styles part is left to write, so the undo must have taken back the style changes along
    // with the body.
    EXPECT_FALSE(styles_part_xml(doc)) << name;
  }
  // Documents that are missing a main part, fail to load or have no paragraphs are skipped, and
  // this bound keeps the test from passing on skips alone: of 10 files at least 6 must be edited.
  EXPECT_GT(edited, files.size() / 2);
}

}  // namespace
