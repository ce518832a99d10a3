#pragma once
// List styles as the user interface names them: the stored key of a style
// ("n3", "b1", "m2"), the numbering and bullet galleries, the recently used
// styles, and what the numbering and bullets buttons do with the facts of
// the caret's list.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/keys/panel_action.hpp"
#include "viewer/settings/numbering.hpp"

namespace viewer::ui {

using keys::ListKind;

// "n", "b" or "m" and the index in decimal (0 to 255, an optional "+").
std::optional<ListKind> parse_list_style_key(std::string_view text);
std::string list_style_key(ListKind kind);

// One gallery entry: the markers of items 1, 2 and 3 at the first level,
// the marker's font, and the style it applies (none: the entry that
// removes the list).
struct NumberingLibraryEntry {
  std::array<std::string, 3> markers;
  std::optional<std::string> marker_font;
  std::optional<ListKind> style;
  bool operator==(const NumberingLibraryEntry&) const = default;
};

// The "none" entry, then the numbered templates. Built once.
std::span<const NumberingLibraryEntry> numbering_library_choices();
// The bullet templates; no entry removes the list. Built once.
std::span<const NumberingLibraryEntry> bullet_library();

// The recently used styles after applying `kind`: its key first in its list
// (bullets, or numbering for numbered and multilevel styles), no key twice,
// at most five.
settings::RecentLists with_recent_style(settings::RecentLists lists, ListKind kind);

// What the numbering (`bullets` false) or bullets button does.
struct ListToggle {
  enum class Kind : std::uint8_t { Nothing, Remove, Apply };
  Kind kind = Kind::Nothing;
  ListKind style;  // Apply only
  bool operator==(const ListToggle&) const = default;
};

// `caret_list_is_bullet`: none when the caret paragraph is in no list, else
// whether its list level is a bullet level (a level without a definition
// counts as not a bullet). The same kind of list is removed; otherwise the
// most recent style of the button's kind is applied, when one is stored and
// reads.
ListToggle toggle_list_kind(std::optional<bool> caret_list_is_bullet, bool bullets,
                            const settings::RecentLists& recent);

}  // namespace viewer::ui
