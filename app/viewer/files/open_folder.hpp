#pragma once
// Shows a folder in the desktop's file manager.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace viewer::files {

enum class FilesErrorKind : std::uint8_t {
  NotALocalPath,  // the folder has no file:// location
  NoFileManager,  // no handler could be started for it
};

struct FilesError {
  FilesErrorKind kind = FilesErrorKind::NotALocalPath;
  // The desktop library's own sentence, when it gave one.
  std::optional<std::string> message;

  bool operator==(const FilesError&) const = default;
};

// The desktop library's sentence, or "not a local path" / "no file manager".
std::string display(const FilesError& error);

// The folder holding `file`, through the desktop's default handler of its
// file:// location.
std::expected<void, FilesError> open_containing_folder(const std::filesystem::path& file);

}  // namespace viewer::files
