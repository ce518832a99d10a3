#include "viewer/files/open_folder.hpp"

#include <gio/gio.h>

namespace viewer::files {

namespace {

// The error with GLib's sentence taken over (and the GLib error freed).
FilesError files_error(FilesErrorKind kind, GError* error) {
  FilesError out{kind, std::nullopt};
  if (error != nullptr) {
    out.message = error->message;
    g_error_free(error);
  }
  return out;
}

}  // namespace

std::string display(const FilesError& error) {
  if (error.message) return *error.message;
  switch (error.kind) {
    case FilesErrorKind::NotALocalPath:
      return "not a local path";
    case FilesErrorKind::NoFileManager:
      return "no file manager";
  }
  return "no file manager";
}

std::expected<void, FilesError> open_containing_folder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : file;
  // A URI, never a command line: no part of the path can become an option.
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, &error);
  if (uri == nullptr) return std::unexpected(files_error(FilesErrorKind::NotALocalPath, error));
  const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (!launched) return std::unexpected(files_error(FilesErrorKind::NoFileManager, error));
  return {};
}

}  // namespace viewer::files
