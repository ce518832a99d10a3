#pragma once
// What the update check, the download and the installation report: the
// reasons a step fails, an accepted announcement and the threads' messages.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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
};

// `status` is meaningful for `Http` only, `text` for `Network` and `Io` only.
struct UpdateError {
  UpdateErrorKind kind = UpdateErrorKind::Io;
  std::uint16_t status = 0;
  std::string text;

  static UpdateError of(UpdateErrorKind kind) { return UpdateError{kind, 0, {}}; }
  static UpdateError http(std::uint16_t status) { return UpdateError{UpdateErrorKind::Http, status, {}}; }
  static UpdateError network(std::string text) {
    return UpdateError{UpdateErrorKind::Network, 0, std::move(text)};
  }
  static UpdateError io(std::string text) { return UpdateError{UpdateErrorKind::Io, 0, std::move(text)}; }

  bool operator==(const UpdateError&) const = default;
};

// The debug form shown in "update.log" and the journal: the variant name, then
// for Http the status in parentheses, for Network and Io the quoted text.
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
