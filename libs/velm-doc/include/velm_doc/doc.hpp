#pragma once
// The editable word-processing document. The parsed main part and its typed
// model are never changed while the document is open: the live paragraphs sit
// in slots, structural edits in an overlay (removed loaded nodes, new nodes,
// table and row patches), and saving writes the parsed tree again with
// replacement texts for what changed, so untouched bytes come back as read.
//
// Vocabulary. A slot stands for one paragraph element of the loaded part or
// of a block an edit made; the structure code calls its fields by other
// names, used in its comments: `elem` is the body index, `kind` the order
// byte, `index_in_container` the block index, `cell_uids` the uid path, `id`
// the slot key and `src_node` the source uid. A text position is (global
// paragraph index, offset in Unicode scalar values of the paragraph's plain
// text), the index counting the paragraphs of the visible slots in order.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <velm_doc/checkbox_key.hpp>
#include <velm_doc/list_types.hpp>
#include <velm_doc/node_ref.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_doc/step.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_doc {

// One level of table nesting around a paragraph: the top-level table's body
// element index and kind, and the row and cell index in the structure's
// lists (removed rows and cells not counted, new ones counted).
struct CellPos {
  std::size_t elem = 0;
  std::uint8_t kind = kBodyElementKind;
  std::size_t row = 0;
  std::size_t col = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

// The identities of one level's table, row and cell.
struct CellRefs {
  NodeRef table;
  NodeRef row;
  NodeRef cell;
  friend bool operator==(const CellRefs&, const CellRefs&) = default;
};

// One editable run of paragraphs, standing for one paragraph of the
// structure. Splitting adds paragraphs to it, joining takes them away; an
// empty list means the paragraph is gone.
struct Slot {
  std::vector<velm_wml::WmlParagraph> paras;
  std::vector<CellPos> cell_path;  // outermost table first; empty outside tables
  std::size_t index_in_container = 0;
  std::size_t elem = 0;
  std::uint8_t kind = kBodyElementKind;
  std::vector<CellRefs> cell_uids;  // parallel to cell_path
  NodeRef id;
  // The element written back through `replacements`; none for a paragraph
  // an edit made.
  NodeId src_node = velm_wml::kNoNode;
  // A number no earlier state of any slot of the document had, taken again
  // whenever the slot's paragraphs change (an edit, its undo or redo, a
  // slot built anew): the same stamp means the same paragraphs, so what
  // was laid out from them can be kept.
  std::uint64_t stamp = 0;
};

// Paragraphs start .. start + old_count - 1 of one block were replaced by
// start .. start + new_count - 1.
struct DirtyDetail {
  std::size_t start = 0;
  std::size_t old_count = 0;
  std::size_t new_count = 0;
  friend bool operator==(const DirtyDetail&, const DirtyDetail&) = default;
};

// What changed since layout last asked.
struct Dirty {
  bool single = false;  // one block, every change a paragraph range: `detail` holds
  BlockKey last;
  DirtyDetail detail;
  std::map<BlockKey, std::size_t> blocks;  // layout blocks each key had before its first change
  BlockKey min;
  BlockKey max;
};

// Where the last range taken began: the layout blocks before the key of its
// first change, and the sizes of the lists that say how many there are.
// Every change after that take is in the record (or asks for a full
// relayout), so a record whose first change is at that key again, with
// those lists as they were, has the same blocks before it.
struct DirtyStart {
  BlockKey key;
  std::size_t blocks_before = 0;
  // The slot of the key's paragraph, when the key is a body paragraph's: a
  // record whose first change is at another paragraph nearby counts only
  // the blocks between the two.
  std::optional<std::size_t> para_slot;
  std::size_t body_blocks = 0;
  std::size_t slots = 0;
  std::size_t new_nodes = 0;
  std::size_t removed = 0;
};

// The layout blocks to lay out again: from `first`, `old_count` blocks were
// replaced by `new_count`.
struct DirtyRange {
  std::size_t first = 0;
  std::size_t old_count = 0;
  std::size_t new_count = 0;
  friend bool operator==(const DirtyRange&, const DirtyRange&) = default;
};

struct DocStatsCache {
  bool valid = false;
  std::uint64_t generation = 0;
  std::uint64_t words = 0;
  std::uint64_t paras = 0;
};

struct SelStatsCache {
  bool valid = false;
  std::size_t start_para = 0;
  std::uint32_t start_offset = 0;
  std::size_t end_para = 0;
  std::uint32_t end_offset = 0;
  std::uint64_t generation = 0;
  std::uint64_t words = 0;
};

// Word counts per paragraph of the visible slots, kept current edit by edit.
struct ParaWords {
  std::vector<std::uint32_t> counts;
  std::uint64_t total_words = 0;
  std::uint64_t content_paras = 0;  // entries that are not 0
};

struct WordCounts {
  DocStatsCache doc_stats_cache;
  SelStatsCache sel_stats_cache;
  std::optional<ParaWords> para_words;
  bool para_words_in_use = false;  // the use guard of `para_words`
};

// The current grid and table properties of a loaded table a table command
// changed; consulted before the model.
struct TableOverride {
  velm_wml::WmlTblGrid grid;
  velm_wml::WmlTblPr props;
};

// The visible paragraphs before each slot, so that finding a paragraph by
// its global index is a search rather than a walk over every slot before
// it (a keystroke asks for its paragraph several times). Counted again on
// first use after anything that may change how many paragraphs a slot
// holds or which slots are visible: an edit declaring its ranges, a commit
// of them, a slot whose paragraph count changed, a slot rebuild, a block
// removed or put back.
struct ParaIndex {
  std::vector<std::size_t> starts;  // one per slot, then the total
  // The slot list and removed set it was counted over: a list moved or
  // resized, or a set grown or shrunk, is never trusted.
  const Slot* slots = nullptr;
  std::size_t slot_count = 0;
  std::size_t removed_count = 0;
  bool valid = false;
};

struct Doc {
  // Model: the parsed main part and the typed model read from it.
  velm_xmltree::XmlTree xml;
  velm_wml::WmlDocument wml;
  NodeId body_node = velm_wml::kNoNode;
  NodeId root_node = velm_wml::kNoNode;
  // The root binds the prefix `w` to another namespace, so that no element
  // an edit makes may be written. Read once at load: every command that
  // adds an element asks, and the root's declarations are long.
  bool main_prefix_taken = false;

  // Slots and the structure overlay.
  std::vector<Slot> slots;
  std::vector<NewNode> new_nodes;
  std::vector<ParkedParas> parked;
  std::unordered_set<Uid> removed;  // loaded tables, rows, cells, body-level alternate content
  // Derived from the slots alone, so a lookup on a const document may
  // count it; a document is only ever used from one thread at a time.
  mutable ParaIndex para_index;
  Uid next_uid = 0;  // incremented before each use
  std::unordered_map<Uid, TableOverride> table_patches;
  std::unordered_map<Uid, velm_wml::WmlTrPr> row_patches;
  std::unordered_set<Uid> patched_rows;  // loaded rows without a w:trPr, written whole
  std::optional<velm_wml::WmlSection> body_sect;

  // Saving: element texts written in place of loaded elements, and the
  // slots edited since a slot rebuild last wrote them into those.
  velm_xmltree::NodeOverrides replacements;
  std::set<std::size_t> dirty_slots;
  std::uint64_t slot_stamps = 0;  // the last stamp given to a slot

  // History and change tracking.
  std::deque<Step> undo;
  std::deque<Step> redo;
  std::size_t history_bytes = 0;  // what `undo` and `redo` hold together
  bool keep_redo = false;
  std::uint64_t generation = 0;
  // The generation from which on every change was a text edit inside one
  // text item: what was read from the paragraphs at this generation or a
  // later one, but for their texts, holds still. Typing changes nothing
  // else, so the formatting layout resolves need not be resolved again.
  std::uint64_t texts_only_since = 0;
  std::optional<Dirty> dirty;
  std::optional<DirtyStart> dirty_start;
  bool needs_full_relayout = false;
  WordCounts words;

  // Formatting edits: the styles part table, header and footer texts (as
  // now and as opened), and the style definitions the next step takes.
  std::optional<DocStyles> styles;
  HfParts hf_parts;
  HfParts hf_parts_loaded;
  std::vector<StyleDef> pending_styles;
  // Lists and find-and-replace: the numbering part as edited (absent until
  // read or created), the lists paragraph styles carry, and the numbering and header/footer
  // part-map changes of the edit in progress, which the next step takes.
  std::optional<NumberingPartEdit> numbering;
  bool numbering_unreadable = false;
  std::unordered_map<std::string, ListInfo> style_lists;
  std::optional<NumberingDelta> pending_numbering;
  std::optional<HfPartsChange> pending_hf_parts;
  // Check boxes: the boxes whose paragraph was already struck through when
  // they were last checked, so unchecking leaves the strike alone. Not part
  // of the history.
  std::unordered_set<CheckBoxKey, CheckBoxKeyHash> prestruck_boxes;
};

// A text position: global paragraph index and character offset.
struct TextPos {
  std::size_t para = 0;
  std::uint32_t offset = 0;
  friend bool operator==(const TextPos&, const TextPos&) = default;
  friend auto operator<=>(const TextPos&, const TextPos&) = default;
};

// Where a global paragraph index lies.
struct ParaLocation {
  std::size_t slot = 0;
  std::size_t index = 0;  // within the slot
  friend bool operator==(const ParaLocation&, const ParaLocation&) = default;
};

// Parses the text of the main document part and builds its slots.
std::expected<Doc, velm_wml::WmlError> doc_from_xml(std::string text);

// Whether body element `elem` is a table or body-level alternate content an
// edit removed.
bool is_block_removed(const Doc& doc, std::size_t elem);
// A slot is invisible when it lies in a cell of a removed body table; such
// slots last only until the next slot rebuild.
bool slot_is_visible(const Doc& doc, const Slot& slot);

std::size_t para_count(const Doc& doc);
std::optional<ParaLocation> locate_para(const Doc& doc, std::size_t para);
// Drops the paragraph index: every change to a slot's paragraph count, to
// the slot list or to which slots are visible calls it before the next
// lookup.
void forget_para_index(const Doc& doc);
// Whether the paragraph index counts the slot list as it stands.
bool para_index_current(const Doc& doc);
// Brings the index, current before `count` slots were put in at slot `at`
// (nothing else changed), up to date without counting every slot again:
// the new slots' starts go in and the later ones move by their
// paragraphs. Drops the index when it was not current.
void para_index_slots_put_in(const Doc& doc, std::size_t at, std::size_t count);
// The paragraph at a global index, or null.
const velm_wml::WmlParagraph* para_at(const Doc& doc, std::size_t para);
// Length in characters; none when the index is not a paragraph.
std::optional<std::uint32_t> para_char_len(const Doc& doc, std::size_t para);
// The smaller of that length and `bound`, counted no further than `bound`.
std::optional<std::uint32_t> para_char_len_up_to(const Doc& doc, std::size_t para, std::uint32_t bound);
std::optional<std::string> para_text(const Doc& doc, std::size_t para);
// Texts of paragraphs first .. last inclusive (only first when last < first),
// ending early at the end of the document.
std::vector<std::string> para_texts_range(const Doc& doc, std::size_t first, std::size_t last);

// Whether the last paragraph of slot a and the first of slot b are
// neighbours in one container, so that they may be joined.
bool slots_share_container(const Doc& doc, std::size_t a, std::size_t b);

}  // namespace velm_doc
