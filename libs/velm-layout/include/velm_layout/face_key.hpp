#pragma once
// The key of a font face as the layout's glyphs and run boxes carry it. A
// page holds thousands of glyphs in a handful of faces, so the key is the
// 32-bit number of the one shared copy of its text: copied and compared like
// an integer, read like a string. Four bytes rather than a pointer's eight
// keep run boxes and glyph looks small, and every relayout moves them by
// the thousand.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace velm_layout {

class FaceKey {
 public:
  FaceKey() = default;
  // The key with this text; the text is kept once for the whole process.
  FaceKey(std::string_view text);
  FaceKey(const std::string& text) : FaceKey(std::string_view(text)) {}
  FaceKey(const char* text) : FaceKey(std::string_view(text)) {}

  const std::string& str() const { return id_ != 0 ? text_of(id_) : empty_text(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return id_ == 0; }
  // Equal for equal keys, distinct for distinct ones, for the life of the process.
  std::uintptr_t identity() const { return id_; }
  std::size_t hash() const { return std::hash<std::uintptr_t>{}(identity()); }

  // Equal texts share their copy, so equal keys have equal numbers.
  friend bool operator==(const FaceKey& a, const FaceKey& b) { return a.id_ == b.id_; }
  friend bool operator==(const FaceKey& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const FaceKey& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const FaceKey& a, const char* b) { return a.str() == std::string_view(b); }

 private:
  static const std::string& empty_text();
  static const std::string& text_of(std::uint32_t id);
  // Left unset by default construction, so that the page marks holding a
  // key stay trivial; `FaceKey{}` and every member initialiser give 0.
  std::uint32_t id_;  // 0 for the empty key
};
// Page marks hold a key by value and must stay trivial to be copied as bytes.
static_assert(std::is_trivial_v<FaceKey>, "a face key must stay trivial");

struct FaceKeyHash {
  std::size_t operator()(const FaceKey& key) const noexcept { return key.hash(); }
};

}  // namespace velm_layout
