#pragma once
// The style sheet of a loaded package as the oracles read formatting back:
// a styles part text (the package's own unless another is given) with the
// package's theme fonts and theme font language.

#include <optional>
#include <string_view>

#include <velm_style/style_sheet.hpp>

#include "viewer/doc_state/load.hpp"

namespace viewer::oracles {

velm_style::StyleSheet file_style_sheet(const doc_state::LoadedDocx& loaded,
                                        std::optional<std::string_view> styles = std::nullopt);

}  // namespace viewer::oracles
