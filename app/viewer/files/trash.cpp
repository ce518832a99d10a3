/*
 * Hands a path to GIO's trash and reports a failure as a TrashError, whose text display() puts
 * behind a fixed prefix.
 */
#include "viewer/files/trash.hpp"

#include <gio/gio.h>

#include <fmt/format.h>

namespace viewer::files {

std::string display(const TrashError& error) {
  return fmt::format("Error during a `trash` operation: {}", error.description);
}

std::expected<void, TrashError> move_to_trash(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const gboolean moved = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (moved) return {};
  // The message belongs to the GError, so it is copied before that is freed.
  TrashError failure{error ? error->message : "unknown error"};
  if (error) g_error_free(error);
  return std::unexpected(std::move(failure));
}

}  // namespace viewer::files
