#pragma once
// A paragraph range of the paragraph commands: both ends located, offsets
// checked, ends ordered. Unlike a text selection it may span tables: the
// paragraphs of their cells belong to it like the others.

#include <optional>
#include <utility>

#include <velm_doc/doc.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/view.hpp>

namespace velm_doc::detail {

inline std::optional<ResolvedRange> paragraph_range(const Doc& doc, TextPos a, TextPos b) {
  if (b < a) std::swap(a, b);
  const auto first = locate_para(doc, a.para);
  const auto last = locate_para(doc, b.para);
  if (!first || !last) return std::nullopt;
  if (a.offset > runs_char_len(doc.slots[first->slot].paras[first->index].items) ||
      b.offset > runs_char_len(doc.slots[last->slot].paras[last->index].items)) {
    return std::nullopt;
  }
  return ResolvedRange{*first, *last};
}

}  // namespace velm_doc::detail
