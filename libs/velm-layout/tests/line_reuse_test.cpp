// Lines kept between layouts: whatever an edit did to a paragraph, the rows
// taken from the kept lines (whole, or kept before the change and joined
// after it) are the rows a fresh building gives, row starts included.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/marks.hpp>

#include "line_fixture.hpp"
#include "page_fixture.hpp"
#include "velm_layout/doc_relayout.hpp"
#include "velm_layout/line_reuse.hpp"

namespace {

using namespace velm_layout;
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

// Where the edits of the tests below fall in `kBase`.
struct BasePlaces {
  std::size_t mid = kBase.find("sentence");
  std::size_t word = kBase.find("words to fill");
  std::size_t brk = kBase.find('\n');
  std::size_t tab = kBase.find('\t');
  std::size_t longword = kBase.find("Averyvery");
};

std::string replaced(std::string text, std::size_t at, std::size_t count, std::string_view with) {
  return text.replace(at, count, with);
}

TEST(LineReuse, RowsAfterAnEditAreTheRowsOfAFreshBuilding) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const auto [mid, word, brk, tab, longword] = BasePlaces{};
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
      // Every row break after the edit moves: the words after it are taken
      // over from the earlier rows onto rows that end elsewhere.
      {"a word typed that moves every later row break", replaced(kBase, mid, 0, "widened "), true},
      {"a long word typed at the start that moves every row break", std::string(70, 'w') + " " + kBase,
       false},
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
        cache.edited_first = 3;  // the paragraph is the one being edited
        cache.edited_end = 4;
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

// `text` (read as `items_of` reads it) as the collector reads it: a run
// per stretch between '*'s, formatted as `items_of` formats them.
std::vector<SourceInline> content_of(std::string_view text) {
  std::vector<SourceInline> content;
  bool bold = false;
  std::size_t from = 0;
  SourceRun run;
  run.props = layout_test::line_props(false);
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const char c = at < text.size() ? text[at] : '*';
    if (c != '\t' && c != '\n' && c != '\f' && c != '*') continue;
    if (at > from) run.items.emplace_back(SourceText{text.substr(from, at - from)});
    from = at + 1;
    if (c == '\t') run.items.emplace_back(SourceTab{});
    if (c == '\n') run.items.emplace_back(SourceLineEnd{});
    if (c == '\f') run.items.emplace_back(SourceBreak{"page"});
    if (c == '*') {
      content.emplace_back(std::move(run));
      bold = !bold;
      run = SourceRun{};
      run.props = layout_test::line_props(bold);
    }
  }
  return content;
}

TEST(LineReuse, ItemsCollectedAgainResumeAsComparingEveryItemWould) {
  // The items of an edited paragraph made from its kept ones say where
  // they changed without being compared whole: the resume they give is
  // the one comparing every item gives, and the rows built from it are a
  // fresh building's.
  REQUIRE_LINE_FONT();
  Lines lines;
  const LineContext ctx{lines.fonts, lines.default_tab_stop};
  const LineFrame frame = layout_test::frame_of(4000);
  const auto [mid, word, brk, tab, longword] = BasePlaces{};
  struct Case {
    const char* name;
    std::string now;
    std::string before = kBase;
  };
  const std::vector<Case> cases = {
      {"a letter typed at the start", "a" + kBase},
      {"a letter typed mid-paragraph", replaced(kBase, mid + 3, 0, "x")},
      {"a word's first letter deleted", replaced(kBase, word, 1, "")},
      {"a space typed inside a word", replaced(kBase, mid + 4, 0, " ")},
      {"a word deleted", replaced(kBase, word, 6, "")},
      {"typed at the very end", kBase + " And more."},
      {"the last letter deleted", kBase.substr(0, kBase.size() - 1)},
      {"a line break typed", replaced(kBase, word, 0, "\n")},
      {"a line break deleted", replaced(kBase, brk, 1, " ")},
      {"a tab typed", replaced(kBase, mid, 0, "\t")},
      {"the text after a tab changed", replaced(kBase, tab + 1, 4, "without")},
      {"the long word changed", replaced(kBase, longword + 5, 0, "extra")},
      {"a word made bold", replaced(replaced(kBase, word + 5, 0, "*"), word, 0, "*")},
      {"a bold word made plain", kBase, replaced(replaced(kBase, word + 5, 0, "*"), word, 0, "*")},
      {"typed into a bold word", replaced(replaced(kBase, word + 5, 0, "x*"), word, 0, "*"),
       replaced(replaced(kBase, word + 5, 0, "*"), word, 0, "*")},
      {"a word repeated", replaced(kBase, word, 0, "words ")},
      {"everything deleted", ""},
      {"nothing changed", kBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SourceInline> before_content = content_of(c.before);
    const std::vector<SourceInline> now_content = content_of(c.now);
    InlineOutputs before;
    ItemSources before_sources;
    collect_inline_items(before_content, before, 0, 0, before_sources, nullptr);
    std::vector<FloatAnchorPos> anchors;
    Paragraph old_paragraph{before.items, {}, false};
    const BuiltLines first = build_lines_from(ctx, old_paragraph.line(), frame, anchors);

    std::vector<InlineItem> kept_items = before.items;
    ItemSources kept_sources = before_sources;
    ItemsReuse reuse{&kept_items, &kept_sources, std::nullopt};
    InlineOutputs now;
    ItemSources now_sources;
    collect_inline_items(now_content, now, 0, 0, now_sources, &reuse);
    ASSERT_TRUE(reuse.edit.has_value());

    CachedLines compared{LineInputs{}, before.items, first};
    CachedLines edited{LineInputs{}, {}, first};
    const std::optional<LineResume> by_comparing = resume_after_edit(compared, now.items);
    const std::optional<LineResume> by_edit = resume_after_edit(edited, now.items, *reuse.edit);
    ASSERT_EQ(by_edit.has_value(), by_comparing.has_value());
    if (by_edit) {
      EXPECT_EQ(by_edit->from_row, by_comparing->from_row);
      EXPECT_EQ(by_edit->old_tail_item, by_comparing->old_tail_item);
      EXPECT_EQ(by_edit->new_tail_item, by_comparing->new_tail_item);
      EXPECT_EQ(by_edit->char_shift, by_comparing->char_shift);
      EXPECT_EQ(by_edit->edited_word, by_comparing->edited_word);
      EXPECT_EQ(by_edit->edited_word_kept_bytes, by_comparing->edited_word_kept_bytes);
      EXPECT_EQ(by_edit->old.rows, by_comparing->old.rows);
    }

    // Through the line cache, as paragraph flow goes: kept, collected
    // again from the kept items, built from the kept rows.
    LineCache cache;
    cache.reuse = true;
    cache.edited_first = 3;  // the edited paragraph is the one kept
    cache.edited_end = 4;
    keep_paragraph_lines(
        cache, 3,
        paragraph_lines(cache, 3, ctx, old_paragraph.line(), frame, std::nullopt, std::nullopt, anchors),
        before.items, false, before_sources);
    ASSERT_TRUE(cache.by_para[3].has_value());
    ItemsReuse from_cache{&cache.by_para[3]->items, &cache.by_para[3]->sources, std::nullopt};
    InlineOutputs again;
    ItemSources again_sources;
    collect_inline_items(now_content, again, 0, 0, again_sources, &from_cache);
    ASSERT_TRUE(from_cache.edit.has_value());
    ASSERT_EQ(again.items, now.items);
    const Paragraph new_paragraph{again.items, {}, false};
    const ParagraphLines rebuilt = paragraph_lines(cache, 3, ctx, new_paragraph.line(), frame, std::nullopt,
                                                   std::nullopt, anchors, &*from_cache.edit);
    const BuiltLines fresh = build_lines_from(ctx, new_paragraph.line(), frame, anchors);
    EXPECT_EQ(rebuilt.lines.rows, fresh.rows);
    EXPECT_EQ(rebuilt.lines.starts, fresh.starts);
    if (c.now == c.before) {
      EXPECT_EQ(rebuilt.old.head, first.rows.size()) << "the kept rows were not taken whole";
    }
  }
}

// The first character of the rows that begin inside the long word.
std::vector<std::size_t> cuts_of(const BuiltLines& built) {
  std::vector<std::size_t> cuts;
  for (std::size_t r = 0; r < built.rows.size(); ++r) {
    if (!built.starts[r].clean) cuts.push_back(built.rows[r].first_char);
  }
  return cuts;
}

TEST(LineReuse, ALongWordTypedIntoIsCutAsAFreshBuildingCutsIt) {
  // A word of many rows with kerning pairs (AV, To, Wa, LT) edited again
  // and again, each edit built from the building before it: the rows the
  // edit left are taken over, the rest cut again, and every building is
  // what a fresh one gives, in this context and in one that never saw the
  // word (positions are the same sums whatever was kept).
  REQUIRE_LINE_FONT();
  Lines lines;
  Lines elsewhere;
  const LineContext ctx{lines.fonts, lines.default_tab_stop};
  const LineContext fresh_ctx{elsewhere.fonts, elsewhere.default_tab_stop};
  const LineFrame frame = layout_test::frame_of(4000);
  std::string word;
  for (int i = 0; i < 40; ++i) word += "AVATARToWaLTVAfly";
  const std::string head = "Some words before ";
  std::string text = head + word + " and a few words after it.";
  std::vector<FloatAnchorPos> anchors;
  Paragraph now{items_of(text), {}, false};
  BuiltLines built = build_lines_from(ctx, now.line(), frame, anchors);
  ASSERT_GT(cuts_of(built).size(), 10u);
  const std::size_t word_start = head.size();
  // Each edit: where (a function of the text and the current cuts), how
  // many bytes go, what comes.
  struct Edit {
    const char* name;
    std::function<std::size_t(const std::string&, const std::vector<std::size_t>&)> at;
    std::size_t count;
    std::string with;
    bool keeps_rows;  // rows of the word before the edit are taken over
  };
  const auto word_end = [&](const std::string& t) { return t.find(' ', word_start); };
  const auto cut = [](std::size_t k) {
    return [k](const std::string&, const std::vector<std::size_t>& cuts) { return cuts[k]; };
  };
  const auto before_cut = [](std::size_t k, std::size_t by) {
    return [k, by](const std::string&, const std::vector<std::size_t>& cuts) { return cuts[k] - by; };
  };
  const std::vector<Edit> edits = {
      {"a letter typed at the word's start", [&](auto&, auto&) { return word_start; }, 0, "x", false},
      {"a letter typed in its middle",
       [&](const std::string& t, auto&) { return (word_start + word_end(t)) / 2; }, 0, "q", true},
      {"a letter typed at its end", [&](const std::string& t, auto&) { return word_end(t); }, 0, "z", true},
      {"a letter typed where a row begins", cut(6), 0, "V", true},
      {"a letter typed just before a row begins", before_cut(6, 1), 0, "V", true},
      {"a kerning pair made across a row's start", cut(7), 1, "V", true},
      {"a kerning pair broken before a row's start", before_cut(8, 1), 1, "m", true},
      {"a row grown across its end", before_cut(5, 3), 0, "growinggrowinggrowinggrowing", true},
      {"deleted back over a row's start", before_cut(6, 5), 10, "", true},
      {"a dash typed before a row's end", before_cut(7, 4), 0, "-", true},
      // The shaped text stays the same ("-" either way); the cut before
      // the row does not.
      {"that dash made a soft hyphen", [](const std::string& t, auto&) { return t.find('-'); }, 1, "\u00AD",
       true},
      {"a combining mark on a row's last letter", cut(8), 0, "\u0301", true},
      {"the word's last letters deleted", [&](const std::string& t, auto&) { return word_end(t) - 3; }, 3, "",
       true},
      {"the word's first letter deleted", [&](auto&, auto&) { return word_start; }, 1, "", false},
  };
  std::vector<Edit> typing;
  for (int key = 0; key < 24; ++key) {
    typing.push_back({"typed on at a row's start, key by key", before_cut(4, 0), 0,
                      std::string(1, "AVTo"[key % 4]), true});
  }
  std::size_t taken = 0;
  std::size_t step = 0;
  for (const std::vector<Edit>* list : std::initializer_list<const std::vector<Edit>*>{&edits, &typing}) {
    for (const Edit& edit : *list) {
      const std::vector<std::size_t> cuts = cuts_of(built);
      ASSERT_GT(cuts.size(), 8u);
      const std::size_t at = edit.at(text, cuts);
      SCOPED_TRACE(testing::Message() << edit.name << " at " << at << " (step " << step++ << ")");
      text.replace(at, edit.count, edit.with);
      const Paragraph before = now;
      now = Paragraph{items_of(text), {}, false};
      CachedLines old{LineInputs{}, before.items, std::move(built)};
      std::optional<LineResume> resume = resume_after_edit(old, now.items);
      ASSERT_TRUE(resume.has_value());
      built = build_lines_from(ctx, now.line(), frame, anchors, &*resume);
      if (edit.keeps_rows) {
        EXPECT_GT(resume->taken_to, resume->taken_from) << "the word was cut again from its start";
      }
      taken += resume->taken_to - resume->taken_from;
      const BuiltLines fresh = build_lines_from(ctx, now.line(), frame, anchors);
      ASSERT_EQ(built.rows, fresh.rows);
      ASSERT_EQ(built.starts, fresh.starts);
      ASSERT_EQ(built.rows, build_lines_from(fresh_ctx, now.line(), frame, anchors).rows);
    }
  }
  EXPECT_GT(taken, 100u);
  EXPECT_TRUE(anchors.empty());
}

TEST(LineReuse, RowsKeptWhileTypingIntoALongWordAreTheOldRows) {
  // Typed into a long word past its first rows, through the line cache as
  // paragraph flow goes: the rows the building says it kept (their old
  // marks are then moved, not placed again) are the old rows of their
  // index, the one holding the word's first piece among them, and every
  // building is a fresh one's.
  REQUIRE_LINE_FONT();
  Lines lines;
  const LineContext ctx{lines.fonts, lines.default_tab_stop};
  const LineFrame frame = layout_test::frame_of(4000);
  std::string word;
  for (int i = 0; i < 30; ++i) word += "AVATARToWaLTVAfly";
  struct Case {
    const char* name;
    std::string head;
  };
  const std::vector<Case> cases = {
      {"the word starts the paragraph", ""},
      {"words before it on its first row", "Some words before "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.head + word + " and a few words after it to fill more rows.";
    const std::size_t typed_at = c.head.size() + word.size() - 20;
    std::vector<FloatAnchorPos> anchors;
    LineCache cache;
    cache.reuse = true;
    cache.edited_first = 3;
    cache.edited_end = 4;
    Paragraph now{items_of(text), {}, false};
    keep_paragraph_lines(
        cache, 3, paragraph_lines(cache, 3, ctx, now.line(), frame, std::nullopt, std::nullopt, anchors),
        now.items, false);
    for (int key = 0; key < 12; ++key) {
      SCOPED_TRACE(testing::Message() << "key " << key);
      ASSERT_TRUE(cache.by_para[3].has_value());
      const std::vector<LineRow> before = cache.by_para[3]->lines.rows;
      text.insert(typed_at + static_cast<std::size_t>(key), 1, "AVTo"[key % 4]);
      now = Paragraph{items_of(text), {}, false};
      ParagraphLines rebuilt =
          paragraph_lines(cache, 3, ctx, now.line(), frame, std::nullopt, std::nullopt, anchors);
      const BuiltLines fresh = build_lines_from(ctx, now.line(), frame, anchors);
      ASSERT_EQ(rebuilt.lines.rows, fresh.rows);
      ASSERT_EQ(rebuilt.lines.starts, fresh.starts);
      EXPECT_GT(rebuilt.old.head, 2u) << "the rows before the edit were not counted as kept";
      ASSERT_LE(rebuilt.old.head, before.size());
      for (std::size_t r = 0; r < rebuilt.old.head; ++r) {
        EXPECT_EQ(rebuilt.lines.rows[r], before[r]) << "row " << r << " counted as kept";
      }
      keep_paragraph_lines(cache, 3, std::move(rebuilt), now.items, false);
    }
  }
}

// A paragraph of some 1,300 characters, as typed into in the editor: plain
// words of varied length, so row breaks fall at many places.
std::string long_paragraph() {
  static constexpr std::string_view kWords[] = {
      "a",    "paragraph", "of",  "words",  "typed",   "in",    "the", "editor", "runs", "over",
      "many", "rows",      "and", "breaks", "between", "short", "or",  "longer", "ones", "where"};
  std::string text;
  for (std::size_t i = 0; text.size() < 1300; ++i) {
    if (!text.empty()) text += ' ';
    text += kWords[(i * 7 + i / 3) % std::size(kWords)];
  }
  return text;
}

// The old building of an edited paragraph, resumed at the edit, what it
// built, and a fresh building of the edited paragraph.
struct Resumed {
  LineResume resume;
  BuiltLines built;
  BuiltLines fresh;
};

// A long paragraph built once, then edited in many places, each edit
// resumed from that building.
class LongParagraphEdit : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LINE_FONT();
    first = build_lines_from(ctx, Paragraph{items_of(text), {}, false}.line(), frame, anchors);
    ASSERT_GT(first.rows.size(), 12u);
  }

  // The edit that gave `now`, resumed; whether the rows and row starts
  // built are a fresh building's.
  testing::AssertionResult resume_and_build(const std::string& now, Resumed& out) {
    const Paragraph old_para{items_of(text), {}, false};
    const Paragraph new_para{items_of(now), {}, false};
    CachedLines cached{LineInputs{}, old_para.items, first};
    auto resume = resume_after_edit(cached, new_para.items);
    if (!resume) return testing::AssertionFailure() << "nothing to resume";
    out.built = build_lines_from(ctx, new_para.line(), frame, anchors, &*resume);
    out.resume = std::move(*resume);
    out.fresh = build_lines_from(ctx, new_para.line(), frame, anchors);
    if (out.built.rows != out.fresh.rows) return testing::AssertionFailure() << "rows differ";
    if (out.built.starts != out.fresh.starts) return testing::AssertionFailure() << "row starts differ";
    return testing::AssertionSuccess();
  }

  Lines lines;
  LineContext ctx{lines.fonts, lines.default_tab_stop};
  LineFrame frame = layout_test::frame_of(4000);
  std::string text = long_paragraph();
  std::vector<FloatAnchorPos> anchors;
  BuiltLines first;
};

TEST_F(LongParagraphEdit, AShortenedWordPulledBackOntoTheRowBeforeIsBuiltAsAFreshBuildingBuildsIt) {
  // Each row's first word cut to its first letter: where it now fits at
  // the end of the row before, that row takes it back, so the building
  // must start there, not at the edited row.
  std::size_t pulled_back = 0;
  for (std::size_t r = 1; r + 1 < first.rows.size(); ++r) {
    const std::size_t at = first.rows[r].first_char;
    const std::size_t end = text.find(' ', at);
    if (end == std::string::npos || end - at < 2) continue;
    SCOPED_TRACE(testing::Message() << "first word of row " << r);
    Resumed run;
    ASSERT_TRUE(resume_and_build(replaced(text, at + 1, end - at - 1, ""), run));
    EXPECT_LT(run.resume.from_row, r) << "the row before the edit was not built again";
    if (run.fresh.rows[r - 1].end_char > first.rows[r - 1].end_char) {
      ++pulled_back;
      EXPECT_NE(run.built.rows[r - 1], first.rows[r - 1]);
    }
  }
  EXPECT_GT(pulled_back, 3u) << "too few edits pulled a word back: the case is not tried";
}

TEST_F(LongParagraphEdit, RowsAfterAnEditThatEndWhereOldRowsEndedAreJoinedNotBuilt) {
  // A letter typed into, or taken out of, a word in the middle of each
  // row: the building meets the old row breaks (shifted by the edit)
  // within a few rows, and takes the rest from the old building.
  std::size_t joined_soon = 0;
  std::size_t tried = 0;
  for (const bool typed : {true, false}) {
    for (std::size_t r = 1; r + 3 < first.rows.size(); ++r) {
      const std::size_t middle = (first.rows[r].first_char + first.rows[r].end_char) / 2;
      const std::size_t space = text.find(' ', middle);
      if (space == std::string::npos || space < 2 || text[space - 1] == ' ' || text[space - 2] == ' ')
        continue;
      SCOPED_TRACE(testing::Message() << (typed ? "typed into" : "taken out of") << " row " << r);
      Resumed run;
      ASSERT_TRUE(resume_and_build(
          typed ? replaced(text, space - 1, 0, "x") : replaced(text, space - 1, 1, ""), run));
      ++tried;
      if (!run.resume.joined_row) continue;
      EXPECT_EQ(run.resume.joined_row, run.resume.joined_old_row + run.fresh.rows.size() - first.rows.size());
      EXPECT_EQ(run.resume.char_shift, typed ? 1 : -1);
      if (*run.resume.joined_row <= r + 3) ++joined_soon;
    }
  }
  ASSERT_GT(tried, 16u);
  // Most one-letter edits move at most a word or two.
  EXPECT_GT(joined_soon * 4, tried * 3) << joined_soon << " of " << tried << " joined within three rows";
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

// The paragraph being flowed reads its entry in place and keeps its new
// lines into the same entry: a second reading before they are kept finds
// nothing to reuse, and what is kept replaces every part of the entry, so
// the next reading reuses exactly what a fresh building gives.
TEST(LineReuse, AnEntryReadInPlaceIsReusedOnlyAsKept) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const LineContext ctx{lines.fonts, lines.default_tab_stop};
  Paragraph before{items_of(kBase), {}, false};
  Paragraph after{items_of(replaced(kBase, kBase.find("sentence"), 1, "S")), {}, false};
  std::vector<FloatAnchorPos> anchors;
  const struct {
    const char* name;
    const Paragraph* kept;
    float kept_width;
    const Paragraph* now;
    float now_width;
  } cases[] = {
      {"the same again", &before, 4000, &before, 4000},
      {"an edit", &before, 4000, &after, 4000},
      {"another width", &before, 4000, &before, 2500},
      {"an edit at another width", &before, 2500, &after, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineCache cache;
    cache.reuse = true;
    cache.edited_first = 3;
    cache.edited_end = 4;
    const LineFrame kept_frame = layout_test::frame_of(c.kept_width);
    const LineFrame now_frame = layout_test::frame_of(c.now_width);
    keep_paragraph_lines(
        cache, 3,
        paragraph_lines(cache, 3, ctx, c.kept->line(), kept_frame, std::nullopt, std::nullopt, anchors),
        c.kept->items, false);
    const BuiltLines fresh = build_lines_from(ctx, c.now->line(), now_frame, anchors);

    // Read, not kept, then read again: the second reading builds afresh.
    ParagraphLines first =
        paragraph_lines(cache, 3, ctx, c.now->line(), now_frame, std::nullopt, std::nullopt, anchors);
    EXPECT_EQ(first.lines.rows, fresh.rows);
    const ParagraphLines second =
        paragraph_lines(cache, 3, ctx, c.now->line(), now_frame, std::nullopt, std::nullopt, anchors);
    EXPECT_EQ(second.lines.rows, fresh.rows);
    EXPECT_EQ(second.lines.starts, fresh.starts);
    if (c.kept_width == c.now_width) {
      EXPECT_EQ(second.old.head, 0u) << "rows taken by the first reading were reused";
    }

    // Kept, the entry is the new lines whole: read again, every row is
    // reused and equals a fresh building.
    keep_paragraph_lines(cache, 3, std::move(first), c.now->items, false);
    EXPECT_EQ(cache.held, 1u);
    ASSERT_TRUE(cache.by_para[3].has_value());
    EXPECT_EQ(cache.by_para[3]->items, c.now->items);
    EXPECT_EQ(cache.by_para[3]->inputs.width, now_frame.width);
    const ParagraphLines again =
        paragraph_lines(cache, 3, ctx, c.now->line(), now_frame, std::nullopt, std::nullopt, anchors);
    EXPECT_EQ(again.lines.rows, fresh.rows);
    EXPECT_EQ(again.lines.starts, fresh.starts);
    EXPECT_EQ(again.old.head, fresh.rows.size()) << "the kept rows were not taken whole";
  }
}

// The cache counts the paragraphs it holds lines for through every way an
// entry comes and goes, and a paragraph moved away from a page break has
// its lines released only while the cache holds more than the last full
// layout left: moving blocks never grows what is held, nor takes apart
// what a full layout would hold.
TEST(LineReuse, TheCacheCountsWhatItHoldsAndReleasesOnlyBeyondAFullLayout) {
  LineCache cache;
  const auto entries = [&cache] {
    return static_cast<std::size_t>(
        std::ranges::count_if(cache.by_para, [](const auto& entry) { return entry.has_value(); }));
  };
  const struct {
    const char* name;
    void (*apply)(LineCache&);
  } steps[] = {
      {"four kept",
       [](LineCache& c) {
         for (const std::uint64_t k : {0u, 1u, 2u, 5u}) c.put(k, CachedLines{});
       }},
      {"one kept again", [](LineCache& c) { c.put(1, CachedLines{}); }},
      {"one taken", [](LineCache& c) { EXPECT_TRUE(c.take(2).has_value()); }},
      {"none to take", [](LineCache& c) { EXPECT_FALSE(c.take(7).has_value()); }},
      {"one forgotten", [](LineCache& c) { c.forget(0); }},
      {"none to forget", [](LineCache& c) { c.forget(9); }},
      {"paragraphs added", [](LineCache& c) { c.shift(3, 2); }},  // 5 moves to 7
      {"one more kept", [](LineCache& c) { c.put(4, CachedLines{}); }},
      {"paragraphs removed with one", [](LineCache& c) { c.shift(6, -3); }},     // [3, 6) go, 7 to 4
      {"more removed than stand before", [](LineCache& c) { c.shift(1, -5); }},  // [0, 1) go
  };
  for (const auto& step : steps) {
    step.apply(cache);
    EXPECT_EQ(cache.held, entries()) << step.name;
  }
  ASSERT_EQ(entries(), 2u);  // keys 0 and 3

  cache.full_layout_done();
  cache.release(0);
  EXPECT_TRUE(cache.by_para[0].has_value()) << "released within what the full layout left";
  cache.put(6, CachedLines{});
  cache.release(0);
  EXPECT_FALSE(cache.by_para[0].has_value()) << "kept beyond what the full layout left";
  cache.release(3);
  EXPECT_TRUE(cache.by_para[3].has_value()) << "back within the bound";
  EXPECT_EQ(cache.held, entries());
}

// Which paragraphs' lines stay kept, over a run of layouts: a full layout
// keeps those near a page break; a relayout keeps those too and the ones
// its edit changed, until an edit changes others; keys move with the
// paragraphs added and removed before them.
TEST(LineReuse, ALayoutKeepsTheParagraphsNearAPageBreakAndThoseTheLastEditChanged) {
  struct Keep {
    std::uint64_t para;
    bool relayout;               // an incremental relayout (reuse on)
    std::uint64_t edited_first;  // its edit's paragraphs
    std::uint64_t edited_end;
    bool near_page_break;
  };
  struct Shift {
    std::uint64_t at;
    std::int64_t delta;
  };
  using Step = std::variant<Keep, Shift>;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::set<std::uint64_t> kept;
  };
  const Case cases[] = {
      {"a full layout keeps only what is near a page break",
       {Keep{1, false, 0, 0, false}, Keep{2, false, 0, 0, true}},
       {2}},
      {"a full layout does not keep a paragraph for an edit", {Keep{3, false, 3, 4, false}}, {}},
      {"a relayout keeps the paragraph its edit changed", {Keep{3, true, 3, 4, false}}, {3}},
      {"a relayout drops an unchanged paragraph it flowed",
       {Keep{5, false, 0, 0, true}, Keep{5, true, 3, 4, false}, Keep{6, true, 3, 4, false}},
       {}},
      {"a relayout keeps an unchanged paragraph near a page break", {Keep{5, true, 3, 4, true}}, {5}},
      {"the next key into the same paragraph keeps it",
       {Keep{3, true, 3, 4, false}, Keep{3, true, 3, 4, false}, Keep{3, true, 3, 4, false}},
       {3}},
      {"an edit of other paragraphs drops the earlier edited one",
       {Keep{3, true, 3, 4, false}, Keep{7, true, 7, 8, false}},
       {7}},
      {"an edit that flows no changed paragraph drops nothing",
       {Keep{3, true, 3, 4, false}, Keep{9, true, 7, 8, true}, Keep{10, true, 7, 8, false}},
       {3, 9}},
      {"an earlier edited paragraph near a page break stays",
       {Keep{3, true, 3, 4, true}, Keep{7, true, 7, 8, false}},
       {3, 7}},
      {"an earlier edited paragraph flowed near a page break since stays",
       {Keep{3, true, 3, 4, false}, Keep{3, true, 9, 10, true}, Keep{7, true, 7, 8, false}},
       {3, 7}},
      {"an edit of several paragraphs keeps them all",
       {Keep{3, true, 3, 6, false}, Keep{4, true, 3, 6, false}, Keep{5, true, 3, 6, false}},
       {3, 4, 5}},
      {"paragraphs added before the edited one move its key",
       {Keep{3, true, 3, 4, false}, Shift{2, 2}, Keep{8, true, 8, 9, false}},
       {8}},
      {"paragraphs removed before the edited one move its key",
       {Keep{5, true, 5, 6, false}, Shift{4, -2}, Keep{8, true, 8, 9, false}},
       {8}},
      {"the edited paragraph removed: the one taking its key stays",
       {Keep{5, true, 5, 6, false}, Keep{6, true, 5, 6, true}, Shift{6, -1}, Keep{9, true, 9, 10, false}},
       {5, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineCache cache;
    for (const Step& step : c.steps) {
      if (const auto* shift = std::get_if<Shift>(&step)) {
        cache.shift(shift->at, shift->delta);
        continue;
      }
      const Keep& keep = std::get<Keep>(step);
      cache.reuse = keep.relayout;
      cache.edited_first = keep.edited_first;
      cache.edited_end = keep.edited_end;
      if (keep.relayout) cache.take(keep.para);  // as flowing it does
      keep_paragraph_lines(cache, keep.para, ParagraphLines{BuiltLines{}, LineInputs{}}, {},
                           keep.near_page_break);
    }
    std::set<std::uint64_t> kept;
    for (std::uint64_t key = 0; key < cache.by_para.size(); ++key) {
      if (cache.by_para[key]) kept.insert(key);
    }
    EXPECT_EQ(kept, c.kept);
  }
}

std::set<std::uint64_t> kept_keys(const LineCache& cache) {
  std::set<std::uint64_t> kept;
  for (std::uint64_t key = 0; key < cache.by_para.size(); ++key) {
    if (cache.by_para[key]) kept.insert(key);
  }
  return kept;
}

// Relayouts of a long document, some stopped at a page limit and finished a
// page at a time (every paragraph of the stale stretch flowed again): after
// each, the kept lines are those a full layout keeps, those kept before the
// pass (paragraphs it moved or did not reach) and the edited paragraph's,
// which is always kept.
TEST(LineReuse, ARelayoutKeepsWhatAFullLayoutKeepsAndTheEditedParagraph) {
  using Edit = bool (*)(velm_doc::Doc&);
  struct Pass {
    Edit edit;
    std::uint64_t edited;
    std::uint64_t page_limit;
  };
  struct Case {
    const char* name;
    std::vector<Pass> passes;
  };
  const Case cases[] = {
      {"lines gained, the pass stopped at a page limit",
       {{[](velm_doc::Doc& d) { return velm_doc::insert_text(d, 2, 5, std::string(300, 'g')); }, 2, 1}}},
      {"keys typed into one paragraph",
       {{[](velm_doc::Doc& d) { return velm_doc::insert_text(d, 30, 3, "x"); }, 30, 2},
        {[](velm_doc::Doc& d) { return velm_doc::insert_text(d, 30, 4, "y"); }, 30, 2},
        {[](velm_doc::Doc& d) { return velm_doc::insert_text(d, 30, 5, std::string(120, 'z')); }, 30, 2}}},
      {"bold on one paragraph, then on another",
       {{[](velm_doc::Doc& d) {
           velm_doc::RunMarks marks;
           marks.bold = velm_doc::Toggle::On;
           return velm_doc::set_range_marks(d, velm_doc::TextPos{10, 0}, velm_doc::TextPos{10, 30}, marks);
         },
         10, 3},
        {[](velm_doc::Doc& d) {
           velm_doc::RunMarks marks;
           marks.bold = velm_doc::Toggle::On;
           return velm_doc::set_range_marks(d, velm_doc::TextPos{50, 0}, velm_doc::TextPos{50, 30}, marks);
         },
         50, 5}}},
  };
  std::string body;
  for (int i = 0; i < 200; ++i) {
    body +=
        layout_test::paragraph("Paragraph " + std::to_string(i) +
                               " with enough words to wrap onto a second line of the page, more or less.");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = velm_doc::doc_from_xml("<w:document " + std::string(layout_test::kWordNamespaceDecl) +
                                      "><w:body>" + body + "</w:body></w:document>");
    ASSERT_TRUE(doc);
    LayoutContext ctx = layout_test::context();
    DocBlocks blocks = doc_blocks(*doc);
    DocLayout layout = layout_doc_blocks(ctx, *doc, blocks, {}, std::nullopt);
    ASSERT_GT(layout.pages.size(), 8u);
    std::vector<std::size_t> stale;
    const auto check = [&](std::uint64_t edited, const std::set<std::uint64_t>& before,
                           std::string_view when) {
      LayoutContext fresh = layout_test::context();
      layout_document(fresh, *doc, {}, std::nullopt);
      const std::set<std::uint64_t> full = kept_keys(fresh.line_cache);
      const std::set<std::uint64_t> now = kept_keys(ctx.line_cache);
      EXPECT_TRUE(now.contains(edited)) << when << ": the edited paragraph's lines were dropped";
      for (const std::uint64_t key : now) {
        EXPECT_TRUE(key == edited || full.contains(key) || before.contains(key))
            << when << ": paragraph " << key << " kept, neither edited, near a page break nor kept before";
      }
    };
    for (std::size_t e = 0; e < c.passes.size(); ++e) {
      const Pass& pass = c.passes[e];
      ASSERT_TRUE(pass.edit(*doc));
      std::set<std::uint64_t> before = kept_keys(ctx.line_cache);
      DocRelayout result = relayout_document(ctx, *doc, std::move(layout), blocks, {}, std::nullopt,
                                             RelayoutReach{pass.page_limit, stale});
      ASSERT_FALSE(result.full);
      stale = result.stale_blocks;
      layout = std::move(result.layout);
      check(pass.edited, before, "edit " + std::to_string(e));
      // The stale stretch finished a page at a time.
      for (int step = 0; !stale.empty() && step < 200; ++step) {
        before = kept_keys(ctx.line_cache);
        const std::uint64_t from = layout.blocks[stale.front()].geometry.page;
        DocRelayout more = relayout_document(ctx, *doc, std::move(layout), blocks, {}, std::nullopt,
                                             RelayoutReach{from + 1, stale});
        ASSERT_FALSE(more.full);
        stale = more.stale_blocks;
        layout = std::move(more.layout);
        check(pass.edited, before, "edit " + std::to_string(e) + " step " + std::to_string(step));
      }
      ASSERT_TRUE(stale.empty());
    }
  }
}

// Which rare piece kinds a paragraph's rows hold, wherever in them the
// piece stands.
TEST(LineReuse, RowsHoldTheRarePieceKindsTheyHold) {
  const auto piece_with = [](std::variant<std::monostate, RowImage, RowCheckBox> object) {
    RowPiece piece;
    piece.text = "w";
    piece.object = object;
    return piece;
  };
  const RowPiece plain = piece_with(std::monostate{});
  const RowPiece image = piece_with(RowImage{4, 100, 100});
  const RowPiece check_box = piece_with(RowCheckBox{2, false});
  const auto rows_of = [](std::vector<std::vector<RowPiece>> pieces) {
    std::vector<LineRow> rows(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) rows[i].pieces = std::move(pieces[i]);
    return rows;
  };
  struct Case {
    const char* name;
    std::vector<LineRow> rows;
    RowsHold hold;
  };
  const std::vector<Case> cases = {
      {"no rows", {}, {}},
      {"plain words only", rows_of({{plain, plain}, {plain}}), {}},
      {"a picture in the last row", rows_of({{plain}, {plain, image}}), {true, false}},
      {"a check box in the first row", rows_of({{check_box, plain}, {plain}}), {false, true}},
      {"both, in one row", rows_of({{plain}, {image, plain, check_box}}), {true, true}},
      {"an empty row between", rows_of({{plain}, {}, {check_box}}), {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rows_hold(c.rows), c.hold);
  }
}

}  // namespace
