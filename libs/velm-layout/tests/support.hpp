#pragma once
// Fixtures of the table tests: one body table read through the document
// model, with its tree.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <velm_opc/raw.hpp>
#include <velm_test_support/corpus.hpp>
#include <velm_test_support/package.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "body_fixture.hpp"

namespace table_test {

using velm_wml::kNsW;

struct LoadedTable {
  velm_xmltree::XmlTree tree;
  velm_wml::WmlDocument doc;

  const velm_wml::WmlTable& table() const {
    for (const auto& [position, block] : doc.body->blocks) {
      if (const auto* t = std::get_if<velm_wml::WmlTable>(&block)) return *t;
    }
    ADD_FAILURE() << "no table";
    static const velm_wml::WmlTable empty;
    return empty;
  }
};

// `body` is the XML of the body's children, with the w prefix bound.
inline std::unique_ptr<LoadedTable> load_table(std::string_view body) {
  auto loaded = std::make_unique<LoadedTable>();
  layout_test::read_body_fixture(std::string("xmlns:w=\"") + std::string(kNsW) + "\" xmlns:x=\"urn:example\"",
                                 body, "table fixture", loaded->tree, loaded->doc);
  return loaded;
}

// A table with the given tblPr children, grid children and rows.
inline std::string table_xml(std::string_view tbl_pr, std::string_view grid, std::string_view rows) {
  return std::string("<w:tbl><w:tblPr>") + std::string(tbl_pr) + "</w:tblPr><w:tblGrid>" + std::string(grid) +
         "</w:tblGrid>" + std::string(rows) + "</w:tbl>";
}

inline std::vector<std::filesystem::path> corpus_docx() {
  return velm_test_support::corpus_files("docx", {".docx"});
}

// A part's text, or none when the file is not a package, lacks the part or
// the part does not read.
inline std::optional<std::string> package_part(const std::filesystem::path& file, std::string_view name) {
  const auto archive = velm_test_support::open_package(file);
  if (!archive) return std::nullopt;
  return velm_test_support::package_part_text(*archive, name);
}

}  // namespace table_test
