#pragma once
// The one staged write behind every save: a complete, synced copy is put
// beside the target before the target itself is overwritten, so a failure
// while overwriting still leaves the whole file on disk.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

namespace viewer::files {

struct SaveError {
  enum class Kind : std::uint8_t {
    Build,
    ReadBack,
    VerifyPartMissing,
    VerifyMismatch,
    VerifyNamespace,
    Staging,
    StagingNameTaken,
    Overwrite
  };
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

std::string display(const SaveError& error);

std::expected<void, SaveError> write_staged(const std::filesystem::path& target,
                                            std::span<const std::uint8_t> bytes);

}  // namespace viewer::files
