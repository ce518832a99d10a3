// The sheet-tab reducer: selecting, renaming, dragging, adding and deleting
// tabs. A pending rename settles before most events act; names follow the
// sheet-name rules of SpreadsheetML, so a name the strip accepts is one the
// workbook can save.

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "dedi_rareravu/cluster.hpp"
#include "dozu_du/sheet_tabs.hpp"
#include "velm_base/text_repair.hpp"

namespace dozu_du {
namespace {

using dedi_rareravu::LineEdit;

// The comparison key of a name: trimmed and lower-cased (full Unicode).
std::string name_key(std::string_view name) {
  const std::string_view trimmed = velm_base::trim_unicode_white_space(name);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(trimmed.data(), static_cast<std::int32_t>(trimmed.size())));
  // The root locale keeps the result independent of the user's language settings, so the same two
  // names compare alike everywhere.
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::size_t tab_count(const SheetTabsState& state) noexcept { return state.tabs.size(); }

// The largest useful scroll, with hidden tabs counted. sheet_tabs.cpp computes the same bound to
// enable its next button, so a change here belongs there as well.
std::uint16_t max_scroll(const SheetTabsState& state) noexcept {
  const std::size_t count = std::min<std::size_t>(tab_count(state), kMaxSheetTabs);
  const std::size_t vis = std::max<std::uint16_t>(state.visible, 1);
  return static_cast<std::uint16_t>(count > vis ? count - vis : 0);
}

// Scrolls by the least amount that puts index inside the window of vis tabs starting at scroll.
// With scroll 2 and four visible, the window is 2 to 5: index 7 moves scroll to 7 - 4 + 1 = 4, and
// index 1 moves it to 1.
void bring_into_view(SheetTabsState& state, std::uint16_t index) noexcept {
  const std::uint32_t vis = std::max<std::uint16_t>(state.visible, 1);
  const std::uint32_t end = std::min<std::uint32_t>(state.scroll + vis, 65535);
  if (index < state.scroll) {
    state.scroll = index;
  } else if (index >= end) {
    state.scroll = static_cast<std::uint16_t>(index - vis + 1);
  }
  // Also pulls scroll back after tabs were removed.
  state.scroll = std::min(state.scroll, max_scroll(state));
}

// Moves `active` into range and off hidden tabs: the nearest visible tab to
// its right, else to its left.
void settle_active(SheetTabsState& state) noexcept {
  const std::size_t count = tab_count(state);
  if (count == 0) {
    state.active = 0;
    return;
  }
  // The clamp comes first because the hidden check below indexes the list.
  state.active = static_cast<std::uint16_t>(std::min<std::size_t>(state.active, count - 1));
  if (!state.tabs[state.active].hidden) return;
  for (std::size_t i = state.active + 1u; i < count; ++i) {
    if (!state.tabs[i].hidden) {
      state.active = static_cast<std::uint16_t>(i);
      return;
    }
  }
  // Walks from active - 1 down to 0; the decrement inside the test avoids wrapping below zero. If
  // each tab is hidden, active stays where it is.
  for (std::size_t i = state.active; i-- > 0;) {
    if (!state.tabs[i].hidden) {
      state.active = static_cast<std::uint16_t>(i);
      return;
    }
  }
}

// The index of the tab with `id`, or none.
std::optional<std::uint16_t> index_of(const SheetTabsState& state, std::uint64_t id) noexcept {
  for (std::size_t i = 0; i < state.tabs.size(); ++i) {
    if (state.tabs[i].id == id) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

// Taken before the list is changed and handed to follow_active afterwards, because an index would
// point at a different tab by then.
std::optional<std::uint64_t> active_id(const SheetTabsState& state) noexcept {
  if (state.active < state.tabs.size()) return state.tabs[state.active].id;
  return std::nullopt;
}

// After the list changed: `active` follows the tab it named.
void follow_active(SheetTabsState& state, std::optional<std::uint64_t> id) noexcept {
  // If the tab is gone, the old index is clamped to the list, and settle_active then moves it off
  // a hidden tab.
  const auto found = id ? index_of(state, *id) : std::nullopt;
  state.active = found ? *found
                       : static_cast<std::uint16_t>(std::min<std::size_t>(
                             state.active, state.tabs.empty() ? 0 : state.tabs.size() - 1));
  settle_active(state);
  bring_into_view(state, state.active);
}

// key must come from name_key, as the stored names are compared in that form. Hidden tabs count as
// well. except leaves out the tab being renamed, so that changing "data" to "Data" is not a clash
// with itself.
bool name_taken(const SheetTabsState& state, const std::string& key, std::optional<std::size_t> except) {
  for (std::size_t i = 0; i < state.tabs.size(); ++i) {
    if (except && *except == i) continue;
    if (name_key(state.tabs[i].name) == key) return true;
  }
  return false;
}

using Outcome = SheetTabsOutcome;
using Result = std::pair<SheetTabsState, SheetTabsOutcome>;

// Inserts a visible tab to the right of the active one and makes it active, or rejects the event
// when the list is full.
Result add_sheet(SheetTabsState state) {
  const std::size_t count = tab_count(state);
  if (count >= kMaxSheetTabs) return {std::move(state), tabs_outcome::Rejected{TabsRejection::TooManySheets}};
  std::uint64_t id = 1;
  // One above the highest id present, so it is unique in the current list; an empty list gives 1.
  for (const TabEntry& tab : state.tabs) id = std::max(id, tab.id + 1);
  std::string name;
  // Numbering starts after the tab count: with three tabs "Sheet4" is tried first, then "Sheet5"
  // if that name is taken. The loop ends because a finite list cannot hold each number.
  for (std::uint64_t n = count + 1;; ++n) {
    name = "Sheet" + std::to_string(n);
    if (!name_taken(state, name_key(name), std::nullopt)) break;
  }
  // The min covers the empty list, where active is 0 but the only valid position is also 0.
  const std::size_t at = std::min<std::size_t>(state.active + 1u, count);
  state.tabs.insert(state.tabs.begin() + static_cast<std::ptrdiff_t>(at),
                    TabEntry{name, id, false, std::nullopt});
  state.active = static_cast<std::uint16_t>(at);
  bring_into_view(state, state.active);
  return {std::move(state), tabs_outcome::Added{id}};
}

Result delete_sheet(SheetTabsState state, std::uint16_t index, Outcome settled) {
  const std::size_t count = tab_count(state);
  // An index past the end deletes nothing, so the outcome of a rename settled just before is
  // passed on.
  if (index >= count) return {std::move(state), std::move(settled)};
  const bool other_visible = std::any_of(state.tabs.begin(), state.tabs.end(), [&](const TabEntry& tab) {
    return &tab != &state.tabs[index] && !tab.hidden;
  });
  // At least one visible tab has to remain. A hidden tab may go as long as it is not the sole tab
  // in the list.
  if (count == 1 || (!state.tabs[index].hidden && !other_visible)) {
    return {std::move(state), tabs_outcome::Rejected{TabsRejection::LastSheet}};
  }
  const bool was_active = state.active == index;
  const auto followed = active_id(state);
  const std::uint64_t removed = state.tabs[index].id;
  state.tabs.erase(state.tabs.begin() + index);
  if (was_active) {
    // After the erase the same index names the former right neighbour; if the last tab was
    // deleted, the new last one is taken. The subtraction cannot wrap, since a list of one was
    // rejected above.
    state.active = static_cast<std::uint16_t>(std::min<std::size_t>(index, state.tabs.size() - 1));
    settle_active(state);
    bring_into_view(state, state.active);
  } else {
    follow_active(state, followed);
  }
  return {std::move(state), tabs_outcome::Deleted{removed}};
}

// Requires the Dragging mode: std::get throws otherwise, so sheet_tabs_update checks before
// calling. The drag is copied because the next line overwrites the mode that holds it.
Result drop(SheetTabsState state) {
  const auto drag = std::get<tabs_mode::Dragging>(state.mode);
  state.mode = tabs_mode::Idle{};
  const std::size_t count = tab_count(state);
  // moved stays false until a DragOver arrives, so a press and release on a tab changes nothing.
  // The bounds are checked again before the list is indexed.
  if (drag.from == drag.to || !drag.moved || drag.from >= count || drag.to >= count) {
    return {std::move(state), tabs_outcome::Unchanged{}};
  }
  const auto followed = active_id(state);
  TabEntry moving = std::move(state.tabs[drag.from]);
  const std::uint64_t id = moving.id;
  state.tabs.erase(state.tabs.begin() + drag.from);
  // The index applies to the list after the erase, so the tab ends at exactly drag.to: in A B C D,
  // moving 1 to 3 gives A C D B, and moving 3 to 1 gives A D B C.
  state.tabs.insert(state.tabs.begin() + drag.to, std::move(moving));
  follow_active(state, followed);
  return {std::move(state), tabs_outcome::Moved{id, drag.to}};
}

// Runs a settling event: a pending rename is committed (and its outcome
// kept), a drag is dropped; the event acts only when the strip is then idle.
template <typename Act>
Result settle_then(SheetTabsState state, Act&& act) {
  Outcome settled = tabs_outcome::Unchanged{};
  if (std::holds_alternative<tabs_mode::Renaming>(state.mode)) {
    // A rejected name leaves the mode at Renaming. The test below then returns the rejection
    // without running the event, and the user's text is still there to correct.
    auto [next, outcome] = commit_rename(std::move(state));
    state = std::move(next);
    settled = std::move(outcome);
  } else if (std::holds_alternative<tabs_mode::Dragging>(state.mode)) {
    // The drag is abandoned here and the tab stays in place; reordering happens in drop.
    state.mode = tabs_mode::Idle{};
  }
  if (!std::holds_alternative<tabs_mode::Idle>(state.mode)) return {std::move(state), std::move(settled)};
  return act(std::move(state), std::move(settled));
}

}  // namespace

// The limits are spelled out in these texts, so they have to be kept in step with
// kMaxSheetNameChars and kMaxSheetTabs. The final return serves values outside the enumeration.
std::string_view tabs_rejection_text(TabsRejection rejection) noexcept {
  switch (rejection) {
    case TabsRejection::LastSheet:
      return "the last visible sheet cannot be deleted";
    case TabsRejection::EmptyName:
      return "a sheet name cannot be empty";
    case TabsRejection::DuplicateName:
      return "another sheet already has this name";
    case TabsRejection::NameTooLong:
      return "a sheet name has at most 31 characters";
    case TabsRejection::ForbiddenCharacter:
      return "a sheet name cannot contain : \\ / ? * [ or ]";
    case TabsRejection::EdgeApostrophe:
      return "a sheet name cannot begin or end with an apostrophe";
    case TabsRejection::TooManySheets:
      return "a workbook holds at most 65535 sheets";
  }
  return "unknown rejection";
}

// Checks a name by itself and expects it already trimmed; clashes with other tabs are found in
// commit_rename. The empty test must come first, because front and back need at least one
// character.
std::optional<TabsRejection> sheet_name_problem(std::string_view trimmed) {
  if (trimmed.empty()) return TabsRejection::EmptyName;
  if (dedi_rareravu::textline_char_count(trimmed) > kMaxSheetNameChars) return TabsRejection::NameTooLong;
  if (trimmed.find_first_of(":\\/?*[]") != std::string_view::npos) return TabsRejection::ForbiddenCharacter;
  if (trimmed.front() == '\'' || trimmed.back() == '\'') return TabsRejection::EdgeApostrophe;
  return std::nullopt;
}

// Builds an idle strip from a list of tabs. The size limit is enforced here so that indexes fit
// the 16-bit fields; names and ids are taken as given. The active tab is then moved off hidden
// tabs and scrolled into view.
std::expected<SheetTabsState, TabsRejection> sheet_tabs_new(std::vector<TabEntry> tabs, std::uint16_t active,
                                                            std::uint16_t visible) {
  if (tabs.size() > kMaxSheetTabs) return std::unexpected(TabsRejection::TooManySheets);
  SheetTabsState state{tabs_mode::Idle{}, std::move(tabs), active, 0, std::max<std::uint16_t>(visible, 1)};
  settle_active(state);
  bring_into_view(state, state.active);
  return state;
}

// Trims and checks the edited text, then stores it as the tab's name. On a rejection the mode
// stays Renaming, so editing can go on; on success it becomes Idle, and the outcome is NameChanged
// if the text differs from the old name.
Result commit_rename(SheetTabsState state) {
  auto* renaming = std::get_if<tabs_mode::Renaming>(&state.mode);
  if (renaming == nullptr) return {std::move(state), tabs_outcome::Unchanged{}};
  const std::string name(velm_base::trim_unicode_white_space(renaming->edit.text));
  if (const auto problem = sheet_name_problem(name))
    return {std::move(state), tabs_outcome::Rejected{*problem}};
  // Copied out because renaming points into the mode, which is replaced below.
  const std::uint16_t index = renaming->index;
  if (name_taken(state, name_key(name), index)) {
    return {std::move(state), tabs_outcome::Rejected{TabsRejection::DuplicateName}};
  }
  state.mode = tabs_mode::Idle{};
  if (index < tab_count(state) && state.tabs[index].name != name) {
    state.tabs[index].name = name;
    // The id is read while the arguments are evaluated, before the pair's constructor moves the
    // state away.
    return {std::move(state), tabs_outcome::NameChanged{name, state.tabs[index].id}};
  }
  return {std::move(state), tabs_outcome::Unchanged{}};
}

// Takes the state by value and returns the next one with an outcome, so the caller must store the
// returned state. Select, StartRename, BeginDrag, AddSheet and DeleteSheet go through settle_then
// first; scrolling leaves a rename or drag in progress untouched.
Result sheet_tabs_update(SheetTabsState state, const SheetTabsEvent& event) {
  const auto unchanged = [](SheetTabsState s) -> Result { return {std::move(s), tabs_outcome::Unchanged{}}; };
  return std::visit(
      [&](const auto& e) -> Result {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, tabs_event::Select>) {
          // Settling may change a name but not the order of the tabs, so e.index still means the
          // same tab here.
          return settle_then(std::move(state), [&](SheetTabsState&& s, Outcome settled) -> Result {
            // A hidden sheet has no tab to select.
            if (e.index < tab_count(s) && !s.tabs[e.index].hidden) {
              s.active = e.index;
              bring_into_view(s, e.index);
            }
            return {std::move(s), std::move(settled)};
          });
        } else if constexpr (std::is_same_v<E, tabs_event::StartRename>) {
          return settle_then(std::move(state), [&](SheetTabsState&& s, Outcome settled) -> Result {
            // An index past the end starts no rename, yet a rename settled before it still counts.
            if (e.index < tab_count(s)) {
              LineEdit edit = dedi_rareravu::textline_new(s.tabs[e.index].name);
              dedi_rareravu::textline_select_all_or_end(edit, false);
              s.mode = tabs_mode::Renaming{std::move(edit), e.index};
            }
            return {std::move(s), std::move(settled)};
          });
        } else if constexpr (std::is_same_v<E, tabs_event::CommitRename>) {
          return commit_rename(std::move(state));
        } else if constexpr (std::is_same_v<E, tabs_event::CancelRename>) {
          // The edited text is discarded and the tab keeps its old name.
          if (std::holds_alternative<tabs_mode::Renaming>(state.mode)) state.mode = tabs_mode::Idle{};
          return unchanged(std::move(state));
        } else if constexpr (std::is_same_v<E, tabs_event::EndRename>) {
          // Unlike CommitRename, this leaves the rename even when the name is rejected.
          if (std::holds_alternative<tabs_mode::Renaming>(state.mode)) {
            auto [next, outcome] = commit_rename(std::move(state));
            next.mode = tabs_mode::Idle{};  // a rejected name is dropped, still reported
            return {std::move(next), std::move(outcome)};
          }
          if (std::holds_alternative<tabs_mode::Dragging>(state.mode)) state.mode = tabs_mode::Idle{};
          return unchanged(std::move(state));
        } else if constexpr (std::is_same_v<E, tabs_event::BeginDrag>) {
          return settle_then(std::move(state), [&](SheetTabsState&& s, Outcome settled) -> Result {
            // Source and target start out equal with moved false, so a drop without any DragOver
            // is Unchanged.
            if (e.index < tab_count(s)) s.mode = tabs_mode::Dragging{e.index, e.index, false};
            return {std::move(s), std::move(settled)};
          });
        } else if constexpr (std::is_same_v<E, tabs_event::DragOver>) {
          if (auto* drag = std::get_if<tabs_mode::Dragging>(&state.mode)) {
            const std::size_t last = tab_count(state) == 0 ? 0 : tab_count(state) - 1;
            // A position past the end counts as the last tab. moved stays true if the pointer
            // returns to its start; drop handles that by comparing from with to.
            drag->to = static_cast<std::uint16_t>(std::min<std::size_t>(e.index, last));
            drag->moved = true;
          }
          return unchanged(std::move(state));
        } else if constexpr (std::is_same_v<E, tabs_event::Drop>) {
          if (!std::holds_alternative<tabs_mode::Dragging>(state.mode)) return unchanged(std::move(state));
          return drop(std::move(state));
        } else if constexpr (std::is_same_v<E, tabs_event::CancelDrag>) {
          if (std::holds_alternative<tabs_mode::Dragging>(state.mode)) state.mode = tabs_mode::Idle{};
          return unchanged(std::move(state));
        } else if constexpr (std::is_same_v<E, tabs_event::AddSheet>) {
          // The outcome of adding replaces that of a rename settled first; the new name is still
          // in the returned state.
          return settle_then(std::move(state),
                             [](SheetTabsState&& s, Outcome) { return add_sheet(std::move(s)); });
        } else if constexpr (std::is_same_v<E, tabs_event::DeleteSheet>) {
          return settle_then(std::move(state), [&](SheetTabsState&& s, Outcome settled) {
            return delete_sheet(std::move(s), e.index, std::move(settled));
          });
        } else if constexpr (std::is_same_v<E, tabs_event::ScrollPrev>) {
          // The min also repairs a scroll beyond the bound: from 9 with a maximum of 5 the result
          // is 5, not 8.
          state.scroll = state.scroll == 0 ? 0 : std::min<std::uint16_t>(state.scroll - 1, max_scroll(state));
          return unchanged(std::move(state));
        } else {
          // Makes a newly added event type fail to compile until it has its own branch, where it
          // would otherwise be handled as ScrollNext.
          static_assert(std::is_same_v<E, tabs_event::ScrollNext>);
          // Adding in 32 bits avoids wrapping at 65535 before the bound is applied.
          state.scroll =
              static_cast<std::uint16_t>(std::min<std::uint32_t>(state.scroll + 1u, max_scroll(state)));
          return unchanged(std::move(state));
        }
      },
      event);
}

}  // namespace dozu_du
