/*
 * Takes a package file through loading, XML parsing, modelling and layout, giving up with no value
 * at the first of these steps that fails. The font index comes from the application's state, not
 * from the corpus.
 */
#include "app_state/state_dir.hpp"
#include "viewer/oracles/oracle_runner/corpus_layout.hpp"

#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/pagination.hpp"

namespace viewer::oracles {

std::optional<CorpusLayout> layout_corpus_file(const std::filesystem::path& file) {
  auto bytes = doc_state::read_package_file(file);
  if (!bytes) return std::nullopt;
  auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
  if (!loaded) return std::nullopt;
  auto tree = velm_xmltree::parse_xml(loaded->document);
  if (!tree) return std::nullopt;
  const auto document = velm_wml::wml_read_document(*tree);
  if (!document) return std::nullopt;
  velm_layout::LayoutWithFaces laid = velm_layout::layout_with_context(
      *document, *tree, loaded->context_parts(), velm_layout::load_layout_fonts(app_state::font_index_file()),
      loaded->layout_parts(), loaded->footnotes_part());
  // `loaded` is moved out only here, because the layout call above still reads its context, layout
  // and footnote parts.
  return CorpusLayout{std::move(*loaded), std::move(laid.layout)};
}

}  // namespace viewer::oracles
