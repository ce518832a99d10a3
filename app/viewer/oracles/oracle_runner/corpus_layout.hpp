#pragma once
// A corpus document laid out the way the command-line layout lays it out:
// the package loaded for display, its main part parsed and modelled, and the
// body laid out with a context made from the package's own parts.

#include <filesystem>
#include <optional>

#include "viewer/doc_state/load.hpp"
#include "velm_layout/doc_layout.hpp"

namespace viewer::oracles {

struct CorpusLayout {
  doc_state::LoadedDocx loaded;
  velm_layout::DocLayout layout;
};

// None when the file cannot be read, is no loadable package, or its main
// part is not well-formed XML or not a WordprocessingML document.
std::optional<CorpusLayout> layout_corpus_file(const std::filesystem::path& file);

}  // namespace viewer::oracles
