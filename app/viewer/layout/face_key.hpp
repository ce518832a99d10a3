#pragma once
// The key of a font face as the layout's glyphs and run boxes carry it. A
// page holds thousands of glyphs in a handful of faces, so the key is a
// pointer to the one shared copy of its text: copied and compared like an
// integer, read like a string.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace viewer::layout {

class FaceKey {
 public:
  FaceKey() = default;
  // The key with this text; the text is kept once for the whole process.
  FaceKey(std::string_view text);
  FaceKey(const std::string& text) : FaceKey(std::string_view(text)) {}
  FaceKey(const char* text) : FaceKey(std::string_view(text)) {}

  const std::string& str() const { return text_ != nullptr ? *text_ : empty_text(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return text_ == nullptr; }
  // Equal for equal keys, distinct for distinct ones, for the life of the process.
  std::uintptr_t identity() const { return reinterpret_cast<std::uintptr_t>(text_); }
  std::size_t hash() const { return std::hash<std::uintptr_t>{}(identity()); }

  // Equal texts share their copy, so equal keys have equal pointers.
  friend bool operator==(const FaceKey& a, const FaceKey& b) { return a.text_ == b.text_; }
  friend bool operator==(const FaceKey& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const FaceKey& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const FaceKey& a, const char* b) { return a.str() == std::string_view(b); }

 private:
  static const std::string& empty_text();
  const std::string* text_ = nullptr;  // null for the empty key
};

struct FaceKeyHash {
  std::size_t operator()(const FaceKey& key) const noexcept { return key.hash(); }
};

}  // namespace viewer::layout
