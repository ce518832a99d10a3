#pragma once
// Saving the open document to its package: the main part, the numbering
// part added or replaced, the header and footer parts an edit changed; the
// written package is read back and checked before it reaches the file, and
// the file is replaced through the staged write.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <velm_opc/raw.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/files/staged_write.hpp"

namespace viewer::doc_state {

enum class SaveOutcome : std::uint8_t { Saved, NoChange, NotEditable, NeedsPath, Failed };

// Saves when the document changed since the last save; on success the
// written package becomes the state's source and the revision is marked
// saved; on failure `last_save_failure` (and its text `last_save_error`)
// says why and nothing else changes.
SaveOutcome save_docx(DocState& state);

// The file half of save as: builds the package and writes it to `chosen`
// (already through `ensure_docx_name`). A target that does not exist yet is
// created first and removed again when the save fails, so a failed save as
// leaves no empty or partial file of its own making. On success the state
// takes the new package, the path and its file name.
SaveOutcome save_docx_to(DocState& state, const std::filesystem::path& chosen);

// The new package bytes of the edited document over the one it was opened
// from (whose main part is `main_part`), not yet read back: the main part is
// deflated while it is written, to the bytes its whole text would give.
std::expected<velm_opc::Bytes, SaveFailure> build_docx_package(const velm_doc::Doc& doc,
                                                               const velm_opc::ZipArchive& package,
                                                               std::string_view main_part);

// The same package read back and checked part by part: every part's text as
// written (the main part by its size and CRC-32), every XML part parsed.
std::expected<velm_opc::ZipArchive, SaveFailure> write_docx_package(const velm_doc::Doc& doc,
                                                                    const velm_opc::ZipArchive& package,
                                                                    std::string_view main_part);

// The part is there, parses, and its namespaces are well formed.
std::expected<void, files::SaveError> verify_xml_part(const velm_opc::ZipArchive& package,
                                                      std::string_view part_name);

// The path unchanged when its file name ends in ".docx" (any case) and is
// longer than that, else with ".docx" appended: report.txt -> report.txt.docx.
std::filesystem::path ensure_docx_name(const std::filesystem::path& path);

// The outcome as the journal writes it: "Saved", "NoChange", ...,
// "Failed(Staging { path: \"...\", source: \"...\" })".
std::string save_outcome_text(SaveOutcome outcome, const std::optional<SaveFailure>& failure);

// "Saved", "NoChange", "Failed(reason)", ...
std::string save_outcome_debug(SaveOutcome outcome, std::string_view error);

}  // namespace viewer::doc_state
