#pragma once
// The view layout reads: the body as one flat list of items in document
// order, each with the global index of its first paragraph, and the live
// paragraphs of table cells by link key. Untouched tables, paragraphs,
// section properties and alternate content are borrowed from the document;
// tables an edit touched or made are built anew with every edit applied. A
// view is valid until the next change of the document.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <velm_doc/doc.hpp>

namespace velm_doc {

enum class ViewItemKind : std::uint8_t { TableRef, TableOwned, ParaRef, SectionRef, AltBlockRef };

struct ViewItem {
  ViewItemKind kind = ViewItemKind::ParaRef;
  // The first paragraph the item holds, or the next paragraph's index.
  std::size_t para = 0;
  const velm_wml::WmlTable* table = nullptr;          // TableRef, TableOwned (into `owned`)
  std::unique_ptr<velm_wml::WmlTable> owned;          // TableOwned
  const velm_wml::WmlParagraph* paragraph = nullptr;  // ParaRef
  const velm_wml::WmlSection* section = nullptr;      // SectionRef
  const velm_wml::AltSelection* alt = nullptr;        // AltBlockRef
  // TableOwned, when `rebuild_view_table` built it: what each row of
  // `owned` was copied from, so that the next rebuild moves the rows whose
  // sources are the same instead of copying them again.
  std::vector<std::uint64_t> row_sources;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> row_source_spans;  // per row; empty: not kept
};

// The live paragraphs of one cell paragraph's slot.
struct CellParas {
  std::size_t first = 0;
  const std::vector<velm_wml::WmlParagraph>* paras = nullptr;
  std::size_t count = 0;
  std::uint64_t stamp = 0;  // the slot's
};

// The key under which a cell paragraph's live paragraphs are found: the
// element's NodeId for a loaded paragraph; for one an edit made, counted
// down from the top of the range so that it never meets a NodeId. A table
// built for the view carries these keys in its paragraphs' `node`.
std::uint32_t link_key(NodeRef para);

struct DocView {
  std::vector<ViewItem> items;
  std::unordered_map<std::uint32_t, CellParas> cells;
};

DocView build_view(const Doc& doc);

// Makes `view`, built before a change inside the loaded body-level table of
// item `index` alone (its rows, cells and their paragraphs), what
// `build_view` gives after it: that item is built again, the items after it
// renumbered and every cell paragraph found again in the slots. Returns the
// table's run of slots; none, and `view` not to be used, when the item is
// not such a table. Items outside the table keep their paragraph pointers:
// the caller checks their slots still hold the same paragraphs.
std::optional<std::pair<std::size_t, std::size_t>> rebuild_view_table(const Doc& doc, DocView& view,
                                                                      std::size_t index);

// The two cursors of a walk over the slots: the next slot and the next
// global paragraph index.
struct ViewCursor {
  std::size_t slot = 0;
  std::size_t para = 0;
};

void number_table_paras(const Doc& doc, const velm_wml::WmlTable& table, ViewCursor& cursor,
                        std::unordered_map<std::uint32_t, CellParas>& cells);
velm_wml::WmlTable materialize_src_table(const Doc& doc, const velm_wml::WmlTable& table, ViewCursor& cursor,
                                         std::unordered_map<std::uint32_t, CellParas>& cells);
velm_wml::WmlTable materialize_new_table(const Doc& doc, Uid uid, ViewCursor& cursor,
                                         std::unordered_map<std::uint32_t, CellParas>& cells);

// A new table is built whole from records of its own: every row of a new
// table and every cell of a new row is a new node too. A loaded one among
// them is a broken invariant, and these stop the program on it.
void require_new_row_of_new_table(NodeRef row);
void require_new_cell_of_new_row(NodeRef cell);

// Both ends of a range, in document order, as (slot, paragraph in slot).
struct ResolvedRange {
  ParaLocation first;
  ParaLocation last;
  friend bool operator==(const ResolvedRange&, const ResolvedRange&) = default;
};

// None unless both ends are paragraphs, their offsets fit and they lie in
// one container.
std::optional<ResolvedRange> resolve_range(const Doc& doc, TextPos a, TextPos b);
// The paragraphs of a range in order, as places in the slots.
std::vector<ParaLocation> range_paras(const Doc& doc, const ResolvedRange& range);
std::vector<std::uint32_t> range_para_spans(const Doc& doc, const std::optional<ResolvedRange>& range);

}  // namespace velm_doc
