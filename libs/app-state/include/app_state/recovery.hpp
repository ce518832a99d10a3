#pragma once
// Recovery copies of unsaved documents in the private folder "recovery" of the
// state directory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app_state {

// One recovery copy found by a listing.
struct RecoveryCopy {
  std::filesystem::path path;
  std::string name;                 // file name as text (U+FFFD for bytes that are not UTF-8)
  std::uint64_t modified_secs = 0;  // 0 when unknown or before 1970
};

inline constexpr std::size_t kRecoveryStemMaxChars = 60;
inline constexpr unsigned kRecoveryNumberedNames = 15;  // "{stem}-1.docx" to "{stem}-15.docx"
inline constexpr std::size_t kRecoveryKeep = 10;
inline constexpr std::uint64_t kRecoveryMaxAgeSecs = 2592000;  // 30 days

// The file-name stem for a document's display name: safe characters only, at
// most 60 characters, never empty.
std::string recovery_stem(std::string_view display_name);

// Creates a new, empty file (mode 0600) named after the display name that no
// existing entry has, and gives its path; none when there is no recovery
// folder, creation fails, or all 16 names are taken.
std::optional<std::filesystem::path> write_recovery(std::string_view display_name);

// The copies newest first, at most 10; deletes the copies past the tenth and
// those older than 30 days.
std::vector<RecoveryCopy> list_recovery_copies();

}  // namespace app_state
