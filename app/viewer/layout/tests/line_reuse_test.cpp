// Lines kept between layouts: whatever an edit did to a paragraph, the rows
// taken from the kept lines (whole, or kept before the change and joined
// after it) are the rows a fresh building gives, row starts included.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_fixture.hpp"
#include "viewer/layout/line_reuse.hpp"

namespace {

using namespace viewer::layout;
using layout_test::Lines;

// Items of `text`: '\t' a tab, '\n' a line break, '\f' a page break, '*'
// switches bold on and off; the rest words and spaces.
std::vector<InlineItem> items_of(std::string_view text) {
  std::vector<InlineItem> items;
  std::uint32_t position = 0;
  bool bold = false;
  std::string run;
  const auto flush = [&] {
    if (!run.empty()) position = layout_test::add_text(items, run, position, layout_test::line_props(bold));
    run.clear();
  };
  for (const char c : text) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '*') {
      flush();
      if (c == '*') {
        bold = !bold;
      } else if (c == '\t') {
        items.emplace_back(InlineTab{position++});
      } else if (c == '\n') {
        items.emplace_back(InlineLineBreak{position++});
      } else {
        items.emplace_back(InlinePageBreak{position++});
      }
      continue;
    }
    run += c;
  }
  flush();
  return items;
}

struct Paragraph {
  std::vector<InlineItem> items;
  std::vector<TabStop> tabs;
  bool squeeze = false;
  LineParagraph line() const {
    LineParagraph p;
    p.items = items;
    p.defaults = layout_test::line_props();
    p.tab_limit = 4000;
    p.tabs = tabs;
    p.squeeze = squeeze;
    return p;
  }
};

const std::string kBase =
    "The quick brown fox jumps over the lazy dog while the cat watches from a sunny window sill. "
    "Another sentence follows\twith a tab and some more words to fill a few rows of text here. "
    "A line ends here\nand the next one starts after the break, going on for quite some words again. "
    "Averyveryverylongwordthatcannotfitonasinglerowatall sits in the middle of it all. "
    "The last words of the paragraph close it.";

std::string replaced(std::string text, std::size_t at, std::size_t count, std::string_view with) {
  return text.replace(at, count, with);
}

TEST(LineReuse, RowsAfterAnEditAreTheRowsOfAFreshBuilding) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const std::size_t mid = kBase.find("sentence");
  const std::size_t word = kBase.find("words to fill");
  const std::size_t brk = kBase.find('\n');
  const std::size_t tab = kBase.find('\t');
  const std::size_t longword = kBase.find("Averyvery");
  struct Case {
    const char* name;
    std::string now;
    bool keeps_rows;  // rows before the change are kept
    std::string before = kBase;
  };
  const std::vector<Case> cases = {
      {"a closing line break became text and a page break", kBase + "x\f", true, kBase + "\n"},
      {"a closing line break doubled", kBase + "\n\n", true, kBase + "\n"},
      {"a letter typed at the start", "a" + kBase, false},
      {"a letter typed mid-paragraph", replaced(kBase, mid + 3, 0, "x"), true},
      {"a word's first letter deleted", replaced(kBase, word, 1, ""), true},
      {"a space typed inside a word", replaced(kBase, mid + 4, 0, " "), true},
      {"a word deleted", replaced(kBase, word, 6, ""), true},
      {"a long sentence pasted",
       replaced(kBase, mid, 0, "pasted text that runs over several rows of its own, "), true},
      {"typed at the very end", kBase + " And more.", true},
      {"the last letter deleted", kBase.substr(0, kBase.size() - 1), true},
      {"a line break typed", replaced(kBase, word, 0, "\n"), true},
      {"a line break deleted", replaced(kBase, brk, 1, " "), true},
      {"a page break typed", replaced(kBase, word, 0, "\f"), true},
      {"the text after a tab changed", replaced(kBase, tab + 1, 4, "without"), true},
      {"a tab typed", replaced(kBase, mid, 0, "\t"), true},
      {"the long word changed", replaced(kBase, longword + 5, 0, "extra"), true},
      {"a space inside the long word", replaced(kBase, longword + 20, 0, " "), true},
      {"a word made bold", replaced(replaced(kBase, word + 5, 0, "*"), word, 0, "*"), true},
      {"everything deleted", "", false},
      {"nothing changed", kBase, true},
  };
  for (const bool squeeze : {false, true}) {
    for (const std::vector<TabStop>& tabs :
         {std::vector<TabStop>{}, std::vector<TabStop>{{3000, TabKind::Right}},
          // Beyond the row: the text after the tab, rows long, sets the tab's width.
          std::vector<TabStop>{{20000, TabKind::Right}}}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << (squeeze ? ", squeezed" : "") << (tabs.empty() ? "" : ", right tab at ")
                     << (tabs.empty() ? 0 : tabs[0].position));
        const LineFrame frame = layout_test::frame_of(4000);
        Paragraph before{items_of(c.before), tabs, squeeze};
        Paragraph after{items_of(c.now), tabs, squeeze};
        const LineContext ctx{lines.fonts, lines.default_tab_stop};

        LineCache cache;
        cache.reuse = true;
        std::vector<FloatAnchorPos> anchors;
        ParagraphLines first =
            paragraph_lines(cache, 3, ctx, before.line(), frame, std::nullopt, std::nullopt, anchors);
        ASSERT_TRUE(first.inputs.has_value());
        ASSERT_GT(first.lines.rows.size(), 8u);
        keep_paragraph_lines(cache, 3, std::move(first), before.items, false);

        if (c.keeps_rows && c.now != c.before) {
          CachedLines copy = *cache.by_para[3];
          const auto resume = resume_after_edit(copy, after.items);
          ASSERT_TRUE(resume.has_value());
          EXPECT_GT(resume->from_row, 0u);
        }

        // The paragraph moved elsewhere: rows do not depend on where it stands.
        LineFrame moved = frame;
        moved.page = 4;
        moved.top = 5555;
        const ParagraphLines again =
            paragraph_lines(cache, 3, ctx, after.line(), moved, std::nullopt, std::nullopt, anchors);
        const BuiltLines fresh = build_lines_from(ctx, after.line(), moved, anchors);
        EXPECT_EQ(again.lines.rows, fresh.rows);
        EXPECT_EQ(again.lines.starts, fresh.starts);
        EXPECT_TRUE(anchors.empty());
      }
    }
  }
}

TEST(LineReuse, AnEditPastARowsFirstItemKeepsTheRowBeforeAsAFreshBuildingWould) {
  // Words of two runs (a plain half and a bold half) give rows that start
  // inside a word as well as at one. An edit of a row's first item can let
  // it go up a row; one past it leaves the row before as it was, and the
  // rows before it are kept. Every edit is tried at every offset, each
  // compared with a fresh building.
  REQUIRE_LINE_FONT();
  Lines lines;
  std::string base;
  for (int i = 0; i < 30; ++i) base += std::string("word") + "*" + std::string(1 + i % 7, 'm') + "* and ";
  const LineContext ctx{lines.fonts, lines.default_tab_stop};
  const LineFrame frame = layout_test::frame_of(4000);
  const Paragraph before{items_of(base), {}, false};
  std::vector<FloatAnchorPos> anchors;
  const BuiltLines first = build_lines_from(ctx, before.line(), frame, anchors);
  ASSERT_GT(first.rows.size(), 8u);
  struct Edit {
    const char* name;
    std::size_t count;
    std::string_view with;
  };
  const Edit edits[] = {
      {"three letters deleted", 3, ""}, {"a letter typed", 0, "x"}, {"a space deleted", 1, ""}};
  std::size_t kept_a_row = 0;
  for (const Edit& edit : edits) {
    for (std::size_t at = 0; at + edit.count < base.size(); ++at) {
      const std::string now = replaced(base, at, edit.count, edit.with);
      if (edit.count > 0 && base.substr(at, edit.count).find('*') != std::string::npos) continue;
      if (edit.name == std::string_view("a space deleted") && base[at] != ' ') continue;
      SCOPED_TRACE(testing::Message() << edit.name << " at " << at);
      const Paragraph after{items_of(now), {}, false};
      CachedLines old{LineInputs{}, before.items, first};
      auto resume = resume_after_edit(old, after.items);
      ASSERT_TRUE(resume.has_value());
      kept_a_row += resume->from_row > 0;
      const BuiltLines built = build_lines_from(ctx, after.line(), frame, anchors, &*resume);
      const BuiltLines fresh = build_lines_from(ctx, after.line(), frame, anchors);
      ASSERT_EQ(built.rows, fresh.rows);
      ASSERT_EQ(built.starts, fresh.starts);
    }
  }
  EXPECT_GT(kept_a_row, 0u);
}

TEST(LineReuse, JoinedRowsComeFromTheOldBuildingShifted) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const LineContext ctx{lines.fonts, lines.default_tab_stop};
  const LineFrame frame = layout_test::frame_of(4000);
  Paragraph before{items_of(kBase), {}, false};
  const std::size_t mid = kBase.find("sentence");
  Paragraph after{items_of(replaced(kBase, mid, 1, "S")), {}, false};
  std::vector<FloatAnchorPos> anchors;
  CachedLines old{LineInputs{}, before.items, build_lines_from(ctx, before.line(), frame, anchors)};
  // Marked so the rows taken from the old building can be told apart.
  old.lines.rows.back().content_width = -1;
  old.lines.rows.front().content_width = -2;
  auto resume = resume_after_edit(old, after.items);
  ASSERT_TRUE(resume.has_value());
  EXPECT_EQ(resume->char_shift, 0);
  const BuiltLines built = build_lines_from(ctx, after.line(), frame, anchors, &*resume);
  EXPECT_EQ(built.rows.back().content_width, -1) << "the tail was built again";
  EXPECT_EQ(built.rows.front().content_width, -2) << "the head was built again";
}

TEST(LineReuse, KeptLinesFollowTheirParagraphsAndStayAwayFromFloats) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const LineContext ctx{lines.fonts, lines.default_tab_stop};
  Paragraph p{items_of("Some words on a row."), {}, false};
  std::vector<FloatAnchorPos> anchors;
  LineCache cache;
  for (std::uint64_t key = 0; key < 4; ++key) {
    keep_paragraph_lines(cache, key,
                         paragraph_lines(cache, key, ctx, p.line(), layout_test::frame_of(4000), std::nullopt,
                                         std::nullopt, anchors),
                         p.items, true);
  }
  cache.shift(2, 3);  // three paragraphs added before the third
  EXPECT_TRUE(cache.by_para[1].has_value());
  EXPECT_FALSE(cache.by_para[2].has_value());
  EXPECT_TRUE(cache.by_para[5].has_value());
  EXPECT_TRUE(cache.by_para[6].has_value());
  cache.shift(6, -2);  // two removed before the last
  EXPECT_TRUE(cache.by_para[4].has_value());
  EXPECT_EQ(cache.by_para.size(), 5u);

  // A float that wraps on the paragraph's page: built, never kept.
  LineFrame frame = layout_test::frame_of(4000);
  std::vector<FloatArea> floats(1);
  floats[0].side = WrapSide::Both;
  floats[0].page = 0;
  frame.floats = &floats;
  ParagraphLines near = paragraph_lines(cache, 1, ctx, p.line(), frame, std::nullopt, std::nullopt, anchors);
  EXPECT_FALSE(near.inputs.has_value());
  keep_paragraph_lines(cache, 1, std::move(near), p.items, true);
  EXPECT_FALSE(cache.by_para[1].has_value());

  // Outside a relayout only a paragraph near a page break is kept.
  keep_paragraph_lines(cache, 4,
                       paragraph_lines(cache, 4, ctx, p.line(), layout_test::frame_of(4000), std::nullopt,
                                       std::nullopt, anchors),
                       p.items, false);
  EXPECT_FALSE(cache.by_para[4].has_value());

  // Read only while reuse is on; a different width is built afresh.
  cache.reuse = true;
  const ParagraphLines wider = paragraph_lines(cache, 0, ctx, p.line(), layout_test::frame_of(1000),
                                               std::nullopt, std::nullopt, anchors);
  EXPECT_EQ(wider.lines.rows, build_lines_from(ctx, p.line(), layout_test::frame_of(1000), anchors).rows);
}

}  // namespace
