#pragma once
// Where the caret goes after a committed table command. The command has
// already become a step, so a lookup that misses falls back to a paragraph
// that exists instead of reporting a refusal.

#include <algorithm>
#include <cstddef>

#include <velm_doc/doc.hpp>
#include <velm_doc/structure.hpp>

namespace velm_doc::detail {

inline std::size_t caret_after_commit(const Doc& doc, std::size_t para) {
  const std::size_t count = para_count(doc);
  return count == 0 ? 0 : std::min(para, count - 1);
}

inline std::size_t caret_in(const Doc& doc, NodeRef node, std::size_t fallback) {
  if (auto first = first_para_of_node(doc, node)) return *first;
  return caret_after_commit(doc, fallback);
}

}  // namespace velm_doc::detail
