/*
 * Turns the numbering and bullets buttons and their galleries into list changes on the document.
 * The facts of the caret's list are read first, a decision that touches no document picks between
 * removing, applying and doing nothing, and velm_doc carries it out. A style is a ListKind in
 * memory and a short key among the recent styles. It is recorded there only after it was applied,
 * and the stored keys in turn choose what a button applies.
 */
#include "viewer/ui/list_actions.hpp"

#include <fmt/format.h>

#include <velm_base/number.hpp>
#include <velm_doc/list_templates.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_numbering/defs.hpp>

namespace viewer::ui {

namespace {

using velm_doc::ListFamily;

NumberingLibraryEntry entry_of(ListKind style) {
  NumberingLibraryEntry entry;
  entry.style = style;
  // A template that does not read keeps its place with empty markers.
  if (const auto preview = velm_doc::template_preview(style)) {
    entry.markers = preview->markers;
    entry.marker_font = preview->font;
  }
  return entry;
}

std::vector<NumberingLibraryEntry> family_entries(ListFamily family) {
  std::vector<NumberingLibraryEntry> entries;
  // Templates count from 1, so a family of size 3 gives styles 1, 2 and 3 in that order.
  for (std::uint8_t n = 1; n <= velm_doc::template_family_size(family); ++n)
    entries.push_back(entry_of({family, n}));
  return entries;
}

}  // namespace

// Only the form is checked, not whether the family has such a template: "m2" gives multilevel
// style 2 and "n200" also parses, while "x2" and "n256" give none.
std::optional<ListKind> parse_list_style_key(std::string_view text) {
  if (text.empty()) return std::nullopt;
  ListFamily family = ListFamily::Numbered;
  switch (text.front()) {
    case 'n':
      family = ListFamily::Numbered;
      break;
    case 'b':
      family = ListFamily::Bullets;
      break;
    case 'm':
      family = ListFamily::Multilevel;
      break;
    default:
      return std::nullopt;
  }
  const auto index = velm_base::parse_unsigned<std::uint8_t>(text.substr(1));
  if (!index) return std::nullopt;
  return ListKind{family, *index};
}

// Writes what parse_list_style_key reads back: bullet style 1 becomes "b1". A family other than
// bullets or multilevel gets the letter "n".
std::string list_style_key(ListKind kind) {
  const char letter = kind.family == ListFamily::Bullets      ? 'b'
                      : kind.family == ListFamily::Multilevel ? 'm'
                                                              : 'n';
  return fmt::format("{}{}", letter, kind.index);
}

std::span<const NumberingLibraryEntry> numbering_library_choices() {
  static const std::vector<NumberingLibraryEntry> entries = [] {
    // The one default entry has no style, which makes it the "none" choice. It also makes the row
    // number equal the template number: row 3 is numbered style 3.
    std::vector<NumberingLibraryEntry> out(1);
    for (auto& entry : family_entries(ListFamily::Numbered)) out.push_back(std::move(entry));
    return out;
  }();
  return entries;
}

// With no "none" entry, row 0 is already bullet style 1, one off from the numbering gallery.
std::span<const NumberingLibraryEntry> bullet_library() {
  static const std::vector<NumberingLibraryEntry> entries = family_entries(ListFamily::Bullets);
  return entries;
}

// Changes its own copy of the lists and stores nothing.
settings::RecentLists with_recent_style(settings::RecentLists lists, ListKind kind) {
  auto& list = kind.family == ListFamily::Bullets ? lists.bullets : lists.numbering;
  settings::push_recent_style(list, list_style_key(kind));
  return lists;
}

ListToggle toggle_list_kind(std::optional<bool> caret_list_is_bullet, bool bullets,
                            const settings::RecentLists& recent) {
  // A bullet list under the bullets button ends here. A numbered list under that button goes on,
  // so the press applies a bullet style.
  if (caret_list_is_bullet && *caret_list_is_bullet == bullets) return {ListToggle::Kind::Remove, {}};
  const auto& keys = bullets ? recent.bullets : recent.numbering;
  // Before any style of this kind was used, the button applies the first
  // style of its library rather than nothing at all.
  if (keys.empty())
    return {ListToggle::Kind::Apply, {bullets ? ListFamily::Bullets : ListFamily::Numbered, 1}};
  const auto style = parse_list_style_key(keys.front());
  // A default ListToggle means Nothing, so a newest key that does not parse makes the button do
  // nothing; older keys are not tried.
  if (!style) return {};
  return {ListToggle::Kind::Apply, *style};
}

}  // namespace viewer::ui

namespace viewer::ui {

bool list_level_is_bullet(const velm_doc::Doc& doc, std::uint64_t num_id, std::uint32_t level) {
  // The level indexes the definition's levels directly below, so this bound must come first.
  if (level > 8) return false;
  const auto defs = velm_doc::numbering_defs(doc);
  if (!defs) return false;
  const auto found = defs->find(num_id);
  if (found == defs->end() || !found->second[level]) return false;
  return found->second[level]->num_fmt.kind == velm_numbering::NumFmt::Kind::Bullet;
}

std::optional<ListKind> current_list_style(const velm_doc::Doc& doc, std::size_t caret_para) {
  const auto info = velm_doc::list_info_at(doc, caret_para);
  if (!info) return std::nullopt;
  return velm_doc::template_of_num(doc, info->num_id);
}

bool apply_list_style(velm_doc::Doc& doc, velm_doc::TextPos from, velm_doc::TextPos to,
                      std::size_t caret_para, ListKind kind) {
  const auto info = velm_doc::list_info_at(doc, caret_para);
  // Outside a list the style starts at level 0; inside one the caret's level is kept for the whole
  // range.
  const std::uint8_t level = info ? info->level : 0;
  // A failed or empty change must not reach the recent styles, so recording waits for success.
  if (!velm_doc::apply_numbering(doc, from, to, kind, level)) return false;
  settings::record_list_style(list_style_key(kind));
  return true;
}

bool remove_list_from_selection(velm_doc::Doc& doc, velm_doc::TextPos from, velm_doc::TextPos to) {
  return velm_doc::clear_numbering(doc, from, to);
}

// Gathers the facts for the overload above and carries out its answer. The caret paragraph alone
// decides, even when the selection spans lists of both kinds.
bool toggle_list_kind(velm_doc::Doc& doc, velm_doc::TextPos from, velm_doc::TextPos to,
                      std::size_t caret_para, bool bullets) {
  std::optional<bool> caret_is_bullet;
  if (const auto info = velm_doc::list_info_at(doc, caret_para))
    caret_is_bullet = list_level_is_bullet(doc, info->num_id, info->level);
  const ListToggle toggle = toggle_list_kind(caret_is_bullet, bullets, settings::load_recent_list_styles());
  switch (toggle.kind) {
    case ListToggle::Kind::Nothing:
      return false;
    case ListToggle::Kind::Remove:
      return remove_list_from_selection(doc, from, to);
    case ListToggle::Kind::Apply:
      return apply_list_style(doc, from, to, caret_para, toggle.style);
  }
  return false;
}

}  // namespace viewer::ui
