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

#include <velm_doc/doc.hpp>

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
// most recent style of the button's kind is applied when one is stored and
// reads, the first style of its library when none is stored yet.
ListToggle toggle_list_kind(std::optional<bool> caret_list_is_bullet, bool bullets,
                            const settings::RecentLists& recent);

}  // namespace viewer::ui

namespace viewer::ui {

// The list actions on an open document. `from` and `to` are the selection
// range (ordered; both at the caret when the selection is empty or a cell
// block); the caret paragraph gives the list level. True when the document
// changed; the caller lays it out again.

// Applies a library style at the caret's level and records it among the
// recently used styles (in "ui.json").
bool apply_list_style(velm_doc::Doc& doc, velm_doc::TextPos from, velm_doc::TextPos to,
                      std::size_t caret_para, ListKind kind);
bool remove_list_from_selection(velm_doc::Doc& doc, velm_doc::TextPos from, velm_doc::TextPos to);
// The numbering (`bullets` false) or bullets button, with the recently used
// styles of this process.
bool toggle_list_kind(velm_doc::Doc& doc, velm_doc::TextPos from, velm_doc::TextPos to,
                      std::size_t caret_para, bool bullets);

// The library style of the caret paragraph's list.
std::optional<ListKind> current_list_style(const velm_doc::Doc& doc, std::size_t caret_para);
// Whether a list's level uses the bullet format; false for an unknown list
// or level or a level above 8.
bool list_level_is_bullet(const velm_doc::Doc& doc, std::uint64_t num_id, std::uint32_t level);

}  // namespace viewer::ui
