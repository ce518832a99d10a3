#pragma once
// The check of one workbook: opened as the application opens it, its first
// sheet painted at two scales, the frame held against the model and the raw
// XML; and the mode that runs it over a corpus.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace viewer::ui::painter {
class Painter;
}

namespace viewer::oracles {

// The frame the first sheet is painted into.
inline constexpr float kSheetFrameWidth = 1024.0f;
inline constexpr float kSheetFrameHeight = 700.0f;
inline constexpr std::uint64_t kGeometryThresholdMs = 200;

struct SheetFrameCounts {
  std::uint64_t col_headers = 0;
  std::uint64_t row_headers = 0;
  std::uint64_t merges_visible = 0;
  std::uint64_t swallowed_checked = 0;
};

struct SheetOpenReport {
  std::uint64_t text_draws = 0;
  std::uint64_t non_normal_draws = 0;
  std::uint64_t bordered_cells = 0;
  std::uint64_t xfs_compared = 0;
  std::uint64_t parse_ms = 0;
  std::uint64_t calc_ms = 0;
  std::uint64_t geom_ms = 0;
  std::uint64_t scan_ms = 0;
  std::uint64_t cells = 0;
  std::uint64_t shown = 0;
  std::uint64_t merges = 0;
  std::uint64_t row_headers_x2 = 0;
  std::uint64_t hidden_rows = 0;
  std::uint64_t hidden_cols = 0;
  std::optional<std::string> failure;
  std::optional<std::string> refusal;
  std::string file_name;
  std::optional<SheetFrameCounts> frame;
};

// The painters of the two scales, built once per run (each scans the fonts).
struct SheetOpenPainters {
  SheetOpenPainters();
  ~SheetOpenPainters();
  std::unique_ptr<ui::painter::Painter> scale1;
  std::unique_ptr<ui::painter::Painter> scale2;
};

SheetOpenReport sheet_open_oracle_run(const std::filesystem::path& path, const SheetOpenPainters& painters);

// `--sheet-open-oracle`: the exit status (0, 1, or 2 for an unusable corpus).
std::uint8_t run_sheet_open_oracle(const std::string& root);

}  // namespace viewer::oracles
