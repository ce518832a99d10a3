#pragma once
// Moving a file to the desktop trash (the freedesktop.org trash: the file
// goes to "Trash/files" with its ".trashinfo" beside it in "Trash/info"),
// through GIO.

#include <expected>
#include <filesystem>
#include <string>

namespace viewer::files {

struct TrashError {
  std::string description;  // the trash service's own words
};

// "Error during a `trash` operation: {description}".
std::string display(const TrashError& error);

std::expected<void, TrashError> move_to_trash(const std::filesystem::path& path);

}  // namespace viewer::files
