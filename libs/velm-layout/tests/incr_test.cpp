// Incremental relayout: after edits made on the document model (text typed,
// paragraphs split and joined), resuming from the first changed block and
// splicing the old tail gives exactly what a full layout gives; section
// changes fall back to the full layout.

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <sstream>
#include <string>

#include "corpus_fixture.hpp"
#include "layout_difference.hpp"
#include "page_fixture.hpp"
#include "velm_layout/incr.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

using layout_test::paragraph;

bool carries_section(const velm_wml::WmlParagraph& p) {
  if (!p.ppr) return false;
  if (p.ppr->sectPr) return true;
  return !p.ppr->kept.empty();  // a kept child may be a section; leave such paragraphs alone
}

enum class EditKind : std::uint8_t { Type, Split, Join };

// One random edit of the body's paragraphs; the blocks it replaced, or none
// when the body has nothing this edit can change.
std::optional<ChangedBlocks> random_edit(velm_wml::WmlBody& body, std::mt19937& random) {
  auto& blocks = body.blocks;
  std::vector<std::size_t> paragraphs;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto* p = std::get_if<velm_wml::WmlParagraph>(&blocks[i].second);
    if (p && !carries_section(*p)) paragraphs.push_back(i);
  }
  if (paragraphs.empty()) return std::nullopt;
  const std::size_t i = paragraphs[random() % paragraphs.size()];
  auto& p = std::get<velm_wml::WmlParagraph>(blocks[i].second);
  const auto kind = static_cast<EditKind>(random() % 3);
  if (kind == EditKind::Type) {
    static const char* const kTyped[] = {"a", " ", "ệ", "Tiếng Việt ", "word "};
    const std::string typed = kTyped[random() % std::size(kTyped)];
    if (auto* text = layout_test::first_text(p)) {
      text->text = random() % 2 ? typed + text->text : text->text + typed;
    } else {
      velm_wml::WmlRun run;
      run.items.emplace_back(0, velm_wml::WmlRunItem{velm_wml::RunText{typed, true}});
      p.items.emplace_back(static_cast<std::uint32_t>(p.items.size()), velm_wml::WmlInline{std::move(run)});
    }
    return ChangedBlocks{i, 1, 1};
  }
  if (kind == EditKind::Split) {
    velm_wml::WmlParagraph tail = p;
    const std::size_t at = p.items.empty() ? 0 : random() % (p.items.size() + 1);
    tail.items.erase(tail.items.begin(), tail.items.begin() + static_cast<std::ptrdiff_t>(at));
    p.items.resize(at);
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  std::pair{blocks[i].first, velm_wml::WmlBlock{std::move(tail)}});
    return ChangedBlocks{i, 1, 2};
  }
  if (i + 1 >= blocks.size()) return std::nullopt;
  auto* next = std::get_if<velm_wml::WmlParagraph>(&blocks[i + 1].second);
  if (!next || carries_section(*next)) return std::nullopt;
  for (auto& item : next->items) p.items.push_back(std::move(item));
  blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  return ChangedBlocks{i, 2, 1};
}

struct Outcome {
  bool equal = false;
  bool incremental = false;
  std::string difference;
  std::uint64_t moved_rows = 0;
};

// Relays the edited body out both ways and compares.
Outcome relayout_and_compare(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                             const velm_wml::WmlDocument& doc, DocLayout& previous, ChangedBlocks changed,
                             const LayoutParts& parts, const FootnotesPart& footnotes) {
  const std::vector<LayoutBlock> blocks = blocks_from_body(doc);
  RelayoutResult result =
      relayout_incremental(ctx, tree, blocks, nullptr, changed, std::move(previous), parts, footnotes);
  const DocLayout full = paginate_blocks(ctx, tree, blocks, nullptr, parts, footnotes);
  Outcome outcome{result.layout == full, result.incremental,
                  layout_test::layout_difference(result.layout, full), result.moved_rows};
  previous = std::move(result.layout);
  return outcome;
}

// The pass resumed from the edit and gave what a full layout gives.
testing::AssertionResult resumed_as_full(const Outcome& outcome) {
  if (!outcome.incremental) return testing::AssertionFailure() << "the pass fell back to a full layout";
  if (!outcome.equal) return testing::AssertionFailure() << outcome.difference;
  return testing::AssertionSuccess();
}

// A paragraph holding a content-control check box, checked or not, with
// `after` (runs) after the box.
std::string check_box_paragraph(bool checked, std::string_view after = "") {
  return std::string(
             R"(<w:p><w:sdt><w:sdtPr><w14:checkbox xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml">)") +
         (checked ? R"(<w14:checked w14:val="1"/>)" : R"(<w14:checked w14:val="0"/>)") +
         R"(<w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/>)"
         R"(</w14:checkbox></w:sdtPr><w:sdtContent><w:r><w:t>X</w:t></w:r></w:sdtContent></w:sdt>)" +
         std::string(after) + "</w:p>";
}

TEST(IncrementalRelayout, WithoutAChangeTheOldLayoutComesBack) {
  auto body = layout_test::load_body(paragraph("one") + paragraph("two"));
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
  const DocLayout copy = layout;
  const RelayoutResult result = relayout_incremental(ctx, body->tree, blocks_from_body(body->doc), nullptr,
                                                     std::nullopt, std::move(layout), {}, std::nullopt);
  EXPECT_TRUE(result.incremental);
  EXPECT_EQ(result.layout, copy);
}

std::string long_body_text(int paragraphs) {
  std::string body;
  for (int i = 0; i < paragraphs; ++i) {
    body += paragraph("Paragraph " + std::to_string(i) +
                      " has enough words in it to wrap across more than one line of the page, "
                      "so that an edit changes how many lines it takes and moves the pages after it.");
  }
  return body;
}

struct EditCase {
  const char* name;
  std::size_t block;
  EditKind kind;
};

TEST(IncrementalRelayout, EditsEqualAFullLayoutAndConverge) {
  const EditCase cases[] = {
      {"type in the last paragraph", 59, EditKind::Type},
      {"type in the middle", 30, EditKind::Type},
      {"split in the middle", 30, EditKind::Split},
      {"join in the middle", 30, EditKind::Join},
      {"split the first", 0, EditKind::Split},
  };
  for (const auto& c : cases) {
    auto body = layout_test::load_body(long_body_text(60));
    LayoutContext ctx = layout_test::context();
    DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
    const std::size_t pages_before = layout.pages.size();
    auto& blocks = body->doc.body->blocks;
    auto& p = std::get<velm_wml::WmlParagraph>(blocks[c.block].second);
    ChangedBlocks changed{c.block, 1, 1};
    if (c.kind == EditKind::Type) {
      // Enough text for two more lines, so the tail moves.
      layout_test::first_text(p)->text += std::string(300, 'x') + " tail";
    } else if (c.kind == EditKind::Split) {
      auto tail = p;
      blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(c.block) + 1, {0, velm_wml::WmlBlock{tail}});
      changed = {c.block, 1, 2};
    } else {
      auto& next = std::get<velm_wml::WmlParagraph>(blocks[c.block + 1].second);
      for (auto& item : next.items) p.items.push_back(item);
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(c.block) + 1);
      changed = {c.block, 2, 1};
    }
    const Outcome outcome =
        relayout_and_compare(ctx, body->tree, body->doc, layout, changed, {}, std::nullopt);
    EXPECT_TRUE(resumed_as_full(outcome)) << c.name;
    EXPECT_GE(layout.pages.size(), pages_before - 1) << c.name;
  }
}

// Paragraphs of three to seven lines, some with underlined and highlighted
// words (rectangles beside the glyphs), a list item and a bordered one among
// them (those are always placed again).
std::string varied_body(int paragraphs) {
  std::string body;
  for (int i = 0; i < paragraphs; ++i) {
    const std::string words =
        "Paragraph " + std::to_string(i) + " has words enough to fill several lines of the page" +
        std::string(static_cast<std::size_t>(i % 5) * 20, ' ') + " and goes on" +
        std::string(static_cast<std::size_t>(i % 5), '.') + " a little longer each time.";
    std::string text = words + " " + words;
    if (i % 3 == 1) {
      body += "<w:p><w:r><w:t xml:space=\"preserve\">" + text +
              " </w:t></w:r><w:r><w:rPr><w:u w:val=\"single\"/><w:highlight w:val=\"yellow\"/></w:rPr>"
              "<w:t>marked words</w:t></w:r><w:r><w:t xml:space=\"preserve\"> " +
              words + "</w:t></w:r></w:p>";
    } else if (i == 17) {
      body += paragraph(
          text, R"(<w:pBdr><w:top w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/></w:pBdr>)");
    } else {
      body += paragraph(text);
    }
  }
  return body;
}

enum class ShiftEdit : std::uint8_t { GainLine, GainLines, LoseLine, Split, Join };

struct ShiftCase {
  const char* name;
  ShiftEdit edit;
  std::size_t block;
  bool moves_rows = true;  // the edit moves whole lines across later page breaks
};

std::optional<ChangedBlocks> shift_edit(velm_wml::WmlBody& body, const ShiftCase& c) {
  auto& blocks = body.blocks;
  auto& p = std::get<velm_wml::WmlParagraph>(blocks[c.block].second);
  std::string& text = layout_test::first_text(p)->text;
  switch (c.edit) {
    case ShiftEdit::GainLine:
      text += " " + std::string(60, 'w') + " typed";
      return ChangedBlocks{c.block, 1, 1};
    case ShiftEdit::GainLines:
      text += " " + std::string(200, 'w') + " typed";
      return ChangedBlocks{c.block, 1, 1};
    case ShiftEdit::LoseLine:
      text.resize(text.size() / 2);
      return ChangedBlocks{c.block, 1, 1};
    case ShiftEdit::Split: {
      auto tail = p;
      blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(c.block) + 1, {0, velm_wml::WmlBlock{tail}});
      return ChangedBlocks{c.block, 1, 2};
    }
    case ShiftEdit::Join: {
      auto& next = std::get<velm_wml::WmlParagraph>(blocks[c.block + 1].second);
      for (auto& item : next.items) p.items.push_back(item);
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(c.block) + 1);
      return ChangedBlocks{c.block, 2, 1};
    }
  }
  return std::nullopt;
}

// A paragraph after the edit that a page break now splits elsewhere is
// flowed again, but its rows are its old ones: their marks are moved to
// where the rows go. The relayout equals a full layout, whether the kept
// lines came from a full layout or from an incremental one before.
TEST(IncrementalRelayout, RowsMovedAcrossAPageBreakEqualAFullLayout) {
  const ShiftCase cases[] = {
      {"a line gained", ShiftEdit::GainLine, 2},
      {"lines gained", ShiftEdit::GainLines, 3},
      {"a line lost", ShiftEdit::LoseLine, 2},
      {"a paragraph split", ShiftEdit::Split, 4},
      // The join takes away one paragraph gap: later paragraphs may keep their breaks.
      {"two paragraphs joined", ShiftEdit::Join, 4, false},
  };
  for (const ShiftCase& c : cases) {
    for (const bool after_incremental : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (after_incremental ? ", after an incremental pass" : ""));
      auto body = layout_test::load_body(varied_body(60));
      LayoutContext ctx = layout_test::context();
      DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
      ASSERT_GT(layout.pages.size(), 4u);
      if (after_incremental) {
        // A first edit whose relayout keeps lines the second one reuses.
        const auto first = shift_edit(*body->doc.body, ShiftCase{"", ShiftEdit::GainLine, 1, true});
        ASSERT_TRUE(first.has_value());
        layout = relayout_incremental(ctx, body->tree, blocks_from_body(body->doc), nullptr, *first,
                                      std::move(layout), {}, std::nullopt)
                     .layout;
      }
      const auto changed = shift_edit(*body->doc.body, c);
      ASSERT_TRUE(changed.has_value());
      const Outcome outcome =
          relayout_and_compare(ctx, body->tree, body->doc, layout, *changed, {}, std::nullopt);
      EXPECT_TRUE(resumed_as_full(outcome));
      if (c.moves_rows) {
        EXPECT_GT(outcome.moved_rows, 0u);
      }
    }
  }
}

// An edit that moves every later page break into other paragraphs, with
// no kept lines to take them from: the paragraphs that lay whole on a page
// and now break across one are dealt onto the pages from their rows'
// heights, their old marks moved, rather than flowed again. Either way the
// relayout equals a full layout; dealt, fewer blocks are flowed.
TEST(IncrementalRelayout, ParagraphsNowSplitByAPageBreakAreDealtFromTheirRows) {
  const ShiftCase cases[] = {
      {"lines gained", ShiftEdit::GainLines, 3},
      {"a paragraph split", ShiftEdit::Split, 4},
  };
  for (const ShiftCase& c : cases) {
    std::uint64_t flowed[2] = {0, 0};
    for (const bool dealt : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (dealt ? ", dealt" : ", flowed"));
      auto body = layout_test::load_body(varied_body(60));
      LayoutContext ctx = layout_test::context();
      DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
      ASSERT_GT(layout.pages.size(), 4u);
      ctx.line_cache.by_para.clear();
      if (!dealt) ctx.breaks.clear();
      const auto changed = shift_edit(*body->doc.body, c);
      ASSERT_TRUE(changed.has_value());
      const std::vector<LayoutBlock> blocks = blocks_from_body(body->doc);
      RelayoutResult result = relayout_incremental(ctx, body->tree, blocks, nullptr, *changed,
                                                   std::move(layout), {}, std::nullopt);
      const DocLayout full = paginate_blocks(ctx, body->tree, blocks, nullptr, {}, std::nullopt);
      EXPECT_TRUE(result.incremental);
      EXPECT_TRUE(result.layout == full) << layout_test::layout_difference(result.layout, full);
      flowed[dealt ? 0 : 1] = result.flowed_blocks;
    }
    EXPECT_LT(flowed[0], flowed[1]) << c.name;
  }
}

// An edit that moves every later page break within the paragraphs it
// split, with no kept lines to take them from: each such paragraph, split
// before and split elsewhere now (or pushed whole to the next page), is
// dealt again from its rows' heights and its old marks moved from both its
// pages, rather than flowed again. The relayout equals a full layout, and
// fewer blocks are flowed than the old layout had paragraphs split.
TEST(IncrementalRelayout, ParagraphsAPageBreakSplitAreDealtAgainWhereTheBreakMoves) {
  const ShiftCase cases[] = {
      {"a line gained", ShiftEdit::GainLine, 20},
      {"lines gained", ShiftEdit::GainLines, 20},
      {"a line lost", ShiftEdit::LoseLine, 20},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = layout_test::load_body(varied_body(60));
    LayoutContext ctx = layout_test::context();
    DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
    ASSERT_GT(layout.pages.size(), 4u);
    std::uint64_t split = 0;
    for (std::size_t j = c.block + 1; j + 1 < layout.blocks.size(); ++j) {
      if (layout.blocks[j].geometry.page != layout.blocks[j + 1].geometry.page) ++split;
    }
    ASSERT_GT(split, 2u);
    ctx.line_cache.by_para.clear();
    const auto changed = shift_edit(*body->doc.body, c);
    ASSERT_TRUE(changed.has_value());
    const std::vector<LayoutBlock> blocks = blocks_from_body(body->doc);
    RelayoutResult result =
        relayout_incremental(ctx, body->tree, blocks, nullptr, *changed, std::move(layout), {}, std::nullopt);
    const DocLayout full = paginate_blocks(ctx, body->tree, blocks, nullptr, {}, std::nullopt);
    EXPECT_TRUE(result.incremental);
    EXPECT_TRUE(result.layout == full) << layout_test::layout_difference(result.layout, full);
    EXPECT_LT(result.flowed_blocks, split);
  }
}

// The text of the `n`th run of the paragraph that holds text.
velm_wml::RunText* nth_text(velm_wml::WmlParagraph& p, std::size_t n) {
  for (auto& [position, item] : p.items) {
    auto* run = std::get_if<velm_wml::WmlRun>(&item);
    if (!run) continue;
    for (auto& [at, content] : run->items) {
      auto* text = std::get_if<velm_wml::RunText>(&content);
      if (text && n-- == 0) return text;
    }
  }
  return nullptr;
}

// The first paragraph from `from` on whose lines stand on two pages.
std::optional<std::size_t> paragraph_across_pages(const DocLayout& layout, std::size_t from) {
  for (std::size_t i = 1; i < layout.lines.size(); ++i) {
    const LineBox& a = layout.lines[i - 1];
    const LineBox& b = layout.lines[i];
    if (a.para_key >= from && a.para_key == b.para_key && a.page != b.page) return a.para_key;
  }
  return std::nullopt;
}

struct InPlaceEdit {
  const char* name;
  std::size_t block;  // none: the first paragraph from block 20 on that a page break splits
  void (*edit)(velm_wml::WmlParagraph&);
  bool moves_rows;  // rows of the edited paragraph come from its old layout
  void (*first_key)(velm_wml::WmlParagraph&) = [](velm_wml::WmlParagraph& p) {
    layout_test::first_text(p)->text += " ";
  };
};

// An edited paragraph is broken again only from the row holding the edit
// until its rows join the old ones; the rows kept before the edit (or
// built again as they were) and the rows joined after it take their old
// marks, moved, and their line boxes, their characters shifted by what the
// edit added. Each relayout equals a full one.
TEST(IncrementalRelayout, AnEditedParagraphsKeptRowsEqualAFullLayout) {
  constexpr std::size_t kAcrossPages = ~std::size_t{0};
  const InPlaceEdit cases[] = {
      {"a letter typed mid-paragraph", 12,
       [](velm_wml::WmlParagraph& p) {
         layout_test::first_text(p)->text.insert(layout_test::first_text(p)->text.size() / 2, "x");
       },
       true},
      {"a letter typed at its start", 12,
       [](velm_wml::WmlParagraph& p) { layout_test::first_text(p)->text.insert(0, "x"); }, true},
      {"a word taken out near its end", 12,
       [](velm_wml::WmlParagraph& p) {
         layout_test::first_text(p)->text.erase(layout_test::first_text(p)->text.size() - 12, 6);
       },
       true},
      // Rows before and after the change keep their places: only the
      // changed row's marks are written, those after it shift.
      {"a word taken out mid-paragraph", 12,
       [](velm_wml::WmlParagraph& p) {
         layout_test::first_text(p)->text.erase(layout_test::first_text(p)->text.size() / 2, 5);
       },
       true},
      {"a line gained mid-paragraph", 12,
       [](velm_wml::WmlParagraph& p) {
         layout_test::first_text(p)->text.insert(layout_test::first_text(p)->text.size() / 2,
                                                 std::string(70, 'w') + " ");
       },
       true},
      {"typed into the underlined, highlighted words", 10,
       [](velm_wml::WmlParagraph& p) { nth_text(p, 1)->text.insert(3, "ab"); }, true},
      {"typed where a page break splits it", kAcrossPages,
       [](velm_wml::WmlParagraph& p) {
         layout_test::first_text(p)->text.insert(layout_test::first_text(p)->text.size() / 2, "x");
       },
       true},
      {"centred, its text unchanged", 12,
       [](velm_wml::WmlParagraph& p) {
         if (!p.ppr) p.ppr.emplace();
         p.ppr->jc = "center";
       },
       false},
      {"justified, its text unchanged", 10,
       [](velm_wml::WmlParagraph& p) {
         if (!p.ppr) p.ppr.emplace();
         p.ppr->jc = "both";
       },
       false},
      // The last row begins inside the long word, so the word's rows are
      // built again: the same rows, whose old marks serve.
      {"typed at the end of a long word's last row", 12,
       [](velm_wml::WmlParagraph& p) { layout_test::first_text(p)->text += "x"; }, true,
       [](velm_wml::WmlParagraph& p) { layout_test::first_text(p)->text = std::string(250, 'w'); }},
  };
  for (const InPlaceEdit& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = layout_test::load_body(varied_body(60));
    LayoutContext ctx = layout_test::context();
    DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
    std::size_t block = c.block;
    if (block == kAcrossPages) {
      const std::optional<std::size_t> across = paragraph_across_pages(layout, 20);
      ASSERT_TRUE(across.has_value());
      block = *across;
    }
    auto& p = std::get<velm_wml::WmlParagraph>(body->doc.body->blocks[block].second);
    // A first keystroke: from its relayout on the paragraph's lines are
    // kept (a full layout, as the comparison makes, keeps only some).
    c.first_key(p);
    layout = relayout_incremental(ctx, body->tree, blocks_from_body(body->doc), nullptr,
                                  ChangedBlocks{block, 1, 1}, std::move(layout), {}, std::nullopt)
                 .layout;
    c.edit(p);
    const Outcome outcome = relayout_and_compare(ctx, body->tree, body->doc, layout,
                                                 ChangedBlocks{block, 1, 1}, {}, std::nullopt);
    EXPECT_TRUE(resumed_as_full(outcome));
    if (c.moves_rows) {
      EXPECT_GT(outcome.moved_rows, 0u);
    }
  }
}

// Keys typed one after another into one paragraph, each laid out by a
// pass that takes the storage an earlier pass left: a pass that ends on the
// page it resumed writes its marks into the old page, one whose line gained
// or lost moves the page's marks before the paragraph onto the new page.
// Whatever the earlier passes left in that storage, each layout equals a
// full one.
// An edit of a paragraph's first text, as a key would make it.
struct TextKey {
  const char* name;
  void (*edit)(std::string& text);
};

// Makes each key in turn in the first text of `block` of a 40-paragraph
// body, each laid out again incrementally and compared with a full layout;
// `before` runs before each key.
template <class Before>
void keys_relay_out_as_a_full_layout(std::size_t block, std::span<const TextKey> keys, Before before) {
  SCOPED_TRACE(block);
  auto body = layout_test::load_body(varied_body(40));
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
  auto& p = std::get<velm_wml::WmlParagraph>(body->doc.body->blocks[block].second);
  for (const TextKey& key : keys) {
    SCOPED_TRACE(key.name);
    before(ctx);
    key.edit(layout_test::first_text(p)->text);
    const Outcome outcome = relayout_and_compare(ctx, body->tree, body->doc, layout,
                                                 ChangedBlocks{block, 1, 1}, {}, std::nullopt);
    EXPECT_TRUE(resumed_as_full(outcome));
  }
}

TEST(IncrementalRelayout, KeysTypedAfterEarlierPassesEqualAFullLayout) {
  const TextKey keys[] = {
      {"a letter mid-paragraph", [](std::string& text) { text.insert(text.size() / 2, "x"); }},
      {"another letter", [](std::string& text) { text.insert(text.size() / 2, "y"); }},
      {"a line gained", [](std::string& text) { text.insert(text.size() / 2, std::string(90, 'w') + " "); }},
      {"a letter after the gain", [](std::string& text) { text.insert(0, "z"); }},
      {"the line lost again", [](std::string& text) { text.erase(text.size() / 2 - 45, 91); }},
      {"a letter after the loss", [](std::string& text) { text.insert(text.size() / 3, "q"); }},
  };
  for (const std::size_t block : {std::size_t{3}, std::size_t{12}}) {
    keys_relay_out_as_a_full_layout(block, keys, [](LayoutContext&) {});
  }
}

// Letters typed one by one at a paragraph's start with no space, so its
// first word grows over several rows: each key's rows before and after the
// changed one take their old marks and line boxes, moved. Each layout
// equals a full one (made in a context of its own, so the lines kept for
// the paragraph serve every key, as in the editor), in a paragraph
// mid-document (the pass joins the old layout after it) and in the one
// before the last (a line gained there moves the last paragraph, and the
// pass flows on to the end), every few keys a word moving on to the next
// row.
TEST(IncrementalRelayout, AWordGrowingKeyByKeyEqualsAFullLayout) {
  constexpr std::size_t kKeys = 260;
  for (const std::size_t block : {std::size_t{12}, std::size_t{38}}) {
    SCOPED_TRACE(block);
    auto body = layout_test::load_body(varied_body(40));
    LayoutContext ctx = layout_test::context();
    LayoutContext full_ctx = layout_test::context();
    DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
    auto& p = std::get<velm_wml::WmlParagraph>(body->doc.body->blocks[block].second);
    std::uint64_t moved = 0;
    for (std::size_t k = 0; k < kKeys; ++k) {
      SCOPED_TRACE(k);
      layout_test::first_text(p)->text.insert(k, 1, static_cast<char>('a' + k % 10));
      const std::vector<LayoutBlock> blocks = blocks_from_body(body->doc);
      RelayoutResult result = relayout_incremental(
          ctx, body->tree, blocks, nullptr, ChangedBlocks{block, 1, 1}, std::move(layout), {}, std::nullopt);
      const DocLayout full = paginate_blocks(full_ctx, body->tree, blocks, nullptr, {}, std::nullopt);
      ASSERT_TRUE(result.incremental);
      ASSERT_TRUE(result.layout == full) << layout_test::layout_difference(result.layout, full);
      moved += result.moved_rows;
      layout = std::move(result.layout);
    }
    // Most keys move the rows around the changed one.
    EXPECT_GT(moved, kKeys);
  }
}

// Two spare glyph lists of `first` and `second` marks (and rectangle lists
// a tenth as long), every mark one no layout places.
void seed_stale_spare_lists(SpareMarkLists& spare, std::size_t first, std::size_t second) {
  PositionedGlyph glyph{};
  glyph.glyph_id = 0xBAD;
  glyph.x = -7;
  glyph.y = -7;
  FillRect rect{};
  rect.x = -7;
  rect.w = 3;
  spare.glyphs.clear();
  spare.rects.clear();
  for (const std::size_t count : {first, second}) {
    spare.glyphs.emplace_back(count, glyph);
    spare.rects.emplace_back(count / 10, rect);
  }
}

// Spare lists a pass may take for a page's room, each larger than any page
// and full of marks no layout places: a pass that takes one keeps its
// stale marks only where they stand for marks copied in later, so none may
// show in the layout, whether the pass ends on the page it resumed, moves
// that page's marks onto a new one, or deals rows across a break.
TEST(IncrementalRelayout, StaleMarksInSpareListsNeverShow) {
  const TextKey keys[] = {
      {"a letter", [](std::string& text) { text.insert(text.size() / 2, "x"); }},
      {"a line gained", [](std::string& text) { text.insert(text.size() / 2, std::string(90, 'w') + " "); }},
      {"lines gained", [](std::string& text) { text.insert(0, std::string(400, 'v') + " "); }},
      {"a line lost", [](std::string& text) { text.erase(0, 92); }},
  };
  for (const std::size_t block : {std::size_t{2}, std::size_t{9}, std::size_t{14}}) {
    keys_relay_out_as_a_full_layout(
        block, keys, [](LayoutContext& ctx) { seed_stale_spare_lists(ctx.spare_marks, 20000, 20000); });
  }
}

// Spare lists of differing room, stale marks in each: a page the pass
// starts or resumes takes the largest, a page outgrowing a smaller one
// takes the next, and blocks moved whole or dealt across a break append to
// whichever the page holds. Whatever list each page ends in, no stale mark
// shows and each layout equals a full one.
TEST(IncrementalRelayout, SparesOfDifferingRoomLeaveNoStaleMarks) {
  const TextKey keys[] = {
      {"a line gained", [](std::string& text) { text.insert(text.size() / 2, std::string(90, 'w') + " "); }},
      {"a letter", [](std::string& text) { text.insert(text.size() / 2, "x"); }},
      {"lines gained", [](std::string& text) { text.insert(0, std::string(400, 'v') + " "); }},
      {"a line lost", [](std::string& text) { text.erase(0, 92); }},
  };
  struct Rooms {
    const char* name;
    std::size_t small;  // marks the smaller spare holds (and has room for)
    std::size_t large;
  };
  const Rooms rooms[] = {
      {"both less than a page", 40, 300},
      {"one less than a page, one more", 40, 20000},
      {"a page and more", 900, 20000},
  };
  for (const Rooms& r : rooms) {
    SCOPED_TRACE(r.name);
    for (const std::size_t block : {std::size_t{2}, std::size_t{9}, std::size_t{14}}) {
      keys_relay_out_as_a_full_layout(block, keys, [&r](LayoutContext& ctx) {
        seed_stale_spare_lists(ctx.spare_marks, r.small, r.large);
      });
    }
  }
}

// A pass that resumes past the first page leaves the pages before it in
// the old layout; one that flows to the document's end or joins the old
// layout on a later page must give them all back, whatever page it
// resumed on.
TEST(IncrementalRelayout, PagesBeforeTheResumedOneComeBackWhole) {
  struct Case {
    const char* name;
    int paragraphs;
    bool last;  // type in the last paragraph (else in the middle one)
  };
  const Case cases[] = {
      {"end of a short document", 20, true},    {"end of a longer document", 34, true},
      {"end of a long document", 60, true},     {"middle of a longer document", 34, false},
      {"middle of a long document", 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = layout_test::load_body(long_body_text(c.paragraphs));
    LayoutContext ctx = layout_test::context();
    DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
    const std::size_t block =
        c.last ? static_cast<std::size_t>(c.paragraphs) - 1 : static_cast<std::size_t>(c.paragraphs) / 2;
    ASSERT_GT(layout.blocks[block].geometry.page, 0u);
    auto& p = std::get<velm_wml::WmlParagraph>(body->doc.body->blocks[block].second);
    for (const char* typed : {"x", " and more words to gain a line or two at the end", "y"}) {
      layout_test::first_text(p)->text += typed;
      const Outcome outcome = relayout_and_compare(ctx, body->tree, body->doc, layout,
                                                   ChangedBlocks{block, 1, 1}, {}, std::nullopt);
      EXPECT_TRUE(resumed_as_full(outcome)) << typed;
    }
  }
}

TEST(IncrementalRelayout, AddedParagraphRaisesTheKeysOfTheTail) {
  auto body = layout_test::load_body(long_body_text(40));
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
  const LineBox last_before = layout.lines.back();
  auto& blocks = body->doc.body->blocks;
  blocks.insert(blocks.begin() + 5, {0, blocks[5].second});
  const Outcome outcome =
      relayout_and_compare(ctx, body->tree, body->doc, layout, ChangedBlocks{5, 1, 2}, {}, std::nullopt);
  EXPECT_TRUE(resumed_as_full(outcome));
  EXPECT_EQ(layout.lines.back().para_key, last_before.para_key + 1);
}

TEST(IncrementalRelayout, CheckBoxLinesAreCountedAcrossTheSplice) {
  const std::string box = check_box_paragraph(true);
  auto body =
      layout_test::load_body(long_body_text(10) + box + long_body_text(10) + box + long_body_text(10));
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
  EXPECT_EQ(layout.checkbox_lines, 2u);
  auto& blocks = body->doc.body->blocks;
  const auto plain = blocks[0];

  // A check box paragraph removed, then one made plain, then one added back.
  blocks.erase(blocks.begin() + 10);
  Outcome outcome =
      relayout_and_compare(ctx, body->tree, body->doc, layout, ChangedBlocks{10, 1, 0}, {}, std::nullopt);
  EXPECT_TRUE(resumed_as_full(outcome));
  EXPECT_EQ(layout.checkbox_lines, 1u);
  EXPECT_TRUE(layout.has_checkboxes);

  const auto checkbox = blocks[20];
  blocks[20] = plain;
  outcome =
      relayout_and_compare(ctx, body->tree, body->doc, layout, ChangedBlocks{20, 1, 1}, {}, std::nullopt);
  EXPECT_TRUE(resumed_as_full(outcome));
  EXPECT_FALSE(layout.has_checkboxes);

  blocks.insert(blocks.begin() + 3, checkbox);
  outcome =
      relayout_and_compare(ctx, body->tree, body->doc, layout, ChangedBlocks{3, 0, 1}, {}, std::nullopt);
  EXPECT_TRUE(resumed_as_full(outcome));
  EXPECT_EQ(layout.checkbox_lines, 1u);

  // Edits of the last paragraph flow to the end: the count keeps the box
  // before the pass and follows the last one as it goes and comes back.
  blocks.back() = checkbox;
  outcome = relayout_and_compare(ctx, body->tree, body->doc, layout, ChangedBlocks{blocks.size() - 1, 1, 1},
                                 {}, std::nullopt);
  EXPECT_TRUE(resumed_as_full(outcome));
  EXPECT_EQ(layout.checkbox_lines, 2u);
  blocks.back() = plain;
  outcome = relayout_and_compare(ctx, body->tree, body->doc, layout, ChangedBlocks{blocks.size() - 1, 1, 1},
                                 {}, std::nullopt);
  EXPECT_TRUE(resumed_as_full(outcome));
  EXPECT_EQ(layout.checkbox_lines, 1u);
  EXPECT_TRUE(layout.has_checkboxes);
}

// From a layout without check boxes, whose moved lines then go unread, a
// check-box paragraph that a pass flows before the blocks it moves (or as
// the last block) is still counted, and taken away again.
TEST(IncrementalRelayout, CheckBoxLinesCountedAfterALayoutWithNone) {
  const std::string box = check_box_paragraph(false);
  struct Case {
    const char* name;
    std::size_t block;
    bool in_place;  // the paragraph there becomes the box (else the box goes before it)
  };
  const Case cases[] = {
      {"added first", 0, false},
      {"added on a later page", 17, false},
      {"added before the last", 29, false},
      {"a paragraph made a box", 5, true},
      {"the last paragraph made a box", 29, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box is parsed with the rest and held back from the first layout.
    auto body = layout_test::load_body(long_body_text(30) + box);
    auto& blocks = body->doc.body->blocks;
    const auto checkbox = blocks.back();
    blocks.pop_back();
    LayoutContext ctx = layout_test::context();
    DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
    ASSERT_EQ(layout.checkbox_lines, 0u);
    const auto plain = blocks[std::min(c.block, blocks.size() - 1)];
    const ChangedBlocks added = c.in_place ? ChangedBlocks{c.block, 1, 1} : ChangedBlocks{c.block, 0, 1};
    if (c.in_place) {
      blocks[c.block] = checkbox;
    } else {
      blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(c.block), checkbox);
    }
    Outcome outcome = relayout_and_compare(ctx, body->tree, body->doc, layout, added, {}, std::nullopt);
    EXPECT_TRUE(resumed_as_full(outcome));
    EXPECT_EQ(layout.checkbox_lines, 1u);

    const ChangedBlocks removed = c.in_place ? ChangedBlocks{c.block, 1, 1} : ChangedBlocks{c.block, 1, 0};
    if (c.in_place) {
      blocks[c.block] = plain;
    } else {
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(c.block));
    }
    outcome = relayout_and_compare(ctx, body->tree, body->doc, layout, removed, {}, std::nullopt);
    EXPECT_TRUE(resumed_as_full(outcome));
    EXPECT_EQ(layout.checkbox_lines, 0u);
  }
}

// A paragraph holding a check box, typed into past the box: the rows kept
// before the edit and joined after it move their old line boxes, and the
// check-box line among them is counted as it moves.
TEST(IncrementalRelayout, CheckBoxLinesMovedWithTheirRowsStayCounted) {
  const std::string box_and_text = check_box_paragraph(
      false, R"(<w:r><w:t xml:space="preserve"> )" + std::string(60, 'a') + " " + std::string(700, 'b') +
                 " " + std::string(400, 'c') + " the end" + R"(</w:t></w:r>)");
  struct Key {
    const char* name;
    std::size_t at_from_end;  // where the letter goes, from the text's end
  };
  const Key keys[] = {
      {"a letter in the rows after the box", 200},
      {"a letter in the last row", 3},
      {"another letter near the middle", 600},
  };
  auto body = layout_test::load_body(long_body_text(6) + box_and_text + long_body_text(6));
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
  ASSERT_EQ(layout.checkbox_lines, 1u);
  auto& p = std::get<velm_wml::WmlParagraph>(body->doc.body->blocks[6].second);
  // The long run after the box (the box's own run is held in its control).
  std::string* text = nullptr;
  for (std::size_t n = 0; velm_wml::RunText* run = nth_text(p, n); ++n) {
    if (run->text.size() > 1000) text = &run->text;
  }
  ASSERT_NE(text, nullptr);
  for (const Key& key : keys) {
    SCOPED_TRACE(key.name);
    // A first keystroke keeps the paragraph's lines (the full layout each
    // comparison makes keeps only some); the second moves its kept rows.
    text->insert(text->size() - key.at_from_end, "x");
    layout = relayout_incremental(ctx, body->tree, blocks_from_body(body->doc), nullptr,
                                  ChangedBlocks{6, 1, 1}, std::move(layout), {}, std::nullopt)
                 .layout;
    text->insert(text->size() - key.at_from_end, "y");
    const Outcome outcome =
        relayout_and_compare(ctx, body->tree, body->doc, layout, ChangedBlocks{6, 1, 1}, {}, std::nullopt);
    EXPECT_TRUE(resumed_as_full(outcome));
    EXPECT_EQ(layout.checkbox_lines, 1u);
    EXPECT_TRUE(layout.has_checkboxes);
    EXPECT_GT(outcome.moved_rows, 0u);
  }
}

struct SectionEdit {
  const char* name;
  void (*edit)(velm_wml::WmlSection&);
};

TEST(IncrementalRelayout, SectionChangesFallBackToAFullLayout) {
  const SectionEdit edits[] = {
      {"margin", [](velm_wml::WmlSection& s) { s.pg_mar->top = velm_wml::WmlMeasure::from_whole(2000); }},
      {"page size", [](velm_wml::WmlSection& s) { s.pg_sz->h = velm_wml::WmlMeasure::from_whole(12000); }},
  };
  for (const auto& e : edits) {
    auto body =
        layout_test::load_body(long_body_text(20) +
                               "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
                               "w:bottom=\"1440\" w:left=\"1440\" w:right=\"1440\"/></w:sectPr>");
    LayoutContext ctx = layout_test::context();
    DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
    auto& blocks = body->doc.body->blocks;
    e.edit(std::get<velm_wml::WmlSection>(blocks.back().second));
    const Outcome outcome = relayout_and_compare(ctx, body->tree, body->doc, layout,
                                                 ChangedBlocks{blocks.size() - 1, 1, 1}, {}, std::nullopt);
    EXPECT_FALSE(outcome.incremental) << e.name;
    EXPECT_TRUE(outcome.equal) << e.name << ": " << outcome.difference;
  }

  // A new section break inside the body changes the section list.
  auto body = layout_test::load_body(long_body_text(20));
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
  auto& p = std::get<velm_wml::WmlParagraph>(body->doc.body->blocks[10].second);
  p.ppr.emplace();
  p.ppr->sectPr.emplace();
  p.ppr->sectPr->pg_mar = velm_wml::WmlPgMar{.top = velm_wml::WmlMeasure::from_whole(3000)};
  const Outcome outcome =
      relayout_and_compare(ctx, body->tree, body->doc, layout, ChangedBlocks{10, 1, 1}, {}, std::nullopt);
  EXPECT_FALSE(outcome.incremental);
  EXPECT_TRUE(outcome.equal) << outcome.difference;
}

TEST(IncrementalRelayout, BlockCountsThatDoNotAddUpFallBack) {
  auto body = layout_test::load_body(long_body_text(10));
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, std::nullopt);
  const Outcome outcome =
      relayout_and_compare(ctx, body->tree, body->doc, layout, ChangedBlocks{3, 1, 2}, {}, std::nullopt);
  EXPECT_FALSE(outcome.incremental);
  EXPECT_TRUE(outcome.equal) << outcome.difference;
}

TEST(IncrementalRelayout, FootnoteHeightsOutliveAnIncrementalPass) {
  auto body = layout_test::load_body(long_body_text(5));
  LayoutContext ctx = layout_test::context();
  const std::string notes = layout_test::part("footnotes",
                                              "<w:footnote w:id=\"1\"><w:p><w:r><w:t>N</w:t>"
                                              "</w:r></w:p></w:footnote>");
  DocLayout layout = layout_parsed_body(body->doc, body->tree, ctx, {}, layout_test::read_footnotes(notes));
  ASSERT_EQ(ctx.footnote_heights.size(), 1u);
  layout_test::first_text(std::get<velm_wml::WmlParagraph>(body->doc.body->blocks[2].second))->text += "x";
  const RelayoutResult result =
      relayout_incremental(ctx, body->tree, blocks_from_body(body->doc), nullptr, ChangedBlocks{2, 1, 1},
                           std::move(layout), {}, std::nullopt);
  EXPECT_TRUE(result.incremental);
  EXPECT_EQ(ctx.footnote_heights.size(), 1u);
}

constexpr std::size_t kIncrShards = 4;
constexpr std::size_t kCorpusEditsPerDocument = 6;
// Larger bodies take long under the sanitizers; the smaller ones cover the
// same paths.
constexpr std::size_t kCorpusMaxBodyBytes = 60000;

class IncrementalCorpus : public testing::TestWithParam<std::size_t> {};

TEST_P(IncrementalCorpus, RandomEditsRelayOutAsAFullLayoutWould) {
  const auto files = layout_test::corpus_documents();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  std::mt19937 random(static_cast<std::uint32_t>(20261214 + GetParam()));
  std::size_t edits = 0;
  std::size_t resumed = 0;
  for (std::size_t index = GetParam(); index < files.size(); index += kIncrShards) {
    auto package = layout_test::load_package(files[index]);
    if (!package || package->tree.source.size() > kCorpusMaxBodyBytes) continue;
    const std::string where = files[index].filename().string();
    LayoutContext ctx = prepare_layout_context(package->context_parts(), layout_test::system_fonts());
    DocLayout layout =
        layout_parsed_body(package->doc, package->tree, ctx, package->parts, package->footnotes_part());
    for (std::size_t e = 0; e < kCorpusEditsPerDocument; ++e) {
      const auto changed = random_edit(*package->doc.body, random);
      if (!changed) continue;
      ++edits;
      const Outcome outcome = relayout_and_compare(ctx, package->tree, package->doc, layout, *changed,
                                                   package->parts, package->footnotes_part());
      resumed += outcome.incremental;
      EXPECT_TRUE(outcome.equal) << where << " edit " << e << ": " << outcome.difference;
    }
  }
  std::printf("[incr] shard %zu: %zu edits, %zu resumed\n", GetParam(), edits, resumed);
  if (GetParam() == 0) {
    EXPECT_GT(edits, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, IncrementalCorpus, testing::Range<std::size_t>(0, kIncrShards));

}  // namespace
}  // namespace velm_layout
