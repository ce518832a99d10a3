#pragma once
// Release versions "x.y.z" and the running build's own version.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer::update {

// Ordered numerically field by field, `major` first.
struct Version {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;

  auto operator<=>(const Version&) const = default;
};

// Exactly three dot-separated parts of 1 to 6 ASCII digits, no leading zero
// unless the part is "0"; no sign, space, prefix or suffix.
std::optional<Version> parse_version(std::string_view text) noexcept;

// "{major}.{minor}.{patch}".
std::string version_text(const Version& version);

// The running build's version; a build whose version text does not parse
// stops the program here.
Version running_version();

// The running build's version text.
std::string_view running_version_text() noexcept;

}  // namespace viewer::update
