#pragma once
// `--ui-oracle`: paints every state of the sweep headless, checks the
// interface invariants on each, then checks the update panel's faces, the
// sample-options dialog and how spreadsheet grids scale, prints the
// summaries and guards every axis against measuring nothing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dozu_du/grid_axis.hpp"

namespace viewer::ui_oracle {

// True when the run failed. `root` holds "corpus/xlsx".
bool ui_oracle_run(const std::filesystem::path& root);

// The workbooks the sheet-scale axis compares: the first four "*.xlsx"
// (any case) under the folder, lock files left out, sorted by name.
std::vector<std::filesystem::path> sheet_scale_files(const std::filesystem::path& folder);

// Where entry `index` of an axis starts, as the sheet-scale axis computes
// it from the axis's default size and running extras.
double sweep_axis_start(const dozu_du::GridAxis& axis, std::uint32_t index);

// The failure listing: the first 20 lines, then how many more.
std::string failure_listing(const std::vector<std::string>& failures, bool mutant);

}  // namespace viewer::ui_oracle
