#pragma once
// What several verification modes share of a document: loading a corpus or
// fixture file into a laid-out open-document state, and picking a table
// without merged cells to aim table edits at.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <fonts/font_db.hpp>
#include <velm_doc/doc.hpp>
#include <velm_wml/model.hpp>

#include "viewer/layout/doc_layout.hpp"
#include "viewer/layout/layout_context.hpp"
#include "viewer/oracles/oracle_runner/docx_view.hpp"

namespace viewer::oracles {

// A freshly opened, unedited document with no file path: what the checks
// need of the window's open-document state until that state is shared.
struct DocState {
  layout::LayoutContext context;
  velm_doc::Doc doc;
  layout::DocLayout layout;
  std::unordered_map<std::string, fonts::SharedFontFace> faces;
  DocxView package;
  std::string display_name;
  std::optional<std::filesystem::path> file_path;
  velm_doc::TextPos caret;
  std::optional<velm_doc::TextPos> anchor;
};

// None when the file cannot be read, is no package, or its main part does
// not build a document; nothing is printed.
std::optional<DocState> load_and_layout(const std::filesystem::path& path, std::string_view display_name);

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

}  // namespace viewer::oracles
