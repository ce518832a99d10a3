/*
 * Makes new documents from a template package linked into the program. The template's bytes go
 * through apply_doc_defaults_to_package, which opens the package, reads the main and styles parts
 * into a document model, rebuilds the defaults there and saves the changed parts. The resulting
 * bytes are then loaded and opened like a .docx file, but without a path. Each step may fail in a
 * different library, and the failure is carried up as a NewDocumentError that names the layer.
 */
#include "viewer/doc_state/blank_template.hpp"

#include <cstddef>

#include <velm_doc/doc.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/styles.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/save.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/doc_state/load.hpp"

// Both symbols are defined outside this code with C linkage, so their names and types must match
// that definition exactly; the linker would not notice a wrong type.
extern "C" const unsigned char velm_blank_template_docx[];
extern "C" const std::size_t velm_blank_template_docx_size;

namespace viewer::doc_state {

namespace {

constexpr std::string_view kStylesPart = "word/styles.xml";

// A refusal is built out of line: inlined into the callers, GCC 12 takes
// the moves of the unused layers' message strings for reads of
// uninitialised memory.
template <auto Layer, typename Error>
[[gnu::noinline]] std::unexpected<NewDocumentError> refused(NewDocumentErrorKind kind, Error error) {
  NewDocumentError e;
  e.kind = kind;
  // Layer is a pointer to the member that belongs to the kind. Callers must pass a matching pair,
  // because display picks the member to read from the kind alone.
  e.*Layer = std::move(error);
  return std::unexpected(std::move(e));
}

std::unexpected<NewDocumentError> package_error(velm_opc::PackageError error) {
  return refused<&NewDocumentError::package>(NewDocumentErrorKind::Package, std::move(error));
}

}  // namespace

std::string display(const NewDocumentError& error) {
  switch (error.kind) {
    case NewDocumentErrorKind::Package:
      // Dereferenced without a check: an error of this kind must have its package member set, as
      // package_error does. The same holds for the load member below.
      return velm_opc::display(*error.package);
    case NewDocumentErrorKind::Model:
      return velm_wml::display(error.model);
    case NewDocumentErrorKind::Styles:
      return velm_xmltree::display(error.styles);
    case NewDocumentErrorKind::Load:
      // Calls the overload for DocxLoadError, not this function again.
      return display(*error.load);
  }
  return {};
}

// A view of the linked-in bytes, which last as long as the program; nothing is copied.
std::span<const std::uint8_t> blank_template() {
  return {velm_blank_template_docx, velm_blank_template_docx_size};
}

velm_doc::DefaultsRequest defaults_request(const settings::ResolvedDocDefaults& defaults) {
  velm_doc::DefaultsRequest request;
  for (const settings::HeadingLevelDefaults& level : defaults.headings)
    request.headings.push_back({level.level, level.font, level.color, level.size_half_pt});
  request.font = defaults.font;
  request.size_half_pt = defaults.size_half_pt;
  // With the indent switched off the request keeps its initial value here.
  if (defaults.first_line) request.first_line = settings::kFirstLineIndentTwips;
  request.line = velm_doc::LineSpacing::automatic(static_cast<float>(defaults.line_spacing));
  // The margins go in the order top, right, bottom, left. Top and bottom are converted to signed
  // numbers, left and right are passed as they are.
  request.page = velm_doc::PageSetup{
      defaults.paper_code ? std::optional<std::uint32_t>(*defaults.paper_code) : std::nullopt,
      defaults.page_width,
      defaults.page_height,
      {static_cast<std::int32_t>(defaults.margin_top), defaults.margin_right,
       static_cast<std::int32_t>(defaults.margin_bottom), defaults.margin_left},
      defaults.landscape};
  return request;
}

std::expected<velm_opc::Bytes, NewDocumentError> apply_doc_defaults_to_package(
    std::span<const std::uint8_t> bytes, const settings::DocDefaultsPrefs& prefs) {
  const velm_opc::Bytes unchanged(bytes.begin(), bytes.end());
  // Default preferences need no work, so the package is not even opened and bytes that are no
  // package at all come back without an error.
  if (prefs == settings::default_doc_settings()) return unchanged;
  auto package = velm_opc::open_zip(unchanged);
  if (!package) return package_error(std::move(package.error()));
  auto main = velm_opc::read_part(*package, kMainPart);
  if (!main) return package_error(std::move(main.error()));
  auto doc = velm_doc::doc_from_xml(std::string(velm_opc::as_text(*main)));
  if (!doc) return refused<&NewDocumentError::model>(NewDocumentErrorKind::Model, std::move(doc.error()));
  // A package whose styles part cannot be read is accepted and goes on without it; only a styles
  // part that is present but malformed is an error.
  if (auto styles = velm_opc::read_part(*package, kStylesPart)) {
    if (auto read = velm_doc::read_styles_xml(*doc, std::string(velm_opc::as_text(*styles))); !read)
      return refused<&NewDocumentError::styles>(NewDocumentErrorKind::Styles, std::move(read.error()));
  }
  // Preferences that differ from the defaults yet change nothing here (a
  // font the template already names, say) still make a new document: the
  // plain template is already what they ask for.
  if (!velm_doc::rebuild_doc_defaults(*doc, defaults_request(settings::resolve_doc_defaults(prefs)), false,
                                      0))
    return unchanged;
  const std::string main_text = velm_doc::doc_to_xml(*doc);
  // No text here means there is no styles part to write, and only the main part is replaced.
  const std::optional<std::string> styles_text = velm_doc::styles_part_xml(*doc);
  // Both texts are named locals so that they outlive the edits that refer to them until the
  // package is saved.
  std::vector<velm_opc::PartEdit> edits{{kMainPart, velm_opc::as_bytes(main_text)}};
  if (styles_text) edits.push_back({kStylesPart, velm_opc::as_bytes(*styles_text)});
  auto saved = velm_opc::save_package(*package, edits, {});
  if (!saved) return package_error(std::move(saved.error()));
  return std::move(*saved);
}

std::expected<std::unique_ptr<DocState>, NewDocumentError> new_document(
    const settings::DocDefaultsPrefs& prefs, std::string name,
    std::optional<velm_layout::LayoutFonts> fonts) {
  auto bytes = apply_doc_defaults_to_package(blank_template(), prefs);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto loaded = load_docx_for_view(std::move(*bytes));
  if (!loaded) return refused<&NewDocumentError::load>(NewDocumentErrorKind::Load, std::move(loaded.error()));
  // The missing path is what marks the document as untitled; the name is only passed along.
  return open_loaded(std::move(*loaded), std::move(name), std::nullopt, std::move(fonts));
}

}  // namespace viewer::doc_state
