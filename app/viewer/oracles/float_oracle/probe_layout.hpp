#pragma once
// A probe document laid out as the editor lays out an opened document: the
// package loaded for display, a fresh context from its parts, the editing
// document built from its main part.

#include <filesystem>
#include <optional>

#include "velm_layout/doc_layout.hpp"

namespace viewer::oracles {

std::optional<velm_layout::DocLayout> layout_probe_file(const std::filesystem::path& file);

}  // namespace viewer::oracles
