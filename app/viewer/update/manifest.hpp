#pragma once
// The update manifest: its fields, the package-URL rule and the release notes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "viewer/update/update_error.hpp"

namespace viewer::update {

inline constexpr std::size_t kManifestMaxBytes = 65536;
inline constexpr std::size_t kSignatureMaxBytes = 4096;
inline constexpr std::size_t kMaxNotes = 50;
inline constexpr std::size_t kMaxNoteChars = 300;
inline constexpr std::string_view kPlatformKey = "linux-x64";

// Whether a package URL is the scheme ("https://", or "http://" for a
// loopback authority), exactly `expected_authority`, "/download/v{version}/"
// and a plain file name of ASCII letters, digits, "-", "." and "_".
bool check_download_url(std::string_view url, const Version& version, std::string_view expected_authority);

// The string elements of `notes`.`{lang}` in order, at most 50, each cut to
// 300 Unicode scalar values; empty when anything on the way is missing.
std::vector<std::string> read_release_notes(const nlohmann::json& root, std::string_view lang);

// Reads signed manifest bytes field by field; the first failing field
// decides. A manifest without an entry for this platform gives
// `NoPlatformEntry`.
CheckResult read_manifest(std::string_view bytes, std::string_view expected_authority);

}  // namespace viewer::update
