#pragma once
// Saving the open document to its package: the main part, the numbering
// part added or replaced, the header and footer parts an edit changed; the
// written package is read back and checked before it reaches the file.

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/doc_state/doc_state.hpp"

namespace viewer::doc_state {

enum class SaveOutcome : std::uint8_t { Saved, Failed, NotEditable, NeedsPath, NoChange };

// Saves when the document changed since the last save; on success the
// written package becomes the state's source and the revision is marked
// saved; on failure `last_save_error` says why and nothing else changes.
SaveOutcome save_docx(DocState& state);

// "Saved", "NoChange", "Failed(reason)", ...
std::string save_outcome_debug(SaveOutcome outcome, std::string_view error);

}  // namespace viewer::doc_state
