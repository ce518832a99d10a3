#pragma once
// Corpus documents read in place as the page engine takes them: the body,
// the five context parts, the header and footer parts by relationship id,
// and the footnotes part. Tests skip when the corpus is absent.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_dml/theme.hpp>
#include <velm_numbering/state.hpp>
#include <velm_opc/raw.hpp>
#include <velm_test_support/corpus.hpp>
#include <velm_test_support/package.hpp>
#include <velm_wml/font_table_part.hpp>
#include <velm_wml/footnotes.hpp>
#include <velm_wml/header_footer.hpp>
#include <velm_wml/model.hpp>
#include <velm_wml/settings_part.hpp>
#include <velm_wml/styles_part.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/hf_space.hpp"
#include "velm_layout/layout_context.hpp"

namespace layout_test {

inline std::vector<std::filesystem::path> corpus_documents() {
  return velm_test_support::corpus_files("docx", {".docx"});
}

using velm_test_support::open_package;

struct Package {
  velm_xmltree::XmlTree tree;
  velm_wml::WmlDocument doc;
  std::optional<std::string> styles, theme, footnotes;
  velm_layout::LayoutParts parts;

  // The parts the context is built from as they were read at load.
  std::optional<velm_wml::WmlStylesRead> styles_read;
  std::optional<velm_dml::ThemePart> theme_read;
  std::optional<velm_wml::WmlSettings> settings_read;
  std::optional<velm_wml::FontTable> font_table_read;
  std::optional<velm_numbering::NumberingViews> numbering_read;

  velm_layout::ContextParts context_parts() const {
    return {.styles = styles_read ? &styles_read->model : nullptr,
            .theme = theme_read ? &*theme_read : nullptr,
            .numbering = numbering_read ? &*numbering_read : nullptr,
            .settings = settings_read ? &*settings_read : nullptr,
            .font_table = font_table_read ? &*font_table_read : nullptr};
  }
  // The footnotes part as the model read it at load.
  velm_wml::SharedFootnotes footnotes_read;
  velm_layout::FootnotesPart footnotes_part() const { return footnotes_read; }
};

inline std::optional<std::string> package_part(const velm_opc::ZipArchive& archive, std::string_view name) {
  return velm_test_support::package_part_text(archive, name);
}

// The main document's relationships whose type ends in `kind`: (id, part name).
inline std::vector<std::pair<std::string, std::string>> relationships(const velm_opc::ZipArchive& archive,
                                                                      std::string_view kind) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto rels = package_part(archive, "word/_rels/document.xml.rels");
  if (!rels) return out;
  const auto tree = velm_xmltree::parse_xml(*rels);
  if (!tree || !tree->root) return out;
  for (const auto& child : tree->children_of(*tree->root)) {
    if (!child.is_element()) continue;
    const auto element = velm_xmltree::element_view(*tree, child.node);
    if (!element) continue;
    const auto type = velm_xmltree::attr_value(*element, "Type");
    const auto id = velm_xmltree::attr_value(*element, "Id");
    const auto target = velm_xmltree::attr_value(*element, "Target");
    if (!type || !id || !target || !type->ends_with(kind)) continue;
    std::string name = target->starts_with('/') ? target->substr(1) : "word/" + *target;
    out.emplace_back(*id, std::move(name));
  }
  return out;
}

inline std::unique_ptr<Package> load_package(const std::filesystem::path& file) {
  const auto archive = open_package(file);
  if (!archive) return nullptr;
  const auto document = package_part(*archive, "word/document.xml");
  if (!document) return nullptr;
  auto tree = velm_xmltree::parse_xml(*document);
  if (!tree || !tree->root) return nullptr;
  auto package = std::make_unique<Package>();
  package->tree = std::move(*tree);
  auto doc = velm_wml::wml_read_document(package->tree);
  if (!doc || !doc->body) return nullptr;
  package->doc = std::move(*doc);
  package->styles = package_part(*archive, "word/styles.xml");
  package->footnotes = package_part(*archive, "word/footnotes.xml");
  if (package->footnotes) package->footnotes_read = velm_wml::wml_shared_footnotes(*package->footnotes);
  for (const auto& [id, name] : relationships(*archive, "/theme"))
    package->theme = package_part(*archive, name);
  if (package->theme) package->theme_read = velm_dml::read_theme_part(*package->theme);
  if (package->styles) package->styles_read = velm_wml::read_styles_text(*package->styles);
  if (const auto settings = package_part(*archive, "word/settings.xml"))
    package->settings_read = velm_wml::read_settings_text(*settings);
  if (const auto font_table = package_part(*archive, "word/fontTable.xml"))
    package->font_table_read = velm_wml::read_font_table_text(*font_table);
  if (const auto numbering = package_part(*archive, "word/numbering.xml"))
    package->numbering_read = velm_numbering::read_numbering_views(*numbering);
  for (const auto& [kind, list] :
       {std::pair{"/header", &package->parts.headers}, std::pair{"/footer", &package->parts.footers}}) {
    for (const auto& [id, name] : relationships(*archive, kind)) {
      if (auto text = package_part(*archive, name)) {
        list->push_back({name, {id}, velm_wml::wml_shared_header_footer(*text)});
      }
    }
  }
  return package;
}

// A test over one share of the corpus, its shard number the parameter; it
// skips when the corpus is absent.
class CorpusShard : public testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    files_ = corpus_documents();
    if (files_.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  }

  // Calls `each(package, file name)` for every document of this shard, one
  // of `shards`, that reads as a package.
  template <class Each>
  void for_each_package(std::size_t shards, Each&& each) const {
    for (std::size_t index = GetParam(); index < files_.size(); index += shards) {
      const std::unique_ptr<Package> package = load_package(files_[index]);
      if (package) each(*package, files_[index].filename().string());
    }
  }

 private:
  std::vector<std::filesystem::path> files_;
};

}  // namespace layout_test
