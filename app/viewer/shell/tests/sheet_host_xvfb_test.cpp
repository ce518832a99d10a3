// A generated workbook in a real window: on the grid the key table's copy,
// cut and paste do nothing (the desktop clipboard keeps what it held), undo
// and redo step the cell edits, checked on the file Ctrl+S writes; Ctrl+W
// closes it.
#include "support/zip_builder.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/sheet/session.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::WindowedRun;

// A1..C3 of the first sheet as the file on disk holds them.
std::vector<std::string> saved_cells(const fs::path& path) {
  auto bytes = doc_state::read_package_file(path);
  if (!bytes) return {};
  auto load = sheet::open_workbook_session(std::move(*bytes), 46369);
  if (!load) return {};
  std::vector<std::string> cells;
  for (std::uint32_t row = 0; row < 3; ++row) {
    for (std::uint32_t col = 0; col < 3; ++col) {
      cells.push_back(sheet::cell_source_text(*load->workbook, 0, sheet::CellAddr{col, row}));
    }
  }
  return cells;
}

TEST_F(WindowedRun, OnTheGridOnlyUndoAndRedoOfTheEditingKeysReachTheCells) {
  zuzi_dez::testing::WorkbookParts parts;
  parts.sheets = {
      {"Data", R"(<row r="1"><c r="A1"><v>2</v></c></row><row r="2"><c r="A2"><v>3</v></c></row>)"}};
  const velm_opc::Bytes bytes = zuzi_dez::testing::workbook_zip(parts).build();
  const fs::path book = root_ / "book.xlsx";
  velm_test_support::write_file(book, std::string(bytes.begin(), bytes.end()));
  const std::string original = velm_test_support::read_file(book);

  const std::string window = launch_on(book);
  ASSERT_FALSE(window.empty()) << "no window titled after the workbook";
  xdotool("windowfocus --sync " + window);
  const auto key = [&](const std::string& keys) { xdotool("key --delay 60 " + keys); };
  // Another program's text on the desktop clipboard (xclip answers one
  // request, the read at the end, and leaves).
  const bool watch_clipboard = testing::tool_exists("xclip");
  if (watch_clipboard) {
    ASSERT_EQ(std::system("printf outside | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1"), 0);
  }

  // A1 copied and pasted into A3: nothing.
  key("ctrl+c Down Down ctrl+v");
  // 7 typed into B3, then cut from it and pasted into C3: the cut and the
  // paste do nothing.
  key("Right");
  xdotool("type --delay 60 '7'");
  key("Return Up ctrl+x Right ctrl+v");
  // The typed 7 taken back and given again, then the file saved.
  key("ctrl+z ctrl+shift+z ctrl+s");

  std::vector<std::string> cells;
  ASSERT_TRUE(eventually([&] {
    if (velm_test_support::read_file(book) == original) return false;
    cells = saved_cells(book);
    return cells.size() == 9 && cells[7] == "7";
  })) << "the saved file never held the typed cell";
  const std::vector<std::string> expected = {"2", "", "", "3", "", "", "", "7", ""};
  EXPECT_EQ(cells, expected);
  if (watch_clipboard) {
    EXPECT_EQ(testing::output_of("xclip -selection clipboard -o 2>/dev/null"), "outside");
  }

  // Ctrl+W closes the workbook: the title no longer names it.
  key("ctrl+w");
  EXPECT_TRUE(eventually([&] { return title(window).find("book.xlsx") == std::string::npos; }))
      << title(window);
  key("ctrl+q");
  const std::optional<int> code = wait_program();
  ASSERT_TRUE(code.has_value()) << "the program did not end after Ctrl+Q";
  EXPECT_EQ(*code, 0);
  const std::string events = velm_test_support::read_file(state() / "events.jsonl");
  EXPECT_NE(events.find(R"("ev":"close_workbook")"), std::string::npos) << events;
  EXPECT_EQ(events.find(R"("ev":"not_in_this_build")"), std::string::npos) << events;
}

}  // namespace
}  // namespace viewer::shell
