/*
 * Wraps XML fragments in namespaced roots and parses them into one heap-held object that tests
 * query by position. The body is read first, and styles and numbering are parsed only if that read
 * succeeds. Lookups walk the parsed blocks afresh on each call and hand out pointers or references
 * into the object, so the caller must keep it alive while using them.
 */
#pragma once
// Small WordprocessingML documents for the run and paragraph formatting
// tests: a body read through the document model beside its style sheet and
// numbering views.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include <velm_numbering/state.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "body_fixture.hpp"

namespace layout_test {

inline constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

struct Document {
  velm_xmltree::XmlTree tree;
  velm_wml::WmlDocument doc;
  velm_style::StyleSheet sheet;
  velm_numbering::NumberingViews numbering;

  std::vector<const velm_wml::WmlParagraph*> paragraphs() const {
    std::vector<const velm_wml::WmlParagraph*> out;
    if (!doc.body) return out;
    // Blocks of other kinds are skipped, so indexes count top-level paragraphs only.
    for (const auto& [position, block] : doc.body->blocks) {
      if (const auto* p = std::get_if<velm_wml::WmlParagraph>(&block)) out.push_back(p);
    }
    return out;
  }
  // The vector is temporary but the paragraph lives in doc; a bad index or absent body throws
  // std::out_of_range.
  const velm_wml::WmlParagraph& paragraph(std::size_t index = 0) const { return *paragraphs().at(index); }
  const velm_wml::WmlRun& run(std::size_t paragraph_index = 0, std::size_t run_index = 0) const {
    std::size_t seen = 0;
    for (const auto& [position, item] : paragraph(paragraph_index).items) {
      if (const auto* r = std::get_if<velm_wml::WmlRun>(&item)) {
        // Only runs advance the count: with items run, other, run, index 1 gives the third item.
        if (seen++ == run_index) return *r;
      }
    }
    throw std::out_of_range("no such run");
  }
};

// `body` holds the body's children; `styles` the styles part's children;
// `numbering` the numbering part's children (none when empty).
inline std::unique_ptr<Document> load_document(std::string_view body, std::string_view styles = "",
                                               std::string_view numbering = "") {
  auto loaded = std::make_unique<Document>();
  const std::string ns = std::string("xmlns:w=\"") + std::string(kWordNs) + "\"";
  // A failed read still returns a non-null object, with sheet and numbering left default.
  if (!read_body_fixture(ns, body, "document fixture", loaded->tree, loaded->doc)) return loaded;
  // Empty styles pass an empty string, not an empty w:styles element.
  loaded->sheet = velm_style::parse_styles(
      styles.empty() ? std::string() : "<w:styles " + ns + ">" + std::string(styles) + "</w:styles>",
      std::nullopt, std::nullopt);
  if (!numbering.empty()) {
    loaded->numbering = velm_numbering::read_numbering_views("<w:numbering " + ns + ">" +
                                                             std::string(numbering) + "</w:numbering>");
  }
  return loaded;
}

}  // namespace layout_test
