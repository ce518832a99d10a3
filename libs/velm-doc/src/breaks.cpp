// Page and line breaks.

#include <velm_doc/breaks.hpp>

#include <velm_doc/history.hpp>
#include <velm_doc/insert.hpp>
#include <velm_doc/para_edit.hpp>

namespace velm_doc {

namespace {

// Only a page break names its type; every other kind leaves `break_type` as it was made.
velm_wml::WmlRunItem break_item(BreakKind kind) {
  velm_wml::RunBreak item;
  if (kind == BreakKind::Page) item.break_type = "page";
  return velm_wml::WmlRunItem{item};
}

}  // namespace

// Makes two paragraphs with the page break ending the first: the break goes in at `offset` and
// takes one character, so the cut is at `offset + 1`. "abcd" at offset 2 gives "ab" plus the
// break, then "cd".
bool insert_break(Doc& doc, std::size_t para, std::uint32_t offset) {
  const auto at = locate_para(doc, para);
  if (!at || main_prefix_conflicts(doc)) return false;
  auto& paras = doc.slots[at->slot].paras;
  if (offset > runs_char_len(paras[at->index].items)) return false;
  auto props = run_props_at_offset(paras[at->index], offset);
  // Collected while the paragraph is still whole, since it is moved from below; the first half
  // then gives up its section properties.
  const auto sections = para_sect_ids(doc.xml, paras[at->index]);
  auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
  const auto place = paras.begin() + static_cast<std::ptrdiff_t>(at->index);
  velm_wml::WmlParagraph source = std::move(*place);
  para_insert_run(source, offset, {break_item(BreakKind::Page)}, props);
  auto [first, second] = para_split_runs(std::move(source), offset + 1, std::move(props));
  strip_sect_props(first, sections);
  *place = std::move(first);
  // The first half is written back before this insert, which may reallocate and leave `place`
  // dangling.
  paras.insert(place + 1, std::move(second));
  commit_ops(doc, std::move(pending));
  return true;
}

// Unlike `insert_break`, keeps one paragraph, so no section properties need moving. An offset
// equal to the length is accepted.
bool insert_break_run(Doc& doc, std::size_t para, std::uint32_t offset, BreakKind kind) {
  const auto at = locate_para(doc, para);
  if (!at || main_prefix_conflicts(doc)) return false;
  auto& paragraph = doc.slots[at->slot].paras[at->index];
  if (offset > runs_char_len(paragraph.items)) return false;
  auto props = run_props_at_offset(paragraph, offset);
  auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
  para_insert_run(doc.slots[at->slot].paras[at->index], offset, {break_item(kind)}, std::move(props));
  commit_ops(doc, std::move(pending));
  return true;
}

}  // namespace velm_doc
