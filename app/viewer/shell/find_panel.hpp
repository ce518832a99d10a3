#pragma once
// The shell's side of the find panel: its state beside `AppState`, the
// debounced search after edits of the find field (run in the background,
// a newer search replacing a running one), moving between the results, the
// two replace actions, and the keys, presses and input-method events on the
// panel's elements. The panel is painted from a copy of its
// `ui::FindPanelState`.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dozu_du/frame_ids.hpp>
#include <velm_doc/find.hpp>
#include <velm_find/matcher.hpp>

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/find_host.hpp"
#include "viewer/shell/find_search.hpp"
#include "viewer/shell/window_event_types.hpp"
#include "viewer/ui/chrome/ui_state.hpp"
#include "viewer/ui/text_commands.hpp"

namespace viewer::shell {

// Typing searches this long after the last key, and at least this often
// while typing goes on.
inline constexpr auto kFindQuiet = std::chrono::milliseconds(200);
inline constexpr auto kFindAtLeastEvery = std::chrono::milliseconds(600);

struct FindVerticalMove {
  dozu_du::FindKind element = dozu_du::FindKind::FindField;
  std::uint64_t revision = 0;
  float goal_x = 0;
};

struct FindPanel {
  ui::FindPanelState view = ui::find_panel_state_new();
  // The body hits of the last search with the generation they were found at.
  std::optional<velm_doc::FindResults> hits;
  std::optional<std::uint64_t> doc_identity;
  std::optional<FindVerticalMove> vertical_move;
  std::optional<dozu_du::FindKind> drag_field;  // the field a text drag selects in
  std::optional<Instant> first_edit;
  std::optional<Instant> last_edit;
  std::optional<Instant> deadline;
  // The search running in the background and what it was asked.
  std::unique_ptr<BackgroundFind> search;
  velm_find::FindQuery search_query;
  ui::FindScope search_scope = ui::FindScope::All;
  std::uint64_t search_document = 0;
};

FindPanel& find_panel(Chrome& chrome);
const FindPanel* find_panel_if_any(const Chrome& chrome);

// Stores an edit of the find or replacement field; an edit of the find
// field that changes the needle schedules the search.
void edit_find_field(AppState& app, dozu_du::FindKind field, dedi_rareravu::LineEdit edited, Instant now);

// Starts the search at once (it runs in the background; a running one is
// dropped).
void run_find_now(AppState& app);

// Applies a finished background search; true when the panel changed.
bool poll_find_search(AppState& app);
// Waits for the running search and applies it.
void await_find_search(AppState& app);

// Resets the panel when the open document is not the one it belongs to.
void refresh_find_hits(DocSession& session, Chrome& chrome);

void select_find_hit(AppState& app, std::uint32_t index);
void step_find_hit(AppState& app, bool backward);

struct ReplaceTally {
  std::size_t replaced = 0;
  std::size_t skipped = 0;
  bool operator==(const ReplaceTally&) const = default;
};
// The counts a replacement reports: what was replaced of everything it was
// asked to replace (the body hits given), headers and footers included.
ui::ReplaceCounts replace_report_counts(std::size_t given, const velm_doc::ReplaceReport& report);

bool replace_one_hit(AppState& app, std::uint32_t index, const std::string& replacement, bool keep_case);
std::optional<ReplaceTally> replace_all_hits(AppState& app, const std::string& replacement, bool keep_case,
                                             const std::vector<std::uint32_t>& excluded);

// `FindOpen`: the panel shown, the results brought up to date, the keyboard
// in the find field.
void open_find_panel(AppState& app);

// A press on a find element (`caret_index`: the char under the pointer in a
// field, when known); true when the panel took it.
bool find_element_press(AppState& app, const dozu_du::FindId& element,
                        std::optional<std::uint32_t> caret_index, Instant now);
// The left sidebar shows `tab`; the find tab puts the keyboard in the find
// field, another takes it away from the panel.
void choose_sidebar_tab(AppState& app, dozu_du::SidebarTabId tab);

// A primary press anywhere: the find element under it acts; anything else
// takes the keyboard away from a focused find element. True when taken.
bool find_panel_press(AppState& app, float x, float y, Instant now);

// The find field or replacement field holding the keyboard, if one does.
std::optional<dozu_du::FindKind> focused_find_field(const Chrome& chrome);

// Keys and typed text on a focused find field; true when it took them.
bool find_field_key(AppState& app, const KeyPressed& key, Instant now);
bool find_field_text(AppState& app, const std::string& text, Instant now);
bool find_field_ime(AppState& app, const ui::ImeEvent& event, Instant now);
void leave_find_field(AppState& app);
// The pointer moved while a press in a find field holds: the selection
// follows it. True while such a drag lasts.
bool find_field_drag(AppState& app, float x, float y);

// Keyboard focus changes, reaching the find fields: gaining the keyboard
// puts a find field's caret at the end (or selects its text, for Tab);
// leaving ends its composition and collapses its selection. The text does
// not change, so no search is scheduled by them.
void focus_element(AppState& app, const dozu_du::WidgetId& element, bool caret_at_end);
void clear_keyboard_focus(AppState& app);
void step_keyboard_focus(AppState& app, bool backward);

// The earliest instant the debounced search is due, if one is scheduled.
std::optional<Instant> find_deadline(const Chrome& chrome);
// The idle turn's part: the due search started, a finished one applied.
// True when a redraw is due.
bool find_idle_turn(AppState& app, Instant now);

// The copy of the panel a frame paints (after `caret_shown` is known).
void copy_find_panel(const Chrome& chrome, ui::UiState& state);

}  // namespace viewer::shell
