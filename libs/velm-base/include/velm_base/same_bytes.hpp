#pragma once
// Equality of short byte strings (attribute names, words) written out: for a
// few bytes the call to the library's comparison costs more than comparing,
// and whether the compiler inlines string_view's own comparison changes with
// whatever else its translation unit holds.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace velm_base {

inline bool same_bytes(std::string_view a, std::string_view b) noexcept {
  constexpr std::size_t kShort = 16;
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  if (size > kShort) return std::memcmp(a.data(), b.data(), size) == 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Whether `text` starts with `prefix`, as `same_bytes` compares.
inline bool starts_with_bytes(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && same_bytes(text.substr(0, prefix.size()), prefix);
}

}  // namespace velm_base
