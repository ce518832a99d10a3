#include "viewer/files/staged_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"

namespace viewer::files {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Writes everything and syncs; the descriptor is closed in every case.
std::error_code write_all_and_sync(int fd, std::span<const std::uint8_t> bytes) {
  std::error_code result;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = last_error();
      break;
    }
    if (n == 0) {
      result = std::make_error_code(std::errc::io_error);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  while (!result && ::fsync(fd) != 0) {
    if (errno != EINTR) result = last_error();
  }
  if (::close(fd) != 0 && !result) result = last_error();
  return result;
}

}  // namespace

std::string display(const SaveError& error) {
  using Kind = SaveError::Kind;
  switch (error.kind) {
    case Kind::Build:
      return fmt::format("cannot build the .docx package: {}", error.reason);
    case Kind::ReadBack:
      return fmt::format("the package just built cannot be read back: {}", error.reason);
    case Kind::VerifyPartMissing:
      return fmt::format("the package just built has no main content part: {}", error.part);
    case Kind::VerifyMismatch:
      return fmt::format("the package just built holds a different main content part ({} bytes, expected {})",
                         error.read_len, error.written_len);
    case Kind::VerifyNamespace:
      return fmt::format(
          "the package just built has invalid XML in {}: {} — the original file was left untouched",
          error.part, error.reason);
    case Kind::Staging:
      return fmt::format("cannot write the full copy to {}: {}", error.path.string(), error.source.message());
    case Kind::StagingNameTaken:
      return fmt::format("cannot create a temporary file in {}", error.dir.string());
    case Kind::Overwrite:
      return fmt::format("cannot overwrite {}: {} — the full copy is still at {}", error.path.string(),
                         error.source.message(), error.full_copy.string());
  }
  return {};
}

std::expected<void, SaveError> write_staged(const std::filesystem::path& target,
                                            std::span<const std::uint8_t> bytes) {
  std::error_code resolve_error;
  std::filesystem::path resolved = std::filesystem::canonical(target, resolve_error);
  if (resolve_error) resolved = target;
  const std::filesystem::path file_name = resolved.filename();
  const std::string name = file_name.empty() || file_name == "." || file_name == ".."
                               ? std::string("tai-lieu.docx")
                               : file_name.string();
  const std::filesystem::path dir = resolved.parent_path();

  std::filesystem::path staged;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    staged = dir / fmt::format("velm-save-{}-{}-{}", ::getpid(), attempt, name);
    fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      SaveError error{.kind = SaveError::Kind::Staging};
      error.path = staged;
      error.source = last_error();
      return std::unexpected(std::move(error));
    }
  }
  if (fd < 0) {
    SaveError error{.kind = SaveError::Kind::StagingNameTaken};
    error.dir = dir;
    return std::unexpected(std::move(error));
  }
  if (const std::error_code written = write_all_and_sync(fd, bytes)) {
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    SaveError error{.kind = SaveError::Kind::Staging};
    error.path = staged;
    error.source = written;
    return std::unexpected(std::move(error));
  }
  app_state::log_event("save_staging", {{"target", resolved.string()}, {"ban_day_du", staged.string()}});

  const auto overwrite_failed = [&](std::error_code source) {
    SaveError error{.kind = SaveError::Kind::Overwrite};
    error.path = resolved;
    error.full_copy = staged;
    error.source = source;
    return std::unexpected(std::move(error));
  };
  const int target_fd = ::open(resolved.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (target_fd < 0) return overwrite_failed(last_error());
  if (const std::error_code written = write_all_and_sync(target_fd, bytes)) return overwrite_failed(written);
  std::error_code ignored;
  std::filesystem::remove(staged, ignored);
  return {};
}

}  // namespace viewer::files
