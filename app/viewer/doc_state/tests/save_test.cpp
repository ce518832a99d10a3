// Saving the open document: the outcomes before anything is written, the
// written package read back with the edit, and a failed write that leaves
// the state as it was.

#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <velm_doc/edit_ops.hpp>
#include <velm_opc/package.hpp>

#include "fixture.hpp"
#include "viewer/doc_state/save.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;

std::filesystem::path temp_file(std::string_view name) {
  return std::filesystem::temp_directory_path() / fmt::format("velm-doc_state-{}-{}", ::getpid(), name);
}

TEST(SaveDocx, OutcomesBeforeWriting) {
  auto state = open_body(para("alpha"));
  ASSERT_TRUE(state);
  EXPECT_EQ(save_docx(*state), SaveOutcome::NeedsPath);
  state->save_as = temp_file("unchanged.docx").string();
  EXPECT_EQ(save_docx(*state), SaveOutcome::NoChange);
  EXPECT_FALSE(std::filesystem::exists(*state->save_as));

  auto read_only = open_body(para("alpha"));
  ASSERT_TRUE(read_only);
  read_only->doc.reset();
  read_only->save_as = temp_file("read-only.docx").string();
  EXPECT_EQ(save_docx(*read_only), SaveOutcome::NotEditable);
}

TEST(SaveDocx, WritesTheEditAndReadsBackOnce) {
  auto state = open_body(para("alpha") + para("beta"));
  ASSERT_TRUE(state);
  const std::filesystem::path path = temp_file("edited.docx");
  state->save_as = path.string();
  ASSERT_TRUE(velm_doc::insert_text(*state->doc, 1, 0, "new "));
  ASSERT_EQ(save_docx(*state), SaveOutcome::Saved) << state->last_save_error;
  EXPECT_EQ(state->saved_revision, state->revision());
  EXPECT_EQ(save_docx(*state), SaveOutcome::NoChange);

  auto loaded = load_docx_file(path);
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

TEST(SaveDocx, AFailedWriteKeepsTheStateUnsaved) {
  auto state = open_body(para("alpha"));
  ASSERT_TRUE(state);
  const std::uint64_t before = state->saved_revision;
  state->save_as = (temp_file("no-such-folder") / "out.docx").string();
  ASSERT_TRUE(velm_doc::insert_text(*state->doc, 0, 0, "x"));
  EXPECT_EQ(save_docx(*state), SaveOutcome::Failed);
  EXPECT_EQ(state->last_save_error, fmt::format("cannot write {}", *state->save_as));
  EXPECT_EQ(state->saved_revision, before);
  EXPECT_NE(state->revision(), before);
}

}  // namespace
}  // namespace viewer::doc_state
