#pragma once
// The top-level structure of the body and the slots derived from it, and the
// position queries that turn a global paragraph index into a cell or a span.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <velm_doc/doc.hpp>

namespace velm_doc {

enum class SpanKind : std::uint32_t {
  Para = 0,        // a loaded body paragraph
  Table = 1,       // a loaded body table
  NewTable = 2,    // a table an edit placed in the body
  NewBlock = 3,    // a paragraph block an edit placed in the body
  SectPr = 4,      // the body's section properties
  AltContent = 5,  // body-level alternate content
};

// One top-level node of the body in document order. `block` is the model's
// element for loaded nodes, `para` the new block's paragraph.
struct BodySpan {
  NodeRef node;
  SpanKind kind = SpanKind::Para;
  std::size_t elem = 0;
  std::uint8_t order = kBodyElementKind;
  const velm_wml::WmlBlock* block = nullptr;
  const velm_wml::WmlParagraph* para = nullptr;
};

std::vector<BodySpan> slot_spans(const Doc& doc);
// The spans `slot_spans` lists for the new blocks placed in the body alone,
// in the same order, without walking the body's elements.
std::vector<BodySpan> new_body_spans(const Doc& doc);

// Writes the dirty slots' paragraphs into `replacements`, then derives the
// slot list again from the model and the overlay, carrying each slot's
// paragraphs over by key (and handing `parked` paragraphs to their keys).
void rebuild_slots(Doc& doc);
// The same after the structural `changes` of one step: when they only put
// nodes into one body-level table, that table's slots alone are built
// again and the others stay where they are; the dirty ones among those
// stay dirty, renumbered, their paragraphs not written yet.
void rebuild_slots(Doc& doc, std::span<const StructChange> changes);

// The visible top-level blocks: the spans without section properties and
// without loaded paragraphs whose slot lost all its paragraphs.
std::optional<std::vector<BodySpan>> body_uid_list(const Doc& doc);

struct CellAt {
  NodeRef table;
  std::size_t row = 0;
  std::size_t col = 0;
  friend bool operator==(const CellAt&, const CellAt&) = default;
};

std::optional<NodeRef> cell_ref_of_para(const Doc& doc, std::size_t para);
std::optional<std::vector<CellAt>> cell_of_para(const Doc& doc, std::size_t para);
bool para_is_top_level(const Doc& doc, std::size_t para);

// (first global paragraph index, paragraph count) of the slots that belong
// to the new node `uid`.
std::optional<std::pair<std::size_t, std::size_t>> uid_para_span(const std::vector<Slot>& slots, Uid uid);

}  // namespace velm_doc
