/*
 * Reads and writes versions of the strict form x.y.z and supplies the running one from the build's
 * constant.
 */
#include "viewer/update/version.hpp"

#include <fmt/format.h>

#include "velm_base/fatal.hpp"
#include "viewer/cli.hpp"

namespace viewer::update {

namespace {

// Accepts one to six digits without a leading zero: "0" passes, "01" does not. The largest value,
// 999999, fits the type, so no overflow check is needed.
std::optional<std::uint32_t> parse_part(std::string_view part) noexcept {
  if (part.empty() || part.size() > 6) return std::nullopt;
  if (part.size() > 1 && part.front() == '0') return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) noexcept {
  std::uint32_t fields[3] = {};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.', start);
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const auto value = parse_part(text.substr(start, last ? std::string_view::npos : dot - start));
    if (!value) return std::nullopt;
    fields[i] = *value;
    start = dot + 1;
  }
  return Version{fields[0], fields[1], fields[2]};
}

std::string version_text(const Version& version) {
  return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

std::string_view running_version_text() noexcept { return kVersion; }

// Parsed once, on the first call; a malformed build version is fatal.
Version running_version() {
  static const std::optional<Version> parsed = parse_version(kVersion);
  if (!parsed) velm_base::fatal(fmt::format("the build version {} is not of the form x.y.z", kVersion));
  return *parsed;
}

}  // namespace viewer::update
