/*
 * Builds the rows of the toolbar, preference and status bar combos from a ComboContext, each with
 * a label and a flag for the current choice. combo_rows chooses by kind and hands preference lists
 * to pref_choice_rows; font lists in both go through filtered_fonts, so the typed text narrows
 * them. combo_row_count must agree with the rows built here, since open_combo relies on a count to
 * decide whether there is a row to highlight. Row order matters too: callers such as
 * pref_row_opens_custom_page identify a choice by its index.
 */
#include "viewer/ui/combo_rows.hpp"

#include <array>
#include <string_view>

#include <velm_base/ascii.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/ui/colour_rows.hpp"
#include "viewer/ui/list_actions.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::ui {

namespace {

using dozu_du::DocDefaultsKind;
using keys::Combo;

// In whole points, while the selection and the preferences store half points; comparisons
// therefore double these, so 11 matches a stored 22.
constexpr std::array<std::uint32_t, 18> kSizes = {8,  9,  10, 11, 12, 13, 14, 15, 16,
                                                  18, 20, 22, 24, 26, 28, 36, 48, 72};
// The same sizes as kSizes, already doubled: 16 is shown as 8.
constexpr std::array<std::uint32_t, 18> kHeadingHalfPoints = {16, 18, 20, 22, 24, 26, 28, 30, 32,
                                                              36, 40, 44, 48, 52, 56, 72, 96, 144};
// The index is the line spacing preset, so reordering these would tick the wrong row.
constexpr std::array<float, 5> kSpacings = {1.0f, 1.15f, 1.25f, 1.5f, 2.0f};
constexpr std::array<std::uint32_t, 7> kZooms = {50, 75, 100, 125, 150, 200, 300};

const i18n::Strings& strings_of(const ComboContext& context) {
  return i18n::strings_for(context.english ? i18n::Lang::En : i18n::Lang::Vi);
}
i18n::Lang lang_of(const ComboContext& context) { return context.english ? i18n::Lang::En : i18n::Lang::Vi; }

// If the typed filter removes the current font, no row is marked.
void push_fonts(std::vector<ComboRow>& rows, const ComboContext& context,
                const std::optional<std::string>& current) {
  for (const std::string_view name : filtered_fonts(context))
    rows.push_back({std::string(name), current && *current == name});
}

// A preset of 5 or more equals no index and leaves every spacing row unmarked, as does an empty
// current.
void push_spacings(std::vector<ComboRow>& rows, const ComboContext& context,
                   std::optional<std::size_t> current) {
  for (std::size_t k = 0; k < kSpacings.size(); ++k)
    rows.push_back({i18n::format_grouped_decimal(kSpacings[k], lang_of(context)), current == k});
}

void push_swatches(std::vector<ComboRow>& rows, const i18n::Strings& strings,
                   const std::optional<std::string>& current) {
  for (const Swatch& swatch : standard_swatches())
    rows.push_back(
        {std::string(swatch.name(strings)), current && current->size() == 6 && *current == swatch.hex});
}

std::string integer_text(std::uint32_t value, const ComboContext& context) {
  return i18n::format_grouped_int(value, lang_of(context));
}

// Heading levels count from 1, while the per-level arrays count from 0.
bool valid_level(std::uint8_t level) { return level >= 1 && level <= 6; }

}  // namespace

// None means there is no explicit colour to tick: no selection, an empty text colour, or "auto" in
// either case. The highlight is passed on as stored, and other combo kinds have no colour.
std::optional<std::string> selection_color_hex(const ComboContext& context, const ComboKind& kind) {
  if (!context.selection) return std::nullopt;
  if (kind.combo == Combo::TextColor) {
    const std::string& colour = context.selection->text_color;
    if (colour.empty() || velm_base::ascii_iequals(colour, "auto")) return std::nullopt;
    return colour;
  }
  if (kind.combo == Combo::Highlight) return context.selection->highlight;
  return std::nullopt;
}

std::vector<ComboRow> combo_rows(const ComboContext& context, const ComboKind& kind,
                                 std::span<const keys::ToolbarSlot> hidden_slots) {
  const i18n::Strings& strings = strings_of(context);
  const auto& selection = context.selection;
  std::vector<ComboRow> rows;
  switch (kind.combo) {
    case Combo::Font:
      push_fonts(rows, context, selection ? selection->font : std::nullopt);
      break;
    case Combo::Size:
      // A half size such as 11.5 points, stored as 23, matches no row.
      for (const std::uint32_t points : kSizes)
        rows.push_back(
            {integer_text(points, context), selection && selection->size_half_points == points * 2});
      break;
    case Combo::TextColor:
    case Combo::Highlight: {
      const auto current = selection_color_hex(context, kind);
      for (std::size_t row = 0; row < kColourRowCount; ++row) {
        const auto hex = picker_row_hex(row);
        // Row 0 stands for no colour, so it is ticked exactly when there is no current one. The
        // other rows need an exact hex match; a colour outside the table ticks nothing.
        const bool selected = row == 0 ? !current : (current && hex && *current == *hex);
        rows.push_back({colour_row_label(strings, row), selected});
      }
      break;
    }
    case Combo::ParaStyle:
      // Body text is also the choice when nothing is selected. A selection of mixed styles must
      // not tick it, although it may carry no style id.
      rows.push_back(
          {strings.para.body, !selection || (!selection->para_style_id && !selection->mixed_styles)});
      // Body and six headings make the 7 rows that combo_row_count reports.
      for (std::uint8_t n = 1; n <= 6; ++n) {
        const std::string digits(1, static_cast<char>('0' + n));
        rows.push_back({i18n::fill_template(strings.para.heading_name, {{"n", digits}}),
                        selection && selection->heading && selection->heading_level == n});
      }
      break;
    case Combo::LineSpacing:
      push_spacings(rows, context,
                    selection ? std::optional<std::size_t>(selection->line_spacing_preset) : std::nullopt);
      // These two follow the five spacings as rows 5 and 6 and are not ticked, because they are
      // not spacing values. They bring the count to 7.
      rows.push_back({strings.menu.format_space_before, false});
      rows.push_back({strings.menu.format_space_after, false});
      break;
    case Combo::Overflow:
      for (const keys::ToolbarSlot slot : hidden_slots) {
        auto label = toolbar_slot_label(slot, strings, true);
        // A slot without a label shows its tool name, so the rows still line up with hidden_slots
        // by index.
        rows.push_back({label ? std::move(*label) : std::string(dozu_du::tool_id_name(slot)), false});
      }
      break;
    case Combo::Pref:
      return pref_choice_rows(context, kind.pref);
    case Combo::ColorTheme:
      // No theme is ticked while theme_from_flag is set, whatever current_theme says.
      for (std::size_t k = 0; k < context.theme_names.size(); ++k)
        rows.push_back({context.theme_names[k], !context.theme_from_flag && k == context.current_theme});
      break;
    case Combo::StatusLang:
      rows.push_back({strings.prefs.vietnamese, !context.english});
      rows.push_back({strings.prefs.english, context.english});
      break;
    case Combo::StatusZoom:
      // Only an exact preset is ticked; a zoom of 110 marks none.
      for (const std::uint32_t zoom : kZooms) {
        rows.push_back({i18n::fill_template(strings.ui.status_zoom, {{"zoom", std::to_string(zoom)}}),
                        context.zoom_percent == zoom});
      }
      break;
    // These kinds have no text rows, yet combo_row_count gives them a count. An empty result here
    // does not mean an empty list.
    case Combo::NumberingLib:
    case Combo::BulletLib:
    case Combo::TableSize:
      break;
  }
  return rows;
}

// Marks the stored default for one preference. Kinds that apply per heading level read pref.level;
// the others ignore it.
std::vector<ComboRow> pref_choice_rows(const ComboContext& context, const PrefKind& pref) {
  const i18n::Strings& strings = strings_of(context);
  const settings::DocDefaultsPrefs& d = context.prefs;
  const auto& p = strings.prefs;
  std::vector<ComboRow> rows;
  const std::uint8_t level = pref.level;
  // Level 3 gives slot 2. An invalid level gives 0 only to keep the index in range, so each use of
  // slot tests the level first.
  const std::size_t slot = valid_level(level) ? level - 1U : 0;
  switch (pref.kind) {
    // A custom size overrides the preset, so no preset is ticked while one is set. The custom row
    // comes after the presets, and pref_row_opens_custom_page finds it by kPaperPresets.size();
    // names must keep that same length.
    case DocDefaultsKind::Paper: {
      const std::size_t chosen = settings::parse_paper_choice(d.paper);
      const std::array<const std::string*, 5> names = {&p.paper_a4, &p.paper_a5, &p.paper_a3, &p.paper_a2,
                                                       &p.paper_letter};
      for (std::size_t k = 0; k < names.size(); ++k)
        rows.push_back({*names[k], !d.paper_custom && chosen == k});
      rows.push_back({p.paper_custom, d.paper_custom.has_value()});
      break;
    }
    case DocDefaultsKind::Orientation:
      rows.push_back({p.portrait, !d.landscape});
      rows.push_back({p.landscape, d.landscape});
      break;
    // Unlike paper, there is no custom row here, so custom margins leave every row unticked.
    case DocDefaultsKind::Margins: {
      const std::size_t chosen = settings::parse_margins_choice(d.margins);
      const std::array<const std::string*, 5> names = {&p.margin_nd30, &p.margin_normal, &p.margin_narrow,
                                                       &p.margin_moderate, &p.margin_wide};
      for (std::size_t k = 0; k < names.size(); ++k)
        rows.push_back({*names[k], !d.margins_custom && chosen == k});
      break;
    }
    case DocDefaultsKind::Font:
      push_fonts(rows, context, d.font);
      break;
    case DocDefaultsKind::Size:
      for (const std::uint32_t points : kSizes)
        rows.push_back({integer_text(points, context), d.size_half_pt == points * 2});
      break;
    case DocDefaultsKind::LineSpacing:
      push_spacings(rows, context, settings::parse_line_spacing_choice(d.line));
      break;
    case DocDefaultsKind::FirstLine:
      rows.push_back({p.first_line_none, !d.first_line});
      rows.push_back({i18n::fill_template(p.first_line_on,
                                          {{"cm", i18n::format_grouped_decimal(1.27f, lang_of(context))}}),
                      d.first_line});
      break;
    // The first row stands for no stored font and is added outside the filter, so typing does not
    // remove it. The fonts start at row 1.
    case DocDefaultsKind::HeadingFont:
      rows.push_back({p.heading_font_word, !d.heading_font});
      push_fonts(rows, context, d.heading_font);
      break;
    case DocDefaultsKind::HeadingSize: {
      std::optional<std::uint32_t> size;
      // With an invalid level the size stays empty and the first row is ticked.
      if (valid_level(level)) size = d.heading_sizes[slot];
      rows.push_back({p.heading_size_word, !size});
      for (const std::uint32_t half : kHeadingHalfPoints)
        rows.push_back({integer_text(half / 2, context), size == half});
      break;
    }
    case DocDefaultsKind::HeadingColor:
      rows.push_back({p.heading_color_word, !d.heading_color});
      push_swatches(rows, strings, d.heading_color);
      break;
    // Fonts and colours per level share one layout: as shared, the Word theme, then the named
    // values from row 2 on. An invalid level is treated as shared.
    case DocDefaultsKind::HeadingFontLevel:
    case DocDefaultsKind::HeadingColorLevel: {
      const bool fonts = pref.kind == DocDefaultsKind::HeadingFontLevel;
      const settings::HeadingChoice choice = valid_level(level)
                                                 ? (fonts ? d.heading_fonts : d.heading_colors)[slot]
                                                 : settings::HeadingChoice::as_shared();
      using Kind = settings::HeadingChoice::Kind;
      rows.push_back({p.heading_as_shared, choice.kind == Kind::AsShared});
      rows.push_back({fonts ? p.heading_font_word : p.heading_color_word, choice.kind == Kind::WordTheme});
      // The value is read only for the Value kind, so text left in the other kinds cannot tick a
      // named row.
      const std::optional<std::string> named =
          choice.kind == Kind::Value ? std::optional(choice.value) : std::nullopt;
      if (fonts) {
        push_fonts(rows, context, named);
      } else {
        push_swatches(rows, strings, named);
      }
      break;
    }
  }
  return rows;
}

// combo_filter returns indexes into names, which are turned back into views here. The views point
// into context.fonts and last only as long as those strings stay unchanged.
std::vector<std::string_view> filtered_fonts(const ComboContext& context) {
  std::vector<std::string_view> names(context.fonts.begin(), context.fonts.end());
  std::vector<std::string_view> out;
  for (const std::size_t index : dozu_du::combo_filter(names, dozu_du::combo_lower(context.typed)))
    out.push_back(names[index]);
  return out;
}

std::span<const std::uint32_t> font_size_points() { return kSizes; }
std::span<const std::uint32_t> zoom_presets() { return kZooms; }

// For most kinds this avoids building the labels, but the fixed numbers must follow any change to
// the rows in combo_rows. The font, and preference lists count what passes the typed filter, so
// their count can change as the user types.
std::size_t combo_row_count(const ComboContext& context, const ComboKind& kind, std::size_t hidden_slots) {
  switch (kind.combo) {
    case Combo::Font:
      return filtered_fonts(context).size();
    case Combo::Size:
      return kSizes.size();
    case Combo::TextColor:
    case Combo::Highlight:
      return kColourRowCount;
    case Combo::ParaStyle:
    case Combo::LineSpacing:
    case Combo::StatusZoom:
      return 7;
    case Combo::Overflow:
      return hidden_slots;
    case Combo::Pref:
      return pref_choice_rows(context, kind.pref).size();
    case Combo::ColorTheme:
      return context.theme_names.size();
    case Combo::StatusLang:
      return 2;
    case Combo::NumberingLib:
      return numbering_library_choices().size();
    case Combo::BulletLib:
      return bullet_library().size();
    case Combo::TableSize:
      return 80;
  }
  return 0;
}

bool pref_row_opens_custom_page(const PrefKind& pref, std::size_t row) {
  return pref.kind == DocDefaultsKind::Paper && row == settings::kPaperPresets.size();
}

// Starts at the first row with the scroll at zero, so nothing carries over from the list opened
// before. An empty list gets no highlight, which keeps the highlight from naming a row that does
// not exist.
void open_combo(ComboState& state, const ComboKind& kind, std::size_t row_count) {
  state.highlight = row_count > 0 ? std::optional<std::size_t>(0) : std::nullopt;
  state.scroll = 0;
  state.open = kind;
}

void close_combo(ComboState& state) {
  state.open.reset();
  state.highlight.reset();
  state.scroll = 0;
}

// Finds the first row whose label starts with the typed text, ignoring case as far as combo_lower
// does. Among the sizes 8, 9, 10, typing "1" gives index 2. Empty text is refused first, since
// every label starts with it and row 0 would always match.
std::optional<std::size_t> type_ahead_match(std::span<const ComboRow> rows, std::string_view typed) {
  if (typed.empty()) return std::nullopt;
  const std::string needle = dozu_du::combo_lower(typed);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (dozu_du::combo_lower(rows[k].label).starts_with(needle)) return k;
  }
  return std::nullopt;
}

}  // namespace viewer::ui
