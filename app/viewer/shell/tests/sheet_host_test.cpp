// The workbook host: it comes and goes with the open workbook, and the
// spreadsheet's menus, the keys and the clipboard reach the workbook through
// it; commands it lacks say so.

#include "viewer/shell/sheet_host.hpp"
#include "viewer/shell/window_events.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "../../files/tests/fake_portal.hpp"
#include "fake_window.hpp"
#include "held_clipboard.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "support/zip_builder.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/sheet_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using keys::SheetCommand;
using keys::SheetCommandKind;

using ::viewer::shell::shell_tests::kNow;

// Builds a path from the top menu inwards: {0, 7} gives idx[0] = 0, idx[1] = 7 and depth 2. The
// list must fit into idx.
ui::MenuPath path_of(std::initializer_list<std::uint8_t> indexes) {
  ui::MenuPath path;
  for (const std::uint8_t index : indexes) path.idx[path.depth++] = index;
  return path;
}

// Every item of the tree with its path, depth first.
void collect_items(std::span<const ui::MenuRow> rows, ui::MenuPath at,
                   std::vector<std::pair<ui::MenuPath, keys::MenuAction>>& out) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A fresh copy of the parent's path for each row; counting depth up on the shared one would
    // push every later sibling a level deeper.
    ui::MenuPath path = at;
    path.idx[path.depth++] = static_cast<std::uint8_t>(i);
    if (rows[i].kind == ui::MenuRowKind::Submenu) collect_items(rows[i].rows, path, out);
    // The index counts rows of every kind, so a path found here is one a menu press can use. Rows
    // without an action are left out.
    if (rows[i].kind == ui::MenuRowKind::Item && rows[i].action) out.emplace_back(path, *rows[i].action);
  }
}

class WorkbookHostTest : public shell_tests::ShellTest {
 protected:
  // The base fixture comes first because app and root_ are its members. The clipboard is exchanged
  // before any workbook opens, so a test can set and read what the application copies and pastes.
  void SetUp() override {
    ShellTest::SetUp();
    app.frame.clipboard = clipboard;
    // A1 2, A2 3, B1 empty.
    zuzi_dez::testing::WorkbookParts parts;
    parts.sheets = {
        {"Data", R"(<row r="1"><c r="A1"><v>2</v></c></row><row r="2"><c r="A2"><v>3</v></c></row>)"}};
    // One plain font and one cell format: the cells name no style, so they all fall back to format
    // 0 and start out not bold.
    parts.styles =
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
        R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
        R"(</styleSheet>)";
    const velm_opc::Bytes bytes = zuzi_dez::testing::workbook_zip(parts).build();
    book = root_ / "book.xlsx";
    velm_test_support::write_file(book, std::string(bytes.begin(), bytes.end()));
  }

  void open_book() {
    open_document_tab(app, book.string(), kNow);
    ASSERT_TRUE(workbook_open(app.session));
    ASSERT_NE(app.session.sheet, nullptr);
  }
  // Usable only while a workbook is open, as it goes through the sheet window to its session.
  // Fetch it again after a close or another open.
  const sheet::SheetSession& session() const { return *app.session.sheet_window->sheet.session; }
  // Column and row count from 0 on the first sheet, so cell(0, 1) is A2.
  std::string cell(std::uint32_t col, std::uint32_t row) const {
    return sheet::cell_source_text(*session().load.workbook, 0, sheet::CellAddr{col, row});
  }
  static bool bold_in(const zuzi_dez::Workbook& workbook, std::uint32_t col, std::uint32_t row) {
    // cell_at takes the row before the column, the reverse of this helper. A cell that is not
    // stored has no style of its own and is judged by format 0.
    const auto stored = zuzi_dez::cell_at(workbook.sheets[0], row, col);
    return zuzi_dez::font_for_xf(workbook.styles, stored ? stored->style : 0).bold;
  }
  bool bold(std::uint32_t col, std::uint32_t row) const {
    return bold_in(*session().load.workbook, col, row);
  }
  bool saved_bold(const fs::path& path, std::uint32_t col, std::uint32_t row) const {
    // Opens the file afresh, so the answer owes nothing to the workbook in memory. An unreadable
    // file gives false as well, which is why a false answer for one cell is checked beside a true
    // one for another cell of the same file.
    auto bytes = doc_state::read_package_file(path);
    if (!bytes) return false;
    auto load = sheet::open_workbook_session(std::move(*bytes), 46369);
    return load && bold_in(*load->workbook, col, row);
  }
  // A cell of the file as it is on disk now.
  std::string saved_cell(const fs::path& path, std::uint32_t col, std::uint32_t row) const {
    auto bytes = doc_state::read_package_file(path);
    // Marker texts instead of an empty string, because an empty cell also reads as "" and a failed
    // read would pass for one.
    if (!bytes) return "<unreadable>";
    auto load = sheet::open_workbook_session(std::move(*bytes), 46369);
    if (!load) return "<not a workbook>";
    return sheet::cell_source_text(*load->workbook, 0, sheet::CellAddr{col, row});
  }
  std::vector<nlohmann::json> journal(std::string_view event) const {
    std::vector<nlohmann::json> found;
    const fs::path events = state() / "events.jsonl";
    // A log that does not exist yet counts as no events. Otherwise the whole file is read again on
    // each call, so the result covers everything since the test began.
    if (!fs::exists(events)) return found;
    for (const auto& line : velm_test_support::lines_of(velm_test_support::read_file(events))) {
      auto parsed = nlohmann::json::parse(line);
      if (parsed.at("ev") == event) found.push_back(std::move(parsed));
    }
    return found;
  }
  // The text opens the editor on the active cell, and Enter commits it and moves one cell down:
  // typing at A1 leaves A2 active. Modifiers are cleared first so that neither step is taken for a
  // shortcut.
  void type_into_cell(std::string_view text) {
    app.frame.modifiers = 0;
    ASSERT_TRUE(sheet_window_text(app, text, kNow));
    dispatch_ui_input(app, KeyPressed{Key::Enter}, kNow);
  }
  void press_ctrl(char32_t c) {
    // Modifiers live in the frame and not in the key event, so they are set before the key and
    // cleared after it, or the next plain key would still count as Ctrl.
    app.frame.modifiers = kModCtrl;
    dispatch_ui_input(app, KeyPressed{Key::Character, c}, kNow);
    app.frame.modifiers = 0;
  }
  void choose(std::initializer_list<std::uint8_t> path) {
    const ui::MenuPath item = path_of(path);
    // The first press opens the top menu named by the path's first index; only then is there an
    // item to press with the whole path.
    ASSERT_TRUE(
        menu_bar_press(app, dozu_du::WidgetId::indexed(dozu_du::WidgetKind::MenuTop, item.idx[0]), kNow));
    ASSERT_TRUE(menu_bar_press(app, dozu_du::WidgetId::menu_item(item), kNow));
  }

  // Shared with app.frame, so a change to held on either side is seen by the other.
  std::shared_ptr<HeldClipboard> clipboard = std::make_shared<HeldClipboard>();
  fs::path book;
};

TEST_F(WorkbookHostTest, ComesWithTheWorkbookAndGoesWithIt) {
  EXPECT_EQ(app.session.sheet, nullptr);
  open_book();
  // The number of top menus tells which bar is active: eight with a workbook, seven without one.
  EXPECT_EQ(active_menu_bar(app.session).size(), 8u);
  ASSERT_TRUE(availability(app.session, app.chrome).workbook.has_value());
  EXPECT_FALSE(availability(app.session, app.chrome).workbook->can_undo)
      << "nothing to undo right after opening";

  // A failed open keeps the workbook and its host.
  open_document_tab(app, (root_ / "missing.xlsx").string(), kNow);
  EXPECT_NE(app.session.sheet, nullptr);

  // File > Close of the workbook's menus closes it.
  choose({0, 7});
  EXPECT_FALSE(workbook_open(app.session));
  EXPECT_EQ(app.session.sheet, nullptr);
  EXPECT_EQ(active_menu_bar(app.session).size(), 7u);
  // Exactly one entry, so the failed open before it did not count as a close.
  EXPECT_EQ(journal("close_workbook").size(), 1u);

  // A document that opens replaces the workbook and its host.
  open_book();
  open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", kNow);
  ASSERT_NE(app.session.doc, nullptr);
  EXPECT_EQ(app.session.sheet, nullptr);
}

TEST_F(WorkbookHostTest, MenuAndKeyCommandsReachTheWorkbookAndItsFile) {
  open_book();
  type_into_cell("5");
  EXPECT_EQ(cell(0, 0), "5");
  ASSERT_TRUE(availability(app.session, app.chrome).workbook->can_undo);

  // File > Save from the workbook's menus writes the file.
  choose({0, 2});
  EXPECT_EQ(saved_cell(book, 0, 0), "5");
  ASSERT_TRUE(app.chrome.info_toast);
  EXPECT_EQ(app.chrome.info_toast->text, "Saved");

  // Edit > Undo from the menus, then the key table's Ctrl+Shift+Z (Redo)
  // and Ctrl+Z, and Ctrl+S: the file has what the cell shows.
  choose({1, 0});
  EXPECT_EQ(cell(0, 0), "2");
  EXPECT_TRUE(availability(app.session, app.chrome).workbook->can_redo);
  app.frame.modifiers = kModCtrl | kModShift;
  run_key(app, KeyPressed{Key::Character, U'z'}, kNow);
  EXPECT_EQ(cell(0, 0), "5");
  app.frame.modifiers = kModCtrl;
  run_key(app, KeyPressed{Key::Character, U'z'}, kNow);
  EXPECT_EQ(cell(0, 0), "2");
  run_key(app, KeyPressed{Key::Character, U's'}, kNow);
  app.frame.modifiers = 0;
  // The file has held 5 since the save from the menu, so reading 2 shows that Ctrl+S wrote again
  // after the last undo.
  EXPECT_EQ(saved_cell(book, 0, 0), "2");

  // Bold from the Format menu makes the active cell (A2, where Enter left it)
  // bold, Ctrl+B takes it off and puts it back, each one undo step; Ctrl+S
  // writes it into the file.
  choose({4, 2});
  EXPECT_TRUE(bold(0, 1));
  press_ctrl(U'b');
  EXPECT_FALSE(bold(0, 1));
  press_ctrl(U'b');
  EXPECT_TRUE(bold(0, 1));
  // A1 and A2 start on the same format 0, so this would fail if bold were set in the shared format
  // instead of one for A2 alone.
  EXPECT_FALSE(bold(0, 0));
  EXPECT_TRUE(journal("not_in_this_build").empty());
  EXPECT_EQ(cell(0, 1), "3") << "the value stays";
  press_ctrl(U's');
  EXPECT_TRUE(saved_bold(book, 0, 1));
  EXPECT_FALSE(saved_bold(book, 0, 0));
  // A single undo takes back only the last toggle, from bold to not bold, and the save in between
  // has not emptied the undo list.
  press_ctrl(U'z');
  EXPECT_FALSE(bold(0, 1));
}

// Runs the items one after another on the same open workbook and counts the log entries around
// each. workbook_has decides what is expected: no new entry for a command it has, exactly one
// naming the command for a command it lacks.
TEST_F(WorkbookHostTest, EveryMenuItemRunsOrSaysItIsMissing) {
  open_book();
  std::vector<std::pair<ui::MenuPath, keys::MenuAction>> items;
  collect_items(ui::sheet_menu_bar(), ui::MenuPath{}, items);
  // Guards against a walk that finds too little, in which case the loop below would pass without
  // testing anything.
  ASSERT_GT(items.size(), 40u);
  std::size_t lacking = 0;
  for (const auto& [path, action] : items) {
    const auto* panel = std::get_if<keys::PanelAction>(&action);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->kind, keys::PanelKind::Sheet);
    const SheetCommand command = panel->sheet;
    // Those that leave the workbook or ask the desktop run in their own cases.
    if (command.kind == SheetCommandKind::Close || command.kind == SheetCommandKind::Open ||
        command.kind == SheetCommandKind::SaveAs || command.kind == SheetCommandKind::About) {
      EXPECT_TRUE(workbook_has(command)) << keys::sheet_command_text(command);
      continue;
    }
    // The log only grows, so the difference between the two counts belongs to this one command.
    const std::size_t before = journal("not_in_this_build").size();
    dispatch_command(app, action, kNow);
    const auto after = journal("not_in_this_build");
    const std::string text = keys::sheet_command_text(command);
    if (workbook_has(command)) {
      EXPECT_EQ(after.size(), before) << text << " ran on the workbook";
    } else {
      ++lacking;
      ASSERT_EQ(after.size(), before + 1) << text;
      EXPECT_EQ(after.back().at("what"), "sheet:" + text);
    }
    // Fatal, because every later item needs the workbook still open.
    ASSERT_TRUE(workbook_open(app.session)) << text;
  }
  // At least one command must be lacking, or the branch that checks the log entry never ran.
  EXPECT_GT(lacking, 0u);
}

// Without an open cell editor only Undo and Redo act on the grid: copy, cut
// and paste leave the clipboard, the cells and the undo list as they were.
TEST_F(WorkbookHostTest, OnTheGridCopyCutAndPasteDoNothing) {
  open_book();
  clipboard->held = "before";
  press_ctrl(U'c');
  press_ctrl(U'x');
  EXPECT_EQ(clipboard->held, "before");
  EXPECT_EQ(cell(0, 0), "2") << "cut emptied the cell";
  // Moves to B1, which is empty, so any text a paste left there would show.
  dispatch_ui_input(app, KeyPressed{Key::ArrowRight}, kNow);
  clipboard->held = "=A1*100";
  press_ctrl(U'v');
  EXPECT_EQ(cell(1, 0), "");
  EXPECT_FALSE(session().editor.has_value());
  EXPECT_EQ(session().view.active, (sheet::CellAddr{1, 0}));
  // Nothing has been edited since the workbook opened, so an undo step here could only come from
  // the copy, cut or paste above.
  EXPECT_FALSE(session().grid->can_undo) << "a paste left an undo step";
  EXPECT_TRUE(app.chrome.notices.empty());
  EXPECT_TRUE(journal("not_in_this_build").empty());

  // In the cell editor the keys work on its text.
  app.frame.modifiers = 0;
  ASSERT_TRUE(sheet_window_text(app, "41", kNow));
  clipboard->held = "x";
  press_ctrl(U'v');
  ASSERT_TRUE(session().editor.has_value());
  // The paste lands after the typed 41. Escape then drops the editor's text, and B1 stays empty.
  EXPECT_EQ(session().editor->field.edit.text, "41x");
  dispatch_ui_input(app, KeyPressed{Key::Escape}, kNow);
  EXPECT_EQ(cell(1, 0), "");
}

TEST_F(WorkbookHostTest, AnOpenMenuKeepsTheKeysOverTheWorkbook) {
  open_book();
  // Index 7 is the last of the eight top menus, so one step right has to wrap to index 0. With no
  // menu open, the same key would have moved the grid from A1 to B1.
  ASSERT_TRUE(menu_bar_press(app, dozu_du::WidgetId::indexed(dozu_du::WidgetKind::MenuTop, 7), kNow));
  dispatch_ui_input(app, KeyPressed{Key::ArrowRight}, kNow);
  ASSERT_TRUE(app.chrome.ui.menu.open);
  EXPECT_EQ(*app.chrome.ui.menu.open, path_of({0})) << "Help wraps to File";
  EXPECT_EQ(session().view.active, (sheet::CellAddr{0, 0})) << "the grid kept still";
  // Typed text does not reach a cell while the menu is open.
  on_window_event(app, TextCommitted{"9"}, kNow);
  EXPECT_FALSE(session().editor.has_value());
  // Down three times lands on Save; Enter saves the edit made before.
  app.chrome.ui.menu = {};
  type_into_cell("8");
  ASSERT_TRUE(menu_bar_press(app, dozu_du::WidgetId::indexed(dozu_du::WidgetKind::MenuTop, 0), kNow));
  // The third step reaches row 2 of the File menu, the same row that choose({0, 2}) presses.
  for (int i = 0; i < 3; ++i) dispatch_ui_input(app, KeyPressed{Key::ArrowDown}, kNow);
  dispatch_ui_input(app, KeyPressed{Key::Enter}, kNow);
  EXPECT_FALSE(app.chrome.ui.menu.open);
  EXPECT_EQ(saved_cell(book, 0, 0), "8");
}

TEST_F(WorkbookHostTest, SaveAsFromTheMenuWritesTheChosenFile) {
  files_test::FakePortal portal;
  const fs::path copy = root_ / "copy.xlsx";
  if (!portal.start(velm_fake_portal, "uri:file://" + copy.string(), root_ / "portal.jsonl")) {
    GTEST_SKIP() << "no private session bus for the stand-in portal (dbus-run-session, python3-gi)";
  }
  open_book();
  type_into_cell("6");
  choose({0, 3});
  EXPECT_EQ(saved_cell(copy, 0, 0), "6");
  EXPECT_EQ(saved_cell(book, 0, 0), "2") << "the file opened stays as it was";
  // The session takes the new name, so the open workbook now stands for the copy.
  EXPECT_EQ(session().name, "copy.xlsx");
  const std::string asked = velm_test_support::read_file(root_ / "portal.jsonl");
  EXPECT_NE(asked.find("book.xlsx"), std::string::npos) << asked;
}

TEST(WorkbookCommandOf, EditorCommandsThatMeanSomethingToAWorkbook) {
  using keys::CommandKind;
  struct Case {
    keys::Command command;
    std::optional<SheetCommand> expected;
  };
  // An empty optional means the command has no counterpart in a workbook. The argument decides as
  // well as the kind: Bold maps where Underline does not, Center where Both does not, and zooming
  // to 1.0 becomes Zoom100.
  const Case cases[] = {
      {keys::cmd::plain(CommandKind::Save), SheetCommand::plain(SheetCommandKind::Save)},
      {keys::cmd::plain(CommandKind::CloseDocument), SheetCommand::plain(SheetCommandKind::Close)},
      {keys::cmd::plain(CommandKind::NewDocument), SheetCommand::plain(SheetCommandKind::New)},
      {keys::cmd::plain(CommandKind::Paste), SheetCommand::plain(SheetCommandKind::Paste)},
      {keys::cmd::toggle_mark(keys::MarkKind::Bold), SheetCommand::plain(SheetCommandKind::Bold)},
      {keys::cmd::toggle_mark(keys::MarkKind::Underline), std::nullopt},
      {keys::cmd::align(velm_wml::Justify::Center), SheetCommand::aligned(keys::HAlign::Center)},
      {keys::cmd::align(velm_wml::Justify::Both), std::nullopt},
      {keys::cmd::zoom_by(keys::kZoomInFactor), SheetCommand::plain(SheetCommandKind::ZoomIn)},
      {keys::cmd::zoom_by(keys::kZoomOutFactor), SheetCommand::plain(SheetCommandKind::ZoomOut)},
      {keys::cmd::zoom_to(1.0f), SheetCommand::plain(SheetCommandKind::Zoom100)},
      {keys::cmd::plain(CommandKind::Quit), std::nullopt},
      {keys::cmd::plain(CommandKind::OpenFile), std::nullopt},
      {keys::cmd::insert_fixed("\t"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workbook_command_of(c.command), c.expected) << keys::command_text(c.command);
  }
}

}  // namespace
}  // namespace viewer::shell
