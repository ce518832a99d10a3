/*
 * Opens and closes the drop-down panel and works out what it shows: how many rows fit, which row
 * stands for the current state and what context the rows are built from. open_combo_panel clears
 * what the last panel left, finds the current row from the selection, preferences, language or
 * zoom, and places highlight and scroll around it. close_combo_panel passes the size box through
 * close_size_field before dropping it. The panel's state lives in app.chrome.ui, shared with the
 * keyboard handling. DocSizeTarget carries sizes from the box into the document.
 */
#include "viewer/shell/combo_panel.hpp"

#include <algorithm>
#include <cmath>

#include <dozu_du/combo.hpp>
#include <dozu_du/text_field.hpp>
#include <fonts/font_db.hpp>
#include <velm_doc/defaults.hpp>
#include <velm_doc/history.hpp>

#include "viewer/doc_state/editing.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/relayout.hpp"
#include "viewer/shell/table_theme.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/colour_rows.hpp"
#include "viewer/ui/combo_rows.hpp"
#include "viewer/ui/list_actions.hpp"
#include "viewer/ui/painter/painter.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::shell {

namespace {

using dozu_du::DocDefaultsKind;
using keys::Combo;

// True for the font list itself and for the preference lists that choose a font. The answer
// decides whether family names are loaded on opening and whether a row is given up for the text
// field.
bool is_font_list(const keys::ComboKind& kind) {
  if (kind.combo == Combo::Font) return true;
  if (kind.combo != Combo::Pref) return false;
  return kind.pref.kind == DocDefaultsKind::Font || kind.pref.kind == DocDefaultsKind::HeadingFont ||
         kind.pref.kind == DocDefaultsKind::HeadingFontLevel;
}

// Preferences held separately for each heading level, so the level is part of which panel is open.
bool per_level(DocDefaultsKind kind) {
  return kind == DocDefaultsKind::HeadingSize || kind == DocDefaultsKind::HeadingFontLevel ||
         kind == DocDefaultsKind::HeadingColorLevel;
}

// Whether opening `kind` while `open` shows closes it instead.
bool same_panel(const keys::ComboKind& open, const keys::ComboKind& kind) {
  if (open.combo != kind.combo) return false;
  if (kind.combo != Combo::Pref) return true;
  // With the HeadingSize list open for level 1, asking for level 2 switches panels, while asking
  // for level 1 again closes it. For kinds without levels the level is ignored.
  if (open.pref.kind != kind.pref.kind) return false;
  return !per_level(kind.pref.kind) || open.pref.level == kind.pref.level;
}

void load_font_names(Chrome& chrome) {
  // Font files are scanned once and the names kept. An empty result doesn't count as loaded, so
  // the next opening of a font list scans again.
  if (chrome.font_names && !chrome.font_names->empty()) return;
  const std::vector<std::filesystem::path> dirs = fonts::default_font_dirs();
  const fonts::FontDb db = fonts::load_font_files(dirs);
  std::vector<std::string> families;
  families.reserve(db.faces.size());
  // One entry per face, so a family with regular and bold faces is listed twice here;
  // sorted_family_names drops the repeat.
  for (const fonts::FaceInfo& face : db.faces) families.push_back(face.family);
  chrome.font_names = std::make_shared<const std::vector<std::string>>(sorted_family_names(families));
}

// Rows the panel shows at once.
std::size_t visible_rows(const WindowFrame& frame, const keys::ComboKind& kind) {
  // Before a first frame or without a window there is no height to measure, so one row is assumed.
  std::size_t visible = 1;
  if (frame.last_frame && frame.window) {
    const float scale = frame.ui_scale;
    const float pitch = scale * 280.0f / 15.0f + 8.0f * scale;
    if (pitch <= 0.0f) {
      visible = 0;
    } else {
      const float height = static_cast<float>(frame.window->inner_size().second);
      // The list gets 60% of the window height less a margin. At scale 1 the pitch is 26.67, so a
      // window 900 high gives (540 - 8) / 26.67 = 19.95, hence 19 rows.
      const float rows = std::floor((0.6f * height - 8.0f * scale) / pitch);
      // The sign is tested before the cast because converting a negative float to an unsigned type
      // is undefined. A very low window still shows one row.
      visible = std::max<std::size_t>(1, rows > 0.0f ? static_cast<std::size_t>(rows) : 0);
    }
  }
  const bool has_field = kind.combo == Combo::Font || kind.combo == Combo::Size ||
                         (kind.combo == Combo::Pref && is_font_list(kind));
  // The text field takes the place of one row, so 19 becomes 18. Raising the count to 2 first
  // means at least one row remains, even from 0 or 1.
  if (has_field) visible = std::max<std::size_t>(visible, 2) - 1;
  return visible;
}

// The line spacing list's row of a paragraph's line value and rule.
std::optional<std::size_t> line_spacing_row(const velm_doc::ParaProps& para) {
  if (!para.line) return std::nullopt;
  // Presets 0 to 4 are also the row numbers; 5 means the spacing matches none of them.
  const std::uint8_t preset = line_spacing_preset(*para.line, para.line_rule);
  if (preset >= 5) return std::nullopt;
  return preset;
}

// Rounded, not cut off: a zoom of 0.7f times 100 is slightly below 70 and would become 69, and
// current_row compares the result exactly with the presets. The result is at least 1.
std::uint32_t percent_of(const DocSession& session, const WindowFrame& frame) {
  return std::max<std::uint32_t>(
      1,
      static_cast<std::uint32_t>(std::lround(static_cast<double>(effective_zoom(frame, session)) * 100.0)));
}

// Carries the typed text, so rows built from this context depend on type-ahead. Fonts and
// preferences keep their default values until they have been loaded.
ui::ComboContext context_of(const Chrome& chrome, const Prefs& prefs) {
  ui::ComboContext context;
  context.english = i18n::current_lang() == i18n::Lang::En;
  context.typed = chrome.ui.combo.type_ahead.typed;
  if (chrome.font_names) context.fonts = *chrome.font_names;
  if (prefs.doc_defaults) context.prefs = *prefs.doc_defaults;
  return context;
}

// The row that stands for the present state, or nullopt when none does. A missing or read-only
// document counts as no document. marks can only be set when doc is non-null, and the ParaStyle
// case relies on that when it reads doc->doc.
std::optional<std::size_t> current_row(const AppState& app, const keys::ComboKind& kind) {
  const DocState* doc = app.session.doc && app.session.doc->editable() ? app.session.doc.get() : nullptr;
  const std::optional<velm_doc::MarksSummary> marks =
      doc != nullptr ? doc_state::selection_format_state(*doc) : std::nullopt;
  switch (kind.combo) {
    case Combo::Font: {
      if (!marks || !marks->font || !app.chrome.font_names) return std::nullopt;
      // The position is in the full, unfiltered name list. It matches the rows on screen because
      // open_combo_panel clears the typed text before asking.
      const auto at = std::find(app.chrome.font_names->begin(), app.chrome.font_names->end(), *marks->font);
      if (at == app.chrome.font_names->end()) return std::nullopt;
      return static_cast<std::size_t>(at - app.chrome.font_names->begin());
    }
    case Combo::Size: {
      if (!marks || !marks->size) return std::nullopt;
      // The list holds points while the marks hold half-points, so 12 in the list matches a size
      // of 24.
      const std::span<const std::uint32_t> sizes = ui::font_size_points();
      for (std::size_t k = 0; k < sizes.size(); ++k)
        if (sizes[k] * 2 == *marks->size) return k;
      return std::nullopt;
    }
    case Combo::ParaStyle: {
      if (!marks || !marks->para || !marks->para->style_id || !doc->doc) return std::nullopt;
      const std::optional<std::uint8_t> level =
          velm_doc::heading_level_of_style(*doc->doc, *marks->para->style_id);
      // The heading level is the row number itself, so levels 1 to 6 give rows 1 to 6 and anything
      // else gives no row.
      if (!level || *level < 1 || *level > 6) return std::nullopt;
      return *level;
    }
    case Combo::LineSpacing:
      if (!marks || !marks->para) return std::nullopt;
      return line_spacing_row(*marks->para);
    case Combo::Pref: {
      // Preference rows already know whether they are selected, so they are built here just to
      // find the first one marked.
      const std::vector<ui::ComboRow> rows =
          ui::pref_choice_rows(context_of(app.chrome, app.prefs), kind.pref);
      for (std::size_t k = 0; k < rows.size(); ++k)
        if (rows[k].selected) return k;
      return std::nullopt;
    }
    case Combo::ColorTheme:
      // When the theme came from the command line, no row is shown as current.
      if (app.prefs.theme_from_cli) return std::nullopt;
      return app.prefs.theme_index;
    case Combo::StatusLang:
      return i18n::current_lang() == i18n::Lang::En ? 1 : 0;
    case Combo::StatusZoom: {
      const std::uint32_t percent = percent_of(app.session, app.frame);
      const std::span<const std::uint32_t> zooms = ui::zoom_presets();
      for (std::size_t k = 0; k < zooms.size(); ++k)
        if (zooms[k] == percent) return k;
      return std::nullopt;
    }
    case Combo::NumberingLib:
    case Combo::BulletLib: {
      const std::span<const ui::NumberingLibraryEntry> entries =
          kind.combo == Combo::NumberingLib ? ui::numbering_library_choices() : ui::bullet_library();
      // Looks at the caret's paragraph alone, not at the whole selection.
      const std::optional<keys::ListKind> style =
          doc != nullptr && doc->doc ? ui::current_list_style(*doc->doc, doc->caret.para) : std::nullopt;
      for (std::size_t k = 0; k < entries.size(); ++k)
        if (entries[k].style == style) return k;
      return std::nullopt;
    }
    // These panels have no current row; open_combo_panel then highlights row 0 without marking it
    // as current.
    case Combo::TextColor:
    case Combo::Highlight:
    case Combo::Overflow:
    case Combo::TableSize:
      return std::nullopt;
  }
  return std::nullopt;
}

// Read from the session's frame, so it is 0 as long as there is no session.
std::size_t hidden_slot_count(const Chrome& chrome) {
  return chrome.session ? chrome.session->frame.combo_codes.size() : 0;
}

}  // namespace

// Returns the index of the matching preset, or 5 for none. Under the Auto rule the value is in
// 240ths of a line, so "240" is single spacing and "276" is 1.15 lines. A missing rule counts as
// Auto. Values are compared as text, so "0276" would not match.
std::uint8_t line_spacing_preset(std::string_view line, const std::optional<velm_wml::WmlLineRule>& rule) {
  if (rule && rule->value() != velm_wml::LineRule::Auto) return 5;
  static constexpr std::array<std::string_view, 5> kLines = {"240", "276", "300", "360", "480"};
  for (std::size_t k = 0; k < kLines.size(); ++k)
    if (line == kLines[k]) return static_cast<std::uint8_t>(k);
  return 5;
}

bool combo_is_font_list(const keys::ComboKind& kind) { return is_font_list(kind); }
// Paging in combo_keys.cpp uses the same count that set the scroll position on opening, so both
// agree on how many rows are in view.
std::size_t combo_page_rows(const WindowFrame& frame, const keys::ComboKind& kind) {
  return visible_rows(frame, kind);
}
ui::ComboContext combo_context(const Chrome& chrome, const Prefs& prefs) { return context_of(chrome, prefs); }
std::size_t combo_hidden_slots(const Chrome& chrome) { return hidden_slot_count(chrome); }

bool DocSizeTarget::editable() const { return app_.session.doc && app_.session.doc->editable(); }

// Reports 0 while no document is open.
std::uint64_t DocSizeTarget::revision() const { return app_.session.doc ? app_.session.doc->revision() : 0; }

void DocSizeTarget::undo_discard() {
  if (app_.session.doc && app_.session.doc->doc) velm_doc::doc_undo_discard(*app_.session.doc->doc);
}

bool DocSizeTarget::apply_size(std::uint32_t half_points) {
  if (!editable()) return false;
  velm_doc::RunMarks change;
  // Already in half-points, so 11 points arrives as 22.
  change.size = half_points;
  // Read before the mark is applied, so it describes the selection the change was made to. Only a
  // range leads to a relayout; with a bare caret the call still returns true.
  const bool had_range = doc_state::text_range(*app_.session.doc).has_value();
  if (!doc_state::apply_mark_to_selection(*app_.session.doc, change)) return false;
  if (had_range) relayout_and_refresh(app_);
  return true;
}

// Orders names without regard to case but returns them in their own spelling. {"Noto", "Arial",
// "Noto"} becomes {"Arial", "Noto"}.
std::vector<std::string> sorted_family_names(std::span<const std::string> families) {
  std::vector<std::string> names(families.begin(), families.end());
  std::vector<std::pair<std::string, std::size_t>> keyed;
  keyed.reserve(names.size());
  // Each name is lowercased once here, not in every comparison; the index leads back to the
  // original spelling.
  for (std::size_t k = 0; k < names.size(); ++k) keyed.emplace_back(dozu_du::combo_lower(names[k]), k);
  // The stable sort keeps names that differ only in case in the order they came in.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& [key, index] : keyed) {
    // Compares the exact spelling with the last name kept, so "Arial" and "arial" both stay.
    if (!out.empty() && out.back() == names[index]) continue;
    out.push_back(names[index]);
  }
  return out;
}

void close_combo_panel(AppState& app) {
  // close_size_field works on the group, so it must run before the reset below. It gets a null
  // target when there is no document, and the target itself lives only for this block.
  if (app.chrome.ui.size_box.group) {
    DocSizeTarget target(app);
    ui::close_size_field(app.chrome.ui.size_box, app.session.doc ? &target : nullptr);
  }
  app.chrome.ui.size_box.group.reset();
  app.chrome.combo_has_current = false;
  ui::close_combo(app.chrome.ui.combo);
  request_redraw(app.frame);
}

void open_combo_panel(AppState& app, const keys::ComboKind& kind) {
  // Names come first because both the row count and the current row of a font list depend on them.
  if (is_font_list(kind)) load_font_names(app.chrome);
  // Cleared before the rows are counted: the context includes the typed text, and what was left
  // from the last panel would affect the count.
  app.chrome.ui.combo.type_ahead = {};
  app.chrome.ui.combo_search.clear();
  app.chrome.ui.size_box.group.reset();
  app.chrome.ui.size_box.preview.active = false;
  const std::size_t rows =
      ui::combo_row_count(context_of(app.chrome, app.prefs), kind, hidden_slot_count(app.chrome));
  const std::size_t visible = visible_rows(app.frame, kind);
  const std::optional<std::size_t> current = current_row(app, kind);
  ui::ComboState& combo = app.chrome.ui.combo;
  // Asking for the panel that is already open closes it. The test comes after the resets, so typed
  // text and size box are cleared on this path too.
  if (combo.open && same_panel(*combo.open, kind)) {
    app.chrome.combo_has_current = false;
    ui::close_combo(combo);
    request_redraw(app.frame);
    return;
  }
  // The current row may lie beyond the rows there are, for instance a stored theme index; it is
  // then dropped and row 0 is highlighted.
  app.chrome.combo_has_current = current && *current < rows;
  combo.highlight = app.chrome.combo_has_current ? *current : 0;
  // Subtraction that stops at 0, since the operands are unsigned and a short list would otherwise
  // wrap to a huge scroll.
  const auto less = [](std::size_t a, std::size_t b) { return a > b ? a - b : 0; };
  // Puts the current row near the middle without scrolling past the end. With 50 rows and 10
  // visible, row 30 gives min(40, 25) = 25, row 48 gives min(40, 43) = 40, and row 3 gives 0.
  combo.scroll =
      app.chrome.combo_has_current ? std::min(less(rows, visible), less(*current, visible / 2)) : 0;
  combo.open = kind;
  // The box starts from the selection's size, or from no size when there is no editable document
  // or the selection reports none. The decimal separator follows the interface language.
  if (kind.combo == Combo::Size) {
    std::optional<std::uint32_t> size;
    if (app.session.doc && app.session.doc->editable())
      if (const auto marks = doc_state::selection_format_state(*app.session.doc)) size = marks->size;
    app.chrome.ui.size_box.group =
        ui::font_size_group(size, ui::decimal_separator(i18n::current_lang() == i18n::Lang::En));
  }
  request_redraw(app.frame);
}

void store_doc_defaults(Prefs& prefs, const settings::DocDefaultsPrefs& value) {
  // Equal values return early, which spares loading and passing on the settings.
  if (prefs.doc_defaults && *prefs.doc_defaults == value) return;
  // A new object replaces the old one, so anyone still holding the earlier pointer keeps unchanged
  // values.
  prefs.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>(value);
  // Starts from the saved settings and replaces one member, so the other settings keep their saved
  // values.
  settings::Settings saved = settings::load_ui_settings();
  saved.doc_defaults = value;
  settings::settings_json(saved);
}

// Returns a position within indexes, not within names: for indexes {4, 7, 9} with the wanted name
// at names[7], the result is 1. Every index must be valid for names.
std::optional<std::size_t> find_name_position(std::span<const std::size_t> indexes,
                                              std::span<const std::string> names, std::string_view name) {
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    if (names[indexes[k]] == name) return k;
  }
  return std::nullopt;
}

std::optional<std::size_t> size_field_hit(const WindowFrame& frame, const Chrome& chrome, float x, float y) {
  if (!chrome.session || !chrome.session->painter || !chrome.ui.size_box.group) return std::nullopt;
  const ui::TextGroup& group = *chrome.ui.size_box.group;
  if (group.fields.empty()) return std::nullopt;
  // Uses the regions of the session's frame, so the hit refers to the layout held there. The first
  // number field found decides the result.
  for (const dozu_du::HitRegion& region : chrome.session->frame.regions) {
    if (region.id.kind() != dozu_du::WidgetKind::ComboNumberField) continue;
    dozu_du::Rect area = region.rect;
    const float scale = frame.ui_scale;
    // Moves the left edge in by 12 and then 20 scaled units, each limited to the width that is
    // left. At scale 1 a field from 100 to 300 starts at 132; one only 25 wide shrinks to nothing,
    // with x0 equal to x1 and never beyond it.
    area.x0 += std::min(area.x1 - area.x0, 12.0f * scale);
    area.x0 += std::min(area.x1 - area.x0, 20.0f * scale);
    const dozu_du::TextFieldView view{group.fields[std::min(group.focused, group.fields.size() - 1)], 1,
                                      dozu_du::TextStyle::BodyMedium, nullptr};
    return dozu_du::text_field_hit(view, area, *chrome.session->painter, x, y);
  }
  return std::nullopt;
}

void size_field_click(WindowFrame& frame, Chrome& chrome, std::uint8_t click_kind, float x, float y) {
  if (!chrome.ui.size_box.group || chrome.ui.size_box.group->fields.empty()) return;
  ui::TextGroup& group = *chrome.ui.size_box.group;
  const std::size_t focused = std::min(group.focused, group.fields.size() - 1);
  dedi_rareravu::LineEdit field = group.fields[focused];
  // Measured while the group is still whole, since it is moved from further down.
  const std::optional<std::size_t> hit = size_field_hit(frame, chrome, x, y);
  // A press that hits no text position keeps the caret where it is.
  const auto index = static_cast<std::uint32_t>(hit.value_or(field.caret));
  // Click kinds above 2 are treated as 2.
  dedi_rareravu::textline_click_at(field, index, std::min<std::uint8_t>(click_kind, 2));
  group = ui::size_field_with(std::move(group), std::move(field));
  // Focus goes to the field under the same widget kind that size_field_hit searches for.
  chrome.ui.focus = dozu_du::WidgetId::plain(dozu_du::WidgetKind::ComboNumberField);
  request_redraw(frame);
}

}  // namespace viewer::shell
