#pragma once
// The least of the window's document saving that the numbering re-save case
// needs: an edited document with the package it came from and a target
// path, saved as the window saves (main part, numbering part added or
// replaced, changed header and footer parts; the written package read back
// and checked) and written to the target.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <velm_doc/doc.hpp>
#include <velm_opc/raw.hpp>

namespace viewer::oracles {

enum class SaveOutcome : std::uint8_t { Saved, Failed, NotEditable, NeedsPath, NoChange };

struct SaveTarget {
  velm_doc::Doc doc;
  velm_opc::ZipArchive package;  // as last opened or saved
  std::filesystem::path path;
  std::uint64_t saved_generation = 0;
  std::string last_error;  // why the last save failed
};

SaveTarget layout_for_save_check(velm_doc::Doc doc, velm_opc::ZipArchive package, std::filesystem::path path);

// Saves when the document changed since the last save; on success the
// written package becomes the target's package.
SaveOutcome save_docx(SaveTarget& target);

// "Saved", "NoChange", "Failed(reason)", ...
std::string save_outcome_debug(SaveOutcome outcome, std::string_view error);

}  // namespace viewer::oracles
