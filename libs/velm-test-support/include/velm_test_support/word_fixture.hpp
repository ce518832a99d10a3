#pragma once
// Word-processing fixtures written in a test as XML: a tree parsed from the
// text, and a document body parsed and read through the document model. The
// loaders of the style, model and layout tests share them. Header only: the
// test programs that include it link the tree and the model themselves.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <velm_wml/model.hpp>
#include <velm_wml/props_by_name.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_test_support {

// The main part's start and end around a fixture body, with the namespaces
// the fixtures use declared.
inline constexpr std::string_view kWordDocumentOpen =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><w:body>";
inline constexpr std::string_view kWordDocumentClose = "</w:body></w:document>";

// A main part whose body holds `body`.
inline std::string word_document(std::string_view body) {
  return std::string(kWordDocumentOpen) + std::string(body) + std::string(kWordDocumentClose);
}

// The tree of `text`; a text that does not parse is a test failure and gives
// an empty tree.
inline velm_xmltree::XmlTree parse_fixture(std::string text) {
  auto tree = velm_xmltree::parse_xml(std::move(text));
  if (!tree) ADD_FAILURE() << "fixture does not parse: " << velm_xmltree::display(tree.error());
  return tree ? std::move(*tree) : velm_xmltree::XmlTree{};
}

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

// The paragraph style a `pPr` names among the values the model read of its
// children: the last `pStyle`, none without one.
inline std::optional<std::string> ppr_style_id(std::span<const velm_wml::PprChildValue> values) {
  std::optional<std::string> id;
  for (const auto& value : values) {
    if (const auto* style = std::get_if<velm_wml::PprStyleRef>(&value)) id = style->id;
  }
  return id;
}

}  // namespace velm_test_support
