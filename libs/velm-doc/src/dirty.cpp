// Change tracking for relayout.

#include <velm_doc/dirty.hpp>

#include <algorithm>
#include <utility>

#include <velm_doc/slots.hpp>
#include <velm_doc/word_stats.hpp>

#include "model_access.hpp"
#include "use_guard.hpp"

namespace velm_doc {

namespace {

std::size_t visible_paras_before(const Doc& doc, std::size_t slot) {
  std::size_t base = 0;
  for (std::size_t s = 0; s < slot; ++s) {
    if (slot_is_visible(doc, doc.slots[s])) base += doc.slots[s].paras.size();
  }
  return base;
}

void update_para_words(Doc& doc, std::size_t slot, std::size_t first, std::size_t old_count,
                       std::size_t new_count) {
  detail::ParaWordsUse use(doc.words);
  auto& words = doc.words.para_words;
  if (!words) return;
  const std::size_t g0 = visible_paras_before(doc, slot) + first;
  const std::size_t g1 = g0 + old_count;
  if (words->counts.size() < g1) {
    words.reset();
    return;
  }
  std::uint64_t old_words = 0;
  std::uint64_t old_content = 0;
  for (std::size_t g = g0; g < g1; ++g) {
    old_words += words->counts[g];
    old_content += words->counts[g] != 0 ? 1 : 0;
  }
  std::vector<std::uint32_t> fresh;
  const Slot& edited = doc.slots[slot];
  for (std::size_t i = 0; i < new_count && first + i < edited.paras.size(); ++i) {
    fresh.push_back(paragraph_words(edited.paras[first + i]));
  }
  std::uint64_t new_words = 0;
  std::uint64_t new_content = 0;
  for (const auto count : fresh) {
    new_words += count;
    new_content += count != 0 ? 1 : 0;
  }
  const auto at = words->counts.begin() + static_cast<std::ptrdiff_t>(g0);
  words->counts.erase(at, at + static_cast<std::ptrdiff_t>(old_count));
  words->counts.insert(words->counts.begin() + static_cast<std::ptrdiff_t>(g0), fresh.begin(), fresh.end());
  words->total_words = words->total_words - old_words + new_words;
  words->content_paras = words->content_paras - old_content + new_content;
}

bool is_body_paragraph(const Doc& doc, std::size_t elem) {
  return std::holds_alternative<velm_wml::WmlParagraph>(detail::base(doc.wml.body->blocks[elem].second));
}

// Whether slot `slot` is body paragraph `elem`'s own.
bool is_paragraph_slot(const Doc& doc, std::size_t slot, std::size_t elem) {
  return slot < doc.slots.size() && doc.slots[slot].elem == elem &&
         doc.slots[slot].kind == kBodyElementKind && doc.slots[slot].cell_path.empty();
}

// The layout blocks a body element other than a paragraph stands for.
std::size_t non_paragraph_units(const Doc& doc, std::size_t elem) {
  const auto& block = doc.wml.body->blocks[elem].second;
  const bool removable = !std::holds_alternative<velm_wml::WmlSection>(detail::base(block));
  return removable && doc.removed.contains(detail::block_node(block).value) ? 0 : 1;
}

// Whether slot `slot` belongs to table (or other) body element `elem`.
bool is_element_slot(const Doc& doc, std::size_t slot, std::size_t elem) {
  return doc.slots[slot].elem == elem && doc.slots[slot].kind == kBodyElementKind;
}

struct ParagraphStart {
  std::size_t blocks_before = 0;
  std::size_t slot = 0;
};

// The blocks before body paragraph `elem`, which had `old_units` blocks
// before the record's change, counted from those before the paragraph
// `known` stands at: only the elements between the two are walked. None
// when the slots do not line up with the body as a walk expects, or no
// new body element lies anywhere (whose blocks the walk would miss).
std::optional<ParagraphStart> paragraph_start_from(const Doc& doc, const DirtyStart& known, std::size_t elem,
                                                   std::size_t old_units) {
  const auto& blocks = doc.wml.body->blocks;
  const std::size_t from = known.key.elem;
  if (!known.para_slot || !doc.new_nodes.empty() || known.key.kind != kBodyElementKind ||
      from >= blocks.size() || elem >= blocks.size() || !is_body_paragraph(doc, from) ||
      !is_body_paragraph(doc, elem) || !is_paragraph_slot(doc, *known.para_slot, from)) {
    return std::nullopt;
  }
  std::size_t before = known.blocks_before;
  std::size_t slot = *known.para_slot;
  if (elem > from) {
    for (std::size_t e = from; e < elem; ++e) {
      if (is_body_paragraph(doc, e)) {
        if (!is_paragraph_slot(doc, slot, e)) return std::nullopt;
        before += doc.slots[slot].paras.size();
        ++slot;
        continue;
      }
      while (slot < doc.slots.size() && is_element_slot(doc, slot, e)) ++slot;
      before += non_paragraph_units(doc, e);
    }
  } else {
    // Walking back, the changed paragraph counts what it had before.
    for (std::size_t e = from; e-- > elem;) {
      std::size_t units = 0;
      if (is_body_paragraph(doc, e)) {
        if (slot == 0 || !is_paragraph_slot(doc, slot - 1, e)) return std::nullopt;
        --slot;
        units = e == elem ? old_units : doc.slots[slot].paras.size();
      } else {
        while (slot > 0 && is_element_slot(doc, slot - 1, e)) --slot;
        units = non_paragraph_units(doc, e);
      }
      if (units > before) return std::nullopt;
      before -= units;
    }
  }
  if (!is_paragraph_slot(doc, slot, elem)) return std::nullopt;
  return ParagraphStart{before, slot};
}

}  // namespace

std::map<BlockKey, std::size_t> dirty_new(BlockKey key, std::size_t block_count) {
  return {{key, block_count}};
}

void note_para_edit(Doc& doc, std::size_t slot, std::size_t first, std::size_t old_count,
                    std::size_t new_count, std::size_t length_before) {
  if (slot >= doc.slots.size()) return;
  doc.slots[slot].stamp = ++doc.slot_stamps;
  if (doc.slots[slot].paras.size() != length_before) forget_para_index(doc);
  update_para_words(doc, slot, first, old_count, new_count);
  const Slot& edited = doc.slots[slot];
  const BlockKey key{edited.elem, edited.kind};
  if (!edited.cell_path.empty()) {
    mark_block_dirty(doc, key, 1, std::nullopt);
  } else {
    mark_block_dirty(doc, key, length_before, DirtyDetail{first, old_count, new_count});
  }
}

void mark_block_dirty(Doc& doc, BlockKey key, std::size_t block_count, std::optional<DirtyDetail> detail) {
  if (!doc.dirty) {
    Dirty dirty;
    dirty.blocks = dirty_new(key, block_count);
    dirty.single = detail.has_value();
    dirty.last = key;
    dirty.detail = detail.value_or(DirtyDetail{});
    dirty.min = key;
    dirty.max = key;
    doc.dirty = std::move(dirty);
    return;
  }
  Dirty& dirty = *doc.dirty;
  if (dirty.single && detail && key == dirty.last && key == dirty.min && key == dirty.max) {
    const DirtyDetail had = dirty.detail;
    const std::size_t start = std::min(had.start, detail->start);
    const std::size_t span = std::max(had.start + had.new_count, detail->start + detail->old_count) - start;
    dirty.detail = {start, span + had.old_count - had.new_count,
                    detail->new_count + span - detail->old_count};
  } else {
    dirty.single = false;
  }
  dirty.last = key;
  dirty.min = std::min(dirty.min, key);
  dirty.max = std::max(dirty.max, key);
  dirty.blocks.emplace(key, block_count);
}

void restore_dirty(Doc& doc, std::optional<Dirty> before) { doc.dirty = std::move(before); }

std::size_t block_units(const Doc& doc, std::size_t elem) {
  const auto& blocks = detail::body_blocks(doc);
  if (elem >= blocks.size()) return 0;
  const auto& block = blocks[elem].second;
  if (std::holds_alternative<velm_wml::WmlParagraph>(detail::base(block))) {
    for (const Slot& slot : doc.slots) {
      if (slot.kind == kBodyElementKind && slot.elem == elem) return slot.paras.size();
    }
    return 0;
  }
  if (std::holds_alternative<velm_wml::WmlSection>(detail::base(block))) return 1;
  return doc.removed.contains(detail::block_node(block).value) ? 0 : 1;
}

std::optional<DirtyRange> take_dirty(Doc& doc) {
  std::optional<Dirty> taken = std::move(doc.dirty);
  doc.dirty.reset();
  // A change outside the record may have moved any block.
  if (doc.needs_full_relayout) doc.dirty_start.reset();
  if (!taken || !doc.wml.body) return std::nullopt;
  const Dirty& dirty = *taken;
  const auto& blocks = doc.wml.body->blocks;
  const auto start_of = [&](BlockKey key, std::size_t blocks_before) {
    return DirtyStart{.key = key,
                      .blocks_before = blocks_before,
                      .body_blocks = blocks.size(),
                      .slots = doc.slots.size(),
                      .new_nodes = doc.new_nodes.size(),
                      .removed = doc.removed.size()};
  };

  // Typing changes one paragraph again and again: the blocks before it are
  // those counted last time, and walking the body to count them again
  // would cost each keystroke as much as the paragraphs before it.
  // Formatting goes from paragraph to paragraph: the blocks before the new
  // one are those before the last one and the ones between.
  if (dirty.single && doc.dirty_start) {
    const DirtyStart& known = *doc.dirty_start;
    const DirtyStart now = start_of(dirty.min, known.blocks_before);
    if (now.body_blocks == known.body_blocks && now.slots == known.slots &&
        now.new_nodes == known.new_nodes && now.removed == known.removed) {
      if (known.key == dirty.min) {
        return DirtyRange{known.blocks_before + dirty.detail.start, dirty.detail.old_count,
                          dirty.detail.new_count};
      }
      const auto recorded = dirty.blocks.find(dirty.min);
      if (recorded != dirty.blocks.end()) {
        if (const auto start = paragraph_start_from(doc, known, dirty.min.elem, recorded->second)) {
          doc.dirty_start = start_of(dirty.min, start->blocks_before);
          doc.dirty_start->para_slot = start->slot;
          return DirtyRange{start->blocks_before + dirty.detail.start, dirty.detail.old_count,
                            dirty.detail.new_count};
        }
      }
    }
  }

  // Row and column commands on one loaded table, one after another, change
  // that table's block alone: the blocks before it are those counted last
  // time, unless the record names a change before it too, or new blocks
  // stand before it (whose count the walk below takes afresh).
  if (!dirty.single && doc.dirty_start && dirty.min == dirty.max && dirty.min == doc.dirty_start->key &&
      dirty.min.kind == kBodyElementKind && dirty.min.elem < blocks.size()) {
    const DirtyStart& known = *doc.dirty_start;
    const auto& block = blocks[dirty.min.elem].second;
    const auto recorded = dirty.blocks.find(dirty.min);
    if (std::holds_alternative<velm_wml::WmlTable>(detail::base(block)) && recorded != dirty.blocks.end() &&
        blocks.size() == known.body_blocks && doc.removed.size() == known.removed &&
        std::ranges::none_of(new_body_spans(doc),
                             [&](const BodySpan& span) { return span.elem <= dirty.min.elem; })) {
      const bool removed = doc.removed.contains(detail::block_node(block).value);
      doc.dirty_start = start_of(dirty.min, known.blocks_before);
      return DirtyRange{known.blocks_before, recorded->second, removed ? 0u : 1u};
    }
  }

  // One pass over the layout blocks in document order, accumulating the
  // range; blocks past the record's last key cannot change it.
  DirtyRange range;
  bool min_found = false;
  bool past_max = false;
  std::optional<std::size_t> min_slot;  // the slot of the first change's paragraph
  const auto visit = [&](BlockKey key, std::size_t count) {
    if (key < dirty.min) {
      range.first += count;
    } else if (key <= dirty.max) {
      const auto recorded = dirty.blocks.find(key);
      range.old_count += recorded != dirty.blocks.end() ? recorded->second : count;
      range.new_count += count;
    } else {
      past_max = true;
    }
    min_found = min_found || key == dirty.min;
  };

  // Only the new blocks: listing every body element to pick them out took
  // a list the size of the body on each relayout once any node was new.
  const std::vector<BodySpan> new_spans = new_body_spans(doc);
  std::size_t cursor = 0;
  std::size_t next_new = 0;
  for (std::size_t e = 0; e <= blocks.size() && !past_max; ++e) {
    for (; next_new < new_spans.size() && new_spans[next_new].elem == e; ++next_new) {
      const BodySpan& span = new_spans[next_new];
      const BlockKey key{e, span.order};
      if (span.kind == SpanKind::NewTable) {
        visit(key, 1);
        while (cursor < doc.slots.size() && !doc.slots[cursor].cell_uids.empty() &&
               doc.slots[cursor].cell_uids.front().table == span.node) {
          ++cursor;
        }
      } else {
        std::size_t count = 0;
        if (cursor < doc.slots.size() && doc.slots[cursor].id == span.node) {
          count = doc.slots[cursor].paras.size();
          ++cursor;
        }
        visit(key, count);
      }
    }
    if (e == blocks.size()) break;
    const auto& block = blocks[e].second;
    const BlockKey key{e, kBodyElementKind};
    if (std::holds_alternative<velm_wml::WmlParagraph>(detail::base(block))) {
      if (key == dirty.min && is_paragraph_slot(doc, cursor, e)) min_slot = cursor;
      visit(key, cursor < doc.slots.size() ? doc.slots[cursor].paras.size() : 0);
      ++cursor;
      continue;
    }
    while (cursor < doc.slots.size() && doc.slots[cursor].elem == e &&
           doc.slots[cursor].kind == kBodyElementKind) {
      ++cursor;
    }
    const bool removable = !std::holds_alternative<velm_wml::WmlSection>(detail::base(block));
    const bool removed = removable && doc.removed.contains(detail::block_node(block).value);
    visit(key, removed ? 0 : 1);
  }

  if (!min_found) {
    doc.needs_full_relayout = true;
    doc.dirty_start.reset();
    return std::nullopt;
  }
  doc.dirty_start = start_of(dirty.min, range.first);
  doc.dirty_start->para_slot = min_slot;
  if (dirty.single) {
    return DirtyRange{range.first + dirty.detail.start, dirty.detail.old_count, dirty.detail.new_count};
  }
  return range;
}

}  // namespace velm_doc
