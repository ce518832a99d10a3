// Typing into a word of hundreds of letters, key by key: the word's shaping
// is carried from key to key and only shaped again around the caret, and
// every relayout equals a layout made afresh by fonts that never saw the
// word.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "page_fixture.hpp"
#include "velm_layout/block_list.hpp"
#include "velm_layout/incr.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

TEST(LongWordRelayout, TypingIntoALongWordEqualsAFreshLayout) {
  // Letters with kerning pairs and ligatures here and there, in a face
  // that kerns nearly every pair (the stand-in for the default body face).
  std::string word;
  while (word.size() < 420) word += "thequickbrownfoxAVjumpsoverTothelazydogaffirmingWAVE";
  const std::string lead = "Lead words ";
  const std::string carlito = "<w:rPr><w:rFonts w:ascii=\"Carlito\" w:hAnsi=\"Carlito\"/></w:rPr>";
  auto body = layout_test::load_body("<w:p><w:r>" + carlito + "<w:t>" + lead + word +
                                     " and words after it</w:t></w:r></w:p>" +
                                     layout_test::paragraph("The next paragraph."));
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
  auto& p = std::get<velm_wml::WmlParagraph>(body->doc.body->blocks[0].second);
  velm_wml::RunText* text = layout_test::first_text(p);
  ASSERT_NE(text, nullptr);

  struct Keys {
    const char* name;
    std::size_t at;     // in the word
    const char* typed;  // nothing: that many Backspaces
    int count;
  };
  const Keys keys[] = {
      {"typing in the middle", 200, "abcdefghij", 30},
      {"typing pairs in the middle", 250, "fiAVTo", 30},
      {"typing at the start", 0, "WAVE", 12},
      {"typing at the end", 10000, "ffiTy", 15},
      {"taking letters back in the middle", 150, "", 20},
  };
  int key_count = 0;
  for (const Keys& k : keys) {
    std::size_t caret = lead.size() + std::min(k.at, word.size());
    for (int i = 0; i < k.count; ++i) {
      if (*k.typed != '\0') {
        text->text.insert(caret, 1, k.typed[i % std::char_traits<char>::length(k.typed)]);
        ++caret;
      } else {
        --caret;
        text->text.erase(caret, 1);
      }
      RelayoutResult result =
          relayout_incremental(ctx, body->tree, blocks_from_body(body->doc), nullptr, ChangedBlocks{0, 1, 1},
                               std::move(layout), {}, std::nullopt);
      EXPECT_TRUE(result.incremental) << k.name;
      layout = std::move(result.layout);
      if (++key_count % 7 == 0 || i + 1 == k.count) {
        LayoutContext fresh = layout_test::context();
        const DocLayout full =
            paginate_blocks(fresh, body->tree, blocks_from_body(body->doc), nullptr, {}, std::nullopt);
        ASSERT_TRUE(layout == full) << k.name << ", key " << i;
      }
    }
  }
  // The word was carried from key to key, not shaped whole each time.
  const auto carried =
      std::find_if(ctx.fonts.shaped_texts.long_texts.begin(), ctx.fonts.shaped_texts.long_texts.end(),
                   [](const LongShaping& kept) { return kept.shaping.text.size() > 400; });
  ASSERT_NE(carried, ctx.fonts.shaped_texts.long_texts.end());
  EXPECT_GT(carried->shaping.kept_glyphs, 300u);
}

}  // namespace
}  // namespace velm_layout
