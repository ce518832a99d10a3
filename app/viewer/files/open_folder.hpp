#pragma once
// Shows a folder in the desktop's file manager.

#include <expected>
#include <filesystem>
#include <string>

namespace viewer::files {

// The folder holding `file`, through the desktop's default handler of its
// file:// location; the error text when none could be started.
std::expected<void, std::string> open_containing_folder(const std::filesystem::path& file);

}  // namespace viewer::files
