// Toolbar slots, combo rows and the colour tables.
#include <gtest/gtest.h>

#include <set>

#include <dozu_du/palette.hpp>
#include <dozu_du/palette_picker.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/ui/colour_rows.hpp"
#include "viewer/ui/combo_rows.hpp"
#include "viewer/ui/menu_tree.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace {

using namespace viewer::ui;
namespace keys = viewer::keys;
namespace i18n = viewer::i18n;
using keys::Combo;
using keys::ComboKind;

// The expected texts are built from the string tables, so rewording a translation does not break
// the test; only the choice of string and the form of the chord are fixed here.
TEST(ToolbarSlots, Labels) {
  const auto& en = i18n::strings_en();
  const auto& vi = i18n::strings_vi();
  struct Case {
    ToolbarSlot slot;
    const i18n::Strings* strings;
    std::string label;
  };
  // Slots with a keyboard shortcut get the chord in brackets after the name, and the others get
  // the bare name. Each list arrow repeats the label of the button it belongs to.
  const Case cases[] = {
      {ToolbarSlot::Bold, &en, en.menu.format_bold + " (Ctrl+B)"},
      {ToolbarSlot::Undo, &en, en.menu.edit_undo + " (Ctrl+Z)"},
      {ToolbarSlot::SizeDown, &en, en.menu.format_smaller + " (Ctrl+[)"},
      {ToolbarSlot::IndentDec, &en, en.para.indent_decrease},
      {ToolbarSlot::Numbering, &en, en.menu.format_list_numbering},
      {ToolbarSlot::NumberingArrow, &en, en.menu.format_list_numbering},
      {ToolbarSlot::Bullets, &en, en.menu.format_list_bullets},
      {ToolbarSlot::BulletsArrow, &en, en.menu.format_list_bullets},
      {ToolbarSlot::Table, &en, en.cmd.table.insert_table},
      {ToolbarSlot::FontCombo, &en, en.ui.tooltip_font},
      {ToolbarSlot::Overflow, &vi, vi.para.more},
      {ToolbarSlot::Multilevel, &en, en.menu.format_list_multilevel},
      {ToolbarSlot::SheetBold, &en, en.sheet.tool_bold + " (Ctrl+B)"},
      {ToolbarSlot::SheetRedo, &en, en.sheet.tool_redo + " (Ctrl+Shift+Z)"},
      {ToolbarSlot::SheetPrint, &en, en.sheet.tool_print},
      {ToolbarSlot::SheetHideToolbar, &vi, vi.sheet.tool_hide_toolbar},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toolbar_slot_label(c.slot, *c.strings, true), c.label) << dozu_du::tool_id_name(c.slot);
  // The last argument picks the chord style: true writes "Ctrl+B", false writes the Command sign
  // directly before the letter, without a plus.
  EXPECT_EQ(toolbar_slot_label(ToolbarSlot::Bold, en, false), en.menu.format_bold + " (\u2318B)");
  // The Vietnamese template wraps the chord.
  EXPECT_EQ(toolbar_slot_label(ToolbarSlot::Italic, vi, true),
            i18n::fill_template(vi.ui.tooltip_with_shortcut,
                                {{"name", vi.menu.format_italic}, {"keys", "Ctrl+I"}}));
}

// Walks the slot numbers from 0 to `kToolbarSlotCount` - 1, so a slot added to the enum and the
// count but not to the label or command tables shows up here, with its number in the failure
// message.
TEST(ToolbarSlots, EverySlotHasALabelAndItsOwnAction) {
  std::vector<keys::MenuAction> actions;
  for (std::size_t k = 0; k < keys::kToolbarSlotCount; ++k) {
    const auto slot = static_cast<ToolbarSlot>(k);
    EXPECT_TRUE(toolbar_slot_label(slot, i18n::strings_en(), true).has_value()) << k;
    // Every action is compared with all the earlier ones, which needs nothing but equality from
    // `MenuAction`. Two slots bound to the same action fail at the later one.
    const keys::MenuAction action = toolbar_slot_command(slot);
    // The arrows share their button's label, not its action.
    for (const auto& earlier : actions) EXPECT_FALSE(earlier == action) << k;
    actions.push_back(action);
  }
  // The toolbar button must run the very action stored in the menu bar, so the expected value is
  // read from the menu tree. The path 3, 0, 0 is positional: adding or moving menu entries ahead
  // of that item means changing it here too.
  EXPECT_EQ(toolbar_slot_command(ToolbarSlot::Bold), menu_item_at_path(menu_bar(),
                                                                       [] {
                                                                         MenuPath p;
                                                                         p.depth = 3;
                                                                         p.idx = {3, 0, 0, 0};
                                                                         return p;
                                                                       }())
                                                         ->action);
}

// The starting point of most combo tests: English, with every other field at its default, so there
// is no selection until a test sets one.
ComboContext english() {
  ComboContext context;
  context.english = true;
  return context;
}

std::vector<std::string> labels(const std::vector<ComboRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.label);
  return out;
}

// Collects every marked row, not just the first, so comparing with a one-element vector also
// proves that no second row is marked.
std::vector<std::size_t> marked(const std::vector<ComboRow>& rows) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (rows[k].selected) out.push_back(k);
  return out;
}

// Fixes the layout of the colour list: row 0 for no colour, rows 1 to 10 for the standard colours
// and rows 11 to 70 for the shades, 1 + 10 + 60 = 71 in all.
TEST(ComboRows, SeventyOneColourRows) {
  const auto& en = i18n::strings_en();
  const auto rows = combo_rows(english(), ComboKind::of(Combo::TextColor), {});
  ASSERT_EQ(rows.size(), 71u);
  // The count comes from a separate function that builds no rows, so it has to be kept in step
  // with `combo_rows`.
  EXPECT_EQ(combo_row_count(english(), ComboKind::of(Combo::Highlight), 0), 71u);
  EXPECT_EQ(rows[0].label, en.color.none);
  EXPECT_EQ(rows[1].label, en.color.black);
  EXPECT_EQ(rows[10].label, en.color.white);
  EXPECT_EQ(rows[11].label,
            i18n::fill_template(en.color.shade_name,
                                {{"base", en.color.grey_light}, {"step", en.color.lighter}, {"n", "3"}}));
  // The last shade is the darkest pink. Its hex value, checked at the end of this test, works out
  // per channel as 208 * 0.45 = 93.6, rounded to 94 (5E); 24 * 0.45 = 10.8, to 11 (0B); and 132 *
  // 0.45 = 59.4, to 59 (3B).
  EXPECT_EQ(rows[70].label,
            i18n::fill_template(en.color.shade_name,
                                {{"base", en.color.pink}, {"step", en.color.darker}, {"n", "3"}}));
  // Row 41 lies 30 rows after row 11 and names the same base colour, now darker: three lighter
  // steps of ten colours each come before the first darker one.
  EXPECT_EQ(rows[41].label,
            i18n::fill_template(en.color.shade_name,
                                {{"base", en.color.grey_light}, {"step", en.color.darker}, {"n", "1"}}));
  // Labels must differ from each other, or two rows could not be told apart by name.
  const auto all = labels(rows);
  const std::set<std::string> unique(all.begin(), all.end());
  EXPECT_EQ(unique.size(), 71u);
  // Row 0 has no hex value because it stands for no colour. Row 71, one past the end, also gives
  // none, so an index that is too large is answered and not read from the table.
  EXPECT_EQ(picker_row_hex(0), std::nullopt);
  EXPECT_EQ(picker_row_hex(1), "1F2328");
  EXPECT_EQ(picker_row_hex(10), "FFFFFF");
  EXPECT_EQ(picker_row_hex(11), dozu_du::colour_grid_entries()[0].hex);
  EXPECT_EQ(picker_row_hex(71), std::nullopt);
  // Pink darkened by 0.55: D01884 -> each channel times 0.45, rounded.
  EXPECT_EQ(picker_row_hex(70), "5E0B3B");
}

// A missing selection and the value "AUTO" both mark row 0. A colour that matches no row marks
// nothing at all, so the list never claims "none" for text that does have a colour.
TEST(ComboRows, ColourMarks) {
  ComboContext context = english();
  EXPECT_EQ(marked(combo_rows(context, ComboKind::of(Combo::TextColor), {})), std::vector<std::size_t>{0});
  context.selection = SelectionSummary{};
  context.selection->text_color = "AUTO";
  EXPECT_EQ(marked(combo_rows(context, ComboKind::of(Combo::TextColor), {})), std::vector<std::size_t>{0});
  // The comparison is exact, including case: lower-case "d93025" finds no row, while "D93025"
  // marks row 2.
  context.selection->text_color = "d93025";
  EXPECT_TRUE(marked(combo_rows(context, ComboKind::of(Combo::TextColor), {})).empty());
  context.selection->text_color = "D93025";
  EXPECT_EQ(marked(combo_rows(context, ComboKind::of(Combo::TextColor), {})), std::vector<std::size_t>{2});
  context.selection->highlight = "FFFFFF";
  EXPECT_EQ(marked(combo_rows(context, ComboKind::of(Combo::Highlight), {})), std::vector<std::size_t>{10});
  // A combo that does not deal in colours has no selection colour to report.
  EXPECT_EQ(selection_color_hex(context, ComboKind::of(Combo::Font)), std::nullopt);
}

// One colour table behind the menus, the colour lists, the preference
// swatches and the picker.
TEST(ComboRows, OneSetOfColours) {
  const auto swatches = standard_swatches();
  ASSERT_EQ(swatches.size(), dozu_du::kPickerStandardColors.size());
  for (std::size_t k = 0; k < swatches.size(); ++k) {
    EXPECT_EQ(swatches[k].hex, dozu_du::kPickerStandardColors[k]);
    // The same swatch sits at a different offset in each place: swatch 0 is picker row 1, since
    // row 0 means no colour, and entry 2 of the submenu at path 3, 1. An entry added at the top of
    // either list shifts these numbers.
    EXPECT_EQ(picker_row_hex(k + 1), swatches[k].hex);
    MenuPath p;
    p.depth = 3;
    p.idx = {3, 1, static_cast<std::uint8_t>(k + 2), 0};
    const MenuRow* row = menu_item_at_path(menu_bar(), p);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::get<keys::Command>(*row->action).hex, std::string(swatches[k].hex));
    EXPECT_EQ(row->label, swatches[k].name);
  }
  // Rows 1 to 70 must hold 70 different values. A shade equal to a standard colour would make the
  // set smaller, and a selected colour could then match two rows.
  std::set<std::string_view> hexes;
  for (std::size_t row = 1; row < kColourRowCount; ++row) hexes.insert(*picker_row_hex(row));
  EXPECT_EQ(hexes.size(), 70u);
  const auto& en = i18n::strings_en();
  EXPECT_EQ(swatch_color_name(en, "FFFFFF"), en.color.white);
  // An unknown value is shown as it was given, with a hash sign in front. Lower-case "ffffff"
  // counts as unknown because the lookup is case-sensitive.
  EXPECT_EQ(swatch_color_name(en, "ffffff"), "#ffffff");
  EXPECT_EQ(shade_bases()[0].name(en), en.color.grey_light);
  EXPECT_EQ(shade_bases()[2].hex, swatches[1].hex);
}

TEST(ComboRows, ListsAndMarks) {
  ComboContext vi = english();
  vi.english = false;
  // Only the first five of the seven rows are multiples written as numbers, so those alone are
  // compared for the decimal sign: a comma in Vietnamese, a point in English.
  EXPECT_EQ(labels(combo_rows(vi, ComboKind::of(Combo::LineSpacing), {})).size(), 7u);
  const auto vi_spacing = labels(combo_rows(vi, ComboKind::of(Combo::LineSpacing), {}));
  EXPECT_EQ(std::vector<std::string>(vi_spacing.begin(), vi_spacing.begin() + 5),
            (std::vector<std::string>{"1", "1,15", "1,25", "1,5", "2"}));
  const auto en_spacing = labels(combo_rows(english(), ComboKind::of(Combo::LineSpacing), {}));
  EXPECT_EQ(std::vector<std::string>(en_spacing.begin(), en_spacing.begin() + 5),
            (std::vector<std::string>{"1", "1.15", "1.25", "1.5", "2"}));

  ComboContext context = english();
  // No document: only the body style row.
  EXPECT_EQ(marked(combo_rows(context, ComboKind::of(Combo::ParaStyle), {})), std::vector<std::size_t>{0});
  EXPECT_TRUE(marked(combo_rows(context, ComboKind::of(Combo::Size), {})).empty());
  EXPECT_TRUE(marked(combo_rows(context, ComboKind::of(Combo::LineSpacing), {})).empty());
  context.selection = SelectionSummary{};
  // With several paragraph styles in the selection no row is marked, not even the body style that
  // is marked when there is no selection.
  context.selection->mixed_styles = true;
  EXPECT_TRUE(marked(combo_rows(context, ComboKind::of(Combo::ParaStyle), {})).empty());
  context.selection->mixed_styles = false;
  context.selection->heading = true;
  // The body style is row 0, so heading level 2 lands on row 2.
  context.selection->heading_level = 2;
  context.selection->para_style_id = "Heading2";
  // The size is in half-points, so 36 means 18 points, which is row 9 of the size list.
  context.selection->size_half_points = 36;
  // The preset number is itself the row index: 3 marks the fourth row, "1.5" in the English list
  // above.
  context.selection->line_spacing_preset = 3;
  EXPECT_EQ(marked(combo_rows(context, ComboKind::of(Combo::ParaStyle), {})), std::vector<std::size_t>{2});
  EXPECT_EQ(marked(combo_rows(context, ComboKind::of(Combo::Size), {})), std::vector<std::size_t>{9});
  EXPECT_EQ(marked(combo_rows(context, ComboKind::of(Combo::LineSpacing), {})), std::vector<std::size_t>{3});
  context.zoom_percent = 125;
  EXPECT_EQ(marked(combo_rows(context, ComboKind::of(Combo::StatusZoom), {})), std::vector<std::size_t>{3});

  const auto para = combo_rows(context, ComboKind::of(Combo::ParaStyle), {});
  // The first row that starts with the typed text wins, here the first heading. Empty text matches
  // nothing, although every label starts with it.
  EXPECT_EQ(type_ahead_match(para, "He"), 1u);
  EXPECT_EQ(type_ahead_match(para, ""), std::nullopt);
  EXPECT_EQ(type_ahead_match(para, "zz"), std::nullopt);
}

TEST(ComboRows, OverflowListsHiddenSlots) {
  // The hidden slots become rows one for one and in the given order. The overflow slot is passed
  // in on purpose: it is not filtered out, so leaving it off the list is up to the caller.
  const std::vector<ToolbarSlot> hidden = {ToolbarSlot::Checkbox, ToolbarSlot::Table, ToolbarSlot::Overflow};
  const auto rows = combo_rows(english(), ComboKind::of(Combo::Overflow), hidden);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].label, i18n::strings_en().menu.format_list_checkbox);
  EXPECT_EQ(rows[1].label, i18n::strings_en().cmd.table.insert_table);
  EXPECT_TRUE(combo_rows(english(), ComboKind::of(Combo::Overflow), {}).empty());
  EXPECT_EQ(combo_row_count(english(), ComboKind::of(Combo::Overflow), 0), 0u);
}

TEST(ComboRows, PreferencePickers) {
  using dozu_du::DocDefaultsKind;
  ComboContext context = english();
  const auto pref = [](DocDefaultsKind kind, std::uint8_t level = 0) {
    return ComboKind::pref_picker({kind, level});
  };
  EXPECT_EQ(marked(combo_rows(context, pref(DocDefaultsKind::Paper), {})), std::vector<std::size_t>{0});
  // A custom paper size marks row 5, which is also the row that opens the custom page dialog in
  // the checks below.
  context.prefs.paper_custom = std::array<std::uint32_t, 2>{10000, 12000};
  EXPECT_EQ(marked(combo_rows(context, pref(DocDefaultsKind::Paper), {})), std::vector<std::size_t>{5});
  // Stored margin names are matched without regard to case or surrounding spaces, so " NARROW "
  // still marks row 2.
  context.prefs.margins = " NARROW ";
  EXPECT_EQ(combo_rows(context, pref(DocDefaultsKind::Margins), {}).size(), 5u);
  EXPECT_EQ(marked(combo_rows(context, pref(DocDefaultsKind::Margins), {})), std::vector<std::size_t>{2});
  // The margins list has no custom row, so custom margins leave it without a mark, even though a
  // named value is still set.
  context.prefs.margins_custom = std::array<std::uint32_t, 4>{1, 2, 3, 4};
  EXPECT_TRUE(marked(combo_rows(context, pref(DocDefaultsKind::Margins), {})).empty());
  // Only the paper picker's custom row opens the custom page dialog.
  EXPECT_TRUE(pref_row_opens_custom_page({DocDefaultsKind::Paper, 0}, 5));
  EXPECT_FALSE(pref_row_opens_custom_page({DocDefaultsKind::Paper, 0}, 4));
  EXPECT_FALSE(pref_row_opens_custom_page({DocDefaultsKind::Margins, 0}, 5));
  EXPECT_FALSE(pref_row_opens_custom_page({DocDefaultsKind::Margins, 0}, 4));

  // Heading levels count from 1 and level n reads entry n - 1, so level 0 has no entry. Both
  // levels must still give the full list with its first row marked. The level is printed as an int
  // because a `uint8_t` would come out as a character.
  for (const std::uint8_t level : {0, 7}) {
    const auto rows = combo_rows(context, pref(DocDefaultsKind::HeadingSize, level), {});
    EXPECT_EQ(rows.size(), 19u);
    EXPECT_EQ(marked(rows), std::vector<std::size_t>{0}) << int(level);
  }
  // Entry 1 belongs to level 2. The value 36 is row 9 in the plain size list but row 10 here,
  // because this list puts one extra row before the sizes.
  context.prefs.heading_sizes[1] = 36;
  EXPECT_EQ(marked(combo_rows(context, pref(DocDefaultsKind::HeadingSize, 2), {})),
            std::vector<std::size_t>{10});
  // The choice is stored for level 1 only, so level 2 must stay on row 0.
  context.prefs.heading_colors[0] = viewer::settings::HeadingChoice::with_value("1A56C4");
  EXPECT_EQ(marked(combo_rows(context, pref(DocDefaultsKind::HeadingColorLevel, 1), {})),
            std::vector<std::size_t>{8});
  EXPECT_EQ(marked(combo_rows(context, pref(DocDefaultsKind::HeadingColorLevel, 2), {})),
            std::vector<std::size_t>{0});
  const auto first_line = labels(combo_rows(context, pref(DocDefaultsKind::FirstLine), {}));
  EXPECT_EQ(first_line[1], "1.27 cm");
}

// Opening a list highlights its first row, or nothing when it has no rows, since an index of 0
// would then point at no row. Text typed earlier is kept by the opening itself.
TEST(ComboRows, OpenCombo) {
  ComboState state;
  state.type_ahead = dozu_du::type_ahead_new("zzz", 5);
  open_combo(state, ComboKind::of(Combo::Font), 0);
  EXPECT_EQ(state.highlight, std::nullopt);
  EXPECT_EQ(state.type_ahead.typed, "zzz");
  open_combo(state, ComboKind::of(Combo::Size), 18);
  EXPECT_EQ(state.highlight, 0u);
  EXPECT_EQ(state.open, ComboKind::of(Combo::Size));
}

}  // namespace
