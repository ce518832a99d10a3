// deps: viewer-settings
// Reads arbitrary bytes as "ui.json"; a record that reads must write out and
// read back equal, and its written form must be stable.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "viewer/settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = viewer::settings::parse_settings(text);
  if (!parsed) return 0;
  const std::string written = viewer::settings::settings_text(*parsed);
  const auto again = viewer::settings::parse_settings(written);
  if (!again || !(*again == *parsed)) std::abort();
  if (viewer::settings::settings_text(*again) != written) std::abort();
  return 0;
}
