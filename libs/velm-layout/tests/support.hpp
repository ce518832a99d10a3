#pragma once
// Fixtures of the table tests: one body table read through the document
// model, with its tree.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <velm_opc/raw.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

namespace table_test {

inline constexpr std::string_view kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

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
  auto tree = velm_xmltree::parse_xml(std::string("<w:document xmlns:w=\"") + std::string(kNsW) +
                                      "\" xmlns:x=\"urn:example\"><w:body>" + std::string(body) +
                                      "</w:body></w:document>");
  if (!tree) {
    ADD_FAILURE() << "fixture does not parse: " << velm_xmltree::display(tree.error());
    return loaded;
  }
  loaded->tree = std::move(*tree);
  auto doc = velm_wml::wml_read_document(loaded->tree);
  if (!doc) {
    ADD_FAILURE() << "document does not read";
    return loaded;
  }
  loaded->doc = std::move(*doc);
  return loaded;
}

// A table with the given tblPr children, grid children and rows.
inline std::string table_xml(std::string_view tbl_pr, std::string_view grid, std::string_view rows) {
  return std::string("<w:tbl><w:tblPr>") + std::string(tbl_pr) + "</w:tblPr><w:tblGrid>" + std::string(grid) +
         "</w:tblGrid>" + std::string(rows) + "</w:tbl>";
}

inline std::vector<std::filesystem::path> corpus_docx() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = std::filesystem::path(VELM_CORPUS_DIR) / "docx";
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".docx") files.push_back(entry.path());
  }
  std::ranges::sort(files);
  return files;
}

// A part's text, or none when the file is not a package, lacks the part or
// the part does not read.
inline std::optional<std::string> package_part(const std::filesystem::path& file, std::string_view name) {
  std::ifstream in(file, std::ios::binary);
  velm_opc::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  const auto archive = velm_opc::open_zip(std::move(bytes));
  if (!archive) return std::nullopt;
  const auto part = velm_opc::read_part(*archive, name);
  if (!part) return std::nullopt;
  return std::string(velm_opc::as_text(*part));
}

}  // namespace table_test
