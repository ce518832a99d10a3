#include "velm_layout/face_key.hpp"

#include <velm_base/intern_table.hpp>
#include <velm_base/string_hash.hpp>

namespace velm_layout {
namespace {

// The texts of every key made so far. Faces come from the installed font
// files and the documents' embedded ones, so the set stays small.
using KeyTexts = velm_base::InternTable<std::string, velm_base::StringHash, 10, 1024>;

KeyTexts& key_texts() {
  static KeyTexts texts("more distinct font faces than the layout can number");
  return texts;
}

}  // namespace

// The member has no initialiser of its own (see the header): the empty text
// returns before any number is given.
FaceKey::FaceKey(std::string_view text) : id_(0) {
  if (text.empty()) return;
  id_ = key_texts().number_of(text);
}

const std::string& FaceKey::text_of(std::uint32_t id) { return key_texts().value_of(id); }

const std::string& FaceKey::empty_text() {
  static const std::string empty;
  return empty;
}

}  // namespace velm_layout
