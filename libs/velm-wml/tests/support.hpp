#pragma once
// Shared helpers of the model tests: corpus entries (read through libarchive),
// parsing and reading fixtures, and the invariant check of a model.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velm_test_support/corpus.hpp>
#include <velm_test_support/word_fixture.hpp>
#include <velm_wml/model.hpp>
#include <velm_wml/serialize.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace wml_test {

using velm_test_support::read_zip_entry;

inline std::vector<std::filesystem::path> corpus_docx() {
  return velm_test_support::corpus_files("docx", {".docx"});
}

inline velm_xmltree::XmlTree parse(std::string text) {
  return velm_test_support::parse_fixture(std::move(text));
}

// A document whose body holds `body`.
inline std::string document(std::string_view body) { return velm_test_support::word_document(body); }

struct Loaded {
  velm_xmltree::XmlTree tree;
  velm_wml::WmlDocument doc;
};

inline Loaded load(std::string text) {
  Loaded loaded{parse(std::move(text)), {}};
  auto doc = velm_wml::wml_read_document(loaded.tree);
  if (!doc) {
    ADD_FAILURE() << "document does not read: " << velm_wml::display(doc.error());
  } else {
    loaded.doc = std::move(*doc);
  }
  return loaded;
}

// The blocks of a body fixture.
inline const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks(const Loaded& loaded) {
  static const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>> none;
  return loaded.doc.body ? loaded.doc.body->blocks : none;
}

// The first table of the body.
inline const velm_wml::WmlTable& first_table(const Loaded& loaded) {
  for (const auto& [position, block] : blocks(loaded)) {
    if (const auto* table = std::get_if<velm_wml::WmlTable>(&block)) return *table;
  }
  static const velm_wml::WmlTable none;
  ADD_FAILURE() << "no table in the body";
  return none;
}

// The first paragraph of the body.
inline const velm_wml::WmlParagraph& first_paragraph(const Loaded& loaded) {
  for (const auto& [position, block] : blocks(loaded)) {
    if (const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block)) return *paragraph;
  }
  static const velm_wml::WmlParagraph empty;
  ADD_FAILURE() << "no paragraph in the body";
  return empty;
}

// A property record written as if every typed child were new: each goes to
// its schema place.
template <class Record>
std::string rewritten(const velm_xmltree::XmlTree& tree, Record& record,
                      void (*write)(const velm_xmltree::XmlTree&, const Record&, std::string&)) {
  record.order.clear();
  std::string out;
  write(tree, record, out);
  return out;
}

// A property record read from a fixture holding every child it types: how
// many children it typed and kept, and what it wrote with every typed child
// placed anew. Braced initialisers run in order, so a case takes the counts
// before writing clears the source order.
struct FieldRoundTrip {
  std::string_view name;
  std::size_t typed, kept;
  std::string written;
  const std::string& expected;
  std::size_t expected_typed;
};

inline void expect_field_round_trips(std::span<const FieldRoundTrip> cases) {
  for (const FieldRoundTrip& c : cases) {
    EXPECT_EQ(c.typed, c.expected_typed) << c.name;
    EXPECT_EQ(c.kept, 0u) << c.name;
    EXPECT_EQ(c.written, c.expected) << c.name;
  }
}

// Writes the document with `node` replaced by `text`.
inline std::string replaced(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId node, std::string text) {
  velm_xmltree::NodeOverrides overrides;
  overrides.emplace(node, std::move(text));
  std::string out;
  velm_xmltree::write_tree(tree, out, overrides);
  return out;
}

}  // namespace wml_test
