// The host interface: the type check every caller makes, the save path and
// the revision; and header and footer parts swapped in after an edit.

#include <gtest/gtest.h>

#include <velm_doc/hf_parts.hpp>

#include "fixture.hpp"
#include "viewer/doc_state/open_built.hpp"
#include "velm_layout/doc_relayout.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::hf_xml;
using doc_state_test::open_body;
using doc_state_test::open_bytes;
using doc_state_test::Package;
using doc_state_test::para;

class OtherHost final : public DocHost {
 public:
  TypeId type_id() const override { return type_id_of<OtherHost>(); }
  std::optional<std::string> save_path() const override { return "other"; }
  std::uint64_t revision() const override { return 7; }
  AnyView<const void> as_any() const override { return {type_id_of<OtherHost>(), this}; }
  AnyView<void> as_any_mut() override { return {type_id_of<OtherHost>(), this}; }
};

TEST(DocHost, CallersReachTheStateOnlyThroughTheTypeCheck) {
  std::unique_ptr<DocHost> host = open_body(para("x"));
  ASSERT_TRUE(host);
  EXPECT_EQ(host->type_id(), type_id_of<DocState>());
  DocState* state = host->as_any_mut().as<DocState>();
  ASSERT_NE(state, nullptr);
  EXPECT_NE(host->as_any().as<DocState>(), nullptr);

  const OtherHost other;
  EXPECT_NE(other.type_id(), host->type_id());
  EXPECT_EQ(other.as_any().as<DocState>(), nullptr);
}

TEST(DocHost, SavePathNeedsBothAPackageAndAPath) {
  auto state = open_body(para("x"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->save_path(), std::nullopt) << "a new document not yet saved";
  state->save_as = "/tmp/a.docx";
  EXPECT_EQ(state->save_path(), "/tmp/a.docx");
  state->source.reset();
  EXPECT_EQ(state->save_path(), std::nullopt) << "no package: cannot be saved";
}

TEST(DocHost, RevisionCountsAcceptedEditsUndoAndRedo) {
  auto state = open_body(para("abc"));
  ASSERT_TRUE(state);
  const std::uint64_t start = state->revision();
  state->caret = TextPos{0, 1};
  ASSERT_TRUE(type_text(*state, "x"));
  EXPECT_EQ(state->revision(), start + 1);
  EXPECT_FALSE(type_text(*state, "\x01"));
  EXPECT_EQ(state->revision(), start + 1) << "a refused command";
  ASSERT_TRUE(undo_or_redo(*state, false));
  EXPECT_EQ(state->revision(), start + 2);
  ASSERT_TRUE(undo_or_redo(*state, true));
  EXPECT_EQ(state->revision(), start + 3);
  state->doc.reset();
  EXPECT_EQ(state->revision(), 0u);
}

TEST(DocHost, SaveCheckStateHasNoFile) {
  auto doc = velm_doc::doc_from_xml(doc_state_test::document_xml(para("x")));
  ASSERT_TRUE(doc);
  auto state = layout_for_save_check(std::move(*doc), std::nullopt);
  EXPECT_EQ(state->name, "t.docx");
  EXPECT_EQ(state->layout.page_width, 11906);
  EXPECT_EQ(state->layout.page_height, 16838);
  EXPECT_FALSE(state->file_path);
  EXPECT_EQ(state->caret, (TextPos{0, 0}));
  EXPECT_FALSE(state->save_path());
}

TEST(DocHost, AMainPartThatDoesNotBuildOpensForReadingOnly) {
  Package package;
  package.body = para("x");
  auto loaded = load_docx_for_view(package.bytes());
  ASSERT_TRUE(loaded);
  loaded->document =
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  auto state = open_loaded(std::move(*loaded), "broken.docx", std::nullopt, layout_test::system_fonts());
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->editable());
  EXPECT_EQ(state->revision(), 0u);
  EXPECT_FALSE(state->layout.pages.empty());
  EXPECT_FALSE(type_text(*state, "x"));
  EXPECT_FALSE(paste_text(*state, "x"));
  EXPECT_FALSE(delete_selected(*state));
  EXPECT_FALSE(undo_or_redo(*state, false));
  EXPECT_EQ(selected_text(*state), std::nullopt);
}

// Relayouts that stop at a page limit leave the rest to the idle steps
// (`continue_layout`) or to the next relayout; either way the layout ends as
// a full layout of the edited document.
TEST(DocHost, RelayoutUpToAPageLimitIsFinishedLater) {
  std::string body;
  for (int i = 0; i < 90; ++i) {
    body += para(fmt::format(
        "Paragraph {} with words enough to wrap onto a second line of the page, more or less.", i));
  }
  auto state = open_body(body);
  ASSERT_TRUE(state && state->editable());
  const auto full_layout = [&] {
    return velm_layout::layout_document(state->ctx, *state->doc, state->layout_parts(), state->footnotes);
  };
  ASSERT_GT(state->layout.pages.size(), 4u);
  state->caret = TextPos{2, 5};
  ASSERT_TRUE(type_text(*state, std::string(300, 'g')));
  relayout(*state, 1);
  EXPECT_FALSE(state->stale_blocks.empty()) << "the relayout did not stop at the limit";
  // A second edit before the stale pages is taken over by the next relayout.
  state->caret = TextPos{0, 0};
  ASSERT_TRUE(type_text(*state, std::string(40, 'h')));
  relayout(*state, 1);
  EXPECT_FALSE(state->stale_blocks.empty());
  int steps = 0;
  while (continue_layout(*state, 1) && steps < 100) ++steps;
  EXPECT_GT(steps, 0);
  EXPECT_TRUE(state->stale_blocks.empty());
  EXPECT_TRUE(state->layout == full_layout()) << "after the idle steps";
  // Completed at once, as a save or a search does it.
  state->caret = TextPos{1, 0};
  ASSERT_TRUE(type_text(*state, std::string(300, 'k')));
  relayout(*state, 1);
  EXPECT_FALSE(state->stale_blocks.empty());
  complete_layout(*state);
  EXPECT_TRUE(state->stale_blocks.empty());
  EXPECT_TRUE(state->layout == full_layout()) << "after completing";
}

HfPart part(std::string path, std::string text) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  return HfPart{std::move(path), {"rId1"}, shared, nullptr, velm_wml::wml_shared_header_footer(*shared)};
}

// The plain text of a header or footer record's paragraphs.
std::string record_text(const velm_wml::SharedHeaderFooter& part) {
  std::string out;
  if (!part) return out;
  for (const auto& [position, block] : part->blocks) {
    if (const auto* p = std::get_if<velm_wml::WmlParagraph>(&block))
      velm_wml::inline_plain_text(p->items, out);
  }
  return out;
}

TEST(HfText, OneTextPerPart) {
  // Shown for reading only: the parts hold their own texts.
  DocState reading;
  reading.headers = {part("word/header1.xml", "a")};
  reading.footers = {part("word/footer1.xml", "f")};
  EXPECT_EQ(hf_text(reading, reading.headers[0]), reading.headers[0].text);
  ASSERT_EQ(reading.layout_parts().footers.size(), 1u);
  EXPECT_EQ(reading.layout_parts().footers[0].part, reading.footers[0].model);

  // Editable: the document holds the texts and the parts none, so an edit is
  // seen at once, with no copy to bring up to date.
  Package package;
  package.body = para("body");
  package.rels = {{"rId1", "header", "header1.xml"}, {"rId2", "footer", "footer1.xml"}};
  package.add("word/header1.xml", hf_xml("hdr", "old head"));
  package.add("word/footer1.xml", hf_xml("ftr", "foot"));
  auto state = open_bytes(package.bytes());
  ASSERT_TRUE(state);
  ASSERT_EQ(state->headers.size(), 1u);
  ASSERT_EQ(state->footers.size(), 1u);
  // The parts share the document's buffers: no second copy of a text.
  EXPECT_EQ(state->headers[0].text, state->doc->hf_parts.at("word/header1.xml"));
  EXPECT_EQ(state->footers[0].text, state->doc->hf_parts.at("word/footer1.xml"));
  EXPECT_EQ(hf_text(*state, state->headers[0]), state->doc->hf_parts.at("word/header1.xml"));

  const auto edited = std::make_shared<const std::string>(hf_xml("hdr", "new head"));
  state->doc->hf_parts["word/header1.xml"] = edited;
  const velm_layout::LayoutParts parts = state->layout_parts();
  ASSERT_EQ(parts.headers.size(), 1u);
  ASSERT_EQ(parts.footers.size(), 1u);
  // The edited part is read from the document's text; the other keeps the
  // record read at load.
  EXPECT_EQ(record_text(parts.headers[0].part), "new head");
  EXPECT_EQ(parts.headers[0].rel_ids, std::vector<std::string>{"rId1"});
  EXPECT_EQ(parts.footers[0].part, state->footers[0].model);
  EXPECT_EQ(record_text(parts.footers[0].part), "foot");

  // A part the document does not hold keeps its own text.
  state->headers.push_back(part("word/header9.xml", "own"));
  EXPECT_EQ(hf_text(*state, state->headers[1]), state->headers[1].text);
}

TEST(HfText, RelayoutShowsAnEditedHeader) {
  Package package;
  package.body = para("body");
  package.rels = {{"rId1", "header", "header1.xml"}};
  package.add("word/header1.xml", hf_xml("hdr", "old head"));
  auto state = open_bytes(package.bytes());
  ASSERT_TRUE(state);
  ASSERT_EQ(state->headers.size(), 1u);
  const velm_doc::HfParts before = state->doc->hf_parts;
  state->doc->hf_parts["word/header1.xml"] = std::make_shared<const std::string>(hf_xml("hdr", "new head"));
  velm_doc::commit_hf_step(*state->doc, before, state->doc->hf_parts);
  relayout(*state);
  const SharedBytes text = hf_text(*state, state->headers[0]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text, state->doc->hf_parts.at("word/header1.xml"));
  EXPECT_NE(text->find("new head"), std::string::npos);
  EXPECT_EQ(state->headers[0].text, text) << "the relayout swaps the edited buffer in";
  // The edited text is read into the model there, once, and layout takes
  // that record from then on.
  EXPECT_EQ(record_text(state->headers[0].model), "new head");
  EXPECT_EQ(state->layout_parts().headers[0].part, state->headers[0].model);
}

TEST(ChangedHfParts, ComparesBuffersByIdentity) {
  auto doc = velm_doc::doc_from_xml(doc_state_test::document_xml(para("x")));
  ASSERT_TRUE(doc);
  const std::vector<HfPart> parts = {part("word/header1.xml", "a"), part("word/header2.xml", "b"),
                                     part("word/header3.xml", "c")};
  EXPECT_TRUE(changed_hf_parts(parts, *doc).empty()) << "the document lists no parts";
  for (const HfPart& p : parts) doc->hf_parts[p.path] = p.text;
  EXPECT_TRUE(changed_hf_parts(parts, *doc).empty());

  // Three headers of which the second was edited: one pair.
  const auto edited = std::make_shared<const std::string>("B");
  doc->hf_parts["word/header2.xml"] = edited;
  const auto changed = changed_hf_parts(parts, *doc);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].first, 1u);
  EXPECT_EQ(changed[0].second, edited);

  // Equal bytes in a new buffer still count; a part the document no longer
  // lists does not.
  doc->hf_parts["word/header1.xml"] = std::make_shared<const std::string>("a");
  doc->hf_parts.erase("word/header3.xml");
  const auto again = changed_hf_parts(parts, *doc);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].first, 0u);
  EXPECT_EQ(again[1].first, 1u);
  EXPECT_TRUE(changed_hf_parts({}, *doc).empty());
}

}  // namespace
}  // namespace viewer::doc_state
