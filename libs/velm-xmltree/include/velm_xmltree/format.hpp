#pragma once
// fmt forms of the tree's values, for code that formats them with fmt; kept
// apart so that the tree's own header stays free of fmt.

#include <string_view>

#include <fmt/format.h>

#include "velm_xmltree/tree.hpp"

// Debug form "NodeId(5)".
template <>
struct fmt::formatter<velm_xmltree::NodeId> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(velm_xmltree::NodeId id, Context& ctx) const {
    return fmt::format_to(ctx.out(), "NodeId({})", id.value);
  }
};

// Display form of an error.
template <>
struct fmt::formatter<velm_xmltree::XmlError> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const velm_xmltree::XmlError& error, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(velm_xmltree::display(error), ctx);
  }
};
