// The drop-down lists in the shell: opening and toggling with the current
// row, the rows' effects on the document and on the new-document defaults,
// the size box, a typed colour, and the colour picker.

#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/combo_apply.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <dozu_du/palette.hpp>
#include <velm_doc/doc.hpp>
#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/colour_picker.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/colour_rows.hpp"

namespace viewer::shell {
namespace {

using keys::Combo;
using keys::ComboKind;

using ::viewer::shell::shell_tests::kData;
using ::viewer::shell::shell_tests::kNow;

// Makes the kind of a list that sets one new-document default. The level says which heading is
// meant and stays 0 for kinds that have no level; it is part of the kind's identity, so the size
// lists of headings 2 and 3 count as two different lists.
ComboKind pref(dozu_du::DocDefaultsKind kind, std::uint8_t level = 0) {
  return ComboKind::pref_picker(dozu_du::DocDefaultsPick{kind, level});
}

// Starts each test with the stock new-document defaults and three known fonts, which fixes the
// font rows: 0 is Arial, 1 Courier New, 2 Times New Roman. No document is open until a test calls
// open_doc(), so the lists can also be tried without one.
class ComboPanels : public shell_tests::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    app.prefs.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>();
    // The font list is given, so no font folder is scanned.
    app.chrome.font_names = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"Arial", "Courier New", "Times New Roman"});
  }
  void open_doc() {
    open_document_tab(app, kData + "/small.docx", kNow);
    ASSERT_TRUE(app.session.doc);
  }
  // Sums up the marks over the whole selection, so a test sees what a row did to all the selected
  // text. It needs an open document, because the pointer is dereferenced as it is.
  std::optional<velm_doc::MarksSummary> marks() const {
    return doc_state::selection_format_state(*app.session.doc);
  }
};

// Arial and ARIAL are equal in lower case, yet both stay, since only exact repeats go. They come
// out in the order they were given; plain byte order would put ARIAL first. The two Times New
// Roman entries are not neighbours in the input and still end up as one.
TEST(FontNames, OrderedByLowerCaseWithExactRepeatsRemoved) {
  const std::vector<std::string> faces = {"Times New Roman", "arial Narrow", "Arial",
                                          "Times New Roman", "ARIAL",        "Inter 18pt"};
  EXPECT_EQ(sorted_family_names(faces),
            (std::vector<std::string>{"Arial", "ARIAL", "arial Narrow", "Inter 18pt", "Times New Roman"}));
}

// The result is a place in the filtered list, not an index into names. With indexes {2, 0} the
// list shows Times New Roman at 0 and Arial at 1. Courier New is a known name but filtered out, so
// it has no position, and the match is case-sensitive, so "arial" has none either.
TEST(FontNames, PositionAmongFilteredNames) {
  const std::vector<std::string> names = {"Arial", "Courier New", "Times New Roman"};
  const std::vector<std::size_t> indexes = {2, 0};
  EXPECT_EQ(find_name_position(indexes, names, "Arial"), 1u);
  EXPECT_EQ(find_name_position(indexes, names, "Times New Roman"), 0u);
  EXPECT_EQ(find_name_position(indexes, names, "Courier New"), std::nullopt);
  EXPECT_EQ(find_name_position(indexes, names, "arial"), std::nullopt);
}

// Each case opens one list, types into it and then opens a second. Asking for the list that is
// already open closes it, any other request replaces it, and the typed text is dropped in both
// outcomes.
TEST_F(ComboPanels, OpeningTogglesAndSwitches) {
  const struct {
    const char* what;
    ComboKind first;
    ComboKind second;
    bool open_after;
  } cases[] = {
      {"the same list closes", ComboKind::of(Combo::Font), ComboKind::of(Combo::Font), false},
      {"another list replaces", ComboKind::of(Combo::Font), ComboKind::of(Combo::StatusZoom), true},
      {"another heading level switches", pref(dozu_du::DocDefaultsKind::HeadingSize, 3),
       pref(dozu_du::DocDefaultsKind::HeadingSize, 2), true},
      {"the same heading level closes", pref(dozu_du::DocDefaultsKind::HeadingSize, 2),
       pref(dozu_du::DocDefaultsKind::HeadingSize, 2), false},
      {"another preference switches", pref(dozu_du::DocDefaultsKind::Margins),
       pref(dozu_du::DocDefaultsKind::Paper), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one app, so the list the previous case left open has to go first. The third
    // case ends with the heading 2 sizes open; without this reset the fourth case's first call
    // would close that list instead of opening it.
    app.chrome.ui.combo = {};
    open_combo_panel(app, c.first);
    ASSERT_EQ(app.chrome.ui.combo.open, c.first);
    app.chrome.ui.combo.type_ahead.typed = "ar";
    open_combo_panel(app, c.second);
    EXPECT_EQ(app.chrome.ui.combo.open.has_value(), c.open_after);
    if (c.open_after) {
      EXPECT_EQ(*app.chrome.ui.combo.open, c.second);
    }
    EXPECT_TRUE(app.chrome.ui.combo.type_ahead.typed.empty());
  }
}

TEST_F(ComboPanels, CurrentRowsAreHighlighted) {
  open_doc();
  app.frame.zoom = 1.5f;
  app.frame.manual_zoom = true;
  open_combo_panel(app, ComboKind::of(Combo::StatusZoom));
  EXPECT_TRUE(app.chrome.combo_has_current);
  EXPECT_EQ(app.chrome.ui.combo.highlight, 4u);  // 150 %
  close_combo_panel(app);

  open_combo_panel(app, ComboKind::of(Combo::StatusLang));
  EXPECT_EQ(app.chrome.ui.combo.highlight, 1u);
  close_combo_panel(app);

  // An unknown zoom has no current row.
  app.frame.zoom = 1.1f;
  open_combo_panel(app, ComboKind::of(Combo::StatusZoom));
  // The highlight is 0 both when row 0 is current and when no row is, so combo_has_current is what
  // tells the two apart. The paper list below has the same highlight with the flag set.
  EXPECT_FALSE(app.chrome.combo_has_current);
  EXPECT_EQ(app.chrome.ui.combo.highlight, 0u);
  EXPECT_EQ(app.chrome.ui.combo.scroll, 0u);
  close_combo_panel(app);

  // The default paper is the first paper row.
  open_combo_panel(app, pref(dozu_du::DocDefaultsKind::Paper));
  EXPECT_TRUE(app.chrome.combo_has_current);
  EXPECT_EQ(app.chrome.ui.combo.highlight, 0u);
}

// The size box lives as long as its list: opening the list makes it, closing removes it. Sizes are
// stored in half-points and shown in points, with the decimal separator of the current language.
TEST_F(ComboPanels, SizeBoxShowsTheSelectionsSize) {
  open_combo_panel(app, ComboKind::of(Combo::Size));
  ASSERT_TRUE(app.chrome.ui.size_box.group);
  // No document is open yet, so there is no selection to read and the box shows 12.
  EXPECT_EQ(app.chrome.ui.size_box.group->fields[0].text, "12");
  open_combo_panel(app, ComboKind::of(Combo::Size));
  EXPECT_FALSE(app.chrome.ui.size_box.group) << "closing removes the box";

  open_doc();
  doc_state::select_whole_document(*app.session.doc);
  velm_doc::RunMarks change;
  // An odd number of half-points is used so that the text needs a decimal part: 23 / 2 = 11.5.
  change.size = 23;
  ASSERT_TRUE(doc_state::apply_mark_to_selection(*app.session.doc, change));
  open_combo_panel(app, ComboKind::of(Combo::Size));
  ASSERT_TRUE(app.chrome.ui.size_box.group);
  EXPECT_EQ(app.chrome.ui.size_box.group->fields[0].text, "11.5");
  EXPECT_FALSE(app.chrome.combo_has_current) << "23 half-points is not one of the listed sizes";
  close_combo_panel(app);

  i18n::set_current_lang(i18n::Lang::Vi);
  open_combo_panel(app, ComboKind::of(Combo::Size));
  EXPECT_EQ(app.chrome.ui.size_box.group->fields[0].text, "11,5");
}

// The cases run one after another on the same selected document, and their changes pile up: the
// size row is applied to text that the colour rows have already touched. So each case looks only
// at the value it names, and an empty optional means the value is not checked.
TEST_F(ComboPanels, RowsChangeTheSelection) {
  open_doc();
  doc_state::select_whole_document(*app.session.doc);
  const struct {
    const char* what;
    Combo combo;
    std::size_t row;
    std::optional<std::string> colour;
    std::optional<std::uint32_t> size;
    std::optional<std::string> font;
  } cases[] = {
      {"text colour row 1 is the first swatch", Combo::TextColor, 1, "1F2328", {}, {}},
      {"text colour row 11 is the first shade",
       Combo::TextColor,
       11,
       std::string(*ui::picker_row_hex(11)),
       {},
       {}},
      {"text colour row 0 is automatic", Combo::TextColor, 0, "auto", {}, {}},
      {"size row 4 is 12 points", Combo::Size, 4, {}, 24u, {}},
      {"font row 1", Combo::Font, 1, {}, {}, "Courier New"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_combo_panel(app, ComboKind::of(c.combo));
    apply_combo_item(app, c.row);
    EXPECT_FALSE(app.chrome.ui.combo.open);
    const auto m = marks();
    ASSERT_TRUE(m);
    EXPECT_TRUE(!c.size || m->size == c.size);
    EXPECT_TRUE(!c.font || m->font == c.font);
    if (c.colour) {
      // "auto" takes the explicit colour away again.
      EXPECT_EQ(m->color.value_or("auto") == "auto", *c.colour == "auto") << m->color.value_or("auto");
      EXPECT_TRUE(*c.colour == "auto" || m->color == c.colour);
    }
  }
}

// These rows do not set a mark on the selection: one only closes its list, one changes the zoom
// and one inserts a table.
TEST_F(ComboPanels, RowsThatOnlyCloseOrDispatch) {
  open_doc();
  // Row 7 of the spacing list only closes it.
  const std::uint64_t revision = app.session.doc->revision();
  open_combo_panel(app, ComboKind::of(Combo::LineSpacing));
  apply_combo_item(app, 7);
  EXPECT_FALSE(app.chrome.ui.combo.open);
  EXPECT_EQ(app.session.doc->revision(), revision);

  // The zoom list's last row is 300 %.
  open_combo_panel(app, ComboKind::of(Combo::StatusZoom));
  apply_combo_item(app, 6);
  EXPECT_FLOAT_EQ(effective_zoom(app.frame, app.session), 3.0f);

  // Table cell 23 is a table of 3 rows and 4 columns.
  app.session.doc->selection = doc_state::TextSelection{};
  const std::size_t paragraphs = velm_doc::para_count(*app.session.doc->doc);
  open_combo_panel(app, ComboKind::of(Combo::TableSize));
  apply_combo_item(app, 23);
  EXPECT_EQ(velm_doc::para_count(*app.session.doc->doc), paragraphs + 12) << "one paragraph per new cell";
}

// Each choice is checked twice, in the preferences in memory and in the settings read back from
// disk, so a row that updates only one of them fails. Earlier choices stay in force, which is why
// each check reads a single field.
TEST_F(ComboPanels, PreferenceRowsStoreTheDefaults) {
  const struct {
    const char* what;
    ComboKind kind;
    std::size_t row;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*check)(const settings::DocDefaultsPrefs&);
  } cases[] = {
      {"paper letter", pref(dozu_du::DocDefaultsKind::Paper), 4,
       [](const settings::DocDefaultsPrefs& p) { EXPECT_EQ(p.paper, "letter"); }},
      {"landscape", pref(dozu_du::DocDefaultsKind::Orientation), 1,
       [](const settings::DocDefaultsPrefs& p) { EXPECT_TRUE(p.landscape); }},
      {"margins wide", pref(dozu_du::DocDefaultsKind::Margins), 4,
       [](const settings::DocDefaultsPrefs& p) { EXPECT_EQ(p.margins, "wide"); }},
      {"heading 2 size row 1 is 8 points", pref(dozu_du::DocDefaultsKind::HeadingSize, 2), 1,
       [](const settings::DocDefaultsPrefs& p) { EXPECT_EQ(p.heading_sizes[1], 16u); }},
      {"heading 3 colour row 2 is the first swatch", pref(dozu_du::DocDefaultsKind::HeadingColorLevel, 3), 2,
       [](const settings::DocDefaultsPrefs& p) {
         // Heading levels count from 1 and the arrays from 0, so heading 3 is at index 2, as
         // heading 2's size is at index 1 above. The first swatch is row 2 in this list, while in
         // the text colour list it is row 1.
         EXPECT_EQ(p.heading_colors[2], settings::HeadingChoice::with_value("1F2328"));
       }},
      {"font row 2", pref(dozu_du::DocDefaultsKind::Font), 2,
       [](const settings::DocDefaultsPrefs& p) { EXPECT_EQ(p.font, "Times New Roman"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_combo_panel(app, c.kind);
    apply_combo_item(app, c.row);
    c.check(*app.prefs.doc_defaults);
    c.check(settings::load_ui_settings().doc_defaults);
  }
}

// The settings file does not exist at the start, so its absence afterwards proves that nothing was
// written.
TEST_F(ComboPanels, StoringEqualDefaultsWritesNothing) {
  store_doc_defaults(app.prefs, *app.prefs.doc_defaults);
  EXPECT_FALSE(std::filesystem::exists(state() / "ui.json"));
  // A row outside the choices changes nothing either.
  open_combo_panel(app, pref(dozu_du::DocDefaultsKind::Orientation));
  apply_combo_item(app, 9);
  EXPECT_FALSE(std::filesystem::exists(state() / "ui.json"));
}

TEST_F(ComboPanels, CustomPaperRowOpensThePageDialog) {
  settings::DocDefaultsPrefs prefs;
  prefs.margins = "narrow";
  const struct {
    std::string paper;
    std::array<std::string, 6> texts;
  } cases[] = {
      {"a4", {"1.27", "1.27", "1.27", "1.27", "21", "29.7"}},
      {"letter", {"1.27", "1.27", "1.27", "1.27", "21.59", "27.94"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper);
    prefs.paper = c.paper;
    // The defaults are shared as a constant object, so a change is made by putting a new object in
    // place, not by writing into the old one.
    app.prefs.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>(prefs);
    open_combo_panel(app, pref(dozu_du::DocDefaultsKind::Paper));
    apply_combo_item(app, 5);
    ASSERT_TRUE(app.chrome.ui.page_dialog);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(app.chrome.ui.page_dialog->fields[k].text, c.texts[k]) << k;
    EXPECT_EQ(*app.prefs.doc_defaults, prefs);
  }
}

TEST_F(ComboPanels, TypedColourSetsTheSelectionAndClosesTheList) {
  apply_typed_color(app, false, "00FF00");  // no document: only closes
  open_doc();
  doc_state::select_whole_document(*app.session.doc);
  open_combo_panel(app, ComboKind::of(Combo::TextColor));
  // The list still holds the short text while the call below is given the full six digits.
  // Applying the colour must clear this text as well as close the list.
  app.chrome.ui.combo.type_ahead.typed = "0f0";
  apply_typed_color(app, false, "00FF00");
  EXPECT_FALSE(app.chrome.ui.combo.open);
  EXPECT_TRUE(app.chrome.ui.combo.type_ahead.typed.empty());
  EXPECT_EQ(marks()->color, "00FF00");
}

// Hue is in degrees, saturation and value run from 0 to 1. Black and white have no hue of their
// own and report 0; magenta must come out as 300 and not as -60. Each result is also turned back
// into hex, which has to give the starting colour exactly.
TEST(ColourPicker, HsvOfColours) {
  const struct {
    dozu_du::Rgba colour;
    dozu_du::Hsv hsv;
  } cases[] = {
      {{0, 0, 0, 255}, {0, 0, 0}},     {{255, 0, 0, 255}, {0, 1, 1}},     {{0, 255, 0, 255}, {120, 1, 1}},
      {{0, 0, 255, 255}, {240, 1, 1}}, {{255, 0, 255, 255}, {300, 1, 1}}, {{255, 255, 255, 255}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    const dozu_du::Hsv hsv = colour_to_hsv(c.colour);
    // The hue is allowed a larger error because it spans 360 degrees, while the other two span 1.
    EXPECT_NEAR(hsv.h, c.hsv.h, 1e-3);
    EXPECT_NEAR(hsv.s, c.hsv.s, 1e-6);
    EXPECT_NEAR(hsv.v, c.hsv.v, 1e-6);
    ColourPicker picker;
    picker.hsv = hsv;
    EXPECT_EQ(dozu_du::parse_hex_color(picker_color_hex(picker)), c.colour) << "round trip";
  }
}

// The picker takes the place of the list it was opened from. Escape drops it and brings the list
// back; Enter applies its colour, closes it and adds the colour to the recent ones.
TEST_F(ComboPanels, PickerTypedShortHexIsAppliedInFull) {
  open_doc();
  doc_state::select_whole_document(*app.session.doc);
  // No highlight: the picker starts black.
  open_color_picker(app, ComboKind::of(Combo::Highlight));
  ASSERT_TRUE(app.chrome.colour_picker);
  EXPECT_EQ(app.chrome.colour_picker->hex.text, "000000");
  EXPECT_EQ(app.chrome.colour_picker->hsv, (dozu_du::Hsv{0, 0, 0}));
  EXPECT_FALSE(app.chrome.ui.combo.open);
  picker_key(app, keys::LogicalKey::key(keys::NamedKey::Escape), false);
  EXPECT_FALSE(app.chrome.colour_picker);
  EXPECT_EQ(app.chrome.ui.combo.open, ComboKind::of(Combo::Highlight)) << "Escape reopens the list";

  open_color_picker(app, ComboKind::of(Combo::TextColor));
  // A three-digit colour has each digit doubled: 1, 2, a become 11, 22, AA. The picker gives the
  // result in upper case without the # sign.
  store_picker_hex(app.frame, app.chrome, dedi_rareravu::textline_new("#12a"));
  EXPECT_EQ(picker_color_hex(*app.chrome.colour_picker), "1122AA");
  // An unreadable text keeps the last colour.
  store_picker_hex(app.frame, app.chrome, dedi_rareravu::textline_new("#12"));
  // Enter applies the colour the picker holds, 1122AA, although the last text handed over was
  // "#12".
  picker_key(app, keys::LogicalKey::key(keys::NamedKey::Enter), false);
  EXPECT_FALSE(app.chrome.colour_picker);
  EXPECT_EQ(marks()->color, "1122AA");
  EXPECT_EQ(app.chrome.recent_colours, std::vector<std::string>{"1122AA"});
  const ui::UiState shown = build_ui_state(app, 0);
  ASSERT_TRUE(shown.toolbar);
  EXPECT_EQ(shown.toolbar->text_color, "1122AA") << "the toolbar's colour bar follows";
}

// A menu or toolbar action taken while the picker's hex field has the
// keyboard applies what was typed there first; the action then runs too.
TEST_F(ComboPanels, AnActionSettlesTheFocusedHexFieldFirst) {
  open_doc();
  doc_state::select_whole_document(*app.session.doc);
  open_color_picker(app, ComboKind::of(Combo::TextColor));
  ASSERT_TRUE(app.chrome.colour_picker);
  // The text is put straight into the field, without store_picker_hex, so the picker's colour has
  // not followed it yet. The 33CC00 checked below can only come from the command settling the
  // field before it runs.
  app.chrome.colour_picker->hex = dedi_rareravu::textline_new("#3c0");
  app.chrome.ui.focus = dozu_du::WidgetId::plain(dozu_du::WidgetKind::PickerHex);
  dispatch_command(app, keys::cmd::toggle_mark(keys::MarkKind::Bold), kNow);
  EXPECT_FALSE(app.chrome.colour_picker);
  EXPECT_EQ(marks()->color, "33CC00");
  EXPECT_EQ(marks()->bold, velm_doc::MarkState::All);

  // Without the keyboard in the field, an unapplied text stays unapplied.
  open_color_picker(app, ComboKind::of(Combo::TextColor));
  app.chrome.colour_picker->hex = dedi_rareravu::textline_new("#ff0000");
  app.chrome.ui.focus.reset();
  dispatch_command(app, keys::cmd::toggle_mark(keys::MarkKind::Italic), kNow);
  // The italic command leaves the colour from the first half of the test in place, since #ff0000
  // was never settled.
  EXPECT_EQ(marks()->color, "33CC00");
}

// After eight colours the list is full, from 888888 down to 111111. Using 222222 again moves it to
// the front without lengthening the list, and 999999 then pushes out the oldest, 111111. The
// leading # of the last colour is not stored. No document is open, so the list is kept even when
// there is no text to colour.
TEST_F(ComboPanels, RecentColoursMostRecentFirstAtMostEight) {
  for (const char* colour : {"111111", "222222", "333333", "444444", "555555", "666666", "777777", "888888",
                             "222222", "#999999"}) {
    open_color_picker(app, ComboKind::of(Combo::TextColor));
    apply_picker_color(app, colour);
  }
  EXPECT_EQ(app.chrome.recent_colours, (std::vector<std::string>{"999999", "222222", "888888", "777777",
                                                                 "666666", "555555", "444444", "333333"}));
}

}  // namespace
}  // namespace viewer::shell
