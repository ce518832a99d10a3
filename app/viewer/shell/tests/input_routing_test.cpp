// Keys and typed text routed to what holds the keyboard: the fields of the
// paragraph, custom page and Tabs dialogs, an open list (its highlight,
// type-ahead, typed colour and table grid), and the find fields as focus
// reaches and leaves them.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <velm_doc/serialize.hpp>
#include <velm_test_support/temp_home.hpp>

#include "held_clipboard.hpp"
#include "open_body.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/caret_blink.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/dialog_keys.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/input_trace.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/shell/window_events.hpp"
#include "viewer/ui/combo_rows.hpp"
#include "viewer/ui/focus.hpp"
#include "viewer/ui/menu_tree.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::shell {
namespace {

using doc_state_test::para;
using dozu_du::FindKind;
using dozu_du::WidgetId;
using keys::Combo;
using keys::ComboKind;

using ::viewer::shell::shell_tests::kNow;

// One input: a key (with the modifiers held) or typed text.
struct Input {
  Key key = Key::Other;
  char32_t character = 0;
  // feed() looks at this first. When it is not empty the input goes in as committed text, and key
  // and character are ignored.
  std::string text;
  // Held for this one input: feed() writes it to the frame before delivering the event.
  std::uint16_t mods = 0;
};
Input key(Key k, std::uint16_t mods = 0) { return {k, 0, {}, mods}; }
Input chord(char32_t c, std::uint16_t mods) { return {Key::Character, c, {}, mods}; }
// An empty string here would be delivered as a press of Key::Other, since feed() tells text from
// keys by whether text is empty.
Input typed(std::string text) { return {Key::Other, 0, std::move(text), 0}; }

// Starts from the shared shell fixture and adds a clipboard the test can read, default document
// preferences and a fixed font list. Tests call open() first, then feed() inputs through the
// window's event entry point and look at the state left in app.
class InputRouting : public shell_tests::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    app.frame.clipboard = clipboard;
    app.prefs.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>();
    // The Font list test depends on these names: just one of them, Courier New, matches "co". A
    // second match would break its row count of 1.
    app.chrome.font_names = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"Arial", "Courier New", "DejaVu Sans", "Times New Roman"});
  }
  // A failed ASSERT here returns from open() only, not from the test that called it, so the test
  // runs on without its document.
  void open(std::string body = para("Hello world")) { ASSERT_TRUE(testing::put_body(app, std::move(body))); }
  // Each input as the window delivers it: a key press, or typed text.
  void feed(const std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
      // KeyPressed and TextCommitted carry no modifiers, so the frame must hold them before the
      // event is delivered.
      app.frame.modifiers = input.mods;
      if (input.text.empty()) {
        on_window_event(app, KeyPressed{input.key, input.character}, kNow);
      } else {
        on_window_event(app, TextCommitted{input.text}, kNow);
      }
    }
    // Cleared at the end so that calls a test makes itself, outside feed(), do not run with the
    // last input's modifiers held.
    app.frame.modifiers = 0;
  }
  // Reads the formatting at the document's current selection. It dereferences session.doc, so
  // open() must have come first.
  std::optional<velm_doc::MarksSummary> marks() const {
    return doc_state::selection_format_state(*app.session.doc);
  }

  // Shared with app.frame, so a test sees what a copy stored and can change what the next paste
  // reads.
  std::shared_ptr<HeldClipboard> clipboard = std::make_shared<HeldClipboard>();
};

// Rebuilds a dialog for each case, feeds the inputs, then checks two things: the focused field's
// text, and that the first paragraph of the document has stayed as it was.
TEST_F(InputRouting, TypingEditsTheFocusedDialogField) {
  struct Case {
    const char* name;
    bool page;  // the custom page dialog, else the paragraph dialog
    std::vector<Input> inputs;
    std::string text;  // the focused field afterwards
  };
  // The paragraph dialog's first field starts as "1" and the page dialog's as "2.54". So End and 5
  // give "15", while two Backspaces from the end give "2.5" and then "2.". Where input is refused
  // the starting text is expected back unchanged.
  const Case cases[] = {
      {"a digit at the end", false, {key(Key::End), typed("5")}, "15"},
      {"Home, Delete and a digit", false, {key(Key::Home), key(Key::Delete), typed("2")}, "2"},
      {"select all by shortcut, then typing replaces", false, {chord(U'a', kModSuper), typed("3")}, "3"},
      {"Shift+Home selects back to the start",
       false,
       {key(Key::End), key(Key::Home, kModShift), typed("4")},
       "4"},
      {"control characters and two characters at once are refused", false, {typed("\x01"), typed("12")}, "1"},
      {"Backspace twice from the end", true, {key(Key::End), key(Key::Backspace), key(Key::Backspace)}, "2."},
      {"typed into the page dialog's first field", true, {key(Key::End), typed("1")}, "2.541"},
      {"the number field refuses a space", false, {key(Key::End), typed(" ")}, "1"},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One document serves all the cases, but each gets a newly built dialog, so text typed in one
    // case is not the start of the next.
    ui::close_all_overlays(app.chrome.ui);
    if (c.page) {
      app.chrome.ui.page_dialog = ui::custom_page_group({2.54, 2.54, 2.54, 2.54, 21, 29.7}, '.');
    } else {
      app.chrome.ui.para_dialog = ui::para_options_group({1, 0, 0, 0}, '.');
    }
    // Read again for each case, so that a key leaking into the document is reported under the case
    // that caused it.
    const std::string before = velm_doc::para_text(*app.session.doc->doc, 0).value_or("?");
    feed(c.inputs);
    // A reference to the live dialog, not a copy. It is taken after the inputs because they may
    // have closed the dialog, which the assertion below checks before the fields are read.
    const std::optional<ui::TextGroup>& group =
        c.page ? app.chrome.ui.page_dialog : app.chrome.ui.para_dialog;
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->fields[group->focused].text, c.text);
    EXPECT_EQ(velm_doc::para_text(*app.session.doc->doc, 0).value_or("?"), before)
        << "nothing reaches the document";
  }
}

TEST_F(InputRouting, EnterAppliesEscapeClosesAndShortcutsAreDropped) {
  open();
  // Taken before any input, so the comparison after Escape covers the dropped Ctrl+B as well.
  const std::uint64_t revision = app.session.doc->revision();
  app.chrome.ui.para_dialog = ui::para_options_group({1, 0, 0, 0}, '.');
  // Escape and Enter are the only keys here meant to end the dialog. A shortcut must neither close
  // it nor reach the document behind it, hence the two checks that follow.
  feed({chord(U'b', kModCtrl)});
  EXPECT_TRUE(app.chrome.ui.para_dialog.has_value());
  EXPECT_FALSE(marks()->bold == velm_doc::MarkState::All) << "Ctrl+B is held back while the dialog is open";
  feed({key(Key::Escape)});
  EXPECT_FALSE(app.chrome.ui.para_dialog.has_value());
  EXPECT_EQ(app.session.doc->revision(), revision) << "Escape applies nothing";
  // Opened by its command this time, where the dialog above was placed straight into the state.
  execute_command(app, keys::PanelAction{.kind = keys::PanelKind::OpenParaDialog}, kNow);
  ASSERT_TRUE(app.chrome.ui.para_dialog.has_value());
  // End, then Shift+Home, selects the whole field, so "2" replaces the old value instead of being
  // added to it.
  feed({key(Key::End), key(Key::Home, kModShift), typed("2"), key(Key::Enter)});
  EXPECT_FALSE(app.chrome.ui.para_dialog.has_value());
  // A refused value keeps the dialog open.
  app.chrome.ui.page_dialog = ui::custom_page_group({2.54, 2.54, 2.54, 2.54, 21, 29.7}, '.');
  // Select all drops the first margin's 2.54, and the two digits make it 99, against a paper of 21
  // by 29.7. Enter then has to refuse: the dialog stays open and a notice gives the reason.
  feed({chord(U'a', kModSuper), typed("9"), typed("9"), key(Key::Enter)});
  EXPECT_TRUE(app.chrome.ui.page_dialog.has_value()) << "99 cm margins exceed the paper";
  EXPECT_FALSE(app.chrome.notices.empty());
}

// Enter in the paragraph dialog applies what was typed to the paragraphs:
// line spacing, space before and after, first-line indent.
TEST_F(InputRouting, EnterInTheParagraphDialogChangesTheSpacing) {
  struct Case {
    std::size_t field;  // line, before, after, indent
    std::string typed;
    // What para_dialog_values must return for the caret's paragraph after Enter. Fields the case
    // does not type into keep their starting values: 240 for the line, 0 for the others.
    doc_state::ParaDialogValues expected;
  };
  // Line spacing is held at 240 to a line, so 1.5 becomes 360. Space before and after is held at
  // 20 per unit typed, so 12 becomes 240 and 6 becomes 120. An indent of 1 becomes 567, which is
  // one centimetre in twentieths of a point (566.9) rounded, and the sign is kept.
  const Case cases[] = {
      {0, "2", {480, 0, 0, 0, std::nullopt}},    {0, "1.5", {360, 0, 0, 0, std::nullopt}},
      {1, "12", {240, 240, 0, 0, std::nullopt}}, {2, "6", {240, 0, 120, 0, std::nullopt}},
      {3, "1", {240, 0, 0, 567, std::nullopt}},  {3, "-1", {240, 0, 0, -567, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new document for each case, so that one case's spacing does not show up in the next.
    open(para("First paragraph") + para("Second"));
    const std::uint64_t revision = app.session.doc->revision();
    execute_command(app, keys::PanelAction{.kind = keys::PanelKind::OpenParaDialog}, kNow);
    ASSERT_TRUE(app.chrome.ui.para_dialog.has_value());
    layout_window_chrome(app, {0, 0, 800, 600}, kNow);  // Tab walks the fields painted
    // Focus starts on field 0, so the number of Tabs equals the field's index: three of them reach
    // the indent. The assertion below stops the test before anything is typed into the wrong
    // field.
    for (std::size_t k = 0; k < c.field; ++k) feed({key(Key::Tab)});
    ASSERT_EQ(app.chrome.ui.para_dialog->focused, c.field);
    feed({key(Key::End), key(Key::Home, kModShift)});
    // One character for each commit, as a keyboard sends them. These number fields refuse two
    // characters arriving at once, so "1.5" sent whole would be dropped.
    for (const char ch : c.typed) feed({typed(std::string(1, ch))});
    feed({key(Key::Enter)});
    EXPECT_FALSE(app.chrome.ui.para_dialog.has_value()) << "Enter closes the dialog";
    EXPECT_NE(app.session.doc->revision(), revision) << "the document changed";
    // Read from the document after the dialog has closed, so this shows what was applied and not
    // what the fields displayed.
    const auto values = doc_state::para_dialog_values(*app.session.doc);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->line, c.expected.line);
    EXPECT_EQ(values->before, c.expected.before);
    EXPECT_EQ(values->after, c.expected.after);
    EXPECT_EQ(values->indent, c.expected.indent);
    // Only the caret's paragraph.
    app.session.doc->caret = velm_doc::TextPos{1, 0};
    // para_dialog_values follows the caret. With the caret moved to the second paragraph it must
    // still give 240, even in the cases that set the first paragraph's line spacing to 480 or 360.
    EXPECT_EQ(doc_state::para_dialog_values(*app.session.doc)->line, 240);
  }
}

// Calls dialog_field_edit_key directly instead of going through the window. Its result says
// whether the field took the command: true for select all, copy and paste while a dialog is open,
// false for Save and false once no dialog is left.
TEST_F(InputRouting, ClipboardCommandsOnADialogField) {
  open();
  app.chrome.ui.para_dialog = ui::para_options_group({1.5, 0, 0, 0}, '.');
  // Copy takes the selection, so the select all has to come first for the clipboard to hold the
  // whole "1.5".
  EXPECT_TRUE(dialog_field_edit_key(app.frame, app.chrome, keys::cmd::plain(keys::CommandKind::SelectAll)));
  EXPECT_TRUE(dialog_field_edit_key(app.frame, app.chrome, keys::cmd::plain(keys::CommandKind::Copy)));
  EXPECT_EQ(clipboard->held, "1.5");
  // Changed to a value the field never held. The text is still selected after the copy, so the
  // paste replaces it and the field reads "2.25", not the two values joined.
  clipboard->held = "2.25";
  EXPECT_TRUE(dialog_field_edit_key(app.frame, app.chrome, keys::cmd::plain(keys::CommandKind::Paste)));
  EXPECT_EQ(app.chrome.ui.para_dialog->fields[0].text, "2.25");
  EXPECT_FALSE(dialog_field_edit_key(app.frame, app.chrome, keys::cmd::plain(keys::CommandKind::Save)))
      << "not a field's command";
  app.chrome.ui.para_dialog.reset();
  EXPECT_FALSE(dialog_field_edit_key(app.frame, app.chrome, keys::cmd::plain(keys::CommandKind::SelectAll)))
      << "no dialog";
}

TEST_F(InputRouting, TabsDialogRowsMoveAndEscapeCloses) {
  open();
  // A reference to the live session, so the checks after each feed() see the state the keys left
  // behind.
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  // Three tab stops with the first row selected. The dialog's rows live in the session while the
  // flag that it is open lives in the UI state, so the test sets both.
  session.tabs_dialog = ui::TabsDialogState{{{720.0f}, {1440.0f}, {2160.0f}}, 0};
  app.chrome.ui.tabs_dialog_open = true;
  // From row 0 the three presses go to 1, 2 and again 2: the last row holds the selection and it
  // does not wrap to the top.
  feed({key(Key::ArrowDown), key(Key::ArrowDown), key(Key::ArrowDown)});
  EXPECT_EQ(session.tabs_dialog->selected, 2u) << "clamped to the last row";
  // Up moves from row 2 to row 1. The letter that follows changes neither the selection nor the
  // document.
  feed({key(Key::ArrowUp), typed("x")});
  EXPECT_EQ(session.tabs_dialog->selected, 1u);
  EXPECT_EQ(velm_doc::para_text(*app.session.doc->doc, 0), "Hello world")
      << "typed text stays out of the document";
  feed({key(Key::Escape)});
  EXPECT_FALSE(session.tabs_dialog.has_value());
  // An empty list keeps its selection.
  session.tabs_dialog = ui::TabsDialogState{{}, std::nullopt};
  feed({key(Key::ArrowDown)});
  EXPECT_FALSE(session.tabs_dialog->selected.has_value());
}

// Sets a highlighted cell, presses one arrow and checks the cell reached, then inserts a table
// from the last cell. A highlight is a single index counted row by row, ten cells to a row.
TEST_F(InputRouting, TableGridWalksItsCellsAndEnterInserts) {
  struct Case {
    const char* name;
    std::optional<std::size_t> from;
    Key key;
    std::optional<std::size_t> to;
  };
  // Index = row * 10 + column, both from 0. Down from 0 gives 10, the cell below it; 12 is row 1,
  // column 2, and Right makes it 13; 79 is row 7, column 9, the last cell. At an edge the
  // highlight stays put instead of wrapping into the next row.
  const Case cases[] = {
      {"any arrow without a cell starts at the first", std::nullopt, Key::ArrowRight, 0},
      {"up stays on the first row", 0, Key::ArrowUp, 0},
      {"left stays on the first column", 0, Key::ArrowLeft, 0},
      {"down adds a row", 0, Key::ArrowDown, 10},
      {"right adds a column", 12, Key::ArrowRight, 13},
      {"down stays on the last row", 79, Key::ArrowDown, 79},
      {"right stays on the last column", 79, Key::ArrowRight, 79},
      {"left from the last column", 79, Key::ArrowLeft, 78},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::close_all_overlays(app.chrome.ui);
    open_combo_panel(app, ComboKind::of(Combo::TableSize));
    // Set after the panel is opened, so the case starts from its own cell whatever opening did to
    // the highlight.
    app.chrome.ui.combo.highlight = c.from;
    feed({key(c.key)});
    EXPECT_EQ(app.chrome.ui.combo.highlight, c.to);
  }
  // The grid opened by the last case is still open, and Enter acts on it.
  app.chrome.ui.combo.highlight = 79;
  feed({key(Key::Enter)});
  EXPECT_FALSE(app.chrome.ui.combo.open);
  const std::string xml = velm_doc::doc_to_xml(*app.session.doc->doc);
  std::size_t rows = 0;
  // Each search starts one character past the last match, so a row is counted once. Closing tags
  // begin with "</w:tr" and do not match.
  for (std::size_t at = xml.find("<w:tr"); at != std::string::npos; at = xml.find("<w:tr", at + 1)) ++rows;
  EXPECT_EQ(rows, 8u) << "an 8 by 10 table";
}

TEST_F(InputRouting, ListHighlightTypeAheadAndTypedColour) {
  open();
  // Zoom list: arrows move, typing jumps to the first row it starts.
  open_combo_panel(app, ComboKind::of(Combo::StatusZoom));
  ASSERT_TRUE(app.chrome.ui.combo.open);
  // Built from the same context as the open panel, so that an index in the highlight can be
  // checked against the label in that row.
  const std::vector<ui::ComboRow> rows =
      ui::combo_rows(combo_context(app.chrome, app.prefs), ComboKind::of(Combo::StatusZoom),
                     std::span<const keys::ToolbarSlot>());
  app.chrome.ui.combo.highlight = 0;
  feed({key(Key::ArrowDown)});
  EXPECT_EQ(app.chrome.ui.combo.highlight, 1u);
  // From row 1 the first press reaches row 0 and the second stays there.
  feed({key(Key::ArrowUp), key(Key::ArrowUp)});
  EXPECT_EQ(app.chrome.ui.combo.highlight, 0u) << "kept in the list";
  feed({typed("2")});
  ASSERT_TRUE(app.chrome.ui.combo.highlight.has_value());
  EXPECT_EQ(app.chrome.ui.combo.highlight, ui::type_ahead_match(rows, "2"));
  EXPECT_TRUE(rows[*app.chrome.ui.combo.highlight].label.starts_with("2"));
  feed({key(Key::Escape)});
  EXPECT_FALSE(app.chrome.ui.combo.open);

  // Text colour list: six hex digits typed, Enter applies them.
  doc_state::select_whole_document(*app.session.doc);
  // The whole document is selected above so that Enter has text to colour and marks() then reads
  // that same text back.
  open_combo_panel(app, ComboKind::of(Combo::TextColor));
  // One character to a commit, collected until Enter. The lower-case "aa" comes back in capitals,
  // since the colour is stored as "1122AA".
  feed({typed("1"), typed("1"), typed("2"), typed("2"), typed("a"), typed("a"), key(Key::Enter)});
  EXPECT_FALSE(app.chrome.ui.combo.open);
  EXPECT_EQ(marks()->color, "1122AA");
  // Not a colour code: the list closes and nothing changes.
  open_combo_panel(app, ComboKind::of(Combo::TextColor));
  // No hex digit among these, so Enter has no colour to apply. The colour set just before is what
  // shows that nothing changed.
  feed({typed("z"), typed("z"), key(Key::Enter)});
  EXPECT_FALSE(app.chrome.ui.combo.open);
  EXPECT_EQ(marks()->color, "1122AA");

  // Font list: typing filters it, Backspace widens it again.
  open_combo_panel(app, ComboKind::of(Combo::Font));
  // The match ignores case: "co" keeps Courier New and drops the other three names of the
  // fixture's list.
  feed({typed("c"), typed("o")});
  EXPECT_EQ(app.chrome.ui.combo.type_ahead.typed, "co");
  EXPECT_EQ(ui::combo_row_count(combo_context(app.chrome, app.prefs), ComboKind::of(Combo::Font), 0), 1u)
      << "Courier New";
  feed({key(Key::Backspace)});
  EXPECT_EQ(app.chrome.ui.combo.type_ahead.typed, "c");
  feed({key(Key::Escape)});
  EXPECT_FALSE(app.chrome.ui.combo.open);
}

TEST_F(InputRouting, FindFieldsGainAndLeaveTheKeyboard) {
  open();
  open_find_panel(app);
  ASSERT_EQ(focused_find_field(app.chrome), FindKind::FindField);
  feed({typed("w"), typed("o"), typed("r")});
  // Refers to the panel's own edit state, so each check below reads it as it is after the latest
  // input.
  const dedi_rareravu::LineEdit& field = find_panel(app.chrome).view.find_edit;
  EXPECT_EQ(field.text, "wor");
  // Escape leaves it: the selection collapses.
  feed({key(Key::Home, kModShift), key(Key::Escape)});
  EXPECT_FALSE(focused_find_field(app.chrome));
  EXPECT_EQ(field.anchor, field.caret) << "leaving collapses the selection";
  // Tab into it (from nothing: the first of the ring) selects the whole text.
  chrome_session(app.chrome, app.prefs).frame.regions = {
      {{0, 0, 100, 20}, WidgetId::find({FindKind::FindField, 0})},
      {{0, 30, 100, 50}, WidgetId::find({FindKind::ToggleCase, 0})}};
  // Focus steps through the regions of the last frame. Nothing has been painted in this test, so
  // the two regions above stand for a frame: the field first, then the case toggle.
  step_keyboard_focus(app, false);
  ASSERT_EQ(focused_find_field(app.chrome), FindKind::FindField);
  EXPECT_EQ(field.selection().start, 0u);
  EXPECT_EQ(field.selection().end, 3u) << "Tab selects the whole text";
  // The second region is next in the ring. Leaving by Tab must collapse the selection just as
  // Escape did, here the whole text that the first Tab selected.
  feed({key(Key::Tab)});
  EXPECT_EQ(ui::focused_element(app.chrome.ui), WidgetId::find({FindKind::ToggleCase, 0}));
  EXPECT_EQ(field.anchor, field.caret);
  // Another sidebar tab takes the keyboard away; the find tab puts the
  // caret at the end of the text.
  choose_sidebar_tab(app, dozu_du::SidebarTabId::Outline);
  EXPECT_FALSE(ui::focused_element(app.chrome.ui));
  EXPECT_EQ(chrome_session(app.chrome, app.prefs).left_tab, 0u);
  choose_sidebar_tab(app, dozu_du::SidebarTabId::Find);
  ASSERT_EQ(focused_find_field(app.chrome), FindKind::FindField);
  // Coming back through the sidebar tab differs from arriving by Tab: caret and anchor both stand
  // at 3, the end of "wor", with nothing selected.
  EXPECT_EQ(field.caret, 3u);
  EXPECT_EQ(field.anchor, 3u);
  // The painted copy names the focused field.
  const ui::UiState shown = build_ui_state(app, 0, kNow);
  ASSERT_TRUE(shown.find_panel);
  EXPECT_EQ(shown.find_panel->focus, FindKind::FindField);
  EXPECT_EQ(shown.find_panel->find_edit.text, "wor");
}

}  // namespace
}  // namespace viewer::shell

namespace viewer::shell {
namespace {

// Up and Down in a find field move over its wrapped lines as the sidebar
// paints them, towards the column of the first vertical move; past the
// first or last line, or with no painted field, to the start or end.
TEST_F(InputRouting, UpAndDownWalkTheFindFieldsWrappedLines) {
  open();
  open_find_panel(app);
  const std::string text =
      "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma";
  // Goes in as a single commit: unlike the number fields of the dialogs, a find field takes many
  // characters at once.
  feed({typed(text)});
  const dedi_rareravu::LineEdit& field = find_panel(app.chrome).view.find_edit;
  ASSERT_EQ(field.text, text);
  // Without a painted field: the whole text's start and end.
  feed({key(Key::ArrowUp)});
  EXPECT_EQ(field.caret, 0u);
  feed({key(Key::ArrowDown)});
  EXPECT_EQ(field.caret, text.size());

  // Painting fills in the session's painter and hit regions, which the rest of the test reads.
  // From here on Up and Down have wrapped lines to move over.
  layout_window_chrome(app, {0, 0, 800, 600}, kNow);
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  ASSERT_TRUE(session.painter);
  std::optional<dozu_du::Rect> rect;
  for (const dozu_du::HitRegion& region : session.frame.regions)
    if (region.id == WidgetId::find({FindKind::FindField, 0})) rect = region.rect;
  ASSERT_TRUE(rect) << "the find field is painted";
  // Wraps the text again with the painted field's width. The text style has to be the one the
  // sidebar uses, or the line numbers checked below would not be those the keys move over.
  const dozu_du::TextFieldLayout lines =
      dozu_du::text_field_layout(text, dozu_du::TextStyle::BodyMedium, *session.painter, rect->width());
  // With three lines or more, at least one lies between the first and the last.
  ASSERT_GE(lines.lines.size(), 3u) << "the text wraps in the sidebar";
  const auto line_of = [&](std::uint32_t caret) { return dozu_du::layout_caret_line(lines, caret); };

  // From the end of the last line, one line up at a time.
  const std::size_t last = lines.lines.size() - 1;
  ASSERT_EQ(line_of(field.caret), last);
  // The index is lowered in the condition, before the body runs, so it never goes below 0 inside
  // the loop. With four lines, last is 3 and the body sees 2, 1 and 0.
  for (std::size_t expected = last; expected-- > 0;) {
    feed({key(Key::ArrowUp)});
    EXPECT_EQ(line_of(field.caret), expected);
    EXPECT_GT(field.caret, lines.lines[expected].start) << "the column is kept, not the line's start";
  }
  feed({key(Key::ArrowUp)});
  EXPECT_EQ(field.caret, 0u) << "above the first line: the start";
  // Home and End keep to the caret's line.
  feed({key(Key::ArrowDown)});
  EXPECT_EQ(line_of(field.caret), 1u);
  feed({key(Key::End)});
  EXPECT_EQ(line_of(field.caret), 1u);
  EXPECT_LT(field.caret, text.size());
  feed({key(Key::Home)});
  EXPECT_EQ(field.caret, lines.lines[1].start);
  // Shift extends; below the last line: the end.
  for (std::size_t k = 1; k <= last; ++k) feed({key(Key::ArrowDown, kModShift)});
  EXPECT_EQ(field.caret, text.size());
  EXPECT_EQ(field.selection().start, lines.lines[1].start);
}

// The arrow keys walk an open menu bar: Right opens a highlighted submenu,
// otherwise the next menu with its first enabled row highlighted; Left and
// Escape close the deepest submenu first. The bar runs File, Edit, Insert,
// Format, Table, View, Help.
TEST_F(InputRouting, ArrowKeysWalkTheMenuBar) {
  open();
  // Names the top-level menu that is open, whatever submenu is open below it. It dereferences
  // menu.open, so it may be called only while a menu is open.
  const auto top_label = [&] {
    const ui::MenuRow& row = ui::menu_bar()[app.chrome.ui.menu.open->idx[0]];
    return std::string(row.label(i18n::strings_for(i18n::Lang::En)));
  };
  // The row the highlight path leads to, or null when nothing is highlighted.
  const auto highlighted = [&]() -> const ui::MenuRow* {
    return app.chrome.ui.menu.highlight ? ui::menu_item_at_path(ui::menu_bar(), *app.chrome.ui.menu.highlight)
                                        : nullptr;
  };
  // A click on File opens it with nothing highlighted.
  app.chrome.ui.menu = ui::MenuState{ui::MenuPath{1, {0, 0, 0, 0}}, std::nullopt};
  // Nothing is highlighted in File, so Right has no submenu to open and moves on to Edit.
  feed({key(Key::ArrowRight)});
  ASSERT_TRUE(app.chrome.ui.menu.open);
  EXPECT_EQ(top_label(), "Edit");
  ASSERT_NE(highlighted(), nullptr);
  EXPECT_EQ(highlighted()->kind, ui::MenuRowKind::Item);
  feed({key(Key::ArrowRight)});
  EXPECT_EQ(top_label(), "Insert");
  ASSERT_NE(highlighted(), nullptr);
  ASSERT_EQ(highlighted()->kind, ui::MenuRowKind::Submenu) << "Insert starts with its Break submenu";
  feed({key(Key::ArrowRight)});
  EXPECT_EQ(app.chrome.ui.menu.open->depth, 2u) << "Right opens the highlighted submenu";
  // The highlight's path is one longer than the open menu's: depth 2 opens the submenu, and the
  // third index picks a row inside it.
  EXPECT_EQ(app.chrome.ui.menu.highlight->depth, 3u);
  feed({key(Key::ArrowLeft)});
  EXPECT_EQ(app.chrome.ui.menu.open->depth, 1u) << "Left closes it again";
  EXPECT_EQ(top_label(), "Insert");
  EXPECT_EQ(highlighted()->kind, ui::MenuRowKind::Submenu);
  // Moves off the Break submenu to a plain item. On the submenu, Right would open it again instead
  // of going on to Format.
  feed({key(Key::ArrowDown)});
  EXPECT_EQ(highlighted()->kind, ui::MenuRowKind::Item);
  feed({key(Key::ArrowRight)});
  EXPECT_EQ(top_label(), "Format") << "the menu after Insert";
  feed({key(Key::ArrowRight)});
  EXPECT_EQ(app.chrome.ui.menu.open->depth, 2u) << "Format's first row is a submenu";
  feed({key(Key::Escape)});
  EXPECT_EQ(app.chrome.ui.menu.open->depth, 1u) << "Escape closes the deepest submenu first";
  EXPECT_EQ(top_label(), "Format");
  feed({key(Key::Escape)});
  EXPECT_FALSE(app.chrome.ui.menu.open);
  // Left from File wraps to Help, Right from Help back to File.
  app.chrome.ui.menu = ui::MenuState{ui::MenuPath{1, {0, 0, 0, 0}}, std::nullopt};
  feed({key(Key::ArrowLeft)});
  EXPECT_EQ(top_label(), "Help");
  // With no highlight left in Help, Right cannot open a submenu and has to move along the bar.
  app.chrome.ui.menu.highlight.reset();
  feed({key(Key::ArrowRight)});
  EXPECT_EQ(top_label(), "File");
}

// Plays a timeline of turns on one blink state. The caret shows at once when a field gains focus
// or changes, then flips every 530 ms; without a field it is hidden and has no next flip.
TEST(CaretBlink, ShownThenHiddenEvery530MsAndRestartedByChanges) {
  const auto at = [](int ms) { return kNow + std::chrono::milliseconds(ms); };
  const FocusedFieldSeen typed{"ab", 24, 2, 2};
  // The same text as above with only the last two values different, which is enough to count as a
  // change and restart the blink.
  const FocusedFieldSeen moved{"ab", 24, 1, 1};
  struct Step {
    int ms;
    std::optional<FocusedFieldSeen> field;
    bool visible;
    std::optional<int> next_flip_ms;
  };
  // From 0 the flips fall at 530, 1060 and 1590. The change at 1200 starts over, so the next flip
  // is 1200 + 530 = 1730 and the one after it 2260. At 1800 no field has focus; when it returns at
  // 1900 the caret shows at once, until 2430.
  const Step steps[] = {
      {0, typed, true, 530},      {529, typed, true, 530},    {530, typed, false, 1060},
      {1059, typed, false, 1060}, {1060, typed, true, 1590},  {1200, moved, true, 1730},
      {1729, moved, true, 1730},  {1730, moved, false, 2260}, {1800, std::nullopt, false, std::nullopt},
      {1900, typed, true, 2430},
  };
  // One state runs through all the steps, so their order matters and each expectation depends on
  // the steps before it.
  CaretBlink blink;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.ms);
    // The turn brings the state up to this moment, and the deadline is then asked for the same
    // moment. At 530 the caret is already hidden and the next flip is 1060.
    caret_blink_turn(blink, step.field, at(step.ms));
    EXPECT_EQ(blink.visible, step.visible);
    const std::optional<Instant> flip = caret_blink_deadline(blink, step.field.has_value(), at(step.ms));
    EXPECT_EQ(flip, step.next_flip_ms ? std::optional<Instant>(at(*step.next_flip_ms)) : std::nullopt);
  }
}

}  // namespace
}  // namespace viewer::shell

namespace viewer::shell {
namespace {

TEST(InputTrace, KeyModifierAndFindFieldLines) {
  struct Case {
    std::string line;
    std::string expected;
  };
  dedi_rareravu::LineEdit field = dedi_rareravu::textline_new("abc");
  // Home with extending on selects from the end back to the start, which gives the trace line
  // below its sel=Some(0..3).
  dedi_rareravu::textline_move_caret(field, dedi_rareravu::CaretMove::Home, true);
  // An optional value prints as Some(...) or None, and a key with character 0 prints text=None.
  // Each line carries its own newline, and the accented letter is written as itself, not as an
  // escape.
  const Case cases[] = {
      {key_trace_line(KeyPressed{Key::Character, U'a'}, 2, false, 7),
       "KEY Character text=Some(\"a\") mods=2 composing=false rev=Some(7)\n"},
      {key_trace_line(KeyPressed{Key::Enter, 0}, 0, true, std::nullopt),
       "KEY Enter text=None mods=0 composing=true rev=None\n"},
      {mods_trace_line(1, false), "MODS 1 composing=false\n"},
      {find_ime_trace_line(ui::ImeCommit{"\u00e2"}, field),
       "FIND-IME Commit(\"\u00e2\") text=\"abc\" sel=Some(0..3) compose=None\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace
}  // namespace viewer::shell
