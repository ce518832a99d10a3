// Saving the open document: the outcomes before anything is written, the
// written package read back with the edit, and a failed write that leaves
// the state as it was.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/hf_parts.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_opc/package.hpp>
#include <velm_test_support/file_size_limit.hpp>
#include <velm_xmltree/tree.hpp>

#include "fixture.hpp"
#include "viewer/doc_state/save.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;

// The process id in the name keeps test runs at the same time from sharing a file. Nothing is
// created here; the tests remove what they write.
std::filesystem::path temp_file(std::string_view name) {
  return std::filesystem::temp_directory_path() / fmt::format("velm-doc_state-{}-{}", ::getpid(), name);
}

// The outcomes have an order. A state with neither a path nor a change reports the missing path
// first, and the unchanged document shows only once a path is set.
TEST(SaveDocx, OutcomesBeforeWriting) {
  auto state = open_body(para("alpha"));
  ASSERT_TRUE(state);
  EXPECT_EQ(save_docx(*state), SaveOutcome::NeedsPath);
  state->save_as = temp_file("unchanged.docx").string();
  EXPECT_EQ(save_docx(*state), SaveOutcome::NoChange);
  // An unchanged document must not be written, even when the target does not exist yet.
  EXPECT_FALSE(std::filesystem::exists(*state->save_as));

  auto read_only = open_body(para("alpha"));
  ASSERT_TRUE(read_only);
  read_only->doc.reset();
  // The path is set so that its absence cannot be the reason for the refusal.
  read_only->save_as = temp_file("read-only.docx").string();
  EXPECT_EQ(save_docx(*read_only), SaveOutcome::NotEditable);
}

TEST(SaveDocx, WritesTheEditAndReadsBackOnce) {
  auto state = open_body(para("alpha") + para("beta"));
  ASSERT_TRUE(state);
  const std::filesystem::path path = temp_file("edited.docx");
  state->save_as = path.string();
  // The edit goes to the document directly, with no new layout before the save, so the written
  // text has to come from the document itself.
  ASSERT_TRUE(velm_doc::insert_text(*state->doc, 1, 0, "new "));
  ASSERT_EQ(save_docx(*state), SaveOutcome::Saved) << state->last_save_error;
  // A successful save records the revision it wrote. The next call compares equal and writes
  // nothing.
  EXPECT_EQ(state->saved_revision, state->revision());
  EXPECT_EQ(save_docx(*state), SaveOutcome::NoChange);

  auto loaded = load_docx_file(path);
  // The file goes before the assertions, since a failing one returns from the test and would leave
  // it behind. The loaded copy is already in memory.
  std::filesystem::remove(path);
  ASSERT_TRUE(loaded) << display(loaded.error());
  auto doc = doc_from_loaded(*loaded);
  ASSERT_TRUE(doc);
  EXPECT_EQ(velm_doc::para_text(*doc, 0).value_or(""), "alpha");
  EXPECT_EQ(velm_doc::para_text(*doc, 1).value_or(""), "new beta");
  // The state's package is now the written one.
  EXPECT_EQ(velm_opc::as_text(*velm_opc::read_part(state->source->package, "word/document.xml")),
            loaded->document);
}

// The styles part and a header part go through the application's own open
// and save: a heading style the styles part lacked and an edited header are
// in the written file, and reopening it lays both out.
TEST(SaveDocx, AnEditedStyleAndHeaderSaveAndReopen) {
  // The package starts with a styles part that holds only Normal and a header with the text "old
  // head", so both changes can be told from what was there.
  doc_state_test::Package package;
  package.body = para("title") + para("body");
  package.rels = {{"rId1", "styles", "styles.xml"}, {"rId2", "header", "header1.xml"}};
  package.add("word/styles.xml",
              R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
              R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
              R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>)"
              R"(</w:style></w:styles>)");
  package.add("word/header1.xml", doc_state_test::hf_xml("hdr", "old head"));
  auto state = doc_state_test::open_bytes(package.bytes());
  ASSERT_TRUE(state);
  // The header has to be found through its relationship, or the edit below would test nothing.
  ASSERT_EQ(state->headers.size(), 1u);
  const std::filesystem::path path = temp_file("style-and-header.docx");
  state->save_as = path.string();

  state->caret = TextPos{0, 0};
  velm_doc::ParaPropsEdit heading;
  heading.style_edit = velm_doc::StyleEdit{velm_doc::StyleEdit::Kind::Heading, 1};
  ASSERT_TRUE(apply_para_format_to_selection(*state, heading));
  // Text in other paragraphs may depend on a style, so the layout must not reuse its earlier
  // result after this edit.
  EXPECT_TRUE(relayout(*state).full) << "a style edit lays the whole document out again";
  const auto style_id = velm_doc::para_props_at(*state->doc, 0)->style_id;
  ASSERT_TRUE(style_id);
  // The style has to be known to the open document before the save, not just after reopening.
  ASSERT_NE(state->ctx.styles.find(*style_id), nullptr);

  // A copy of the header parts from before the change. The edit puts a new string in the map
  // instead of altering the shared one, so this copy still holds the old text for the step
  // committed below.
  const velm_doc::HfParts before = state->doc->hf_parts;
  state->doc->hf_parts["word/header1.xml"] =
      std::make_shared<const std::string>(doc_state_test::hf_xml("hdr", "new head"));
  // Replacing the map entry alone records no step; this call hands over the parts before and after
  // the change.
  velm_doc::commit_hf_step(*state->doc, before, state->doc->hf_parts);
  EXPECT_TRUE(relayout(*state).full) << "a header edit lays the whole document out again";

  ASSERT_EQ(save_docx(*state), SaveOutcome::Saved) << state->last_save_error;
  auto saved = load_docx_file(path);
  std::filesystem::remove(path);
  ASSERT_TRUE(saved) << display(saved.error());
  ASSERT_TRUE(saved->styles);
  // Looks for the style id in the raw text of the styles part, so the definition itself must be in
  // the file and not only the paragraph's reference to it.
  EXPECT_NE(saved->styles->find(fmt::format(R"(w:styleId="{}")", *style_id)), std::string::npos)
      << *saved->styles;
  ASSERT_EQ(saved->headers.size(), 1u);
  EXPECT_NE(saved->headers[0].text->find("new head"), std::string::npos);
  // The new header has to replace the old one, not stand beside it.
  EXPECT_EQ(saved->headers[0].text->find("old head"), std::string::npos);

  // Moves the loaded file into the new state, so the checks on its parts have to come before this.
  auto reopened =
      open_loaded(std::move(*saved), "style-and-header.docx", std::nullopt, layout_test::system_fonts());
  ASSERT_TRUE(reopened && reopened->doc);
  EXPECT_EQ(velm_doc::para_props_at(*reopened->doc, 0)->style_id, style_id);
  EXPECT_NE(reopened->ctx.styles.find(*style_id), nullptr);
  EXPECT_NE(velm_doc::hf_part_get(*reopened->doc, "word/header1.xml")->find("new head"), std::string::npos);
}

// A failed save must leave the edit counted as unsaved, or a later save would report no change and
// the edit would be lost.
TEST(SaveDocx, AFailedWriteKeepsTheStateUnsaved) {
  auto state = open_body(para("alpha"));
  ASSERT_TRUE(state);
  const std::uint64_t before = state->saved_revision;
  // The folder is never created, so the write fails at its first step, before any content is
  // written.
  const std::filesystem::path folder = temp_file("no-such-folder");
  state->save_as = (folder / "out.docx").string();
  ASSERT_TRUE(velm_doc::insert_text(*state->doc, 0, 0, "x"));
  EXPECT_EQ(save_docx(*state), SaveOutcome::Failed);
  // Stops here if no failure was recorded, as the lines below read its error.
  ASSERT_TRUE(state->last_save_failure);
  const files::SaveError& error = state->last_save_failure->error;
  EXPECT_EQ(error.kind, files::SaveError::Kind::Staging);
  // The target does not exist, so the save first tries to create it there.
  EXPECT_EQ(error.path, folder / "out.docx");
  EXPECT_EQ(state->last_save_error,
            fmt::format("cannot write the full copy to {}: No such file or directory (os error 2)",
                        error.path.string()));
  // The doubled braces are format escapes and print as single ones.
  EXPECT_EQ(save_outcome_text(SaveOutcome::Failed, state->last_save_failure),
            fmt::format("Failed(Staging {{ path: \"{}\", source: \"No such file or directory\" }})",
                        error.path.string()));
  EXPECT_EQ(state->saved_revision, before);
  // The insert raised the revision while the saved one stayed put. That gap is what marks the
  // document as changed.
  EXPECT_NE(state->revision(), before);
}

// The package relationships may name a main part other than
// "word/document.xml": the save writes the edit there and adds nothing else.
TEST(SaveDocx, WritesTheMainPartThePackageNames) {
  doc_state_test::Package package;
  package.body = para("alpha");
  package.main_file = "document2.xml";
  package.rels = {{"rId1", "styles", "styles.xml"}};
  auto state = doc_state_test::open_bytes(package.bytes());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->source->main_part, "word/document2.xml");
  ASSERT_TRUE(velm_doc::insert_text(*state->doc, 0, 0, "new "));
  // Builds the new package in memory, so this test needs no path. The main part's name is passed
  // in as found on opening.
  auto built = write_docx_package(*state->doc, state->source->package, state->source->main_part);
  ASSERT_TRUE(built) << files::display(built.error().error);
  // A save that assumed the usual name would add a second document part here and leave the real
  // one unedited.
  EXPECT_FALSE(velm_opc::has_part(*built, "word/document.xml"));
  auto reloaded = load_docx_for_view(built->bytes);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->main_part, "word/document2.xml");
  EXPECT_NE(reloaded->document.find("new alpha"), std::string::npos);
}

// The main part is written as the package holds it: a deflated one is
// deflated while it is written, to the very bytes its whole text gives (a
// text longer than the pieces gathered and than zlib's window); a stored
// one stays stored. Either way the save reads back.
TEST(SaveDocx, TheMainPartSavesToTheBytesOfItsWholeText) {
  // The number at the end of each paragraph varies the text so that it does not compress as one
  // repeated line: paragraph 1 ends in 563 and paragraph 2 in 513. The largest product, 999 times
  // 7919, still fits in an int.
  std::string body;
  for (int p = 0; p < 1000; ++p)
    body += para(fmt::format("paragraph {} of a long document, {}", p, p * 7919 % 613));
  // These are the zip method numbers: 8 is deflate and 0 is stored.
  for (const std::uint16_t method : {std::uint16_t{8}, std::uint16_t{0}}) {
    SCOPED_TRACE(method);
    doc_state_test::Package package;
    package.body = body;
    package.main_method = method;
    auto state = doc_state_test::open_bytes(package.bytes());
    ASSERT_TRUE(state);
    ASSERT_TRUE(velm_doc::insert_text(*state->doc, 200, 3, "typed "));
    // Taken after the insert, so that the reference text holds the edit.
    const std::string text = velm_doc::doc_to_xml(*state->doc);
    // 64 KiB is twice zlib's 32 KiB window. A shorter text might pass even if matches across the
    // pieces were handled differently.
    ASSERT_GT(text.size(), std::size_t{64} << 10);
    const velm_opc::PartEdit whole{"word/document.xml", velm_opc::as_bytes(text)};
    // The reference: the same package saved with the main part given as one whole text.
    const auto expected = velm_opc::save_package(state->source->package, std::span(&whole, 1), {});
    ASSERT_TRUE(expected);
    const auto built = build_docx_package(*state->doc, state->source->package, state->source->main_part);
    ASSERT_TRUE(built) << files::display(built.error().error);
    // Compares inside the check, so a mismatch prints the two sizes and not the contents of both
    // packages.
    EXPECT_TRUE(*built == *expected) << built->size() << " bytes against " << expected->size();

    const auto written = write_docx_package(*state->doc, state->source->package, state->source->main_part);
    ASSERT_TRUE(written) << files::display(written.error().error);
    const auto main = velm_opc::find_entry(*written, "word/document.xml");
    ASSERT_TRUE(main);
    // The entry has to keep the method it was opened with. The text comparison alone would not
    // notice a stored part that had become deflated.
    EXPECT_EQ(written->entries[*main].method, method);
    EXPECT_EQ(velm_opc::as_text(*velm_opc::read_part(*written, "word/document.xml")), text);
  }
}

TEST(SaveDocxTo, AFailedSaveAsLeavesNoFileOfItsOwn) {
  auto state = open_body(para("alpha"));
  ASSERT_TRUE(state);
  ASSERT_TRUE(velm_doc::insert_text(*state->doc, 0, 0, "x"));
  const std::filesystem::path target = temp_file("cut-short.docx");
  // Clears a leftover from an earlier run, which would otherwise make the check for a missing
  // target fail.
  std::filesystem::remove(target);
  // The file-size limit cuts the staged copy short, as a full disk would.
  SaveOutcome outcome = SaveOutcome::Saved;
  {
    // The limit lasts only for this block, so the retry below can write in full. If it could not
    // be set, the save would succeed and the test would prove nothing, hence the assertion.
    const velm_test_support::FileSizeLimit limit(512);
    ASSERT_TRUE(limit.active());
    outcome = save_docx_to(*state, target);
  }
  EXPECT_EQ(outcome, SaveOutcome::Failed);
  EXPECT_FALSE(std::filesystem::exists(target));
  // The state must not take over a path that was never written; a later plain save would go there.
  EXPECT_FALSE(state->save_as);

  // The same state and target work once the limit is gone, so the failed attempt left nothing that
  // blocks a retry. Only now does the state take its name and path from the target.
  ASSERT_EQ(save_docx_to(*state, target), SaveOutcome::Saved) << state->last_save_error;
  EXPECT_EQ(state->name, target.filename().string());
  EXPECT_EQ(state->save_as, target.string());
  EXPECT_EQ(state->saved_revision, state->revision());
  EXPECT_EQ(save_docx(*state), SaveOutcome::NoChange);
  auto loaded = load_docx_file(target);
  std::filesystem::remove(target);
  ASSERT_TRUE(loaded);
  // The markup on both sides shows that the inserted letter joined the existing text instead of
  // getting an element of its own.
  EXPECT_NE(loaded->document.find(">xalpha<"), std::string::npos);
}

TEST(EnsureDocxName, AddsTheExtensionOnlyWhenMissing) {
  // Only the end of the last path component counts, in either case. "/d.docx/x" still gets the
  // extension although its folder has one, and a bare ".docx" is taken as a name without an
  // extension.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"notes", "notes.docx"},
      {"NOTES.DOCX", "NOTES.DOCX"},
      {"a.txt", "a.txt.docx"},
      {".docx", ".docx.docx"},
      {"/d/r.Docx", "/d/r.Docx"},
      {"/d.docx/x", "/d.docx/x.docx"},
      {"report.docx.bak", "report.docx.bak.docx"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(ensure_docx_name(given).string(), expected) << given;
}

TEST(VerifyXmlPart, MissingUnparsableAndBadNamespaces) {
  doc_state_test::Package package;
  package.body = para("alpha");
  package.add("word/bad.xml", "<a><b></a>");
  package.add("word/prefix.xml", "<x:a/>");
  // Well-formed and namespace-clean, but nested past what the tree reader takes.
  std::string deep;
  // The loop includes the limit itself, so the elements nest one deeper than the reader allows.
  for (std::size_t i = 0; i <= velm_xmltree::max_open_elements; ++i) deep += "<e>";
  for (std::size_t i = 0; i <= velm_xmltree::max_open_elements; ++i) deep += "</e>";
  package.add("word/deep.xml", deep);
  // Parts are looked up by name in the archive, so the added ones need no relationship pointing to
  // them.
  auto archive = velm_opc::open_zip(package.bytes());
  ASSERT_TRUE(archive);
  EXPECT_TRUE(verify_xml_part(*archive, "word/document.xml"));
  const auto missing = verify_xml_part(*archive, "word/none.xml");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, files::SaveError::Kind::VerifyPartMissing);
  // The element b is never closed, so parsing fails. That is reported under the namespace kind,
  // and the start of the reason tells it from a real namespace error.
  const auto bad = verify_xml_part(*archive, "word/bad.xml");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, files::SaveError::Kind::VerifyNamespace);
  EXPECT_TRUE(bad.error().reason.starts_with("cannot parse: ")) << bad.error().reason;
  // The tags are well formed, but the prefix x is not bound to a namespace. The error names the
  // part, so a caller can tell which one failed.
  const auto prefix = verify_xml_part(*archive, "word/prefix.xml");
  ASSERT_FALSE(prefix);
  EXPECT_EQ(prefix.error().kind, files::SaveError::Kind::VerifyNamespace);
  EXPECT_EQ(prefix.error().part, "word/prefix.xml");
  // Too much nesting is reported like a parse failure, so a part the tree reader could not open
  // again does not pass.
  const auto too_deep = verify_xml_part(*archive, "word/deep.xml");
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().kind, files::SaveError::Kind::VerifyNamespace);
  EXPECT_TRUE(too_deep.error().reason.starts_with("cannot parse: ")) << too_deep.error().reason;
}

}  // namespace
}  // namespace viewer::doc_state
