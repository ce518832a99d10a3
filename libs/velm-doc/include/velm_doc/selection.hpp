#pragma once
// Selections: resolving a pair of text positions into the slots, paragraphs
// and whole blocks an edit over it touches (or refusing it), and the edits
// over a selection: delete or replace, paste of several lines, emptying a
// block of table cells.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <velm_doc/doc.hpp>

namespace velm_doc {

enum class SpanEdgeKind : std::uint8_t { InParagraph, WholeTable };

struct SpanEdge {
  SpanEdgeKind kind = SpanEdgeKind::InParagraph;
  std::size_t slot = 0;
  std::size_t para = 0;  // within the slot
  std::uint32_t offset = 0;
  friend bool operator==(const SpanEdge&, const SpanEdge&) = default;
};

// The selection leaves or crosses a table.
struct CrossingSpan {
  SpanEdge start;
  SpanEdge end;
  std::vector<std::size_t> inner_slots;
  std::vector<NodeRef> whole_blocks;
  friend bool operator==(const CrossingSpan&, const CrossingSpan&) = default;
};

// Both ends lie in one container.
struct FlatSpan {
  std::size_t start_slot = 0;
  std::size_t start_para = 0;
  std::size_t end_slot = 0;
  std::size_t end_para = 0;
  std::uint32_t start_len = 0;
  friend bool operator==(const FlatSpan&, const FlatSpan&) = default;
};

struct InvalidSpan {
  friend bool operator==(const InvalidSpan&, const InvalidSpan&) = default;
};

using SelectionSpan = std::variant<CrossingSpan, FlatSpan, InvalidSpan>;

enum class ContainerClass : std::uint8_t { SlotHolder, WholeBlock, FixedBlock };

struct ContainerEntry {
  NodeRef ref;
  std::size_t elem = 0;
  std::uint8_t kind = kBodyElementKind;
  ContainerClass container_class = ContainerClass::SlotHolder;
};

// The ends must be in document order.
SelectionSpan selection_span(const Doc& doc, std::size_t p0, std::uint32_t o0, std::size_t p1,
                             std::uint32_t o1);
bool selection_is_editable(const Doc& doc, TextPos a, TextPos b);
bool selection_accepts_lines(const Doc& doc, TextPos a, TextPos b, std::size_t lines);
std::vector<ContainerEntry> container_list(const Doc& doc);
std::pair<bool, std::size_t> first_slot_of(const std::vector<Slot>& slots, std::size_t elem,
                                           std::uint8_t kind);
std::pair<bool, std::size_t> last_slot_of(const std::vector<Slot>& slots, std::size_t elem,
                                          std::uint8_t kind);

// What replaces a selection.
struct SelectionInsert {
  enum class Kind : std::uint8_t { Nothing, Text, Break };
  enum class BreakKind : std::uint8_t { Page = 0, Line = 1 };
  Kind kind = Kind::Nothing;
  std::string text;
  BreakKind break_kind = BreakKind::Line;

  static SelectionInsert nothing() { return {}; }
  static SelectionInsert of_text(std::string value) {
    return {Kind::Text, std::move(value), BreakKind::Line};
  }
  static SelectionInsert of_break(BreakKind kind) { return {Kind::Break, {}, kind}; }
};

bool edit_selection(Doc& doc, TextPos a, TextPos b, const SelectionInsert& insert);
bool paste_lines(Doc& doc, TextPos a, TextPos b, const std::vector<std::string>& lines);
// Each pair is (first, last) global paragraph index of one cell.
bool clear_cells(Doc& doc, const std::vector<std::pair<std::size_t, std::size_t>>& cells);

// The end paragraph of a span with its selected beginning cut away, taken
// out of the declared slots' lists together with what lies between.
velm_wml::WmlParagraph take_span_tail(const std::vector<std::vector<velm_wml::WmlParagraph>*>& lists,
                                      std::size_t end_position, std::size_t start_para, std::size_t end_para,
                                      std::uint32_t end_offset);

}  // namespace velm_doc
