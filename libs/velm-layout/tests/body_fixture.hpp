#pragma once
// A document body written in a test as its children's XML, parsed and read
// through the document model: the one loader the fixtures of these tests
// share.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

namespace layout_test {

// Parses `<w:document namespaces><w:body>children</w:body></w:document>`
// into `tree` and reads the document model of it into `doc`. A step that
// fails is a test failure naming `what`; false then.
inline bool read_body_fixture(std::string_view namespaces, std::string_view children, std::string_view what,
                              velm_xmltree::XmlTree& tree, velm_wml::WmlDocument& doc) {
  auto parsed = velm_xmltree::parse_xml("<w:document " + std::string(namespaces) + "><w:body>" +
                                        std::string(children) + "</w:body></w:document>");
  if (!parsed) {
    ADD_FAILURE() << what << " does not parse: " << velm_xmltree::display(parsed.error());
    return false;
  }
  tree = std::move(*parsed);
  auto read = velm_wml::wml_read_document(tree);
  if (!read) {
    ADD_FAILURE() << what << " does not read";
    return false;
  }
  doc = std::move(*read);
  return true;
}

}  // namespace layout_test
