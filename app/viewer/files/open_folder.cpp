#include "viewer/files/open_folder.hpp"

#include <gio/gio.h>

namespace viewer::files {

std::expected<void, std::string> open_containing_folder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : file;
  // A URI, never a command line: no part of the path can become an option.
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string text = error ? error->message : "not a local path";
    if (error) g_error_free(error);
    return std::unexpected(std::move(text));
  }
  const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (!launched) {
    std::string text = error ? error->message : "no file manager";
    if (error) g_error_free(error);
    return std::unexpected(std::move(text));
  }
  return {};
}

}  // namespace viewer::files
