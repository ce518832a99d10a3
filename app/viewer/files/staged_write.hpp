#pragma once
// Replacing a file's contents without ever leaving the user with a broken
// file: a complete, synced copy is put beside the target first, then the
// target itself is overwritten in place (its inode, owner, mode and any
// symbolic link to it stay as they were). The same errors describe a failed
// document or workbook save.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "viewer/files/save_error_kind.hpp"

namespace viewer::files {

struct SaveError {
  using Kind = SaveErrorKind;
  Kind kind{};
  std::string part;                 // Verify*: the part name
  std::string reason;               // Build / ReadBack / VerifyNamespace: the reason text
  std::size_t written_len = 0;      // VerifyMismatch
  std::size_t read_len = 0;         // VerifyMismatch
  std::filesystem::path path;       // Staging: the file; Overwrite: the target
  std::filesystem::path dir;        // StagingNameTaken
  std::filesystem::path full_copy;  // Overwrite: the staged copy left on disk
  std::error_code source;           // Staging / Overwrite: the I/O error
};

// The one-line English text of a failed save.
std::string display(const SaveError& error);

// Writes `bytes` to `target` through a staged copy named
// "velm-save-{pid}-{attempt}-{name}" beside the real file.
std::expected<void, SaveError> write_staged(const std::filesystem::path& target,
                                            std::span<const std::uint8_t> bytes);

}  // namespace viewer::files
