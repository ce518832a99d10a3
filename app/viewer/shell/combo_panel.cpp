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
#include "viewer/shell/colour_picker.hpp"
#include "viewer/shell/dispatch.hpp"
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

constexpr double kTwipsPerCm = 566.9291338582677;

bool is_font_list(const keys::ComboKind& kind) {
  if (kind.combo == Combo::Font) return true;
  if (kind.combo != Combo::Pref) return false;
  return kind.pref.kind == DocDefaultsKind::Font || kind.pref.kind == DocDefaultsKind::HeadingFont ||
         kind.pref.kind == DocDefaultsKind::HeadingFontLevel;
}

bool per_level(DocDefaultsKind kind) {
  return kind == DocDefaultsKind::HeadingSize || kind == DocDefaultsKind::HeadingFontLevel ||
         kind == DocDefaultsKind::HeadingColorLevel;
}

// Whether opening `kind` while `open` shows closes it instead.
bool same_panel(const keys::ComboKind& open, const keys::ComboKind& kind) {
  if (open.combo != kind.combo) return false;
  if (kind.combo != Combo::Pref) return true;
  if (open.pref.kind != kind.pref.kind) return false;
  return !per_level(kind.pref.kind) || open.pref.level == kind.pref.level;
}

void load_font_names(Chrome& chrome) {
  if (chrome.font_names && !chrome.font_names->empty()) return;
  const std::vector<std::filesystem::path> dirs = fonts::default_font_dirs();
  const fonts::FontDb db = fonts::load_font_files(dirs);
  std::vector<std::string> families;
  families.reserve(db.faces.size());
  for (const fonts::FaceInfo& face : db.faces) families.push_back(face.family);
  chrome.font_names = std::make_shared<const std::vector<std::string>>(sorted_family_names(families));
}

// Rows the panel shows at once.
std::size_t visible_rows(const WindowFrame& frame, const keys::ComboKind& kind) {
  std::size_t visible = 1;
  if (frame.last_frame && frame.window) {
    const float scale = frame.ui_scale;
    const float pitch = scale * 280.0f / 15.0f + 8.0f * scale;
    if (pitch <= 0.0f) {
      visible = 0;
    } else {
      const float height = static_cast<float>(frame.window->inner_size().second);
      const float rows = std::floor((0.6f * height - 8.0f * scale) / pitch);
      visible = std::max<std::size_t>(1, rows > 0.0f ? static_cast<std::size_t>(rows) : 0);
    }
  }
  const bool has_field = kind.combo == Combo::Font || kind.combo == Combo::Size ||
                         (kind.combo == Combo::Pref && is_font_list(kind));
  if (has_field) visible = std::max<std::size_t>(visible, 2) - 1;
  return visible;
}

// The line spacing list's row of a paragraph's line value and rule.
std::optional<std::size_t> line_spacing_row(const velm_doc::ParaProps& para) {
  if (!para.line) return std::nullopt;
  const std::uint8_t preset = line_spacing_preset(*para.line, para.line_rule);
  if (preset >= 5) return std::nullopt;
  return preset;
}

std::uint32_t percent_of(const DocSession& session, const WindowFrame& frame) {
  return std::max<std::uint32_t>(
      1,
      static_cast<std::uint32_t>(std::lround(static_cast<double>(effective_zoom(frame, session)) * 100.0)));
}

ui::ComboContext context_of(const Chrome& chrome, const Prefs& prefs) {
  ui::ComboContext context;
  context.english = i18n::current_lang() == i18n::Lang::En;
  context.typed = chrome.ui.combo.type_ahead.typed;
  if (chrome.font_names) context.fonts = *chrome.font_names;
  if (prefs.doc_defaults) context.prefs = *prefs.doc_defaults;
  return context;
}

std::optional<std::size_t> current_row(const AppState& app, const keys::ComboKind& kind) {
  const DocState* doc = app.session.doc && app.session.doc->editable() ? app.session.doc.get() : nullptr;
  const std::optional<velm_doc::MarksSummary> marks =
      doc != nullptr ? doc_state::selection_format_state(*doc) : std::nullopt;
  switch (kind.combo) {
    case Combo::Font: {
      if (!marks || !marks->font || !app.chrome.font_names) return std::nullopt;
      const auto at = std::find(app.chrome.font_names->begin(), app.chrome.font_names->end(), *marks->font);
      if (at == app.chrome.font_names->end()) return std::nullopt;
      return static_cast<std::size_t>(at - app.chrome.font_names->begin());
    }
    case Combo::Size: {
      if (!marks || !marks->size) return std::nullopt;
      const std::span<const std::uint32_t> sizes = ui::font_size_points();
      for (std::size_t k = 0; k < sizes.size(); ++k)
        if (sizes[k] * 2 == *marks->size) return k;
      return std::nullopt;
    }
    case Combo::ParaStyle: {
      if (!marks || !marks->para || !marks->para->style_id || !doc->doc) return std::nullopt;
      const std::optional<std::uint8_t> level =
          velm_doc::heading_level_of_style(*doc->doc, *marks->para->style_id);
      if (!level || *level < 1 || *level > 6) return std::nullopt;
      return *level;
    }
    case Combo::LineSpacing:
      if (!marks || !marks->para) return std::nullopt;
      return line_spacing_row(*marks->para);
    case Combo::Pref: {
      const std::vector<ui::ComboRow> rows =
          ui::pref_choice_rows(context_of(app.chrome, app.prefs), kind.pref);
      for (std::size_t k = 0; k < rows.size(); ++k)
        if (rows[k].selected) return k;
      return std::nullopt;
    }
    case Combo::ColorTheme:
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
      const std::optional<keys::ListKind> style =
          doc != nullptr && doc->doc ? ui::current_list_style(*doc->doc, doc->caret.para) : std::nullopt;
      for (std::size_t k = 0; k < entries.size(); ++k)
        if (entries[k].style == style) return k;
      return std::nullopt;
    }
    case Combo::TextColor:
    case Combo::Highlight:
    case Combo::Overflow:
    case Combo::TableSize:
      return std::nullopt;
  }
  return std::nullopt;
}

std::size_t hidden_slot_count(const Chrome& chrome) {
  return chrome.session ? chrome.session->frame.combo_codes.size() : 0;
}

// A mark change on the open document's selection, or on the typing format
// at a caret; laid out again when it changed.
void apply_marks(AppState& app, const velm_doc::RunMarks& change) {
  if (!app.session.doc || !app.session.doc->editable()) return;
  if (doc_state::apply_mark_to_selection(*app.session.doc, change)) relayout_and_refresh(app);
}

void dispatch_now(AppState& app, const keys::MenuAction& action) {
  dispatch_command(app, action, std::chrono::steady_clock::now());
}

// The font of row `row` of the filtered list.
std::optional<std::string> filtered_font(const Chrome& chrome, const Prefs& prefs, std::size_t row) {
  const std::vector<std::string_view> names = ui::filtered_fonts(context_of(chrome, prefs));
  if (row >= names.size()) return std::nullopt;
  return std::string(names[row]);
}

void open_custom_page_dialog(Chrome& chrome, const Prefs& app_prefs) {
  const settings::DocDefaultsPrefs prefs =
      app_prefs.doc_defaults ? *app_prefs.doc_defaults : settings::default_doc_settings();
  const settings::MarginsPreset& margins =
      settings::kMarginsPresets[settings::parse_margins_choice(prefs.margins)];
  std::array<std::uint32_t, 4> m = {margins.top, margins.bottom, margins.left, margins.right};
  if (prefs.margins_custom) {
    const auto& c = *prefs.margins_custom;  // top, right, bottom, left
    m = {c[0], c[2], c[3], c[1]};
  }
  const settings::PaperPreset& paper = settings::kPaperPresets[settings::parse_paper_choice(prefs.paper)];
  std::array<std::uint32_t, 2> size = {paper.width, paper.height};
  if (prefs.paper_custom) size = *prefs.paper_custom;
  std::array<double, 6> values{};
  for (std::size_t k = 0; k < 4; ++k) values[k] = std::min(m[k] / kTwipsPerCm, 55.88);
  for (std::size_t k = 0; k < 2; ++k) values[4 + k] = std::clamp(size[k] / kTwipsPerCm, 0.254, 55.88);
  chrome.ui.page_dialog =
      ui::custom_page_group(values, ui::decimal_separator(i18n::current_lang() == i18n::Lang::En));
}

// The preferences row `row` of field `pick` on a copy of the defaults; none
// when the row changes nothing.
std::optional<settings::DocDefaultsPrefs> pref_choice(const Chrome& chrome, const Prefs& app_prefs,
                                                      const dozu_du::DocDefaultsPick& pick, std::size_t row) {
  settings::DocDefaultsPrefs prefs =
      app_prefs.doc_defaults ? *app_prefs.doc_defaults : settings::default_doc_settings();
  const std::span<const std::uint32_t> sizes = ui::font_size_points();
  const std::span<const ui::Swatch> swatches = ui::standard_swatches();
  const bool level_ok = pick.level >= 1 && pick.level <= 6;
  const std::size_t level = level_ok ? pick.level - 1U : 0;
  switch (pick.kind) {
    case DocDefaultsKind::Paper:
      if (row >= settings::kPaperPresets.size()) return std::nullopt;
      prefs.paper = std::string(settings::kPaperPresets[row].word);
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
      if (!level_ok || row > sizes.size()) return std::nullopt;
      prefs.heading_sizes[level] = row == 0 ? std::nullopt : std::optional<std::uint32_t>(sizes[row - 1] * 2);
      return prefs;
    case DocDefaultsKind::HeadingColor:
      if (row > swatches.size()) return std::nullopt;
      prefs.heading_color = row == 0 ? std::nullopt : std::optional<std::string>(swatches[row - 1].hex);
      return prefs;
    case DocDefaultsKind::HeadingFontLevel: {
      if (!level_ok) return std::nullopt;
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

std::uint8_t line_spacing_preset(std::string_view line, const std::optional<std::string>& rule) {
  if (rule && *rule != "auto") return 5;
  static constexpr std::array<std::string_view, 5> kLines = {"240", "276", "300", "360", "480"};
  for (std::size_t k = 0; k < kLines.size(); ++k)
    if (line == kLines[k]) return static_cast<std::uint8_t>(k);
  return 5;
}

bool combo_is_font_list(const keys::ComboKind& kind) { return is_font_list(kind); }
std::size_t combo_page_rows(const WindowFrame& frame, const keys::ComboKind& kind) {
  return visible_rows(frame, kind);
}
ui::ComboContext combo_context(const Chrome& chrome, const Prefs& prefs) { return context_of(chrome, prefs); }
std::size_t combo_hidden_slots(const Chrome& chrome) { return hidden_slot_count(chrome); }

bool DocSizeTarget::editable() const { return app_.session.doc && app_.session.doc->editable(); }

std::uint64_t DocSizeTarget::revision() const { return app_.session.doc ? app_.session.doc->revision() : 0; }

void DocSizeTarget::undo_discard() {
  if (app_.session.doc && app_.session.doc->doc) velm_doc::doc_undo_discard(*app_.session.doc->doc);
}

bool DocSizeTarget::apply_size(std::uint32_t half_points) {
  if (!editable()) return false;
  velm_doc::RunMarks change;
  change.size = half_points;
  const bool had_range = doc_state::text_range(*app_.session.doc).has_value();
  if (!doc_state::apply_mark_to_selection(*app_.session.doc, change)) return false;
  if (had_range) relayout_and_refresh(app_);
  return true;
}

std::vector<std::string> sorted_family_names(std::span<const std::string> families) {
  std::vector<std::string> names(families.begin(), families.end());
  std::vector<std::pair<std::string, std::size_t>> keyed;
  keyed.reserve(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) keyed.emplace_back(dozu_du::combo_lower(names[k]), k);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& [key, index] : keyed) {
    if (!out.empty() && out.back() == names[index]) continue;
    out.push_back(names[index]);
  }
  return out;
}

void close_combo_panel(AppState& app) {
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
  if (is_font_list(kind)) load_font_names(app.chrome);
  app.chrome.ui.combo.type_ahead = {};
  app.chrome.ui.combo_search.clear();
  app.chrome.ui.size_box.group.reset();
  app.chrome.ui.size_box.preview.active = false;
  const std::size_t rows =
      ui::combo_row_count(context_of(app.chrome, app.prefs), kind, hidden_slot_count(app.chrome));
  const std::size_t visible = visible_rows(app.frame, kind);
  const std::optional<std::size_t> current = current_row(app, kind);
  ui::ComboState& combo = app.chrome.ui.combo;
  if (combo.open && same_panel(*combo.open, kind)) {
    app.chrome.combo_has_current = false;
    ui::close_combo(combo);
    request_redraw(app.frame);
    return;
  }
  app.chrome.combo_has_current = current && *current < rows;
  combo.highlight = app.chrome.combo_has_current ? *current : 0;
  const auto less = [](std::size_t a, std::size_t b) { return a > b ? a - b : 0; };
  combo.scroll =
      app.chrome.combo_has_current ? std::min(less(rows, visible), less(*current, visible / 2)) : 0;
  combo.open = kind;
  if (kind.combo == Combo::Size) {
    std::optional<std::uint32_t> size;
    if (app.session.doc && app.session.doc->editable())
      if (const auto marks = doc_state::selection_format_state(*app.session.doc)) size = marks->size;
    app.chrome.ui.size_box.group =
        ui::font_size_group(size, ui::decimal_separator(i18n::current_lang() == i18n::Lang::En));
  }
  request_redraw(app.frame);
}

bool combo_panel_click(AppState& app, float x, float y) {
  if (!app.chrome.ui.combo.open) return false;
  if (!app.chrome.session) {
    close_combo_panel(app);
    return true;
  }
  const std::optional<dozu_du::WidgetId> hit = dozu_du::frame_topmost_hit(app.chrome.session->frame, x, y);
  DocSizeTarget target(app);
  ui::SizeTarget* size_target = app.session.doc ? &target : nullptr;
  if (hit) {
    switch (hit->kind()) {
      case dozu_du::WidgetKind::Tool:
        ui::close_size_field(app.chrome.ui.size_box, size_target);
        return false;
      case dozu_du::WidgetKind::ComboItem:
        apply_combo_item(app, static_cast<std::size_t>(hit->index()));
        return true;
      case dozu_du::WidgetKind::ComboSearch:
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
  close_combo_panel(app);
  return true;
}

void apply_combo_item(AppState& app, std::size_t row) {
  if (!app.chrome.ui.combo.open) return;
  const keys::ComboKind kind = *app.chrome.ui.combo.open;
  const std::optional<std::string> font =
      kind.combo == Combo::Font ? filtered_font(app.chrome, app.prefs, row) : std::nullopt;
  // The overflow list's slots are those of the frame the press was made on.
  std::optional<keys::ToolbarSlot> slot;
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
      change.size = sizes[row] * 2;
      apply_marks(app, change);
      return;
    case Combo::TextColor:
    case Combo::Highlight: {
      const std::optional<std::string_view> hex = ui::picker_row_hex(row);
      (kind.combo == Combo::TextColor ? change.color : change.fill) = hex ? std::string(*hex) : "auto";
      apply_marks(app, change);
      return;
    }
    case Combo::ParaStyle:
      if (row > 6 || !app.session.doc) return;
      dispatch_now(app, keys::cmd::set_para_style(
                            row == 0 ? keys::FontRole::body()
                                     : keys::FontRole::heading_level(static_cast<std::uint8_t>(row))));
      return;
    case Combo::LineSpacing:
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
      dispatch_now(
          app, keys::panel::table(keys::TableAction::insert_new(static_cast<std::uint8_t>(row / 10 + 1),
                                                                static_cast<std::uint8_t>(row % 10 + 1))));
      return;
    case Combo::NumberingLib:
    case Combo::BulletLib: {
      const std::span<const ui::NumberingLibraryEntry> entries =
          kind.combo == Combo::NumberingLib ? ui::numbering_library_choices() : ui::bullet_library();
      if (row >= entries.size()) return;
      if (entries[row].style) {
        dispatch_now(app, keys::panel::apply_list(*entries[row].style));
      } else if (app.session.doc && app.session.doc->editable() && app.session.doc->doc) {
        const auto range = doc_state::text_range(*app.session.doc);
        const velm_doc::TextPos from = range ? range->first : app.session.doc->caret;
        const velm_doc::TextPos to = range ? range->second : app.session.doc->caret;
        if (ui::remove_list_from_selection(*app.session.doc->doc, from, to)) relayout_and_refresh(app);
      }
      return;
    }
    case Combo::Pref:
      if (ui::pref_row_opens_custom_page(kind.pref, row)) {
        open_custom_page_dialog(app.chrome, app.prefs);
      } else if (const std::optional<settings::DocDefaultsPrefs> prefs =
                     pref_choice(app.chrome, app.prefs, kind.pref, row)) {
        store_doc_defaults(app.prefs, *prefs);
      }
      request_redraw(app.frame);
      return;
  }
}

void store_doc_defaults(Prefs& prefs, const settings::DocDefaultsPrefs& value) {
  if (prefs.doc_defaults && *prefs.doc_defaults == value) return;
  prefs.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>(value);
  settings::Settings saved = settings::load_ui_settings();
  saved.doc_defaults = value;
  settings::settings_json(saved);
}

std::optional<std::size_t> find_name_position(std::span<const std::size_t> indexes,
                                              std::span<const std::string> names, std::string_view name) {
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    if (names[indexes[k]] == name) return k;
  }
  return std::nullopt;
}

void apply_typed_color(AppState& app, bool highlight, std::string hex) {
  velm_doc::RunMarks change;
  (highlight ? change.fill : change.color) = std::move(hex);
  ui::close_combo(app.chrome.ui.combo);
  app.chrome.ui.combo.type_ahead = {};
  app.chrome.combo_has_current = false;
  if (app.session.doc) apply_marks(app, change);
  request_redraw(app.frame);
}

std::optional<std::size_t> size_field_hit(const WindowFrame& frame, const Chrome& chrome, float x, float y) {
  if (!chrome.session || !chrome.session->painter || !chrome.ui.size_box.group) return std::nullopt;
  const ui::TextGroup& group = *chrome.ui.size_box.group;
  if (group.fields.empty()) return std::nullopt;
  for (const dozu_du::HitRegion& region : chrome.session->frame.regions) {
    if (region.id.kind() != dozu_du::WidgetKind::ComboNumberField) continue;
    dozu_du::Rect area = region.rect;
    const float scale = frame.ui_scale;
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
  const std::optional<std::size_t> hit = size_field_hit(frame, chrome, x, y);
  const auto index = static_cast<std::uint32_t>(hit.value_or(field.caret));
  dedi_rareravu::textline_click_at(field, index, std::min<std::uint8_t>(click_kind, 2));
  group = ui::size_field_with(std::move(group), std::move(field));
  chrome.ui.focus = dozu_du::WidgetId::plain(dozu_du::WidgetKind::ComboNumberField);
  request_redraw(frame);
}

}  // namespace viewer::shell
