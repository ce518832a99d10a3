#pragma once
// Fixtures the tree tests share.

#include <gtest/gtest.h>

#include <string>

#include "velm_xmltree/tree.hpp"

namespace velm_xmltree::tree_test {

// The tree of a text the test expects to parse; an empty tree, and a failed
// expectation, when it does not.
inline XmlTree parse_ok(std::string text) {
  auto tree = parse_xml(std::move(text));
  EXPECT_TRUE(tree.has_value()) << (tree ? "" : display(tree.error()));
  return tree ? std::move(*tree) : XmlTree{};
}

// `depth` elements <e> nested, `inner` inside the innermost.
inline std::string nested(std::size_t depth, std::string_view inner) {
  std::string text;
  for (std::size_t k = 0; k < depth; ++k) text += "<e>";
  text += inner;
  for (std::size_t k = 0; k < depth; ++k) text += "</e>";
  return text;
}

}  // namespace velm_xmltree::tree_test
