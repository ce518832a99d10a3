/*
 * Turns one probe file into a finished layout: its bytes are read, loaded for display, and laid
 * out from a document parsed afresh out of the loaded main part. A step that yields nothing ends
 * the work with no layout.
 */
#include "app_state/state_dir.hpp"
#include "viewer/oracles/float_oracle/probe_layout.hpp"

#include <velm_doc/doc.hpp>

#include "viewer/doc_state/load.hpp"
#include "velm_layout/doc_relayout.hpp"

namespace viewer::oracles {

std::optional<velm_layout::DocLayout> layout_probe_file(const std::filesystem::path& file) {
  auto bytes = doc_state::read_package_file(file);
  if (!bytes) return std::nullopt;
  auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
  if (!loaded) return std::nullopt;
  velm_layout::LayoutContext ctx = velm_layout::prepare_layout_context(loaded->context_parts(), velm_layout::load_layout_fonts(app_state::font_index_file()));
  auto doc = velm_doc::doc_from_xml(loaded->document);
  if (!doc) return std::nullopt;
  return velm_layout::layout_document(ctx, *doc, loaded->layout_parts(), loaded->footnotes_part());
}

}  // namespace viewer::oracles
