// Sections and page margins.

#include <velm_doc/sections.hpp>

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include <velm_base/fatal.hpp>
#include <velm_doc/history.hpp>
#include <velm_wml/serialize.hpp>
#include <velm_xmltree/node.hpp>

#include "twips.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlPgMar;
using velm_wml::WmlSection;

using detail::kMaxTwips;
// Stands in for a margin side that is absent, is not a whole number or lies outside the range its
// reader accepts.
constexpr std::int64_t kMissingMargin = velm_wml::kDefaultPageMargin;

// Compares the local name only, so the prefix plays no part; a node that has no element view never
// matches.
bool local_is(const velm_xmltree::XmlTree& tree, NodeId node, std::string_view local) {
  const auto view = velm_xmltree::element_view(tree, node);
  return view && velm_xmltree::element_local_name(*view) == local;
}

using velm_wml::WmlMeasure;

// A margin side's whole number of twips, when it reads as one the side
// accepts (right and left are unsigned, top and bottom signed).
std::uint32_t side_unsigned(const std::optional<WmlMeasure>& side) {
  const auto value = side ? side->whole() : std::nullopt;
  // A negative or oversized side falls back to the default instead of being clamped: a right
  // margin of -20 reads as kMissingMargin, not as 0. Values between kMaxTwips and the 32-bit limit
  // pass this test and are cut to kMaxTwips below.
  if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) return kMissingMargin;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(*value, kMaxTwips));
}

std::int32_t side_signed(const std::optional<WmlMeasure>& side) {
  const auto value = side ? side->whole() : std::nullopt;
  // The accepted range is the unsigned 32-bit one mirrored below zero, which is wider than the
  // return type, so the clamp has to run in 64 bits before the cast.
  if (!value || *value < -std::int64_t{std::numeric_limits<std::uint32_t>::max()} ||
      *value > std::numeric_limits<std::uint32_t>::max())
    return kMissingMargin;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(*value, -kMaxTwips, kMaxTwips));
}

std::optional<WmlPgMar> margins_record(const velm_xmltree::XmlTree& tree, const WmlSection& section) {
  // The parsed record wins over a pgMar child still among the kept ones. Once set_margins has
  // filled pg_mar, the kept child no longer has a say.
  if (section.pg_mar) return section.pg_mar;
  return read_pgmar_child(tree, section.kept);
}

// A side keeps its text when its value is what it already reads as, so
// that an untouched margin goes back exactly as written.
std::optional<WmlMeasure> side_text(const std::optional<WmlMeasure>& old_side, std::int64_t old_value,
                                    std::int64_t value) {
  // An absent side is written out even when the wanted value equals the default it reads as. A
  // side that is present but unreadable keeps its text if the wanted value is that default.
  if (old_side && old_value == value) return old_side;
  return WmlMeasure::from_whole(value);
}

void drop_kept_named(const velm_xmltree::XmlTree& tree, WmlSection& section,
                     std::initializer_list<std::string_view> names) {
  // Removes the children from the section's list only; the tree is just read to learn their names.
  std::erase_if(section.kept, [&](const velm_wml::KeptChild& child) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return local_is(tree, child.node, name); });
  });
}

void set_margins(const velm_xmltree::XmlTree& tree, WmlSection& section, const PageMargins& margins) {
  // The old record and the values it reads as are both taken before pg_mar is replaced; the record
  // supplies the texts and the values decide which of them can stay.
  const auto old = margins_record(tree, section);
  const PageMargins old_values = section_margins(tree, section);
  const bool had = old.has_value();
  WmlPgMar next;
  // The request is clamped like the old values were when read. A top beyond kMaxTwips, asked of a
  // section that already reads as kMaxTwips, thus compares equal and leaves the written text
  // alone.
  const std::int64_t top = std::clamp<std::int64_t>(margins.top, -kMaxTwips, kMaxTwips);
  const std::int64_t bottom = std::clamp<std::int64_t>(margins.bottom, -kMaxTwips, kMaxTwips);
  const std::int64_t right = std::min<std::int64_t>(margins.right, kMaxTwips);
  const std::int64_t left = std::min<std::int64_t>(margins.left, kMaxTwips);
  next.top = side_text(had ? old->top : std::nullopt, old_values.top, top);
  next.right = side_text(had ? old->right : std::nullopt, old_values.right, right);
  next.bottom = side_text(had ? old->bottom : std::nullopt, old_values.bottom, bottom);
  next.left = side_text(had ? old->left : std::nullopt, old_values.left, left);
  // PageMargins has no header, footer or gutter distance, so these are carried over from the old
  // record; otherwise changing a side would lose them.
  if (had) {
    next.header = old->header;
    next.footer = old->footer;
    next.gutter = old->gutter;
  }
  section.pg_mar = std::move(next);
}

}  // namespace

std::string sect_pr_text(const velm_xmltree::XmlTree& tree, const WmlSection& section) {
  std::string out;
  velm_wml::write_sect_pr(tree, section, out);
  return out;
}

// The order of the result, by slot and then by paragraph, is the section numbering that
// section_margins_at and set_sect_margins use for their index.
std::vector<ParaSection> collect_sect_props(const std::vector<Slot>& slots) {
  std::vector<ParaSection> found;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    for (std::size_t p = 0; p < slots[s].paras.size(); ++p) {
      const auto& ppr = slots[s].paras[p].ppr;
      if (ppr && ppr->sectPr) found.push_back({s, p, *ppr->sectPr});
    }
  }
  return found;
}

std::optional<WmlSection> final_section(const Doc& doc) {
  // A body section set by an edit takes precedence over the one among the body's blocks.
  if (doc.body_sect) return doc.body_sect;
  if (!doc.wml.body) return std::nullopt;
  const auto& blocks = doc.wml.body->blocks;
  // Searched from the end, so the last section among the blocks is the one returned.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    if (const auto* section =
            std::get_if<WmlSection>(&static_cast<const velm_wml::WmlBlockBase&>(it->second)))
      return *section;
  }
  return std::nullopt;
}

std::size_t section_count(const Doc& doc) {
  // Can be 0 for a body without section properties, although section_margins_at still answers
  // index 0 with the default margins.
  return collect_sect_props(doc.slots).size() + (final_section(doc) ? 1 : 0);
}

std::optional<WmlPgMar> read_pgmar_child(const velm_xmltree::XmlTree& tree,
                                         const std::vector<velm_wml::KeptChild>& kept) {
  for (const auto& child : kept) {
    const auto view = velm_xmltree::element_view(tree, child.node);
    // The first pgMar child decides; later ones are not looked at.
    if (!view || velm_xmltree::element_local_name(*view) != "pgMar") continue;
    return velm_wml::read_pg_mar(*view);
  }
  return std::nullopt;
}

PageMargins section_margins(const velm_xmltree::XmlTree& tree, const WmlSection& section) {
  const auto record = margins_record(tree, section);
  // Without a record the page defaults apply as a whole; with one, each unreadable side gets its
  // own default.
  if (!record) return default_page_margins();
  return PageMargins{side_signed(record->top), side_unsigned(record->right), side_signed(record->bottom),
                     side_unsigned(record->left)};
}

PageMargins section_margins_at(const Doc& doc, std::size_t index) {
  const auto sections = collect_sect_props(doc.slots);
  if (index < sections.size()) return section_margins(doc.xml, sections[index].section);
  // The index just past the paragraph sections means the final one: with two paragraph sections, 0
  // and 1 come from paragraphs and 2 from the body.
  if (index == sections.size()) {
    if (const auto last = final_section(doc)) return section_margins(doc.xml, *last);
    // A body without section properties is laid out as one default section.
    if (sections.empty()) return default_page_margins();
  }
  return PageMargins{};
}

WmlSection with_page_margins(const velm_xmltree::XmlTree& tree, const WmlSection& section,
                             const PageMargins& margins) {
  WmlSection copy = section;
  // The margins are set before the kept pgMar is dropped, because set_margins may have to read the
  // old sides and the header, footer and gutter from that child.
  set_margins(tree, copy, margins);
  drop_kept_named(tree, copy, {"pgMar"});
  return copy;
}

WmlSection with_page_setup(const velm_xmltree::XmlTree& tree, const WmlSection& section,
                           const PageSetup& setup) {
  WmlSection copy = section;
  velm_wml::WmlPgSz size;
  // A width or height below 144 is raised to 144, so a request for 100 gives 144. The size record
  // is built afresh and takes nothing from the old one.
  size.w = WmlMeasure::from_whole(std::clamp<std::int64_t>(setup.width, 144, kMaxTwips));
  size.h = WmlMeasure::from_whole(std::clamp<std::int64_t>(setup.height, 144, kMaxTwips));
  if (setup.landscape) size.orient = "landscape";
  if (setup.paper_code) size.code = fmt::format("{}", *setup.paper_code);
  copy.pg_sz = std::move(size);
  set_margins(tree, copy, setup.margins);
  drop_kept_named(tree, copy, {"pgSz", "pgMar"});
  return copy;
}

void set_para_sect_pr(Doc& doc, std::size_t slot, std::size_t para, const WmlSection& section) {
  if (slot >= doc.slots.size() || para >= doc.slots[slot].paras.size())
    velm_base::fatal(fmt::format("section position {}:{} outside the document", slot, para));
  auto& ppr = doc.slots[slot].paras[para].ppr;
  if (!ppr) return;
  for (const auto& child : ppr->kept) {
    if (local_is(doc.xml, child.node, "sectPr")) doc.replacements[child.node] = std::string();
  }
  ppr->sectPr = section;
  // A paragraph still written from the file takes its section through the
  // replacement text of the sectPr element (the callers set it), so that
  // taking the text away gives back the file's bytes; a paragraph written
  // anew already, or folded into a replacement of its own, is written anew.
  const Slot& at = doc.slots[slot];
  // A section without a node has no element whose text could be replaced, so its slot is marked
  // dirty even if the paragraph came from the file.
  const bool from_file = !section.node.is_none() && !at.src_node.is_none() &&
                         !doc.dirty_slots.contains(slot) &&
                         velm_xmltree::override_text(doc.replacements, at.src_node) == nullptr;
  if (!from_file) doc.dirty_slots.insert(slot);
}

bool set_sect_margins(Doc& doc, std::size_t index, const PageMargins& margins) {
  const auto sections = collect_sect_props(doc.slots);
  const bool body = index == sections.size();
  // Must come before the section is picked: past this test, an index that is not the body's is a
  // valid position in `sections`.
  if (index > sections.size()) return false;
  std::optional<WmlSection> old = body ? final_section(doc) : std::optional(sections[index].section);
  if (!old) return false;
  WmlSection next = with_page_margins(doc.xml, *old, margins);
  const std::string next_text = sect_pr_text(doc.xml, next);
  // Old and new are compared as serialized text, so a request that changes nothing written leaves
  // no undo step and returns false.
  if (next_text == sect_pr_text(doc.xml, *old)) return false;
  std::optional<std::string> remembered;
  // Copied before the next line overwrites it; an empty optional records that the element had no
  // replacement text.
  if (const auto* text = velm_xmltree::override_text(doc.replacements, old->node)) remembered = *text;
  if (!old->node.is_none()) doc.replacements[old->node] = next_text;
  Step step;
  if (body) {
    // The old body_sect may be empty, when the section came from the body's blocks. It is stored
    // that way, and has to be read before the assignment below.
    step.body_sect_change = BodySectChange{doc.body_sect, remembered, next, next_text};
    doc.body_sect = next;
  } else {
    const ParaSection& at = sections[index];
    // The step names the slot by its id and not by its position in the list.
    step.sect_changes.push_back(
        SectChange{*old, remembered, doc.slots[at.slot].id, at.para, next, next_text});
    set_para_sect_pr(doc, at.slot, at.para, next);
  }
  const bool keep = doc.keep_redo;
  // push_step runs with keep_redo off whatever the caller had set, and the caller's value is put
  // back afterwards.
  doc.keep_redo = false;
  push_step(doc, std::move(step));
  doc.keep_redo = keep;
  doc.needs_full_relayout = true;
  return true;
}

}  // namespace velm_doc
