#pragma once
// Fixtures of the style tests: parsing XML snippets, reading one body
// paragraph through the document model, and corpus packages.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <velm_opc/raw.hpp>
#include <velm_style/para_props.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_test_support/corpus.hpp>
#include <velm_test_support/package.hpp>
#include <velm_test_support/word_fixture.hpp>
#include <velm_wml/model.hpp>
#include <velm_wml/props_by_name.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace style_test {

using velm_wml::kNsW;

inline velm_xmltree::XmlTree parse(std::string text) {
  return velm_test_support::parse_fixture(std::move(text));
}

// A tree whose root is `inner` with the w prefix declared.
inline velm_xmltree::XmlTree parse_w(std::string_view inner) {
  std::string text(inner);
  const auto end_of_name = text.find_first_of(" />", 1);
  text.insert(end_of_name, std::string(" xmlns:w=\"") + std::string(kNsW) + "\"");
  return parse(std::move(text));
}

inline std::string styles_xml(std::string_view children) {
  return std::string("<w:styles xmlns:w=\"") + std::string(kNsW) + "\">" + std::string(children) +
         "</w:styles>";
}

// A style sheet from the children of a styles part, without theme or defaults.
inline velm_style::StyleSheet sheet_of(std::string_view children) {
  return velm_style::parse_styles(styles_xml(children), std::nullopt, std::nullopt);
}

// The paragraph properties of a <w:pPr> holding `children`, read as the
// model reads a style's: its children's values, then the layer of them.
inline velm_style::PPrLayer ppr_of(std::string_view children) {
  const auto tree = parse_w(std::string("<w:pPr>") + std::string(children) + "</w:pPr>");
  return velm_style::ppr_layer_from_values(velm_wml::read_ppr_children(tree, *tree.root));
}

// One body paragraph read through the document model, with its tree.
struct LoadedParagraph {
  velm_xmltree::XmlTree tree;
  velm_wml::WmlDocument doc;

  const velm_wml::WmlParagraph& paragraph() const {
    for (const auto& [position, block] : doc.body->blocks) {
      if (const auto* p = std::get_if<velm_wml::WmlParagraph>(&block)) return *p;
    }
    ADD_FAILURE() << "no paragraph";
    static const velm_wml::WmlParagraph empty;
    return empty;
  }
  const velm_wml::WmlRun& first_run() const {
    for (const auto& [position, item] : paragraph().items) {
      if (const auto* r = std::get_if<velm_wml::WmlRun>(&item)) return *r;
    }
    ADD_FAILURE() << "no run";
    static const velm_wml::WmlRun empty;
    return empty;
  }
};

inline std::unique_ptr<LoadedParagraph> load_paragraph(std::string_view paragraph_xml) {
  auto loaded = std::make_unique<LoadedParagraph>();
  velm_test_support::read_body_fixture(std::string("xmlns:w=\"") + std::string(kNsW) + "\"", paragraph_xml,
                                       "paragraph fixture", loaded->tree, loaded->doc);
  return loaded;
}

inline std::vector<std::filesystem::path> corpus_docx() {
  return velm_test_support::corpus_files("docx", {".docx"});
}

using velm_test_support::open_package;

// A part's text, or none when the package lacks it or it does not read.
inline std::optional<std::string> part_text(const velm_opc::ZipArchive& archive, std::string_view name) {
  return velm_test_support::package_part_text(archive, name);
}

}  // namespace style_test
