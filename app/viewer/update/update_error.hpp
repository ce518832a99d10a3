#pragma once
// What the update check, the download and the installation report: the
// reasons a step fails, an accepted announcement and the threads' messages.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/update/version.hpp"

namespace viewer::update {

enum class UpdateErrorKind : std::uint8_t {
  TooLarge,
  NotJson,
  Schema,
  Version,
  NoPlatform,
  Url,
  Sha,
  Size,
  Signature,
  Http,
  Network,
  SizeMismatch,
  ShaMismatch,
  Io,
  // Installing: starting programs and finding files.
  System,      // a system call failed (`code` is the errno)
  FileSystem,  // a folder walk failed (`code` is the errno)
  Timeout,     // a script ran past its time limit
  // Unpacking the package; `text` is the entry's name where one is named.
  TooManyEntries,    // more entries than `number`
  UnnamedEntry,      // an entry without a name
  EntryOutside,      // an entry's path climbs out of the unpack folder
  SpecialEntry,      // a device, FIFO or socket
  UnpacksTooLarge,   // more than `number` bytes unpacked
  EntryFailed,       // writing the entry failed (`code` is the errno)
  EntryThroughLink,  // the entry's folder passes through a link or a file
  LinkOutside,       // a link leads out of the unpack folder
  LinkFailed,        // making the hard link failed (`code` is the errno)
  LinkThroughLink,   // the link target's folder passes through a link or a file
  FolderMode,        // a folder's mode could not be set (`code` is the errno)
  NoArchiveReader,   // the archive library gave no reader
  Archive,           // the archive library refused (`text` its sentence, `call` the call)
};

// `status` is meaningful for `Http` only, `text` for `Network`, `Io`, the
// entry kinds and `Archive`; `code` and `number` as each kind says.
struct UpdateError {
  UpdateErrorKind kind = UpdateErrorKind::Io;
  std::uint16_t status = 0;
  std::string text;
  int code = 0;
  std::uint64_t number = 0;
  std::string_view call;  // a static name of the archive library's call

  static UpdateError of(UpdateErrorKind kind) { return UpdateError{kind, 0, {}}; }
  static UpdateError http(std::uint16_t status) { return UpdateError{UpdateErrorKind::Http, status, {}}; }
  static UpdateError network(std::string text) {
    return UpdateError{UpdateErrorKind::Network, 0, std::move(text)};
  }
  static UpdateError io(std::string text) { return UpdateError{UpdateErrorKind::Io, 0, std::move(text)}; }
  static UpdateError system(int code) { return UpdateError{UpdateErrorKind::System, 0, {}, code}; }
  static UpdateError entry(UpdateErrorKind kind, std::string name, int code = 0) {
    return UpdateError{kind, 0, std::move(name), code};
  }

  bool operator==(const UpdateError&) const = default;
};

// For the check and the download, the debug form shown in "update.log" and
// the journal: the variant name, then for Http the status in parentheses, for
// Network and Io the quoted text. For the installation, the one sentence
// ("entry \"a/b\" leaves the unpack folder", "timeout").
std::string display(const UpdateError& error);

// The largest package the updater accepts (500 MiB).
inline constexpr std::uint64_t kMaxPackageBytes = 524288000;

// An accepted, signed announcement of one release.
struct UpdateInfo {
  Version version;
  std::string url;     // as announced, already accepted by `check_download_url`
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::uint64_t size = 0;
  std::vector<std::string> notes_vi;
  std::vector<std::string> notes_en;

  bool operator==(const UpdateInfo&) const = default;
};

// The manifest is valid and signed but announces nothing for this platform.
struct NoPlatformEntry {
  bool operator==(const NoPlatformEntry&) const = default;
};

using CheckResult = std::variant<UpdateInfo, NoPlatformEntry, UpdateError>;
using DownloadResult = std::variant<std::filesystem::path, UpdateError>;

// One step of an installation that stopped, and why.
struct InstallFailure {
  std::string
      step;  // "internal", "recovery", "locate", "unpack", "postcondition", "install_sh", "spawn", "relaunch"
  std::string detail;

  bool operator==(const InstallFailure&) const = default;
};

struct InstallInstalled {
  bool operator==(const InstallInstalled&) const = default;
};
struct InstallFallback {
  std::filesystem::path build_folder;
  bool operator==(const InstallFallback&) const = default;
};
using InstallOutcome = std::variant<InstallInstalled, InstallFallback, InstallFailure>;

// What an update thread sends to the event loop; `cycle` is the check cycle
// the thread was started with, returned unchanged.
struct CheckedMsg {
  std::uint32_t cycle = 0;
  CheckResult result;
};
struct DownloadedMsg {
  std::uint32_t cycle = 0;
  DownloadResult result;
};
// The installation runs off the event-loop thread and reports its end.
struct InstalledMsg {
  std::uint32_t cycle = 0;
  Version version;
  InstallOutcome outcome;
};
using UpdateMsg = std::variant<CheckedMsg, DownloadedMsg, InstalledMsg>;

}  // namespace viewer::update
