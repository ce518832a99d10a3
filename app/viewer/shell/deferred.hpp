#pragma once
// What a key or command asks of the application rather than of the
// document: refresh after an edit, the caret into view, saving, the
// clipboard, zoom and scrolling, quitting, notices. Carried out after the
// document operation has returned.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/doc_state/key_commands.hpp"
#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

// The file-open dialog's request: the filters (a display name and
// extensions without the dot), the starting folder, file name and title.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};
struct FileChooserRequest {
  std::vector<FileFilter> filters;
  std::optional<std::filesystem::path> folder;
  std::optional<std::string> file_name;
  std::optional<std::string> title;
};
FileChooserRequest add_file_filter(FileChooserRequest request, std::string_view name,
                                   std::string_view extension);

// The desktop's file-open dialog; it blocks until the user picks or cancels.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual std::optional<std::filesystem::path> choose(const FileChooserRequest& request) = 0;
};

// The journal event and the notice of a feature this build does not have.
void not_in_this_build(AppState& app, std::string_view what);

// The notice line that replaces the notices.
void show_notice(AppState& app, std::string text);

void run_deferred_action(AppState& app, const doc_state::EditOutcome& outcome, Instant now);

}  // namespace viewer::shell
