// One dispatch for keys, menus, toolbar and panels: the spreadsheet's menus
// while a workbook is open, sheet commands reaching the workbook host, the
// availability facts, the deferred actions (clipboard, save, zoom, scroll,
// notices) and the preference actions saved to "ui.json".

#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/window_events.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/deferred.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {
namespace {

using keys::CommandKind;
using keys::SheetCommand;
using keys::SheetCommandKind;

using ::viewer::shell::shell_tests::kData;
using ::viewer::shell::shell_tests::kNow;

// Stands in for an open workbook: it claims five kinds of command and records what it is told to
// run without doing anything. run() does not ask has() itself, so a command that has() denies
// would still turn up in ran if the dispatcher forgot to ask.
class FakeSheet final : public SheetHost {
 public:
  // Only the kind is compared, so a number format is accepted whichever format it carries.
  bool has(const SheetCommand& command) const override {
    return command.kind == SheetCommandKind::Save || command.kind == SheetCommandKind::New ||
           command.kind == SheetCommandKind::Bold || command.kind == SheetCommandKind::NumberFormat ||
           command.kind == SheetCommandKind::Undo;
  }
  void run(const SheetCommand& command) override { ran.push_back(command); }
  ui::WorkbookFacts facts() const override { return {true, false}; }
  std::vector<SheetCommand> ran;
};

// Keeps the text in memory. Setting broken makes reading and writing fail and gives last_error() a
// text, while the held text stays as it was.
class FakeClipboard final : public ui::Clipboard {
 public:
  bool set_text(std::string_view text) override {
    if (broken) return false;
    held = std::string(text);
    return true;
  }
  std::optional<std::string> get_text() override {
    // An empty clipboard also returns no text, but with an empty last_error(); that is how a
    // caller can tell it from a failure.
    if (broken || held.empty()) return std::nullopt;
    return held;
  }
  std::string last_error() const override { return broken ? "clipboard: no owner" : ""; }
  std::string held;
  bool broken = false;
};

// The frame and the test share one clipboard object, so a test can look at what was copied, put in
// text to paste, or make the clipboard fail halfway through.
class Dispatch : public shell_tests::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    app.frame.clipboard = clipboard;
  }
  // Reads the whole event journal each time, so a search also finds what earlier steps of the same
  // test wrote.
  std::string journal() const { return velm_test_support::read_file(state() / "events.jsonl"); }
  // The session owns the host, and the returned reference is good only until session.sheet is
  // reset or replaced.
  FakeSheet& open_workbook() {
    auto sheet = std::make_unique<FakeSheet>();
    FakeSheet& held = *sheet;
    app.session.sheet = std::move(sheet);
    return held;
  }
  void open_small() {
    open_document_tab(app, kData + "/small.docx", kNow);
    ASSERT_NE(app.session.doc, nullptr);
  }
  // A paragraph that does not exist reads as "?", so a wrong index shows up as a failed
  // comparison. The document must be open and editable.
  std::string para(std::size_t index) const {
    return velm_doc::para_text(*app.session.doc->doc, index).value_or("?");
  }

  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
};

// One index per level, counted from 0: {7} is the eighth title in the bar, {0, 0} the first row of
// the first menu. The list may not be longer than idx has room for.
ui::MenuPath path_of(std::initializer_list<std::uint8_t> indexes) {
  ui::MenuPath path;
  for (const std::uint8_t index : indexes) path.idx[path.depth++] = index;
  return path;
}

// The menu bar is chosen by what the session holds at the time of each press or key, so opening
// and dropping a workbook changes both the number of titles and where the arrow keys wrap.
TEST_F(Dispatch, AWorkbookUsesTheSpreadsheetsEightMenus) {
  EXPECT_EQ(active_menu_bar(app.session).size(), 7u);
  FakeSheet& sheet = open_workbook();
  ASSERT_EQ(active_menu_bar(app.session).size(), 8u);

  // A press on the eighth title opens Help, which the document's tree lacks.
  EXPECT_TRUE(menu_bar_press(app, dozu_du::WidgetId::indexed(dozu_du::WidgetKind::MenuTop, 7), kNow));
  ASSERT_TRUE(app.chrome.ui.menu.open.has_value());
  EXPECT_EQ(*app.chrome.ui.menu.open, path_of({7}));
  // Right wraps from the eighth menu to the first, Left back to the eighth.
  EXPECT_TRUE(menu_key(app, keys::NamedKey::ArrowRight, kNow));
  EXPECT_EQ(*app.chrome.ui.menu.open, path_of({0}));
  EXPECT_TRUE(menu_key(app, keys::NamedKey::ArrowLeft, kNow));
  EXPECT_EQ(*app.chrome.ui.menu.open, path_of({7}));

  // File > New of the workbook runs the workbook's New, by pointer and by keys.
  EXPECT_TRUE(menu_bar_press(app, dozu_du::WidgetId::indexed(dozu_du::WidgetKind::MenuTop, 0), kNow));
  EXPECT_TRUE(menu_bar_press(app, dozu_du::WidgetId::menu_item(path_of({0, 0})), kNow));
  EXPECT_FALSE(app.chrome.ui.menu.open.has_value()) << "an item closes the menus";
  ASSERT_EQ(sheet.ran.size(), 1u);
  EXPECT_EQ(sheet.ran[0].kind, SheetCommandKind::New);
  EXPECT_TRUE(menu_bar_press(app, dozu_du::WidgetId::indexed(dozu_du::WidgetKind::MenuTop, 0), kNow));
  // A press opens the menu with no row chosen, so the first Down goes to the first row and the
  // third Down to the third.
  EXPECT_TRUE(menu_key(app, keys::NamedKey::ArrowDown, kNow));
  EXPECT_TRUE(menu_key(app, keys::NamedKey::ArrowDown, kNow));
  EXPECT_TRUE(menu_key(app, keys::NamedKey::ArrowDown, kNow));
  EXPECT_TRUE(menu_key(app, keys::NamedKey::Enter, kNow));
  ASSERT_EQ(sheet.ran.size(), 2u);
  EXPECT_EQ(sheet.ran[1].kind, SheetCommandKind::Save) << "the third row of the workbook's File menu";

  // Without a workbook the document's seven menus wrap instead.
  app.session.sheet.reset();
  EXPECT_TRUE(menu_bar_press(app, dozu_du::WidgetId::indexed(dozu_du::WidgetKind::MenuTop, 0), kNow));
  EXPECT_TRUE(menu_key(app, keys::NamedKey::ArrowLeft, kNow));
  EXPECT_EQ(*app.chrome.ui.menu.open, path_of({6}));
  // No widget under the press means a press outside the menus. It counts as handled only while a
  // menu is open to be closed by it.
  EXPECT_TRUE(menu_bar_press(app, std::nullopt, kNow)) << "a press elsewhere closes the menus";
  EXPECT_FALSE(menu_bar_press(app, std::nullopt, kNow)) << "and with none open it is not the menus'";
}

// The host is asked first. A command it has is run and leaves no trace elsewhere; one it lacks is
// not run, shows a notice and is written to the journal under the name in the table.
TEST_F(Dispatch, SheetCommandsRunWhereTheWorkbookHostHasThem) {
  FakeSheet& sheet = open_workbook();
  // Bold appears twice on purpose: as a sheet command of its own it runs, but wrapped as a tool it
  // has the kind Tool, which FakeSheet does not claim. Names with an argument carry it in
  // brackets.
  const struct {
    SheetCommand command;
    bool runs;
    const char* what;
  } cases[] = {
      {SheetCommand::plain(SheetCommandKind::Save), true, "sheet:Save"},
      {SheetCommand::plain(SheetCommandKind::Bold), true, "sheet:Bold"},
      {SheetCommand::number(keys::NumberFormatKind::Percent), true, "sheet:NumberFormat(Percent)"},
      {SheetCommand::plain(SheetCommandKind::InsertChart), false, "sheet:InsertChart"},
      {SheetCommand::aligned(keys::HAlign::Center), false, "sheet:Align(Center)"},
      {SheetCommand::of_tool(dozu_du::ToolId::Bold), false, "sheet:Tool(Bold)"},
  };
  for (const auto& c : cases) {
    // The commands and notices of the previous case are cleared so that the counts below belong to
    // this case alone.
    sheet.ran.clear();
    app.chrome.notices.clear();
    dispatch_command(app, keys::panel::sheet(c.command), kNow);
    EXPECT_EQ(sheet.ran.size(), c.runs ? 1u : 0u) << c.what;
    EXPECT_EQ(app.chrome.notices.empty(), c.runs) << c.what;
    // The journal is not cleared between cases, so this works only because each case has a name of
    // its own.
    EXPECT_EQ(journal().find(fmt::format(R"("what":"{}")", c.what)) != std::string::npos, !c.runs) << c.what;
  }
  // Ctrl+S with a workbook open saves the workbook.
  sheet.ran.clear();
  app.frame.modifiers = kModCtrl;
  dispatch_ui_input(app, KeyPressed{Key::Character, U's'}, kNow);
  ASSERT_EQ(sheet.ran.size(), 1u);
  EXPECT_EQ(sheet.ran[0].kind, SheetCommandKind::Save);
}

// One table is checked in four states of the same session, and their order matters: first with
// nothing open, then with an editable document, then with a selection in it, and last as a
// read-only document, since the editable content is dropped for good at that point.
TEST_F(Dispatch, AvailabilityFollowsTheDocumentAndTheMatrix) {
  using keys::cmd::plain;
  // The facts are worked out again at each call. Keeping them in a variable would test all four
  // states against the first one.
  const auto enabled = [&](const keys::Command& command) {
    return ui::command_enabled(command, availability(app.session, app.chrome));
  };
  struct Row {
    keys::Command command;
    // What is expected with no document, with a read-only one, with an editable one and no
    // selection, and with an editable one and a selection. Copy, for example, is on only in the
    // last.
    bool none, read_only, editable, selected;
  };
  const Row rows[] = {
      {plain(CommandKind::Quit), true, true, true, true},
      {plain(CommandKind::Save), false, false, true, true},
      {plain(CommandKind::CloseDocument), false, true, true, true},
      {plain(CommandKind::Undo), false, false, true, true},
      {plain(CommandKind::Copy), false, false, false, true},
      {plain(CommandKind::Cut), false, false, false, true},
      {plain(CommandKind::Paste), false, false, true, true},
      {plain(CommandKind::SelectAll), false, true, true, true},
      {keys::cmd::toggle_mark(keys::MarkKind::Bold), false, false, true, true},
      {plain(CommandKind::InsertHorizontalRule), false, false, true, true},
      {keys::cmd::zoom_by(1.15f), false, true, true, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(enabled(row.command), row.none) << keys::command_kind_name(row.command.kind);
  open_small();
  for (const Row& row : rows)
    EXPECT_EQ(enabled(row.command), row.editable) << keys::command_kind_name(row.command.kind);
  // The selection holds only where it starts; the caret is its other end. From 0 to 5 in the first
  // paragraph it covers "Hello", and both lines are needed to make it non-empty.
  app.session.doc->selection = doc_state::TextSelection{velm_doc::TextPos{0, 0}};
  app.session.doc->caret = velm_doc::TextPos{0, 5};
  EXPECT_TRUE(availability(app.session, app.chrome).selection);
  for (const Row& row : rows)
    EXPECT_EQ(enabled(row.command), row.selected) << keys::command_kind_name(row.command.kind);
  // A document state without its editable content counts as read-only. After this line para() and
  // the other readers of doc->doc can no longer be used.
  app.session.doc->doc.reset();
  EXPECT_EQ(availability(app.session, app.chrome).document, ui::DocumentState::ReadOnly);
  // Clears the selection, so the read-only column is checked without one.
  app.session.doc->selection = doc_state::TextSelection{};
  for (const Row& row : rows)
    EXPECT_EQ(enabled(row.command), row.read_only) << keys::command_kind_name(row.command.kind);
}

// Follows one text through the clipboard: "Hello" is copied, cut and pasted at the paragraph's
// end, each step relying on the document and caret the step before left behind.
TEST_F(Dispatch, CopyCutAndPasteGoThroughTheClipboard) {
  open_small();
  DocState& doc = *app.session.doc;
  // Nothing selected: copy leaves the clipboard alone.
  clipboard->held = "kept";
  dispatch_command(app, keys::cmd::plain(CommandKind::Copy), kNow);
  EXPECT_EQ(clipboard->held, "kept");
  // Select "Hello" with Shift+Right and copy it.
  app.frame.modifiers = kModShift;
  // The caret starts at the beginning of the document, so five steps to the right select exactly
  // the five letters of "Hello".
  for (int i = 0; i < 5; ++i) dispatch_ui_input(app, KeyPressed{Key::ArrowRight, 0}, kNow);
  app.frame.modifiers = kModCtrl;
  dispatch_ui_input(app, KeyPressed{Key::Character, U'c'}, kNow);
  EXPECT_EQ(clipboard->held, "Hello");
  // Cut removes it; paste at the end of the paragraph puts it back there.
  dispatch_ui_input(app, KeyPressed{Key::Character, U'x'}, kNow);
  EXPECT_EQ(para(0), " window shell.");
  app.frame.modifiers = 0;
  dispatch_ui_input(app, KeyPressed{Key::End, 0}, kNow);
  app.frame.modifiers = kModCtrl;
  dispatch_ui_input(app, KeyPressed{Key::Character, U'v'}, kNow);
  EXPECT_EQ(para(0), " window shell.Hello");
  // Two lines pasted split the paragraph.
  clipboard->held = "one\ntwo";
  dispatch_ui_input(app, KeyPressed{Key::Character, U'v'}, kNow);
  EXPECT_EQ(para(0), " window shell.Helloone");
  EXPECT_EQ(para(1), "two");
  // The first pasted line joins the paragraph the caret was in, the second becomes paragraph 1,
  // and the caret ends behind its three letters.
  EXPECT_EQ(doc.caret, (velm_doc::TextPos{1, 3}));
  // A clipboard that fails says so and changes nothing.
  clipboard->broken = true;
  dispatch_ui_input(app, KeyPressed{Key::Character, U'v'}, kNow);
  ASSERT_EQ(app.chrome.notices.size(), 1u);
  EXPECT_EQ(app.chrome.notices[0], "Could not read the clipboard: clipboard: no owner");
  app.frame.modifiers = kModCtrl | kModShift;
  // Selects something first, because copying with nothing selected leaves the clipboard alone and
  // would not reach the failing call.
  dispatch_ui_input(app, KeyPressed{Key::ArrowLeft, 0}, kNow);
  app.frame.modifiers = kModCtrl;
  dispatch_ui_input(app, KeyPressed{Key::Character, U'c'}, kNow);
  // The copy message is now at index 0, where the message about reading was before.
  EXPECT_EQ(app.chrome.notices[0], "Could not copy to the clipboard: clipboard: no owner");
}

// Saves twice, once without and once with an edit, and looks at each result in the toast and in
// the journal. The work is done on a copy, because a save writes to the opened file and the test
// data must stay as it is.
TEST_F(Dispatch, SaveWritesTheFileTheJournalAndTheToast) {
  const std::filesystem::path copy = root_ / "small.docx";
  std::filesystem::copy_file(kData + "/small.docx", copy);
  open_document_tab(app, copy.string(), kNow);
  ASSERT_NE(app.session.doc, nullptr);
  app.frame.modifiers = kModCtrl;
  dispatch_ui_input(app, KeyPressed{Key::Character, U's'}, kNow);
  ASSERT_TRUE(app.chrome.info_toast.has_value());
  EXPECT_EQ(app.chrome.info_toast->text, "No changes");
  EXPECT_NE(journal().find(R"("result":"NoChange")"), std::string::npos) << journal();
  // Ctrl has to be released before typing, since text that arrives while it is held is not
  // inserted.
  app.frame.modifiers = 0;
  run_text(app, "New ", kNow);
  EXPECT_TRUE(has_unsaved_edits(*app.session.doc));
  app.frame.modifiers = kModCtrl;
  dispatch_ui_input(app, KeyPressed{Key::Character, U's'}, kNow);
  EXPECT_EQ(app.chrome.info_toast->text, "Saved");
  EXPECT_FALSE(has_unsaved_edits(*app.session.doc));
  EXPECT_NE(journal().find(R"("ev":"save","file":"small.docx")"), std::string::npos) << journal();
  // Reads the file from disk again, so the text in memory cannot satisfy the check. The whole
  // sentence is found in one piece only if the typed words went into the same run as the old ones;
  // otherwise tags would stand between them.
  auto reopened = doc_state::load_docx_file(copy);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_NE(reopened->document.find("New Hello window shell."), std::string::npos);
}

// Hands deferred actions straight to run_deferred_action, without the key or menu that would ask
// for them, so each one's arithmetic and message can be checked alone.
TEST_F(Dispatch, DeferredZoomScrollAndNotices) {
  open_small();
  using doc_state::EditOutcome;
  using doc_state::OutcomeCode;
  app.frame.manual_zoom = true;
  app.frame.zoom = 0.8f;
  // Zooming by a factor multiplies the current zoom: 0.8 * 1.25 = 1.0.
  run_deferred_action(app, {OutcomeCode::ZoomBy, false, 1.25f}, kNow);
  EXPECT_FLOAT_EQ(app.frame.zoom, 1.0f);
  run_deferred_action(app, {OutcomeCode::ZoomTo, false, 5.0f}, kNow);
  // The requested 5.0 is held to the largest zoom, 3.0.
  EXPECT_FLOAT_EQ(app.frame.zoom, 3.0f);
  run_deferred_action(app, EditOutcome::of(OutcomeCode::ZoomAuto), kNow);
  EXPECT_FALSE(app.frame.manual_zoom);
  app.frame.scroll_y = 1000;
  run_deferred_action(app, {OutcomeCode::ScrollPages, false, -1.0f}, kNow);
  // One page up takes the window's height off the position: 1000 - 600 = 400.
  EXPECT_FLOAT_EQ(app.frame.scroll_y, 400) << "one window height up before any frame";
  run_deferred_action(app, EditOutcome::of(OutcomeCode::ScrollToTop), kNow);
  EXPECT_FLOAT_EQ(app.frame.scroll_y, 0);
  // The flag picks the wording of the refusal: true is about a character, false about the
  // selection. Comparing the whole list also shows that the second notice replaces the first
  // instead of joining it.
  run_deferred_action(app, {OutcomeCode::Refused, true, 0}, kNow);
  EXPECT_EQ(app.chrome.notices, std::vector<std::string>{i18n::strings_en().edit.op_rejected_char});
  run_deferred_action(app, {OutcomeCode::Refused, false, 0}, kNow);
  EXPECT_EQ(app.chrome.notices, std::vector<std::string>{i18n::strings_en().edit.op_rejected_selection});
  // Keys with Ctrl never type their letter when the text arrives too.
  app.frame.modifiers = kModCtrl;
  run_text(app, "b", kNow);
  EXPECT_EQ(para(0), "Hello window shell.");
  // A space arrives as a key and as text: it is typed once.
  app.frame.modifiers = 0;
  dispatch_ui_input(app, KeyPressed{Key::Space, U' '}, kNow);
  run_text(app, " ", kNow);
  EXPECT_EQ(para(0), " Hello window shell.");
}

// Takes panel actions through the same dispatch as the keys: preferences, which must reach both
// memory and the settings file, then lists, the paragraph dialog and an action that only gives a
// notice.
TEST_F(Dispatch, PanelActionsChangePreferencesListsAndTheDocument) {
  dispatch_command(app, keys::panel::set_unit(settings::RulerUnit::Inch), kNow);
  EXPECT_EQ(settings::load_ui_settings().ruler_unit, "inch");
  EXPECT_EQ(app.prefs.ruler_unit, settings::RulerUnit::Inch);
  // The starting value is read instead of assumed, so the two toggles are checked against whatever
  // the default is.
  const bool dark = app.prefs.dark_paper;
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::ToggleDarkPaper}, kNow);
  EXPECT_NE(app.prefs.dark_paper, dark);
  EXPECT_EQ(settings::load_ui_settings().dark_paper, !dark);
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::ToggleDarkPaper}, kNow);
  EXPECT_EQ(app.prefs.dark_paper, dark);
  EXPECT_EQ(settings::load_ui_settings().dark_paper, dark);
  EXPECT_EQ(settings::load_ui_settings().ruler_unit, "inch") << "other keys stay";

  open_small();
  dispatch_command(app,
                   keys::PanelAction{.kind = keys::PanelKind::ApplyList,
                                     .list = velm_doc::TemplateChoice{velm_doc::ListFamily::Bullets, 1}},
                   kNow);
  ASSERT_TRUE(velm_doc::list_info_at(*app.session.doc->doc, 0).has_value());
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::ChangeLevel, .level_step = 1}, kNow);
  // List levels count from 0, so one step in from the first level gives 1.
  EXPECT_EQ(velm_doc::list_info_at(*app.session.doc->doc, 0)->level, 1u);
  // The bullets button on a bulleted paragraph takes the list away.
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::ToggleBullets}, kNow);
  EXPECT_FALSE(velm_doc::list_info_at(*app.session.doc->doc, 0).has_value());
  // The paragraph dialog opens on the caret paragraph's values.
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::OpenParaDialog}, kNow);
  ASSERT_TRUE(app.chrome.ui.para_dialog.has_value());
  EXPECT_EQ(app.chrome.ui.para_dialog->fields.size(), 4u);
  EXPECT_EQ(app.chrome.ui.para_dialog->decimal_sep, '.');
  // Line spacing is stored in 240ths of a line: 276 / 240 = 1.15.
  EXPECT_EQ(app.chrome.ui.para_dialog->fields[0].text, "1.15") << "the document defaults' 276";
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::MultilevelNotYet}, kNow);
  EXPECT_NE(journal().find(R"("what":"list-multilevel")"), std::string::npos);
  EXPECT_EQ(app.chrome.notices, std::vector<std::string>{i18n::strings_en().ui.not_in_this_build});
}

// Uses the paragraph count to follow the table, since each empty cell holds one paragraph: 2 rows
// of 3 cells add six, deleting a row takes three away, and deleting the table brings the count
// back to where it began.
TEST_F(Dispatch, TableActionsInsertEditAndRefuse) {
  open_small();
  const std::size_t before = velm_doc::para_count(*app.session.doc->doc);
  // Position 19 is the end of "Hello window shell.", so the table is inserted after the text and
  // paragraph 0 stays outside it. The refusal at the end of the test relies on that.
  app.session.doc->caret = velm_doc::TextPos{0, 19};
  dispatch_command(app, keys::panel::table(keys::TableAction::insert_new(2, 3)), kNow);
  EXPECT_EQ(velm_doc::para_count(*app.session.doc->doc), before + 6) << "six empty cells";
  EXPECT_TRUE(availability(app.session, app.chrome).caret_in_table) << "the caret goes into the new table";
  dispatch_command(app, keys::panel::table(keys::TableAction::command(velm_doc::table_cmds::DeleteRow{})),
                   kNow);
  EXPECT_EQ(velm_doc::para_count(*app.session.doc->doc), before + 3);
  dispatch_command(app, keys::panel::table(keys::TableAction::command(velm_doc::table_cmds::DeleteTable{})),
                   kNow);
  EXPECT_EQ(velm_doc::para_count(*app.session.doc->doc), before);
  // Outside a table a row cannot be added: the refusal is shown in words,
  // as an error toast.
  app.session.doc->caret = velm_doc::TextPos{0, 0};
  dispatch_command(app, keys::panel::table(keys::TableAction::command(velm_doc::table_cmds::InsertRow{})),
                   kNow);
  ASSERT_TRUE(app.chrome.error_toast);
  EXPECT_EQ(app.chrome.error_toast->text, i18n::strings_en().cmd.table.refused_not_in_cell);
}

// Two things hold commands back: an update being installed and an open dialog. A command that
// arrives meanwhile is dropped, not kept for later, and each drop leaves a line in update.log,
// which is read once at the end for all three.
TEST_F(Dispatch, CommandsWaitForAnInstallingUpdateAndAnOpenDialog) {
  open_small();
  app.chrome.update_installing = true;
  // Ctrl stays down for the rest of the test, so the q and the b below are Ctrl+Q and Ctrl+B, and
  // Escape must close the dialog even with Ctrl held.
  app.frame.modifiers = kModCtrl;
  dispatch_ui_input(app, KeyPressed{Key::Character, U'q'}, kNow);
  EXPECT_FALSE(app.frame.exit_requested);
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::ShowAbout}, kNow);
  EXPECT_FALSE(app.chrome.ui.update_panel_open);
  app.chrome.update_installing = false;
  // The dialog is put in place directly, with no command to open it. The update flag was cleared
  // just before, so the dialog alone is what stops Ctrl+B.
  app.chrome.ui.para_dialog = ui::para_options_group({1, 0, 0, 0}, '.');
  dispatch_ui_input(app, KeyPressed{Key::Character, U'b'}, kNow);
  EXPECT_EQ(velm_doc::doc_to_xml(*app.session.doc->doc).find("<w:b/>"), std::string::npos);
  dispatch_ui_input(app, KeyPressed{Key::Escape, 0}, kNow);
  EXPECT_FALSE(app.chrome.ui.para_dialog.has_value()) << "Escape closes the dialog";
  const std::string log = velm_test_support::read_file(state() / "update.log");
  EXPECT_NE(log.find("dropped Quit while install pending"), std::string::npos) << log;
  EXPECT_NE(log.find("ignored ShowAbout while installing"), std::string::npos) << log;
  EXPECT_NE(log.find("dropped ToggleMark(Bold) while a modal blocks input"), std::string::npos) << log;
}

// The focus starts on a find widget, so the test can tell showing the left sidebar, which keeps
// the focus, from hiding it, which must clear it. The right sidebar is toggled in between to show
// that the two do not affect each other.
TEST_F(Dispatch, SidebarsToggleAndHidingTheLeftOneTakesTheKeyboard) {
  app.chrome.ui.focus = dozu_du::WidgetId::indexed(dozu_du::WidgetKind::Find, 14);
  dispatch_command(app, keys::panel::toggle_sidebar(dozu_du::Side::Left), kNow);
  EXPECT_TRUE(chrome_session(app.chrome, app.prefs).left.visible);
  EXPECT_FALSE(chrome_session(app.chrome, app.prefs).right.visible);
  EXPECT_TRUE(app.chrome.ui.focus.has_value()) << "showing it leaves the focus where it was";
  dispatch_command(app, keys::panel::toggle_sidebar(dozu_du::Side::Right), kNow);
  EXPECT_TRUE(chrome_session(app.chrome, app.prefs).right.visible);
  dispatch_command(app, keys::panel::toggle_sidebar(dozu_du::Side::Left), kNow);
  EXPECT_FALSE(chrome_session(app.chrome, app.prefs).left.visible);
  EXPECT_FALSE(app.chrome.ui.focus.has_value());
  // The remembered focus has to go as well, or the keyboard could return to a widget that is no
  // longer shown.
  EXPECT_FALSE(app.chrome.ui.focus_resume.has_value());
  EXPECT_TRUE(chrome_session(app.chrome, app.prefs).right.visible);
  EXPECT_EQ(journal().find("not_in_this_build"), std::string::npos) << journal();
}

// The settled text is trimmed, widened from three digits to six, put in upper case and given a
// leading # whether or not one was typed. Any other number of digits, a letter outside a to f, or
// an empty field gives no value.
TEST(HexField, SettledTextOfThePickersField) {
  struct Case {
    std::string typed;
    std::optional<std::string> composing;
    std::optional<std::string> settled;
  };
  const Case cases[] = {
      {"1a2", std::nullopt, "#11AA22"},
      {"  #00ff7F ", std::nullopt, "#00FF7F"},
      {"c0ffee", std::nullopt, "#C0FFEE"},
      {"xyz", std::nullopt, std::nullopt},
      {"12345", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      // A composition still open counts as typed.
      {"1a", "2", "#11AA22"},
  };
  for (const Case& c : cases) {
    dedi_rareravu::LineEdit field = dedi_rareravu::textline_new(c.typed);
    // Puts the caret behind the typed text with nothing selected, so an open composition goes in
    // at the end: "1a" with "2" being composed reads as 1a2 and settles to #11AA22.
    field.caret = field.anchor = static_cast<std::uint32_t>(c.typed.size());
    if (c.composing) dedi_rareravu::textline_set_preedit(field, *c.composing, 1);
    EXPECT_EQ(settled_hex_text(field), c.settled) << c.typed;
  }
}

}  // namespace
}  // namespace viewer::shell

namespace viewer::shell {
namespace {

// The user's new-document settings laid over the open document: the page
// turns landscape and is laid out again; asked again, nothing changes and
// the notice says so.
TEST_F(Dispatch, ApplyingTheDocumentDefaultsChangesTheOpenDocumentOrSaysWhy) {
  const keys::Command apply = keys::cmd::plain(keys::CommandKind::ApplyDocDefaults);
  open_small();
  settings::DocDefaultsPrefs prefs = settings::default_doc_settings();
  // The page direction is the one setting changed from the stock defaults, and it shows in the
  // layout as width and height trading places.
  prefs.landscape = true;
  app.prefs.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>(prefs);
  // The page must be upright to begin with; if it were already landscape, the check after the
  // command would prove nothing.
  ASSERT_LT(app.session.doc->layout.page_width, app.session.doc->layout.page_height);
  run_command(app, apply, kNow);
  EXPECT_TRUE(app.chrome.notices.empty());
  EXPECT_GT(app.session.doc->layout.page_width, app.session.doc->layout.page_height)
      << "laid out again in landscape";
  EXPECT_TRUE(has_unsaved_edits(*app.session.doc));

  // The document now matches the settings, so the same command finds nothing to change and answers
  // with a notice, where the first run gave none.
  run_command(app, apply, kNow);
  EXPECT_EQ(app.chrome.notices, std::vector<std::string>{i18n::strings_en().prefs.apply_refused})
      << "a second time changes nothing";
}

}  // namespace
}  // namespace viewer::shell
