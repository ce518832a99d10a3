#pragma once
// Recovery copies of unsaved documents and workbooks in the private folder
// "recovery" of the state directory, each with the path of the file it came
// from kept beside it when it had one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_state/state_dir.hpp"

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

// The extensions a recovery copy may have: a document's, or a workbook's as
// its own save writes it.
inline constexpr std::string_view kRecoveryExtensions[] = {"docx", "xlsx", "xlsm"};

// The side file beside a copy that names the file the copy came from:
// "{copy name}.origin".
inline constexpr std::string_view kRecoveryOriginSuffix = ".origin";

// The file-name stem for a document's display name: safe characters only, at
// most 60 characters, never empty. A trailing ".{extension}" is dropped.
std::string recovery_stem(std::string_view display_name, std::string_view extension = "docx");

// Creates a new, empty file (mode 0600) named after the display name that no
// existing entry has, ending in ".{extension}" (one of `kRecoveryExtensions`),
// and gives its path; none when there is no recovery folder, creation fails,
// or all 16 names are taken.
std::optional<std::filesystem::path> write_recovery(std::string_view display_name,
                                                    std::string_view extension = "docx");

// The copies newest first, at most 10; deletes the copies past the tenth and
// those older than 30 days, each with its side file.
std::vector<RecoveryCopy> list_recovery_copies();

// The side file of a copy.
std::filesystem::path recovery_origin_path(const std::filesystem::path& copy);

// Keeps the path of the file a copy came from beside it (mode 0600, written
// whole and synced), or removes the side file when the copy came from no file.
std::expected<void, SystemError> write_recovery_origin(const std::filesystem::path& copy,
                                                       const std::optional<std::filesystem::path>& origin);

// The path kept beside a copy; none when there is no side file or it holds
// no absolute path.
std::optional<std::filesystem::path> read_recovery_origin(const std::filesystem::path& copy);

// Deletes a copy and its side file, ignoring every error.
void remove_recovery_copy_quiet(const std::filesystem::path& copy);

}  // namespace app_state
