// deps: viewer-i18n
// Reads arbitrary bytes as a string table. Nothing may crash; a refusal must
// place itself inside the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "viewer/i18n/strings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = viewer::i18n::deserialize_strings(text);
  if (read) return 0;
  const auto& error = read.error();
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (error.message.empty() || error.line < 1 || error.line > lines || error.column > size) std::abort();
  return 0;
}
