// Documents saved after structure edits open in the office suite: its
// headless text conversion shows the table and the check-list items.
// Skipped when the suite is not installed.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <velm_doc/breaks.hpp>
#include <velm_doc/checkbox.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/hr_insert.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/table_cmd.hpp>
#include <velm_opc/save.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;

bool office_installed() {
  // The static result means the shell is asked once per process, however often the function is
  // called.
  static const bool installed = std::system("command -v soffice >/dev/null 2>&1") == 0;
  return installed;
}

std::string read_all(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty string rather than an error, which is why the
  // test asserts that the fixture is not empty.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(Office, EditedDocumentConvertsWithTableAndItems) {
  if (!office_installed()) GTEST_SKIP() << "soffice not installed";
  const std::filesystem::path fixture = std::filesystem::path(VELM_TEST_DATA_DIR) / "checklist.docx";
  const std::string bytes = read_all(fixture);
  ASSERT_FALSE(bytes.empty()) << fixture;
  auto archive = velm_opc::open_zip(velm_opc::Bytes(bytes.begin(), bytes.end()));
  ASSERT_TRUE(archive);
  auto part = velm_opc::read_part(*archive, "word/document.xml");
  ASSERT_TRUE(part);
  auto loaded = doc_from_xml(std::string(velm_opc::as_text(*part)));
  ASSERT_TRUE(loaded);
  Doc& doc = *loaded;

  // Shopping / bread / cheese / --- / after the rule
  ASSERT_EQ(insert_hr(doc, 3, hr_pattern_of_text("---")), HrInsertResult::Done);
  // The rule has consumed the "---" paragraph, so four are left and paragraphs 1 and 2 are bread
  // and cheese. The paragraph indices below depend on the order of these edits.
  ASSERT_TRUE(toggle_checkboxes_in_range(doc, {1, 0}, {2, 0}));
  // Ticks bread alone, so the converted text has to show one checked and one unchecked box.
  ASSERT_TRUE(toggle_checkbox(doc, 1, 0));
  // "Shopping" has 8 characters, so the page break goes at its end. That leaves an empty paragraph
  // at 1 and moves "after the rule" from 3 to 4, where the table is inserted at offset 14, the end
  // of that text.
  ASSERT_TRUE(insert_break(doc, 0, 8));
  // Shopping\n / (empty) / bread / cheese / after the rule
  const auto first_cell = insert_table_at(doc, 4, 14, false, NewTableSpec{.rows = 2, .cols = 3});
  ASSERT_TRUE(first_cell);
  const char* cells[] = {"north", "east", "south", "west", "up", "down"};
  // The cells hold one paragraph each and follow one another row by row, so cells 0 to 2 are the
  // first row and 3 to 5 the second.
  for (std::size_t i = 0; i < 6; ++i) ASSERT_TRUE(insert_text(doc, *first_cell + i, 0, cells[i]));
  // Merging must not lose the words of the joined cells: all six are looked for in the converted
  // text.
  ASSERT_TRUE(table_cmd(doc, *first_cell + 3, table_cmds::MergeCells{{1, 0}, 1, 2}));

  const std::string saved = doc_to_xml(doc);
  const velm_opc::PartEdit edit{"word/document.xml", velm_opc::as_bytes(saved)};
  auto package = velm_opc::save_package(*archive, std::span(&edit, 1), {});
  ASSERT_TRUE(package);

  const auto dir = std::filesystem::temp_directory_path() / ("velm-doc-office-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto input = dir / "edited.docx";
  {
    // The inner scope closes the stream, so the whole package is written before the converter
    // opens it.
    std::ofstream out(input, std::ios::binary);
    out.write(reinterpret_cast<const char*>(package->data()), static_cast<std::streamsize>(package->size()));
  }
  // The profile lies inside the temporary directory, so the run does not touch the user's own
  // office settings and goes away with the directory.
  const std::string command = "soffice --headless -env:UserInstallation=file://" +
                              (dir / "profile").string() + " --convert-to txt:Text --outdir '" +
                              dir.string() + "' '" + input.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // The converter keeps the stem of the input name, so edited.docx comes out as edited.txt.
  const std::string text = read_all(dir / "edited.txt");
  // The text is already in memory, so the directory can go before the expectations run, and a
  // failed one leaves no files behind.
  std::filesystem::remove_all(dir);
  for (const char* expected :
       {"Shopping", "bread", "cheese", "after the rule", "north", "east", "south", "west", "up", "down"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // The dashes were only the pattern for the rule; finding them here would mean the paragraph
  // stayed behind as typed text.
  EXPECT_EQ(text.find("---"), std::string::npos) << text;
  EXPECT_NE(text.find("\u2612"), std::string::npos) << text;  // the checked box
  EXPECT_NE(text.find("\u2610"), std::string::npos) << text;
}

}  // namespace
