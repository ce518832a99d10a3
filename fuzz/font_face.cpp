// deps: fonts velm-text
// Reads arbitrary bytes as a font file: every face that indexes must load
// or be refused, and every face that loads must shape text; word segments of
// the same bytes as text must cover them without gaps.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "fonts/font_db.hpp"
#include "velm_text/shape.hpp"
#include "velm_text/word.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  for (const fonts::FaceInfo& info : fonts::read_face_infos("fuzz", *bytes)) {
    fonts::SharedFontFace face = fonts::new_font_face(info, bytes, std::nullopt);
    if (!face) continue;
    if (face->units_per_em == 0) std::abort();
    if (auto shaping = velm_text::new_shaping_face(face)) {
      velm_text::shape_run(*shaping, "Ti\u1EBFng Vi\u1EC7t \u05E9\u05DC\u05D5\u05DD co\u00ADop", 24,
                           {velm_text::kKernOn});
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::uint32_t at = 0;
  for (const velm_text::WordSegment& segment : velm_text::find_word_boundaries(text)) {
    if (segment.start != at || segment.word_end < segment.start || segment.end < segment.word_end) std::abort();
    at = segment.end;
  }
  velm_text::count_words(text);
  return 0;
}
