#pragma once
// The blank document every new document starts from, and the user's
// new-document defaults applied to it.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <velm_doc/defaults.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>
#include <velm_wml/error.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/settings/doc_defaults.hpp"

namespace viewer::doc_state {

// The embedded package: one empty paragraph on A4 with the default margins,
// its styles carrying the default new-document settings.
std::span<const std::uint8_t> blank_template();

enum class NewDocumentErrorKind : std::uint8_t {
  Package,  // the package cannot be opened, read or written (`package`)
  Model,    // its main part does not read as a document (`model`)
  Styles,   // its styles part is not well-formed XML (`styles`)
  Load,     // the package made does not load (`load`)
};

// Why a package could not take the defaults or a new document could not be
// made; the layer that refused keeps its own facts.
struct NewDocumentError {
  NewDocumentErrorKind kind = NewDocumentErrorKind::Package;
  std::optional<velm_opc::PackageError> package;
  velm_wml::WmlError model;
  velm_xmltree::XmlError styles;
  std::optional<DocxLoadError> load;
};

// The refusing layer's own sentence.
std::string display(const NewDocumentError& error);

// What the editing core is asked to set for the resolved defaults.
velm_doc::DefaultsRequest defaults_request(const settings::ResolvedDocDefaults& defaults);

// The package with the defaults written into its styles and section
// properties. Default preferences give the bytes back untouched, and so do
// preferences that would change nothing in this package. A package that
// cannot be read or written gives the layer's error.
std::expected<velm_opc::Bytes, NewDocumentError> apply_doc_defaults_to_package(
    std::span<const std::uint8_t> bytes, const settings::DocDefaultsPrefs& prefs);

// A new, untitled document: the blank template with the defaults applied,
// opened with no file path (its first save asks where); the error of a
// template that cannot be made or read.
std::expected<std::unique_ptr<DocState>, NewDocumentError> new_document(
    const settings::DocDefaultsPrefs& prefs, std::string name,
    std::optional<velm_layout::LayoutFonts> fonts = std::nullopt);

}  // namespace viewer::doc_state
