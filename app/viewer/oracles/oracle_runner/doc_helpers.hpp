#pragma once
// What several verification modes share of a document: picking a table
// without merged cells to aim table edits at.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include <velm_doc/doc.hpp>
#include <velm_wml/model.hpp>

#include "viewer/doc_state/doc_state.hpp"

namespace viewer::oracles {

// A found table's first paragraph: its global index (top-level tables) or
// its identity (nested tables).
struct TablePick {
  bool found = false;
  std::size_t para = 0;
};
struct NestedTablePick {
  bool found = false;
  std::uint32_t uid = 0;
};

// Tables nested this deep or deeper are not searched.
inline constexpr std::size_t kMaxTableSearchDepth = 32;

// No cell of any row carries gridSpan or vMerge (nested tables not looked at).
bool table_is_unmerged(const velm_wml::WmlTable& table);
// The first top-level table without merged cells.
TablePick find_unmerged_table(const velm_doc::Doc& doc);
// The first unmerged table nested in `table`'s cells whose first cell holds
// a paragraph, depth first.
NestedTablePick find_unmerged_nested_table(const velm_wml::WmlTable& table, std::size_t depth);
// Whether the first top-level table is unmerged, with its first paragraph.
TablePick first_table_is_unmerged(const velm_doc::Doc& doc);

// A document file opened and laid out as a freshly opened, unedited document
// without a file path, under `name`; none when the file cannot be read, is no
// loadable package or its main part builds no editable document.
std::unique_ptr<doc_state::DocState> load_and_layout(const std::filesystem::path& file, std::string name);

// Why `load_and_layout_or_why` gave no document: the file could not be read
// or loaded for display, or it was but its main part builds no editable
// document.
enum class DocLoadFailure : std::uint8_t { Unreadable, Refused };
std::expected<std::unique_ptr<doc_state::DocState>, DocLoadFailure> load_and_layout_or_why(
    const std::filesystem::path& file, std::string name);

}  // namespace viewer::oracles
