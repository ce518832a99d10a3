// Saving a workbook: names, "No changes", the written file read back, the
// package parts an edit did not touch, and failures that write nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include "sheet_fixture.hpp"
#include "velm_test_support/files.hpp"
#include "velm_test_support/package.hpp"
#include "velm_test_support/temp_home.hpp"
#include "viewer/sheet/save.hpp"

namespace viewer::sheet {
namespace {

using testing::LangScope;
using testing::open_app;
using testing::RecordingHost;
using testing::shown;
using testing::type;
using testing::workbook_bytes;

// The check ignores case and accepts .xlsm as well as .xlsx. Any other ending is kept and
// extended, so data.csv becomes data.csv.xlsx. A name that is nothing but ".xlsx" counts as having
// no extension and gets one.
TEST(XlsxSaveName, AddsTheExtensionUnlessItIsThere) {
  const std::pair<const char*, const char*> cases[] = {
      {"Budget", "Budget.xlsx"},          {"report.XLSM", "report.XLSM"}, {"data.csv", "data.csv.xlsx"},
      {"/tmp/a/b.xlsx", "/tmp/a/b.xlsx"}, {".xlsx", ".xlsx.xlsx"},        {"x.xlsxx", "x.xlsxx.xlsx"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(xlsx_save_name(in).string(), want) << in;
}

// The tests work on real files in the folder that HOME names, so HOME must be set before dir()
// runs: a path cannot be built from a null pointer.
class SheetSave : public velm_test_support::TempHomeTest {
 protected:
  std::filesystem::path dir() const { return std::filesystem::path(std::getenv("HOME")); }

  // Writes a two-sheet workbook and opens the app on the same bytes, so memory and disk agree at
  // the start. Sheet S takes the edits at A1; sheet T is there to show that a save leaves it
  // alone.
  SheetApp open_on_disk(const std::string& name = "book.xlsx") {
    const auto path = dir() / name;
    const velm_opc::Bytes bytes = workbook_bytes({{"S", R"(<row r="1"><c r="A1"><v>7</v></c></row>)"},
                                                  {"T", R"(<row r="2"><c r="B2"><v>1</v></c></row>)"}});
    // The length is passed explicitly because a package is binary and may hold zero bytes, at
    // which a plain C string would end.
    velm_test_support::write_file(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return open_app(bytes, path);
  }
};

TEST_F(SheetSave, NoChangesWritesNothing) {
  const LangScope lang(i18n::Lang::En);
  SheetApp app = open_on_disk();
  RecordingHost host;
  const std::string before = velm_test_support::read_file(dir() / "book.xlsx");
  // True does not mean that a file was written: the refused and failed saves further down return
  // true as well. The messages and the bytes on disk tell the outcomes apart.
  EXPECT_TRUE(save_sheet_file(app, host));
  EXPECT_EQ(host.infos, std::vector<std::string>{"No changes"});
  EXPECT_EQ(velm_test_support::read_file(dir() / "book.xlsx"), before);
}

TEST_F(SheetSave, AnOpenEditorIsCommittedThenSavedAndOtherPartsStayByteForByte) {
  const LangScope lang(i18n::Lang::En);
  SheetApp app = open_on_disk();
  RecordingHost host;
  const auto before = velm_test_support::open_package(dir() / "book.xlsx");
  // No Enter follows, so the typed text is still in the open editor when the save starts, and the
  // save itself has to commit it.
  type(app, host, "42");
  ASSERT_TRUE(app.session->editor);
  EXPECT_TRUE(save_sheet_file(app, host));
  EXPECT_FALSE(app.session->editor);
  EXPECT_EQ(host.infos, std::vector<std::string>{"Saved"});
  // The two generations being equal is what marks the workbook as unchanged, and the second save
  // at the end of this test relies on it.
  EXPECT_EQ(app.session->saved_generation, app.session->load.workbook->generation);

  const auto bytes = velm_test_support::read_file(dir() / "book.xlsx");
  // Reopening from the bytes on disk shows what was really written, not what the first app still
  // has in memory.
  SheetApp again = open_app(velm_opc::Bytes(bytes.begin(), bytes.end()));
  EXPECT_EQ(shown(again, 0, 0), "42");
  const auto after = velm_test_support::open_package(dir() / "book.xlsx");
  ASSERT_TRUE(before && after);
  // The edit was made on the first sheet, so its part is left out here; these three hold nothing
  // that the edit changes.
  for (const char* part : {"xl/worksheets/sheet2.xml", "[Content_Types].xml", "xl/_rels/workbook.xml.rels"}) {
    EXPECT_EQ(velm_test_support::package_part_text(*before, part),
              velm_test_support::package_part_text(*after, part))
        << part;
  }
  // No staged copy is left beside the file.
  for (const auto& entry : std::filesystem::directory_iterator(dir())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("velm-save-")) << entry.path();
  }
  // Emptied so that the next comparison sees only the second save's message.
  host.infos.clear();
  save_sheet_file(app, host);
  EXPECT_EQ(host.infos, std::vector<std::string>{"No changes"});
}

// A1 = 1 and A2 = A1*2 with its cached 2; 5 typed into A1 and saved: the
// file holds A2's current 10, every other cell as it was.
TEST_F(SheetSave, AFormulaAnEditMovedIsSavedWithItsCurrentValue) {
  const LangScope lang(i18n::Lang::En);
  const auto path = dir() / "doubled.xlsx";
  // Column B is the control: B2 depends on B1, which nobody edits, so its cached 6 must come
  // through as it was.
  const std::string rows =
      R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>3</v></c></row>)"
      R"(<row r="2"><c r="A2"><f>A1*2</f><v>2</v></c><c r="B2"><f>B1*2</f><v>6</v></c></row>)";
  const velm_opc::Bytes bytes = workbook_bytes({{"S", rows}});
  velm_test_support::write_file(path,
                                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  SheetApp app = open_app(bytes, path);
  RecordingHost host;
  type(app, host, "5");
  sheet_key_press(app, host, SheetKey::Enter, {});
  // Column 0, row 1 is A2, already recalculated to 5 * 2 = 10 by the commit, before any save.
  EXPECT_EQ(shown(app, 0, 1), "10");
  EXPECT_TRUE(save_sheet_file(app, host));
  EXPECT_EQ(host.infos, std::vector<std::string>{"Saved"});
  const auto saved = velm_test_support::open_package(path);
  ASSERT_TRUE(saved);
  // Comparing the whole sheet part also catches an unwanted change elsewhere, such as a lost
  // formula or a rewritten B2.
  EXPECT_EQ(velm_test_support::package_part_text(*saved, "xl/worksheets/sheet1.xml"),
            zuzi_dez::testing::worksheet_xml(
                R"(<row r="1"><c r="A1"><v>5</v></c><c r="B1"><v>3</v></c></row>)"
                R"(<row r="2"><c r="A2"><f>A1*2</f><v>10</v></c><c r="B2"><f>B1*2</f><v>6</v></c></row>)"));
}

// When the pending edit cannot be committed, the save must end there. Going on would write the old
// value and report success while the user's 99 was still unsaved in the editor.
TEST_F(SheetSave, ARefusedCommitStopsTheSaveAndKeepsTheEditor) {
  const LangScope lang(i18n::Lang::En);
  SheetApp app = open_on_disk();
  RecordingHost host;
  const std::string before = velm_test_support::read_file(dir() / "book.xlsx");
  type(app, host, "99");
  // This second owner of the workbook is what makes the commit fail. It has to stay alive until
  // the save has returned, although nothing reads it.
  const std::shared_ptr<const zuzi_dez::Workbook> holder = app.session->load.workbook;
  EXPECT_TRUE(save_sheet_file(app, host));
  ASSERT_TRUE(app.session->editor);
  EXPECT_EQ(app.session->editor->field.edit.text, "99");
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_TRUE(host.infos.empty());  // never "Saved"
  EXPECT_EQ(velm_test_support::read_file(dir() / "book.xlsx"), before);
}

TEST_F(SheetSave, SaveAsNamesAndRemembersTheNewFile) {
  const LangScope lang(i18n::Lang::En);
  SheetApp app = open_on_disk("Budget");
  // Without a path the plain save has no file to write back to and must ask for one.
  app.session->path.reset();
  RecordingHost host;
  type(app, host, "1");
  sheet_key_press(app, host, SheetKey::Enter, {});
  // The answer has no extension on purpose: "copy" must become copy.xlsx, both on disk and in the
  // session's name.
  host.save_path = dir() / "copy";
  EXPECT_TRUE(save_sheet_file(app, host));  // no path: Save As
  EXPECT_EQ(host.suggestions, std::vector<std::string>{"Budget.xlsx"});
  EXPECT_EQ(app.session->name, "copy.xlsx");
  EXPECT_TRUE(std::filesystem::exists(dir() / "copy.xlsx"));
  EXPECT_EQ(host.infos, std::vector<std::string>{"Saved"});

  // A cancelled dialog changes nothing.
  host.save_path.reset();
  EXPECT_TRUE(save_workbook_as(app, host));
  EXPECT_EQ(app.session->name, "copy.xlsx");
}

TEST_F(SheetSave, AFailedSaveAsLeavesNoFileOfItsOwn) {
  const LangScope lang(i18n::Lang::En);
  SheetApp app = open_on_disk();
  RecordingHost host;
  type(app, host, "1");
  sheet_key_press(app, host, SheetKey::Enter, {});
  // Every staged name is taken, so the staged write cannot start.
  for (int attempt = 0; attempt < 16; ++attempt) {
    velm_test_support::write_file(dir() / fmt::format("velm-save-{}-{}-new.xlsx", ::getpid(), attempt), "x");
  }
  host.save_path = dir() / "new.xlsx";
  EXPECT_TRUE(save_workbook_as(app, host));
  // The target must not exist either, so a failure this early leaves no empty or partial new.xlsx
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir() / "new.xlsx"));
  ASSERT_EQ(host.notices.size(), 1u);
  // The message gives the folder with symbolic links resolved, so the expected text needs the
  // canonical path too.
  EXPECT_EQ(host.notices[0],
            fmt::format("NOT saved (the original file is untouched): cannot create a temporary "
                        "file in {}",
                        std::filesystem::canonical(dir()).string()));
  EXPECT_EQ(app.session->name, "book.xlsx");
}

TEST_F(SheetSave, ACellNamingATextOutsideThePoolFailsTheSaveAndWritesNothing) {
  // Loading and editing never store such a cell; should one appear, the save
  // says so and no file gets a made-up text in its place.
  const LangScope lang(i18n::Lang::En);
  SheetApp app = open_on_disk();
  RecordingHost host;
  const std::string before = velm_test_support::read_file(dir() / "book.xlsx");
  // A committed edit moves the generation on, so the save cannot stop early at "No changes" and
  // has to rebuild the workbook.
  type(app, host, "1");
  sheet_key_press(app, host, SheetKey::Enter, {});
  zuzi_dez::Workbook& workbook = *app.session->load.workbook;
  const auto pool_size = workbook.pool.texts.size();
  // Here the row comes before the column, both from zero, so 3, 1 is B4, the cell named in the
  // message. Text index 9 lies past the end of this small pool.
  zuzi_dez::set_cell(
      workbook.sheets[0], 3, 1,
      zuzi_dez::StoredCell{std::nullopt, zuzi_dez::StoredValue::shared_string(9), std::nullopt, 0});
  const std::string expected = fmt::format(
      "NOT saved (the original file is untouched): cannot rebuild the workbook: internal fault: "
      "cell B4 names text 9 of a pool of {}",
      pool_size);

  EXPECT_TRUE(save_sheet_file(app, host));
  EXPECT_EQ(host.notices, std::vector<std::string>{expected});
  EXPECT_TRUE(host.infos.empty());  // never "Saved"
  EXPECT_EQ(velm_test_support::read_file(dir() / "book.xlsx"), before);

  // Save As to a new file must fail with the same message, since the rebuild comes before anything
  // is written; the target and the staged copies are checked for that reason.
  host.notices.clear();
  host.save_path = dir() / "other.xlsx";
  EXPECT_TRUE(save_workbook_as(app, host));
  EXPECT_EQ(host.notices, std::vector<std::string>{expected});
  EXPECT_FALSE(std::filesystem::exists(dir() / "other.xlsx"));
  for (const auto& entry : std::filesystem::directory_iterator(dir())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("velm-save-")) << entry.path();
  }
  EXPECT_EQ(app.session->name, "book.xlsx");
  // After two failed saves the workbook must still count as changed, or the next save would answer
  // "No changes" and the edit would be lost.
  EXPECT_NE(app.session->saved_generation, workbook.generation);
}

// display() gives the bare cause, while sheet_save_error_text() puts a headline in front that
// tells the user what state the original file is in.
TEST(SheetSaveError, Messages) {
  const LangScope lang(i18n::Lang::En);
  EXPECT_EQ(sheet_save_error_text(SheetSaveError{SheetSaveError::Rebuild{"no path"}}),
            "NOT saved (the original file is untouched): cannot rebuild the workbook: no path");
  EXPECT_EQ(display(SheetSaveError{SheetSaveError::ReadBack{"sheet 0: cell A1 differs"}}),
            "the workbook just built reads back wrong: sheet 0: cell A1 differs");
  // An overwrite that fails midway is the one case here where the original may be damaged, so the
  // headline changes and the message must say where the full copy is.
  files::SaveError overwrite{.kind = files::SaveError::Kind::Overwrite};
  overwrite.path = "/x/a.xlsx";
  overwrite.full_copy = "/x/velm-save-1-0-a.xlsx";
  overwrite.source = std::make_error_code(std::errc::permission_denied);
  EXPECT_EQ(sheet_save_error_text(SheetSaveError{overwrite}),
            "NOT saved — the original file may be damaged. The full copy is at: cannot overwrite /x/a.xlsx: "
            "Permission denied (os error 13) — the full copy is still at /x/velm-save-1-0-a.xlsx");
  SheetApp none;
  // An app without a session has to yield an error value and not reach for a workbook; error() may
  // only be read because the save did fail.
  EXPECT_EQ(display(save_workbook_to(none, std::nullopt).error()),
            "cannot rebuild the workbook: no workbook is open");
}

}  // namespace
}  // namespace viewer::sheet
