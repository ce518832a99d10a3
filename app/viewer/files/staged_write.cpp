#include "viewer/files/staged_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <fmt/format.h>
#include <app_state/journal.hpp>
#include <app_state/state_dir.hpp>
#include <app_state/text.hpp>
#include <nlohmann/json.hpp>
#include <velm_base/unique_fd.hpp>
#include <velm_base/utf8_boundary.hpp>

#include "viewer/files/stale_copies.hpp"

namespace viewer::files {

namespace {

namespace fs = std::filesystem;
using velm_base::UniqueFd;

constexpr std::string_view kFallbackName = "tai-lieu.docx";
constexpr int kStagedAttempts = 16;
// The longest file name the usual Linux file systems take, in bytes.
constexpr std::size_t kNameMaxBytes = NAME_MAX;
// An extension longer than this is not worth keeping whole in a cut name.
constexpr std::size_t kKeptExtensionMax = 16;

// A write that accepted nothing has no errno of its own.
class WriteCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "velm-write"; }
  std::string message(int) const override { return "failed to write whole buffer"; }
};

const std::error_category& write_category() {
  static const WriteCategory category;
  return category;
}

std::error_code error_of(const app_state::SystemError& error) {
  if (error.code == 0) return {1, write_category()};
  return {error.code, std::system_category()};
}

std::error_code last_errno() { return {errno, std::system_category()}; }

std::string text_of(const fs::path& path) { return app_state::lossy_utf8(path.native()); }

std::string text_of(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category())
    return app_state::SystemError{error.value()}.display();
  return error.message();
}

// Closes now and gives the error a delayed write may report (an interrupted
// close has closed the file all the same).
std::error_code close_reporting(UniqueFd& fd) {
  if (!fd.close() && errno != EINTR) return last_errno();
  return {};
}

std::error_code write_and_sync(int fd, std::span<const std::uint8_t> bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = app_state::write_all(fd, view); !written) return error_of(written.error());
  if (app_state::fsync_retrying(fd) != 0) return last_errno();
  return {};
}

fs::path resolve_target(const fs::path& target) {
  // A path holding a NUL byte cannot reach the system at all.
  if (target.native().find('\0') != std::string::npos) return target;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(target.c_str(), nullptr), &std::free);
  return real ? fs::path(real.get()) : target;
}

// The name part of the staged copy: the target's own name, cut in the middle
// (its extension kept) so the whole staged name stays within the file-name
// limit and a document with a long name can still be saved.
std::string staged_name_part(const fs::path& resolved, std::size_t budget) {
  const fs::path last = resolved.filename();
  std::string name = (last.empty() || last == "." || last == "..") ? std::string(kFallbackName)
                                                                   : app_state::lossy_utf8(last.native());
  if (name.size() <= budget) return name;
  std::string extension;
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0 &&
                                        name.size() - dot <= kKeptExtensionMax && name.size() - dot < budget)
    extension = name.substr(dot);
  const std::size_t front = velm_base::utf8_sequence_start(name, budget - extension.size());
  return name.substr(0, front) + extension;
}

// Overwrites the target in place. Room for the new contents is reserved
// before the first byte is written, so a full disk is met while the target is
// still whole; the old tail is cut only once everything is written.
std::error_code overwrite_in_place(const fs::path& target, std::span<const std::uint8_t> bytes) {
  UniqueFd out(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!out) return last_errno();
  struct stat st {};
  if (::fstat(out.get(), &st) != 0) return last_errno();
  if (!S_ISREG(st.st_mode)) return {EINVAL, std::system_category()};
  if (!bytes.empty() &&
      ::fallocate(out.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINTR)
    return last_errno();
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = app_state::write_all(out.get(), view); !written) return error_of(written.error());
  if (::ftruncate(out.get(), static_cast<off_t>(bytes.size())) != 0) return last_errno();
  if (app_state::fsync_retrying(out.get()) != 0) return last_errno();
  return close_reporting(out);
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
      return fmt::format("the package just built has no main content part: {}",
                         error.reason.empty() ? fmt::format("part not found: {}", error.part) : error.reason);
    case Kind::VerifyMismatch:
      return fmt::format("the package just built holds a different main content part ({} bytes, expected {})",
                         error.read_len, error.written_len);
    case Kind::VerifyNamespace:
      return fmt::format(
          "the package just built has invalid XML in {}: {} — the original file was left untouched",
          error.part, error.reason);
    case Kind::Staging:
      return fmt::format("cannot write the full copy to {}: {}", text_of(error.path), text_of(error.source));
    case Kind::StagingNameTaken:
      return fmt::format("cannot create a temporary file in {}", text_of(error.dir));
    case Kind::Overwrite:
      return fmt::format("cannot overwrite {}: {} — the full copy is still at {}", text_of(error.path),
                         text_of(error.source), text_of(error.full_copy));
  }
  return "unknown save error";
}

std::expected<void, SaveError> write_staged(const fs::path& target, std::span<const std::uint8_t> bytes) {
  const fs::path resolved = resolve_target(target);
  const fs::path dir = resolved.parent_path();
  const long pid = static_cast<long>(::getpid());

  fs::path staged;
  UniqueFd out;
  for (int attempt = 0; attempt < kStagedAttempts; ++attempt) {
    const std::string prefix = fmt::format("{}{}-{}-", kStagedPrefix, pid, attempt);
    staged = dir / (prefix + staged_name_part(resolved, kNameMaxBytes - prefix.size()));
    out.reset(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out) break;
    if (errno != EEXIST)
      return std::unexpected(
          SaveError{.kind = SaveError::Kind::Staging, .path = staged, .source = last_errno()});
  }
  if (!out) return std::unexpected(SaveError{.kind = SaveError::Kind::StagingNameTaken, .dir = dir});

  std::error_code failure = write_and_sync(out.get(), bytes);
  if (const std::error_code closed = close_reporting(out); !failure) failure = closed;
  if (failure) {
    app_state::remove_file_quiet(staged);
    return std::unexpected(SaveError{.kind = SaveError::Kind::Staging, .path = staged, .source = failure});
  }

  app_state::log_event("save_staging",
                       nlohmann::json{{"target", text_of(resolved)}, {"ban_day_du", text_of(staged)}});

  if (const std::error_code error = overwrite_in_place(resolved, bytes)) {
    return std::unexpected(SaveError{
        .kind = SaveError::Kind::Overwrite, .path = resolved, .full_copy = staged, .source = error});
  }
  app_state::remove_file_quiet(staged);
  return {};
}

}  // namespace viewer::files
