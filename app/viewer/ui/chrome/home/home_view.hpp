#pragma once
// What the home screen (start page and preferences page), its two pop-ups
// (a recent row's menu and the delete confirmation) and the update panel
// show, as the shell fills it into the redraw's `UiState`, and the pure
// layout and text rules their painters follow.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dozu_du/frame_ids.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/doc_defaults.hpp"

namespace viewer::ui {

// Room for float rounding where the home screen's rows meet their bounds.
inline constexpr float kSlack = 0.01f;

// One row of the recent list or of the drafts.
struct HomeListRow {
  std::string name;
  std::optional<std::string> modified;
  std::string size;
  bool muted = false;  // the file is no longer where the list says
  bool pinned = false;
  bool operator==(const HomeListRow&) const = default;
};

// The update and about panel: which of its four faces shows.
struct UpdatePanelView {
  enum class Kind : std::uint8_t { Ready, Installing, WhatsNew, About };
  Kind kind = Kind::About;
  std::string version;             // the update's, or the running one's
  std::vector<std::string> notes;  // release notes
  std::uint16_t first = 0;         // WhatsNew: the first note shown
  bool operator==(const UpdatePanelView&) const = default;
};

struct HomeView {
  bool prefs_page = false;
  bool sheet = false;  // the spreadsheet edition's texts, icon and templates
  std::vector<HomeListRow> recent;
  std::vector<HomeListRow> drafts;
  std::size_t recent_first = 0;  // first visible row of each list
  std::size_t draft_first = 0;
  // The preferences page beyond what the combo context holds.
  std::string renderer_info;  // the running renderer's description
  bool user_theme = false;    // the current theme may be deleted
  std::optional<UpdatePanelView> update_panel;
  std::string app_version;  // "0.1.7": the About face's
};

// --- Layout rules (lengths already times the UI scale s). ---

// The sidebar's width: min(240 s, width) when 320 s fit beside it, else 0.
float home_sidebar_width(float window_width, float s);

// Heights of the drafts and recent sections sharing `available`.
struct SectionHeights {
  float drafts = 0.0f;
  float recent = 0.0f;
  bool operator==(const SectionHeights&) const = default;
};
SectionHeights share_home_height(float available, std::size_t drafts, std::size_t recent, float s);

// Rows of height `row` (with a gap of s between rows) that fit in `height`.
std::size_t visible_list_rows(float height, float row, float s);

// The confirmation body in one or two lines, as drawn (see `paint_confirm_dialog`).
std::vector<std::string> confirm_body_lines(std::string_view body, float body_width, float max_width);

// The update panel's texts from its view.
struct UpdatePanelModel {
  std::string title;
  std::vector<std::string> body;
  std::optional<std::string> primary;
  std::optional<std::string> secondary;
  std::size_t capacity = 1;
  bool operator==(const UpdatePanelModel&) const = default;
};
// `last_first` is the largest first note the what's-new face may start at
// (see `whats_new_last_first`); without it, the count less ten.
UpdatePanelModel update_panel_model(const UpdatePanelView& view, const i18n::Strings& strings,
                                    std::string_view app_version,
                                    std::optional<std::size_t> last_first = std::nullopt);
// A release note as the panel lists it.
std::string update_note_line(std::string_view note);

// The renderer row's text of one half (`gpu` for the right one).
std::string renderer_row_label(bool gpu, std::string_view label, std::string_view running_info, bool chosen,
                               const i18n::Strings& strings);

// The label and the value a preference field shows.
struct PrefRowText {
  std::string label;
  std::string value;
  bool operator==(const PrefRowText&) const = default;
};
// Empty for the picks that carry a heading level: they have no field row.
PrefRowText pref_row_text(dozu_du::DocDefaultsKind field, const settings::DocDefaultsPrefs& prefs,
                          i18n::Lang lang);

}  // namespace viewer::ui
