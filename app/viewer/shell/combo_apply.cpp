/*
 * Turns a press on an open combo panel, or a chosen row, into its effect. combo_panel_click finds
 * the widget under the pointer in the last painted frame and passes list rows to apply_combo_item,
 * which reads what it needs from the open panel, closes it and then acts by combo kind. Character
 * formatting goes straight to the selection as marks, many other choices go through the command
 * dispatcher, and preference rows are written to the stored document defaults. Row numbers are
 * positions in the displayed list, so fixed leading rows shift the index into the table behind it.
 */
#include "viewer/shell/combo_apply.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>

#include <dozu_du/combo.hpp>
#include <velm_doc/history.hpp>

#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/colour_picker.hpp"
#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/relayout.hpp"
#include "viewer/shell/table_theme.hpp"
#include "viewer/ui/colour_rows.hpp"
#include "viewer/ui/combo_rows.hpp"
#include "viewer/ui/list_actions.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::shell {

namespace {

using dozu_du::DocDefaultsKind;
using keys::Combo;

// A twip is 1/1440 inch, so this is 1440 divided by 2.54.
constexpr double kTwipsPerCm = 566.9291338582677;

// A mark change on the open document's selection, or on the typing format
// at a caret; laid out again when it changed.
void apply_marks(AppState& app, const velm_doc::RunMarks& change) {
  // Checked here for all callers: with no document or a read-only one the change is dropped
  // without a message.
  if (!app.session.doc || !app.session.doc->editable()) return;
  if (doc_state::apply_mark_to_selection(*app.session.doc, change)) relayout_and_refresh(app);
}

void dispatch_now(AppState& app, const keys::MenuAction& action) {
  dispatch_command(app, action, std::chrono::steady_clock::now());
}

// The font of row `row` of the filtered list.
std::optional<std::string> filtered_font(const Chrome& chrome, const Prefs& prefs, std::size_t row) {
  // Rows count within the list as currently filtered, so the same row can mean another font once
  // the filter changes. A row past the end, as in a list filtered down to nothing, gives none.
  const std::vector<std::string_view> names = ui::filtered_fonts(combo_context(chrome, prefs));
  if (row >= names.size()) return std::nullopt;
  return std::string(names[row]);
}

void open_custom_page_dialog(Chrome& chrome, const Prefs& app_prefs) {
  const settings::DocDefaultsPrefs prefs =
      app_prefs.doc_defaults ? *app_prefs.doc_defaults : settings::default_doc_settings();
  const settings::MarginsPreset& margins =
      settings::kMarginsPresets[settings::parse_margins_choice(prefs.margins)];
  // The dialog's order is top, bottom, left, right, while custom margins are stored as top, right,
  // bottom, left; hence the indexes 0, 2, 3, 1 below.
  std::array<std::uint32_t, 4> m = {margins.top, margins.bottom, margins.left, margins.right};
  if (prefs.margins_custom) {
    const auto& c = *prefs.margins_custom;  // top, right, bottom, left
    m = {c[0], c[2], c[3], c[1]};
  }
  const settings::PaperPreset& paper = settings::kPaperPresets[settings::parse_paper_choice(prefs.paper)];
  std::array<std::uint32_t, 2> size = {paper.width, paper.height};
  // Custom margins and a custom paper size each override their preset, independently of one
  // another.
  if (prefs.paper_custom) size = *prefs.paper_custom;
  std::array<double, 6> values{};
  // Slots 0 to 3 hold the margins in centimetres, so 1440 twips show as 2.54. The stored values
  // are unsigned, so only the upper bound needs enforcing.
  for (std::size_t k = 0; k < 4; ++k) values[k] = std::min(m[k] / kTwipsPerCm, 55.88);
  // Slots 4 and 5 hold paper width and height, which also have a lower bound, so the dialog never
  // opens with a size of zero.
  for (std::size_t k = 0; k < 2; ++k) values[4 + k] = std::clamp(size[k] / kTwipsPerCm, 0.254, 55.88);
  // The number fields are filled with the decimal separator of the current interface language.
  chrome.ui.page_dialog =
      ui::custom_page_group(values, ui::decimal_separator(i18n::current_lang() == i18n::Lang::En));
}

// The preferences row `row` of field `pick` on a copy of the defaults; none
// when the row changes nothing.
std::optional<settings::DocDefaultsPrefs> pref_choice(const Chrome& chrome, const Prefs& app_prefs,
                                                      const dozu_du::DocDefaultsPick& pick, std::size_t row) {
  // Works on a copy, or on the built-in defaults when nothing is stored yet. Nothing is saved
  // here: the caller stores the result, and none means there is nothing to store.
  settings::DocDefaultsPrefs prefs =
      app_prefs.doc_defaults ? *app_prefs.doc_defaults : settings::default_doc_settings();
  const std::span<const std::uint32_t> sizes = ui::font_size_points();
  const std::span<const ui::Swatch> swatches = ui::standard_swatches();
  // Heading levels run from 1 to 6 and their arrays from 0 to 5. A level out of range falls back
  // to index 0, which is never used, because the cases with a level test level_ok first.
  const bool level_ok = pick.level >= 1 && pick.level <= 6;
  const std::size_t level = level_ok ? pick.level - 1U : 0;
  switch (pick.kind) {
    case DocDefaultsKind::Paper:
      if (row >= settings::kPaperPresets.size()) return std::nullopt;
      prefs.paper = std::string(settings::kPaperPresets[row].word);
      // The custom size must go, since it takes precedence over the preset when the page dialog is
      // filled. The margins case does the same.
      prefs.paper_custom.reset();
      return prefs;
    case DocDefaultsKind::Orientation:
      if (row > 1) return std::nullopt;
      prefs.landscape = row == 1;
      return prefs;
    case DocDefaultsKind::Margins:
      if (row >= settings::kMarginsPresets.size()) return std::nullopt;
      prefs.margins = std::string(settings::kMarginsPresets[row].word);
      prefs.margins_custom.reset();
      return prefs;
    case DocDefaultsKind::Font: {
      std::optional<std::string> font = filtered_font(chrome, app_prefs, row);
      if (!font) return std::nullopt;
      prefs.font = std::move(*font);
      return prefs;
    }
    case DocDefaultsKind::Size:
      if (row >= sizes.size()) return std::nullopt;
      // The list is in points and the setting in half-points: 12 is stored as 24.
      prefs.size_half_pt = sizes[row] * 2;
      return prefs;
    case DocDefaultsKind::LineSpacing:
      if (row >= settings::kLineSpacingPresets.size()) return std::nullopt;
      prefs.line = std::string(settings::kLineSpacingPresets[row].word);
      return prefs;
    case DocDefaultsKind::FirstLine:
      if (row > 1) return std::nullopt;
      prefs.first_line = row == 1;
      return prefs;
    case DocDefaultsKind::HeadingFont: {
      // Row 0 clears the heading font, so fonts start at row 1 and row 3 is the third font of the
      // filtered list.
      if (row == 0) {
        prefs.heading_font.reset();
        return prefs;
      }
      std::optional<std::string> font = filtered_font(chrome, app_prefs, row - 1);
      if (!font) return std::nullopt;
      prefs.heading_font = std::move(font);
      return prefs;
    }
    case DocDefaultsKind::HeadingSize:
      // A row equal to sizes.size() is valid, because row 0 clears the size and pushes the table
      // down by one.
      if (!level_ok || row > sizes.size()) return std::nullopt;
      prefs.heading_sizes[level] = row == 0 ? std::nullopt : std::optional<std::uint32_t>(sizes[row - 1] * 2);
      return prefs;
    case DocDefaultsKind::HeadingColor:
      if (row > swatches.size()) return std::nullopt;
      prefs.heading_color = row == 0 ? std::nullopt : std::optional<std::string>(swatches[row - 1].hex);
      return prefs;
    case DocDefaultsKind::HeadingFontLevel: {
      if (!level_ok) return std::nullopt;
      // Two fixed rows come first: 0 follows the shared heading choice and 1 the Word theme. Fonts
      // start at row 2, which is index 0 of the filtered list.
      if (row < 2) {
        prefs.heading_fonts[level] =
            row == 0 ? settings::HeadingChoice::as_shared() : settings::HeadingChoice::word_theme();
        return prefs;
      }
      std::optional<std::string> font = filtered_font(chrome, app_prefs, row - 2);
      if (!font) return std::nullopt;
      prefs.heading_fonts[level] = settings::HeadingChoice::with_value(std::move(*font));
      return prefs;
    }
    case DocDefaultsKind::HeadingColorLevel:
      // The same two leading rows as for the level's font, hence two more rows than swatches; row
      // 2 is the first swatch.
      if (!level_ok || row >= swatches.size() + 2) return std::nullopt;
      prefs.heading_colors[level] =
          row == 0   ? settings::HeadingChoice::as_shared()
          : row == 1 ? settings::HeadingChoice::word_theme()
                     : settings::HeadingChoice::with_value(std::string(swatches[row - 2].hex));
      return prefs;
  }
  return std::nullopt;
}

}  // namespace

// True means the press is used up; false lets the caller carry on with it.
bool combo_panel_click(AppState& app, float x, float y) {
  if (!app.chrome.ui.combo.open) return false;
  // Without a session there is no painted frame to test the point against, so the press just
  // closes the panel.
  if (!app.chrome.session) {
    close_combo_panel(app);
    return true;
  }
  const std::optional<dozu_du::WidgetId> hit = dozu_du::frame_topmost_hit(app.chrome.session->frame, x, y);
  DocSizeTarget target(app);
  // The size field accepts a missing target, which is what it gets when no document is open.
  ui::SizeTarget* size_target = app.session.doc ? &target : nullptr;
  if (hit) {
    switch (hit->kind()) {
      case dozu_du::WidgetKind::Tool:
        // Ends the size field's editing first, then leaves the press to the tool underneath.
        ui::close_size_field(app.chrome.ui.size_box, size_target);
        return false;
      case dozu_du::WidgetKind::ComboItem:
        apply_combo_item(app, static_cast<std::size_t>(hit->index()));
        return true;
      case dozu_du::WidgetKind::ComboSearch:
        // Taken without effect, so that a press in the search box does not fall through to the
        // close at the end.
        return true;
      case dozu_du::WidgetKind::ComboNumberField:
        size_field_click(app.frame, app.chrome, 0, x, y);
        return true;
      case dozu_du::WidgetKind::ComboNumberDec:
      case dozu_du::WidgetKind::ComboNumberInc:
        ui::step_size_field(app.chrome.ui.size_box, size_target,
                            hit->kind() == dozu_du::WidgetKind::ComboNumberInc ? 1 : -1);
        request_redraw(app.frame);
        return true;
      case dozu_du::WidgetKind::ComboMoreColors:
        open_color_picker(app, *app.chrome.ui.combo.open);
        return true;
      default:
        break;
    }
  }
  // Reached by a press on no region or on a widget not handled above. It closes the panel and is
  // still used up, so it does not also act on what lies beneath.
  close_combo_panel(app);
  return true;
}

void apply_combo_item(AppState& app, std::size_t row) {
  if (!app.chrome.ui.combo.open) return;
  // The kind, the font and the overflow slot are all taken before the panel closes, because they
  // are read from its open state, its filter and its painted frame. Anything new that depends on
  // the open panel belongs above close_combo_panel too.
  const keys::ComboKind kind = *app.chrome.ui.combo.open;
  const std::optional<std::string> font =
      kind.combo == Combo::Font ? filtered_font(app.chrome, app.prefs, row) : std::nullopt;
  // The overflow list's slots are those of the frame the press was made on.
  std::optional<keys::ToolbarSlot> slot;
  // A row beyond the painted codes leaves the slot empty; the panel then closes and no command
  // runs.
  if (kind.combo == Combo::Overflow && app.chrome.session &&
      row < app.chrome.session->frame.combo_codes.size())
    slot = static_cast<keys::ToolbarSlot>(app.chrome.session->frame.combo_codes[row]);
  close_combo_panel(app);
  const std::span<const std::uint32_t> sizes = ui::font_size_points();
  velm_doc::RunMarks change;
  switch (kind.combo) {
    case Combo::Font:
      if (!font) return;
      change.font = *font;
      apply_marks(app, change);
      return;
    case Combo::Size:
      if (row >= sizes.size()) return;
      // Points to half-points, as in the preferences: 11 becomes 22.
      change.size = sizes[row] * 2;
      apply_marks(app, change);
      return;
    case Combo::TextColor:
    case Combo::Highlight: {
      // A row without a hex of its own sets "auto", the value list_colour in the picker reads as
      // no highlight colour.
      const std::optional<std::string_view> hex = ui::picker_row_hex(row);
      (kind.combo == Combo::TextColor ? change.color : change.fill) = hex ? std::string(*hex) : "auto";
      apply_marks(app, change);
      return;
    }
    case Combo::ParaStyle:
      // Row 0 is body text and rows 1 to 6 are the heading levels of the same number.
      if (row > 6 || !app.session.doc) return;
      dispatch_now(app, keys::cmd::set_para_style(
                            row == 0 ? keys::FontRole::body()
                                     : keys::FontRole::heading_level(static_cast<std::uint8_t>(row))));
      return;
    case Combo::LineSpacing:
      // Rows 0 to 4 are cast straight to LineSpacing, so the list must keep the order of that
      // enum. Rows 5 and 6 are no spacings but toggle the space before and after the paragraph.
      if (row < 5) {
        if (app.session.doc)
          dispatch_now(app, keys::cmd::set_line_spacing(static_cast<keys::LineSpacing>(row)));
      } else if (row < 7) {
        dispatch_now(app, keys::cmd::toggle_para_space(row == 5 ? keys::ParaSpaceSide::Before
                                                                : keys::ParaSpaceSide::After));
      }
      return;
    case Combo::Overflow:
      if (slot) dispatch_now(app, ui::toolbar_slot_command(*slot));
      return;
    case Combo::StatusLang:
      if (row < 2)
        dispatch_now(app, keys::panel::set_lang(row == 0 ? dozu_du::UiLang::Vi : dozu_du::UiLang::En));
      return;
    case Combo::StatusZoom:
      if (row < ui::zoom_presets().size())
        dispatch_now(app, keys::cmd::zoom_to(static_cast<float>(ui::zoom_presets()[row]) / 100.0f));
      return;
    case Combo::ColorTheme:
      store_theme_choice(app.frame, app.prefs, row);
      return;
    case Combo::TableSize:
      // The size grid is numbered ten cells to a line, and both numbers count from 1: row 23 gives
      // 3 and 4, row 0 gives 1 and 1.
      dispatch_now(
          app, keys::panel::table(keys::TableAction::insert_new(static_cast<std::uint8_t>(row / 10 + 1),
                                                                static_cast<std::uint8_t>(row % 10 + 1))));
      return;
    case Combo::NumberingLib:
    case Combo::BulletLib: {
      const std::span<const ui::NumberingLibraryEntry> entries =
          kind.combo == Combo::NumberingLib ? ui::numbering_library_choices() : ui::bullet_library();
      if (row >= entries.size()) return;
      // An entry with a style applies that list. One without a style stands for no list and takes
      // the list off the paragraphs instead.
      if (entries[row].style) {
        dispatch_now(app, keys::panel::apply_list(*entries[row].style));
      } else if (app.session.doc && app.session.doc->editable() && app.session.doc->doc) {
        // With no text selected both ends are the caret, so the removal works from that one
        // position.
        const auto range = doc_state::text_range(*app.session.doc);
        const velm_doc::TextPos from = range ? range->first : app.session.doc->caret;
        const velm_doc::TextPos to = range ? range->second : app.session.doc->caret;
        if (ui::remove_list_from_selection(*app.session.doc->doc, from, to)) relayout_and_refresh(app);
      }
      return;
    }
    case Combo::Pref:
      // Asked first, because the row for a custom page opens a dialog and is not a value
      // pref_choice could store.
      if (ui::pref_row_opens_custom_page(kind.pref, row)) {
        open_custom_page_dialog(app.chrome, app.prefs);
      } else if (const std::optional<settings::DocDefaultsPrefs> prefs =
                     pref_choice(app.chrome, app.prefs, kind.pref, row)) {
        store_doc_defaults(app.prefs, *prefs);
      }
      // Redraws in each case, even when the row changed nothing.
      request_redraw(app.frame);
      return;
  }
}

// Applies a colour directly, without the picker and without adding it to the recent colours.
void apply_typed_color(AppState& app, bool highlight, std::string hex) {
  velm_doc::RunMarks change;
  (highlight ? change.fill : change.color) = std::move(hex);
  // Closes the list whether or not the colour can be applied; apply_marks still refuses a document
  // that is not editable.
  ui::close_combo(app.chrome.ui.combo);
  app.chrome.ui.combo.type_ahead = {};
  app.chrome.combo_has_current = false;
  if (app.session.doc) apply_marks(app, change);
  request_redraw(app.frame);
}

}  // namespace viewer::shell
