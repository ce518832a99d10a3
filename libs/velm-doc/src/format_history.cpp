// Undo and redo of the formatting parts of a step.

#include <velm_doc/format_history.hpp>

#include <algorithm>

#include <velm_doc/history.hpp>
#include <velm_doc/sections.hpp>

namespace velm_doc {

namespace {

// Steps name a slot by its id because positions in doc.slots shift when the slots are rebuilt. The
// scan yields the current position, or nullopt when no slot has that id now.
std::optional<std::size_t> slot_index(const Doc& doc, NodeRef key) {
  for (std::size_t s = 0; s < doc.slots.size(); ++s) {
    if (doc.slots[s].id == key) return s;
  }
  return std::nullopt;
}

// A null snapshot means the step left these parts alone, so nothing is touched. Otherwise each
// half is restored only if it was captured, and the style half also needs doc.styles to exist.
void apply_parts(Doc& doc, const HeapOptional<PartsSnapshot>& parts) {
  if (!parts) return;
  if (parts->hf) {
    doc.hf_parts = *parts->hf;
    doc.needs_full_relayout = true;
  }
  if (parts->styles && doc.styles) doc.styles->pending = *parts->styles;
  doc.needs_full_relayout = true;
}

void put_section(Doc& doc, const SectChange& change, const velm_wml::WmlSection& section,
                 const std::optional<std::string>& text) {
  // The slot or paragraph may be gone by now; the change is then skipped before anything in the
  // document is written.
  const auto slot = slot_index(doc, change.slot);
  if (!slot || change.para >= doc.slots[*slot].paras.size()) return;
  set_para_sect_pr(doc, *slot, change.para, section);
  // A section without a source node has no text to override. For one that has a node, a nullopt
  // text removes the override instead of storing one.
  if (!section.node.is_none()) set_replacement(doc.replacements, section.node, text);
}

std::size_t section_bytes(const velm_wml::WmlSection& section) {
  return sizeof(section) + section.kept.size() * sizeof(velm_wml::KeptChild);
}

std::size_t edit_bytes(const StylesEdit& edit) {
  std::size_t total = sizeof(edit);
  for (const auto& [id, text] : edit.new_styles) total += id.size() + text.size();
  for (const auto& [name, text] : edit.new_root_children) total += name.size() + text.size();
  for (const auto& [node, text] : edit.replaced) total += sizeof(node) + text.size();
  return total;
}

std::size_t parts_bytes(const HeapOptional<PartsSnapshot>& parts) {
  if (!parts) return 0;
  std::size_t total = sizeof(PartsSnapshot);
  // The 64 is a flat estimate for each map entry, so 3 entries count as 192 bytes.
  if (parts->hf) total += parts->hf->size() * 64;  // texts are shared, only the map is copied
  if (parts->styles) total += edit_bytes(*parts->styles);
  return total;
}

}  // namespace

// Called by doc_undo_step after the slots are rebuilt, since put_section looks its slots up by id
// in the current list.
void undo_format_changes(Doc& doc, const Step& step) {
  if (doc.styles && !step.styles_added.empty()) {
    auto& styles = doc.styles->pending.new_styles;
    for (auto it = step.styles_added.rbegin(); it != step.styles_added.rend(); ++it) {
      // Searching from the back takes out the latest equal entry, so an identical definition added
      // earlier survives: with [A, B, A] and A added by this step, the last A goes. An entry that
      // isn't found is skipped.
      const auto found = std::find(styles.rbegin(), styles.rend(), *it);
      // A reverse iterator's base points one past its element, so it is advanced once first to
      // make base name the match itself.
      if (found != styles.rend()) styles.erase(std::next(found).base());
    }
    doc.needs_full_relayout = true;
  }
  // A snapshot with styles overwrites the whole pending edit, so it has to come after the removals
  // above; its value is the one that stands.
  apply_parts(doc, step.parts_before);
  // Going backwards means that when one paragraph was changed twice in the step, the oldest before
  // value is written last and remains.
  for (auto it = step.sect_changes.rbegin(); it != step.sect_changes.rend(); ++it)
    put_section(doc, *it, it->before, it->before_text);
  if (step.body_sect_change) {
    const BodySectChange& change = *step.body_sect_change;
    doc.body_sect = change.before;
    if (!change.after.node.is_none())
      set_replacement(doc.replacements, change.after.node, change.before_text);
  }
  if (!step.sect_changes.empty() || step.body_sect_change) doc.needs_full_relayout = true;
}

// Mirrors undo_format_changes with the after values, walking the section changes forwards so that
// the newest value for a paragraph wins.
void redo_format_changes(Doc& doc, const Step& step) {
  if (doc.styles && !step.styles_added.empty()) {
    auto& styles = doc.styles->pending.new_styles;
    styles.insert(styles.end(), step.styles_added.begin(), step.styles_added.end());
    doc.needs_full_relayout = true;
  }
  apply_parts(doc, step.parts_after);
  for (const SectChange& change : step.sect_changes)
    put_section(doc, change, change.after, change.after_text);
  if (step.body_sect_change) {
    const BodySectChange& change = *step.body_sect_change;
    doc.body_sect = change.after;
    if (!change.after.node.is_none()) set_replacement(doc.replacements, change.after.node, change.after_text);
  }
  if (!step.sect_changes.empty() || step.body_sect_change) doc.needs_full_relayout = true;
}

std::size_t format_changes_bytes(const Step& step) {
  std::size_t total = parts_bytes(step.parts_before) + parts_bytes(step.parts_after);
  for (const auto& [id, text] : step.styles_added) total += id.size() + text.size();
  for (const SectChange& change : step.sect_changes) {
    // A missing text counts as zero bytes, the same as one of zero length.
    total += section_bytes(change.before) + section_bytes(change.after) +
             change.before_text.value_or("").size() + change.after_text.value_or("").size();
  }
  if (step.body_sect_change) total += 2 * sizeof(velm_wml::WmlSection);
  return total;
}

}  // namespace velm_doc
