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
#include <velm_opc/raw.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/settings/doc_defaults.hpp"

namespace viewer::doc_state {

// The embedded package: one empty paragraph on A4 with the default margins,
// its styles carrying the default new-document settings.
std::span<const std::uint8_t> blank_template();

// What the editing core is asked to set for the resolved defaults.
velm_doc::DefaultsRequest defaults_request(const settings::ResolvedDocDefaults& defaults);

// The package with the defaults written into its styles and section
// properties. Default preferences give the bytes back untouched, and so do
// preferences that would change nothing in this package. A package that
// cannot be read or written gives the error's text.
std::expected<velm_opc::Bytes, std::string> apply_doc_defaults_to_package(
    std::span<const std::uint8_t> bytes, const settings::DocDefaultsPrefs& prefs);

// A new, untitled document: the blank template with the defaults applied,
// opened with no file path (its first save asks where). The error text of a
// template that cannot be made or read.
std::expected<std::unique_ptr<DocState>, std::string> new_document(
    const settings::DocDefaultsPrefs& prefs, std::string name,
    std::optional<velm_layout::LayoutFonts> fonts = std::nullopt);

}  // namespace viewer::doc_state
