#pragma once
// The rows of every combo and picker: which rows each kind lists, which row
// shows the current value, how many rows a kind has, the current colour of
// the two colour lists, opening a combo and the type-ahead search.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <dozu_du/combo.hpp>

#include "viewer/keys/panel_action.hpp"
#include "viewer/settings/doc_defaults.hpp"

namespace viewer::ui {

using keys::ComboKind;
using keys::PrefKind;

struct ComboRow {
  std::string label;
  bool selected = false;
  bool operator==(const ComboRow&) const = default;
};

// The uniform values of the open document's selection (the caret's when
// the selection is empty).
struct SelectionSummary {
  std::optional<std::string> font;  // none when mixed
  std::string text_color = "auto";  // hex or "auto"
  std::optional<std::string> para_style_id;
  std::optional<std::string> highlight;  // the runs' shading fill
  std::optional<std::uint32_t> size_half_points;
  bool heading = false;
  std::uint8_t heading_level = 0;  // 1 to 6 with `heading`
  bool mixed_styles = false;
  std::uint8_t line_spacing_preset = 5;  // 0 single .. 4 double, 5 none of these
};

// What the rows read of the frame's state.
struct ComboContext {
  bool english = true;
  std::string typed;  // the combo's typed text, as typed
  std::span<const std::string> fonts;
  settings::DocDefaultsPrefs prefs = settings::default_doc_settings();
  std::uint32_t zoom_percent = 0;
  std::span<const std::string> theme_names;
  std::size_t current_theme = 0;
  bool theme_from_flag = false;               // the theme was given by --theme
  std::optional<SelectionSummary> selection;  // none without a document
};

// The font families that match the typed text, in the filter's order.
std::vector<std::string_view> filtered_fonts(const ComboContext& context);
// The 18 sizes of the size lists, in points.
std::span<const std::uint32_t> font_size_points();
// The zoom list's percentages.
std::span<const std::uint32_t> zoom_presets();

std::vector<ComboRow> combo_rows(const ComboContext& context, const ComboKind& kind,
                                 std::span<const keys::ToolbarSlot> hidden_slots);
std::vector<ComboRow> pref_choice_rows(const ComboContext& context, const PrefKind& pref);
std::size_t combo_row_count(const ComboContext& context, const ComboKind& kind, std::size_t hidden_slots);

// The colour the text or highlight list treats as current.
std::optional<std::string> selection_color_hex(const ComboContext& context, const ComboKind& kind);

// Only the paper picker has a custom row; picking it opens the custom page
// dialog.
bool pref_row_opens_custom_page(const PrefKind& pref, std::size_t row);

struct ComboState {
  std::optional<ComboKind> open;
  std::optional<std::size_t> highlight;
  std::size_t scroll = 0;
  dozu_du::TypeAhead type_ahead;
  bool operator==(const ComboState&) const = default;
};

// Opens `kind` with row 0 highlighted when it has rows; the typed text
// stays.
void open_combo(ComboState& state, const ComboKind& kind, std::size_t row_count);
void close_combo(ComboState& state);

// The first row whose lower-cased label starts with the lower-cased typed
// text; none for an empty text.
std::optional<std::size_t> type_ahead_match(std::span<const ComboRow> rows, std::string_view typed);

}  // namespace viewer::ui
