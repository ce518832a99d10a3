#pragma once
// `--ruler-oracle`: the chrome's ruler (its geometry and its items, as the
// window paints them) of one corpus document, at each zoom and at a fixed set
// of caret positions, checked against the document model, its layout and the
// real caret; the run over the corpus with its guards.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/oracle_runner/worker_count.hpp"
#include "viewer/ui/chrome/ruler.hpp"

namespace viewer::oracles {

using Rect = dozu_du::Rect;

struct RulerReport {
  std::vector<std::string> failures;
  std::uint64_t positions = 0;
  std::uint64_t check_a = 0;
  std::uint64_t skip_empty_line = 0;
  std::uint64_t skip_jc = 0;
  std::uint64_t skip_numbered = 0;
  std::uint64_t skip_checkbox = 0;
  std::uint64_t check_e_real_size = 0;
  std::uint64_t check_d2_vertical = 0;
  std::uint64_t vertical_markers = 0;
  std::uint64_t edge_tolerated = 0;
  std::uint32_t files = 0;
  std::uint32_t skipped = 0;
  std::uint32_t sect_index_scans = 0;
  std::uint32_t identity_skipped_continuous = 0;
};

struct CaretProbe {
  std::uint64_t para = 0;
  std::uint32_t offset = 0;
  bool check_a = false;
};

// "50,100,175" → 0.5, 1, 1.75; pieces that do not read are passed over; none
// read gives the three defaults.
std::vector<float> parse_zoom_list(std::string_view value);
std::vector<float> default_zooms();

RulerReport ruler_oracle_check_file(const std::filesystem::path& root, std::string_view path,
                                    const std::vector<float>& zooms);

void check_ruler_items_in_bars(const ui::RulerGeometry& geometry, const Rect& area, std::string_view file,
                               float zoom, std::vector<std::string>& failures);

// The exit code of the mode.
int run_ruler_oracle(ArgList args);

}  // namespace viewer::oracles
