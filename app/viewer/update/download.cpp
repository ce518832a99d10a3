/*
 * Downloads a release package into a per-version folder and hands out its path once size and
 * SHA-256 match the manifest's values. `run_download` tidies old releases, takes the folder lock,
 * looks for a finished file to reuse, and otherwise streams into a ".part" file that is renamed
 * after `fetch_into` has checked it. Lock and partial file are scope-bound objects, so early
 * returns clean up too. The worker turns exceptions into an `UpdateError` and sends one message
 * with the result.
 */
#include "viewer/update/download.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <vector>

#include <fmt/format.h>

#include "app_state/text.hpp"
#include "app_state/update_log.hpp"
#include "velm_base/unique_fd.hpp"

namespace viewer::update {

using velm_base::UniqueFd;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = 65536;

// Reads `errno`, so call it directly after the failing call, before anything else can overwrite
// the value.
app_state::SystemError last_error() { return app_state::SystemError{errno}; }

// Retries when a signal interrupts the sync; on any other failure `errno` still holds the cause
// for the caller.
bool sync_file(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Holds the release folder's lock; another download of the same release,
// in this process or another, waits until it is released.
class ReleaseLock {
 public:
  // Each instance opens the folder itself, and `flock` locks belong to the open file description,
  // so two threads of one process exclude each other just as two processes do. A failure leaves
  // the descriptor empty, which the bool conversion reports.
  explicit ReleaseLock(const fs::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_) return;
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        fd_.reset();
        return;
      }
    }
  }
  explicit operator bool() const noexcept { return static_cast<bool>(fd_); }

 private:
  UniqueFd fd_;  // closing the descriptor releases the lock
};

// The partial file, removed on every exit once created, unless it was renamed.
class PartialFile {
 public:
  explicit PartialFile(fs::path path) : path_(std::move(path)) {}
  // Two copies would both remove the same path on destruction.
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  // Closes first, then deletes the file if this object created it and `keep` was not called.
  ~PartialFile() {
    fd_.reset();
    if (created_ && !kept_) app_state::remove_file_quiet(path_);
  }

  // O_EXCL makes an existing name an error, so ownership of the file is certain when this
  // succeeds. `error` is written only on failure.
  bool create(int& error) {
    fd_ = UniqueFd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_) error = errno;
    created_ = static_cast<bool>(fd_);
    return created_;
  }
  int fd() const noexcept { return fd_.get(); }
  const fs::path& path() const noexcept { return path_; }
  void close() noexcept { fd_.reset(); }
  // Call after the rename has succeeded; from then on the destructor leaves the path alone.
  void keep() noexcept { kept_ = true; }

 private:
  fs::path path_;
  UniqueFd fd_;
  bool created_ = false;  // a file we did not create is never removed
  bool kept_ = false;
};

std::optional<std::uint64_t> file_size_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// Compares sizes first, so a file of the wrong length is turned down without being hashed. The
// digest is compared as text, so `info.sha256` must be in lower-case hexadecimal to match.
bool reusable(const fs::path& final_path, const UpdateInfo& info) {
  const auto size = file_size_of(final_path);
  if (!size || *size != info.size) return false;
  const auto digest = sha256_file(final_path);
  return digest && *digest == info.sha256;
}

// Streams the body into the partial file and checks it on disk.
std::expected<void, UpdateError> fetch_into(PartialFile& partial, const UpdateInfo& info,
                                            const HttpSettings& settings) {
  int error = 0;
  if (!partial.create(error)) return std::unexpected(UpdateError::io(app_state::system_text(error)));

  // A manifest size above the package maximum does not raise the cap; such a download stops at the
  // maximum with `SizeMismatch`.
  const std::uint64_t limit = std::min(info.size, kMaxPackageBytes);
  std::uint64_t total = 0;
  // Holds the sink's own reason for stopping, since `http_get` reports a refused body merely as a
  // general network error.
  std::optional<UpdateError> stopped;
  const BodySink sink = [&](std::span<const char> piece) {
    // Counts before writing, so a piece that crosses the limit is not written at all. With a limit
    // of 100 and 90 bytes received, a piece of 20 makes 110 and stops the transfer with 90 bytes
    // on disk.
    total += piece.size();
    if (total > limit) {
      stopped = UpdateError::of(UpdateErrorKind::SizeMismatch);
      return false;
    }
    if (auto written = app_state::write_all(partial.fd(), std::string_view(piece.data(), piece.size()));
        !written) {
      stopped = UpdateError::io(written.error().display());
      return false;
    }
    return true;
  };
  auto fetched = http_get(info.url, sink, settings);
  // Must come before the check of `fetched`, which would otherwise hide the specific reason behind
  // the general one.
  if (stopped) return std::unexpected(std::move(*stopped));
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  // Catches a body that ended early; one that ran over was stopped in the sink.
  if (total != info.size) return std::unexpected(UpdateError::of(UpdateErrorKind::SizeMismatch));
  // Flushes the data before the caller renames the file, so the final name is not given to
  // contents still waiting to be written.
  if (!sync_file(partial.fd())) return std::unexpected(UpdateError::io(last_error().display()));
  partial.close();

  // The file on disk is what counts, not the bytes received.
  const auto on_disk = file_size_of(partial.path());
  if (!on_disk) return std::unexpected(UpdateError::io(last_error().display()));
  if (*on_disk != info.size) return std::unexpected(UpdateError::of(UpdateErrorKind::SizeMismatch));
  const auto digest = sha256_file(partial.path());
  if (!digest) return std::unexpected(UpdateError::io(digest.error().display()));
  if (*digest != info.sha256) return std::unexpected(UpdateError::of(UpdateErrorKind::ShaMismatch));
  return {};
}

}  // namespace

std::optional<fs::path> updates_dir(const Version& version) {
  const auto updates = app_state::state_subdir("updates");
  if (!updates) return std::nullopt;
  return app_state::ensure_private_dir(*updates / version_text(version));
}

std::expected<std::string, app_state::SystemError> sha256_file(const fs::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(last_error());
  // A negative value is the failure case; libsodium returns 1 when it was already initialised, so
  // repeated calls are fine.
  if (sodium_init() < 0) return std::unexpected(app_state::SystemError{EIO});
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> buffer(kChunkBytes);
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    // A read of zero bytes marks the end of the file; an empty file therefore yields the digest of
    // no data.
    if (got == 0) break;
    crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(got));
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  // Writes the high four bits, then the low four, so byte 0x0a becomes "0a" and the 32 bytes give
  // 64 digits.
  for (const unsigned char byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

void remove_stale_part_files(const fs::path& folder, std::chrono::system_clock::time_point now) {
  std::error_code ignored;
  for (auto it = fs::directory_iterator(folder, ignored); !ignored && it != fs::directory_iterator();
       it.increment(ignored)) {
    const std::string name = it->path().filename().string();
    const auto dot = name.rfind('.');
    // "pkg.bin.part" qualifies; "pkg.part.old" does not, and neither does a file named just
    // ".part", whose dot is at position 0.
    if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "part") continue;
    struct stat st {};
    // Takes the age of a symbolic link itself, not of its target.
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    const auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    // An age of exactly 86400 seconds is kept, and so is a modification time in the future, which
    // gives a negative age.
    if (now - modified > kStalePartAge) {
      std::error_code remove_error;
      fs::remove(it->path(), remove_error);
    }
  }
}

void tidy_updates_folder(const std::function<bool(std::string_view name)>& keep) {
  const auto updates = app_state::state_subdir("updates");
  if (!updates) return;
  std::error_code listing;
  // Collects the paths before removing anything, so the folder does not change under the running
  // iterator.
  std::vector<fs::path> entries;
  for (auto it = fs::directory_iterator(*updates, listing); !listing && it != fs::directory_iterator();
       it.increment(listing)) {
    entries.push_back(it->path());
  }
  // A listing that broke off partway removes nothing.
  if (listing) return;
  for (const auto& entry : entries) {
    const std::string name = app_state::lossy_utf8(entry.filename().string());
    std::error_code ignored;
    if (keep(name)) {
      remove_stale_part_files(entry);
      continue;
    }
    // Does not follow links, so a link to a folder is seen as a link and the target's contents are
    // left alone.
    const auto status = fs::symlink_status(entry, ignored);
    if (fs::is_symlink(status)) {
      fs::remove(entry, ignored);
    } else if (fs::is_directory(status)) {
      fs::remove_all(entry, ignored);
    }
  }
}

std::string package_file_name(std::string_view url) {
  const auto slash = url.rfind('/');
  const auto name = slash == std::string_view::npos ? url : url.substr(slash + 1);
  return name.empty() ? std::string("update.bin") : std::string(name);
}

DownloadResult run_download(const UpdateInfo& info, const HttpSettings& settings) {
  const std::string release = version_text(info.version);
  tidy_updates_folder([&](std::string_view name) { return name == release; });

  const auto folder = updates_dir(info.version);
  if (!folder) return UpdateError::io("no state dir");
  // Held until this function returns, so it covers the reuse check, the download and the rename.
  // `partial` is declared later and so destroyed earlier, which keeps its clean-up under the lock
  // as well.
  const ReleaseLock lock(*folder);
  if (!lock) return UpdateError::io(last_error().display());

  const std::string name = package_file_name(info.url);
  const fs::path final_path = *folder / name;
  if (reusable(final_path, info)) {
    app_state::update_log(fmt::format("reuse {}", final_path.string()));
    return final_path;
  }

  PartialFile partial(*folder / fmt::format("{}.part", name));
  // Clears a leftover from an interrupted run, which would make the exclusive create in
  // `fetch_into` fail.
  app_state::remove_file_quiet(partial.path());
  app_state::update_log(fmt::format("download {} -> {}", info.url, partial.path().string()));
  if (auto fetched = fetch_into(partial, info, settings); !fetched) return std::move(fetched.error());
  // Source and target share a folder, so the rename switches the name in one step and replaces an
  // old file that failed the reuse check.
  if (::rename(partial.path().c_str(), final_path.c_str()) != 0)
    return UpdateError::io(last_error().display());
  partial.keep();
  app_state::update_log(fmt::format("ready {} ({} bytes, sha ok)", final_path.string(), info.size));
  return final_path;
}

void update_download_worker(const UpdateSender& sender, const UpdateInfo& info, std::uint32_t cycle,
                            const HttpSettings& settings) {
  // A placeholder, as `DownloadResult` needs a value before the `try`; a normal return or either
  // handler overwrites it.
  DownloadResult result = UpdateError::network("panic: unknown");
  try {
    result = run_download(info, settings);
  } catch (const std::exception& fault) {
    app_state::update_log(fmt::format("{} worker panicked: {}", "download", fault.what()));
    result = UpdateError::network(fmt::format("panic: {}", fault.what()));
  } catch (...) {
    constexpr std::string_view kNoMessage = "panic không có thông điệp";
    app_state::update_log(fmt::format("{} worker panicked: {}", "download", kNoMessage));
    result = UpdateError::network(fmt::format("panic: {}", kNoMessage));
  }
  // Logs ordinary failures as well as caught exceptions, so the latter leave two lines.
  if (const auto* error = std::get_if<UpdateError>(&result))
    app_state::update_log(fmt::format("download failed: {}", display(*error)));
  if (sender) (void)sender(UpdateMsg(DownloadedMsg{cycle, std::move(result)}));
}

}  // namespace viewer::update
