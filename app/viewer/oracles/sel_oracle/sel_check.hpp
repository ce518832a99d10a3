#pragma once
// `--sel-oracle`'s check of one corpus document: layout identity, check
// boxes, overlapping lines, table-cell selection symmetry and hits, caret
// round trips, clicks past line ends, the fuzzer (for the run's fuzz
// targets), breaks and their caret identity, and a walk of table keys.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/oracles/sel_oracle/sel_report.hpp"

namespace viewer::oracles {

inline constexpr std::uint64_t kDefaultFuzzOps = 400;

// 64-bit FNV-1a of the bytes.
std::uint64_t fnv1a64(std::string_view bytes);

SelReport sel_oracle_check_file(const std::filesystem::path& root, std::string_view name, std::uint64_t ops,
                                bool fuzz);

// The steps, each usable on its own.
void check_layout_identity(const doc_state::DocState& state, std::string_view name, SelReport& report);
void check_overlapping_lines(const doc_state::DocState& state, SelReport& report);
void check_table_cells(const doc_state::DocState& state, std::string_view name, SelReport& report);
void check_caret_round_trips(const doc_state::DocState& state, std::string_view name, SelReport& report);
void check_past_line_end(doc_state::DocState& state, std::string_view name, SelReport& report);
void check_break_identity(doc_state::DocState& state, std::string_view name, SelReport& report);
void check_table_walk(const std::filesystem::path& file, std::string_view name, SelReport& report);

}  // namespace viewer::oracles
