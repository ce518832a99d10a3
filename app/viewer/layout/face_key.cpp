#include "viewer/layout/face_key.hpp"

#include <mutex>
#include <unordered_set>

namespace viewer::layout {
namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// The texts of every key made so far. Faces come from the installed font
// files and the documents' embedded ones, so the set stays small; it is
// never emptied, so a key stays readable for the life of the process.
struct KeyTexts {
  std::mutex lock;
  std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
};

KeyTexts& key_texts() {
  static KeyTexts texts;
  return texts;
}

}  // namespace

FaceKey::FaceKey(std::string_view text) {
  if (text.empty()) return;
  KeyTexts& all = key_texts();
  const std::lock_guard guard(all.lock);
  auto found = all.texts.find(text);
  if (found == all.texts.end()) found = all.texts.emplace(text).first;
  text_ = &*found;
}

const std::string& FaceKey::empty_text() {
  static const std::string empty;
  return empty;
}

}  // namespace viewer::layout
