#pragma once
// Showing the folder of a recent document in the desktop's file manager.

#include <filesystem>
#include <string>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

// The file manager is reached through this program with the folder as its
// one argument; tests put a script of their own in its place.
inline constexpr const char* kFolderOpener = "xdg-open";

// A file that is gone leaves the recent list with the "file_missing" notice;
// otherwise the opener starts on the file's folder without being waited for
// (the child is collected when it ends, never left behind as a zombie). A
// start that fails is journalled ("open_folder_failed") and shown in the
// error toast.
void open_containing_folder(AppState& app, const std::filesystem::path& path, Instant now,
                            const std::string& opener = kFolderOpener);

// The folder the opener is given: the canonical path's parent (the path as
// given when it cannot be made canonical), or the path itself without one.
std::filesystem::path containing_folder(const std::filesystem::path& path);

}  // namespace viewer::shell
