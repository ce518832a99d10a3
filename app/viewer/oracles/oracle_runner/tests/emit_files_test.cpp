/*
 * Tests the helpers used when files are emitted: loading a copy and naming the step that failed,
 * turning a corpus path into an output name, taking lines from an index text, and preparing the
 * output folder. Each test makes its own input, so none relies on files left by another. Messages
 * that end in system text or other detail are compared by their start only.
 */
#include "viewer/oracles/oracle_runner/emit_files.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_opc/save.hpp>
#include <velm_test_support/files.hpp>

#include "viewer/doc_state/blank_template.hpp"

namespace viewer::oracles {
namespace {

// A copy that does not open says which step refused it, in the words the
// skip line has always used.
TEST(EmitFiles, ACopyThatDoesNotOpenNamesTheStepThatRefusedIt) {
  const velm_opc::Bytes blank(doc_state::blank_template().begin(), doc_state::blank_template().end());
  auto package = velm_opc::open_zip(blank);
  ASSERT_TRUE(package);
  // Replaces the main part with well-formed XML under the wrong root. The result is still a proper
  // package, so only the document model can refuse it.
  const velm_opc::PartEdit edits[] = {{"word/document.xml", velm_opc::as_bytes(std::string_view("<root/>"))}};
  const auto not_a_document = velm_opc::save_package(*package, edits, {});
  ASSERT_TRUE(not_a_document);
  const std::filesystem::path model = velm_test_support::temp_path("emit-model.docx");
  velm_test_support::write_file(model, velm_opc::as_text(*not_a_document));
  const std::filesystem::path junk = velm_test_support::temp_path("emit-junk.docx");
  velm_test_support::write_file(junk, "not a zip");
  // This path is never written, so the load stops at reading the file.
  const std::filesystem::path missing = velm_test_support::temp_path("emit-missing.docx");

  struct Case {
    const std::filesystem::path* file;
    EmitCopyErrorKind kind;
    std::string_view starts;
  };
  // One file for each step of a load, in the order the steps run. In the last text, {}root is the
  // element name with its namespace in braces, empty because <root/> has none.
  const Case cases[] = {
      {&missing, EmitCopyErrorKind::Read, "No such file or directory"},
      {&junk, EmitCopyErrorKind::Package, "opc: "},
      {&model, EmitCopyErrorKind::Model, "velm-doc: root is not w:document (found {}root)"},
  };
  for (const Case& c : cases) {
    const auto loaded = load_emit_copy(*c.file);
    ASSERT_FALSE(loaded) << *c.file;
    EXPECT_EQ(loaded.error().kind, c.kind) << *c.file;
    EXPECT_TRUE(display(loaded.error()).starts_with(c.starts)) << display(loaded.error());
  }
  // The unchanged blank goes through the same writing helper and must load, which ties the
  // failures above to their content.
  const std::filesystem::path good = velm_test_support::temp_path("emit-good.docx");
  velm_test_support::write_file(good, velm_opc::as_text(blank));
  EXPECT_TRUE(load_emit_copy(good));
}

TEST(EmitFiles, StemsStayPlainNamesInsideTheOutputFolder) {
  struct Case {
    std::string_view path;
    std::string_view stem;
  };
  // Only the last extension is cut, and a leading dot does not start one, so .hidden stays whole
  // and d/.x.docx gives .x. Paths that end in no usable name become "x", so a stem is never empty,
  // "." or "..".
  const Case cases[] = {
      {"docx/a.docx", "a"}, {"docs/a.b.docx", "a.b"},
      {"noext", "noext"},   {".hidden", ".hidden"},
      {"d/.x.docx", ".x"},  {"dir/", "x"},
      {"..", "x"},          {"a/..", "x"},
      {"a/.", "x"},         {"", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(emit_stem(c.path), c.stem) << c.path;
}

TEST(EmitFiles, EveryIndexLineTakenCountsTowardN) {
  const std::string text =
      "{\"path\":\"a.docx\",\"sha256\":\"abc\"}\r\n\nnot json\n[1]\n{\"path\":3}\n{\"path\":\"b.docx\"}\n";
  // The blank line, the text and the array each use up one of the four places and come back empty,
  // so b.docx on the sixth line is not reached.
  const auto lines = emit_index_lines(text, 4);
  ASSERT_EQ(lines.size(), 4u);
  ASSERT_TRUE(lines[0].has_value());
  EXPECT_EQ(lines[0]->path, "a.docx");
  EXPECT_EQ(lines[0]->sha256, "abc");
  EXPECT_FALSE(lines[1] || lines[2] || lines[3]);
  const auto all = emit_index_lines(text);
  // The line feed at the end of the text does not open a seventh line.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[5]->path, "b.docx");
  // An absent sha256 is an empty string here, whereas read_corpus_index leaves it as none.
  EXPECT_EQ(all[5]->sha256, "");
  EXPECT_TRUE(emit_index_lines(text, 0).empty());
}

TEST(EmitFiles, AnEmptyOutputFolderIsAUsageError) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(prepare_emit_folder("--fmt-emit", ""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "--fmt-emit: thư mục OUT rỗng — cần một thư mục ra (không ghi vào thư mục đang đứng)\n");
  const std::filesystem::path base = velm_test_support::temp_path("emit-folder");
  EXPECT_TRUE(prepare_emit_folder("--fmt-emit", base / "a" / "b"));
  EXPECT_TRUE(std::filesystem::is_directory(base / "a" / "b"));
  // A plain file where a parent folder is needed makes the creation fail.
  velm_test_support::write_file(base / "file", "x");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(prepare_emit_folder("--fmt-emit", base / "file" / "sub"));
  // Searching backwards from position 0 can match only at the start, so this is a prefix check
  // that leaves the system's own message open.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("tạo " + (base / "file" / "sub").string() + ": ", 0),
            0u);
}

}  // namespace
}  // namespace viewer::oracles
