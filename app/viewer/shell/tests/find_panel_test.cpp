// The find host's rows, groups and counts, and the find panel around it:
// the debounced search on a fake clock, a newer search replacing a running
// one, stepping through hits, the replace actions with their report and
// their one undo step, the fields' length limits and Ctrl+F.

#include "viewer/shell/find_panel.hpp"

#include "viewer/shell/chrome_session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <velm_doc/hf_parts.hpp>

#include "open_body.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/window_events.hpp"

namespace viewer::shell {
namespace {

using doc_state::TextPos;
using doc_state_test::para;
using dozu_du::FindKind;

// Every time in these tests is an offset from this fixed instant and is passed in by hand, so no
// test waits for the real clock.
const Instant kStart = Instant{} + std::chrono::hours(2);
Instant at_ms(int ms) { return kStart + std::chrono::milliseconds(ms); }

// A paragraph of its own that holds nothing but the break. It takes a paragraph index: in a body
// of one text, a break and two texts, the last text is paragraph 3.
std::string page_break() { return R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)"; }

std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Gives the whole header part, not just its text. The replace-all test compares the stored part
// with this string, so a replacement must leave the markup around the text byte for byte as it
// was.
std::string header_xml(std::string_view text) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)") +
         para(text) + "</w:hdr>";
}

// The relationship target is relative to the word folder, so "header1.xml" there and
// "word/header1.xml" in the package name the same part. Change both together.
std::unique_ptr<DocState> open_with_header(std::string body, std::string header) {
  doc_state_test::Package package;
  package.body = std::move(body);
  package.rels.push_back({"rIdH1", "header", "header1.xml"});
  package.add("word/header1.xml", header_xml(header));
  return doc_state_test::open_bytes(package.bytes());
}

// Counts the rows actually built, folded groups included. The groups pointer is dereferenced
// unchecked, so the panel must come from a search that filled it.
std::size_t row_count(const ui::FindPanelState& content) {
  std::size_t rows = 0;
  for (const ui::FindResultGroup& group : *content.groups) rows += group.rows.size();
  return rows;
}

velm_find::FindQuery query(std::string needle) { return velm_find::FindQuery{std::move(needle)}; }

TEST(FindHost, SixThousandHitsGiveFiveThousandRows) {
  // Two paragraphs of 3000 matches each go past the row limit. The limit cuts only the rows: the
  // hit list and the total still hold all 6000.
  auto state = doc_state_test::open_body(para(repeat("ab ", 3000)) + para(repeat("ab ", 3000)));
  ASSERT_TRUE(state);
  const FindHostResult found = find_host_search({}, *state, query("ab"), ui::FindScope::All, std::nullopt);
  ASSERT_TRUE(found.hits);
  EXPECT_EQ(found.hits->hits.size(), 6000u);
  EXPECT_EQ(row_count(found.panel), kMaxFindRows);
  // This is the number of rows shown, not the 1000 left out.
  EXPECT_EQ(found.panel.capped, 5000u);
  EXPECT_EQ(found.panel.total, 6000u);
  EXPECT_TRUE(found.panel.has_body_hits);
}

TEST(FindHost, ContextOfTwentyFourCharsAndEmptyNeedles) {
  // Longer than the 24 characters of context on each side, so both ends get cut: the text before
  // keeps its last 24 (from index 8) and the text after its first 24.
  const std::string left = "0123456789abcdefghijklmnopqrstuv";  // 32 chars
  auto state =
      doc_state_test::open_body(para("needle first") + para(left + "needle" + left) + para("ăâ needle"));
  ASSERT_TRUE(state);
  const FindHostResult found =
      find_host_search({}, *state, query("needle"), ui::FindScope::All, std::nullopt);
  ASSERT_EQ(found.panel.groups->size(), 1u);
  const std::vector<ui::FindResultRow>& rows = (*found.panel.groups)[0].rows;
  ASSERT_EQ(rows.size(), 3u);
  // Context stops at the paragraph's edges. A match at the start has nothing before it, and the
  // text after it does not run on into the next paragraph.
  EXPECT_EQ(rows[0].before, "");
  EXPECT_EQ(rows[0].match_text, "needle");
  EXPECT_EQ(rows[0].after, " first");
  EXPECT_EQ(rows[1].before, left.substr(8));
  EXPECT_EQ(rows[1].after, left.substr(0, 24));
  EXPECT_EQ(rows[2].before, "ăâ ") << "chars, not bytes";
  // The id is the hit's place in the search order, counted from 0 across paragraphs.
  EXPECT_EQ(rows[2].id, 2u);

  // An empty needle gives no hits object at all, which is not the same as a search that ran and
  // found nothing.
  EXPECT_FALSE(find_host_search({}, *state, query(""), ui::FindScope::All, std::nullopt).hits);
}

// Ids and display order differ here. Body hits are numbered first, 0 to 2, and the header hit gets
// 3, but rows are grouped by page, so the header row stands on page 1 ahead of the body rows of
// page 2.
TEST(FindHost, GroupsByPageWithHeadersOnPageOneAndKeptFolding) {
  auto state = open_with_header(para("cat one") + page_break() + para("cat two") + para("cat three"),
                                "cat in the header");
  ASSERT_TRUE(state);
  ASSERT_GE(state->layout.pages.size(), 2u);
  FindHostResult found = find_host_search({}, *state, query("cat"), ui::FindScope::All, std::nullopt);
  ASSERT_EQ(found.panel.groups->size(), 2u);
  const ui::FindResultGroup& first = (*found.panel.groups)[0];
  EXPECT_EQ(first.page, 1u);
  ASSERT_EQ(first.rows.size(), 2u);
  EXPECT_FALSE(first.rows[0].read_only);
  EXPECT_TRUE(first.rows[1].read_only) << "header rows after the body rows of page 1";
  // Finding the prefix at position 0 makes this a "starts with" test: a header row's context opens
  // with the name of its part.
  EXPECT_EQ(first.rows[1].before.rfind("word/header1.xml: ", 0), 0u) << first.rows[1].before;
  EXPECT_EQ(first.rows[1].id, 3u) << "after the three body hits";
  EXPECT_EQ((*found.panel.groups)[1].page, 2u);
  EXPECT_EQ((*found.panel.groups)[1].rows.size(), 2u);
  EXPECT_EQ(found.panel.total, 4u);
  EXPECT_EQ(found.panel.hf_count, 1u);

  // Page 2 folded: the next search keeps it folded.
  ui::FindGroups folded = *found.panel.groups;
  // The groups are shared as const, so folding means changing a copy and putting a new pointer in
  // the panel. The next search reads the folding from the panel passed as its first argument; the
  // calls that pass {} start with none.
  folded[1].expanded = false;
  found.panel.groups = std::make_shared<const ui::FindGroups>(std::move(folded));
  const FindHostResult again = find_host_search(found.panel, *state, query("cat"), ui::FindScope::All, {});
  EXPECT_TRUE((*again.panel.groups)[0].expanded);
  EXPECT_FALSE((*again.panel.groups)[1].expanded);

  const FindHostResult no_hf =
      find_host_search({}, *state, query("cat"), ui::FindScope::NoHeadersFooters, std::nullopt);
  EXPECT_EQ(no_hf.panel.total, 3u);
  EXPECT_EQ(no_hf.panel.hf_count, 0u);

  // The last paragraph is "cat three", 9 characters, so the range 0 to 9 covers it whole and
  // leaves one of the three body hits.
  const std::size_t last = velm_doc::para_count(*state->doc) - 1;
  const FindHostResult in_selection = find_host_search({}, *state, query("cat"), ui::FindScope::Selection,
                                                       std::pair{TextPos{last, 0}, TextPos{last, 9}});
  EXPECT_EQ(in_selection.hits->hits.size(), 1u) << "the selection limits the body";
  EXPECT_EQ(in_selection.panel.hf_count, 1u) << "but not the headers";
}

// Holds one application with a fake window. Tests reach a search in two ways: through the field
// and its deadline, with times they choose, or directly through search(), which skips the pause.
class FindPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Notices are compared with the English strings, so the language must not depend on an earlier
    // test.
    i18n::set_current_lang(i18n::Lang::En);
    app.frame.window = window;
  }
  // A failed ASSERT in a helper returns from the helper only; the test that called it goes on.
  void open(std::string body) { ASSERT_TRUE(testing::put_body(app, std::move(body))); }
  // Replaces the field's whole text, so a caller passes everything typed so far and not just the
  // new key. The edit is made on a copy, and edit_find_field is what puts it in the panel and sets
  // the deadline.
  void type_needle(std::string text, Instant now) {
    refresh_find_hits(app.session, app.chrome);
    dedi_rareravu::LineEdit field = find_panel(app.chrome).view.find_edit;
    dedi_rareravu::textline_replace_range(field, 0, static_cast<std::uint32_t>(field.text.size()), text);
    edit_find_field(app, FindKind::FindField, std::move(field), now);
  }
  void search(std::string needle) {
    refresh_find_hits(app.session, app.chrome);  // the panel takes the open document first
    // Sets the query directly and leaves the text of the find field alone.
    find_panel(app.chrome).view.query.needle = std::move(needle);
    run_find_now(app);
    await_find_search(app);
    EXPECT_TRUE(find_panel(app.chrome).hits) << "searched";
  }
  // A missing paragraph reads as "?", so the comparison fails instead of the test crashing.
  std::string para_text(std::size_t index) const {
    return velm_doc::para_text(*app.session.doc->doc, index).value_or("?");
  }

  AppState app;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(900, 700, 1.0f);
};

// A search is due 200 ms after the latest key, but no later than 600 ms after the first key not
// yet searched. With keys every 100 ms up to 1000, the first is due at 600; the next wait starts
// at 700 and could last to 1300, but the last key ends it at 1200.
TEST_F(FindPanelTest, TypingSearchesAfterAPauseAndAtLeastEverySixHundredMs) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // ms of each keystroke
    std::vector<int> searches;
  };
  const Case cases[] = {
      {"three keys 100 ms apart", {0, 100, 200}, {400}},
      {"one key", {0}, {200}},
      {"a key every 100 ms for one second",
       {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000},
       {600, 1200}},
      {"two bursts", {0, 50, 1000, 1050}, {250, 1250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState fresh;
    std::swap(app.frame.window, fresh.frame.window);
    // The cases share one application, so the panel is dropped to keep a needle or deadline of the
    // last case out of this one.
    app.chrome.find.reset();
    open(para("x"));
    std::vector<int> searches;
    std::size_t next_key = 0;
    // Every key and every expected search falls on a multiple of 50, so the steps meet each
    // exactly. Running on to 3000 catches a search too many.
    for (int ms = 0; ms <= 3000; ms += 50) {
      if (next_key < c.keys.size() && c.keys[next_key] == ms) {
        // The nth key makes the text n letters long, so each key is a real change. Keys come
        // before the deadline check, so a key at 600 is part of the search run at 600.
        type_needle(repeat("x", next_key + 1), at_ms(ms));
        ++next_key;
      }
      if (find_deadline(app.chrome) && at_ms(ms) >= *find_deadline(app.chrome)) {
        ASSERT_TRUE(find_idle_turn(app, at_ms(ms)));
        searches.push_back(ms);
      }
      EXPECT_FALSE(find_deadline(app.chrome) && *find_deadline(app.chrome) <= at_ms(ms))
          << "no search is left overdue";
    }
    EXPECT_EQ(searches, c.searches);
    std::swap(app.frame.window, fresh.frame.window);
  }
}

TEST_F(FindPanelTest, TheReplacementFieldNeverSearchesAndFieldsHaveLimits) {
  open(para("x"));
  dedi_rareravu::LineEdit field = find_panel(app.chrome).view.replace_edit;
  dedi_rareravu::textline_insert_text(field, "new");
  edit_find_field(app, FindKind::ReplaceField, std::move(field), at_ms(0));
  EXPECT_EQ(find_panel(app.chrome).view.replacement, "new");
  EXPECT_FALSE(find_deadline(app.chrome));

  type_needle(repeat("n", 300), at_ms(0));
  EXPECT_EQ(find_panel(app.chrome).view.find_edit.text.size(), ui::kFindFieldMaxChars);
  EXPECT_EQ(find_panel(app.chrome).view.query.needle.size(), ui::kFindFieldMaxChars);
  // This copy never goes through edit_find_field, so the cut to the limit happens in the field's
  // own insert.
  dedi_rareravu::LineEdit replace = find_panel(app.chrome).view.replace_edit;
  dedi_rareravu::textline_insert_text(replace, repeat("r", 2000));
  EXPECT_EQ(replace.text.size(), ui::kReplaceFieldMaxChars);

  // Four typed characters become a needle of three, the caret and t turning into one tab.
  type_needle("a^tb", at_ms(100));
  EXPECT_EQ(find_panel(app.chrome).view.query.needle, "a\tb") << "caret escapes expanded";
}

TEST_F(FindPanelTest, ANewerSearchReplacesTheRunningOneAndEditsRestartIt) {
  open(para("apple banana apple") + para("banana"));
  find_panel(app.chrome).view.query.needle = "apple";
  run_find_now(app);
  find_panel(app.chrome).view.query.needle = "banana";
  run_find_now(app);  // the apple search is dropped unfinished or not
  await_find_search(app);
  ASSERT_TRUE(find_panel(app.chrome).hits);
  EXPECT_EQ(find_panel(app.chrome).hits->hits.size(), 2u);
  // Paragraph 0, characters 6 up to but not including 12: "apple " takes the first six.
  EXPECT_EQ(find_panel(app.chrome).hits->hits[0], (velm_doc::FindHit{0, 6, 12}));
  EXPECT_FALSE(find_panel(app.chrome).view.searching);

  // The document changed while a search ran: its hits are not shown.
  find_panel(app.chrome).view.query.needle = "apple";
  run_find_now(app);
  app.session.doc->caret = TextPos{0, 0};
  // Typing moves the document to a new revision while the search for the old one is pending. The
  // result must carry the new revision and count the added word, three hits instead of two.
  ASSERT_TRUE(doc_state::type_text(*app.session.doc, "apple "));
  doc_state::relayout(*app.session.doc);
  await_find_search(app);
  ASSERT_TRUE(find_panel(app.chrome).hits);
  EXPECT_EQ(find_panel(app.chrome).hits->revision, app.session.doc->revision());
  EXPECT_EQ(find_panel(app.chrome).hits->hits.size(), 3u);
}

TEST_F(FindPanelTest, EnterStepsThroughTheHitsAndWraps) {
  open(para("cat dog cat") + para("cat"));
  open_find_panel(app);
  search("cat");
  ASSERT_EQ(focused_find_field(app.chrome), FindKind::FindField);
  // With no selection this gives two default positions, an empty range that equals none of the
  // expected ones.
  const auto selection = [&] {
    const auto range = doc_state::text_range(*app.session.doc);
    return range ? std::pair{range->first, range->second} : std::pair{TextPos{}, TextPos{}};
  };
  EXPECT_TRUE(find_field_key(app, KeyPressed{Key::Enter}, at_ms(0)));
  EXPECT_EQ(find_panel(app.chrome).view.active_hit, 0u);
  EXPECT_EQ(selection(), (std::pair{TextPos{0, 0}, TextPos{0, 3}}));
  // The key handler takes Shift from the frame's modifiers, not from the key event, so they must
  // be set before the call and cleared after it.
  app.frame.modifiers = kModShift;
  find_field_key(app, KeyPressed{Key::Enter}, at_ms(0));
  EXPECT_EQ(find_panel(app.chrome).view.active_hit, 2u) << "Shift+Enter from the first wraps to the last";
  EXPECT_EQ(selection(), (std::pair{TextPos{1, 0}, TextPos{1, 3}}));
  app.frame.modifiers = 0;
  find_field_key(app, KeyPressed{Key::Enter}, at_ms(0));
  EXPECT_EQ(find_panel(app.chrome).view.active_hit, 0u) << "Enter at the last wraps to the first";

  find_panel(app.chrome).view.active_hit.reset();
  app.frame.modifiers = kModShift;
  find_field_key(app, KeyPressed{Key::Enter}, at_ms(0));
  EXPECT_EQ(find_panel(app.chrome).view.active_hit, 2u) << "Shift+Enter with no current hit: the last";
  app.frame.modifiers = 0;
  EXPECT_TRUE(find_field_key(app, KeyPressed{Key::Escape}, at_ms(0)));
  EXPECT_FALSE(focused_find_field(app.chrome));
}

// In the first case 3 body and 2 header replacements make 5 replaced, and the 5 given hits plus 2
// and 1 for the headers make a total of 8. The second case has header replacements alone.
TEST_F(FindPanelTest, TheReportCountsHeadersAndFooters) {
  struct Case {
    std::size_t given;
    velm_doc::ReplaceReport report;
    ui::ReplaceCounts counts;
  };
  const Case cases[] = {
      {5, {{3, 2}, 2, 1}, {5, 8}},
      {0, {{0, 0}, 2, 0}, {2, 2}},
      {4, {{4, 0}, 0, 0}, {4, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_report_counts(c.given, c.report), c.counts);
}

TEST_F(FindPanelTest, ReplaceAllSkipsExcludedHitsReachesHeadersAndUndoesInOneStep) {
  ASSERT_TRUE(testing::put_document(app, open_with_header(para("cat cat") + para("Cat"), "cat header")));
  open_find_panel(app);
  search("cat");
  ASSERT_EQ(find_panel(app.chrome).hits->hits.size(), 3u);
  // Excludes the second "cat" of the first paragraph by its hit index, counted from 0.
  ASSERT_TRUE(find_element_press(app, {FindKind::ExcludeHit, 1}, std::nullopt, at_ms(0)));
  find_panel(app.chrome).view.keep_case = true;
  const std::optional<ReplaceTally> tally =
      replace_all_hits(app, "dog", true, find_panel(app.chrome).view.excluded);
  ASSERT_TRUE(tally);
  // The tally counts the body only. The panel's report adds the header's replacement, giving 3,
  // and the excluded hit is in neither of its numbers.
  EXPECT_EQ(tally->replaced, 2u);
  EXPECT_EQ(para_text(0), "dog cat");
  EXPECT_EQ(para_text(1), "Dog") << "keep case";
  EXPECT_EQ(*velm_doc::hf_part_get(*app.session.doc->doc, "word/header1.xml"), header_xml("dog header"));
  EXPECT_EQ(find_panel(app.chrome).view.replaced, (ui::ReplaceCounts{3, 3}));
  const std::string summary = fmt::format("{}/{}", find_panel(app.chrome).view.replaced->replaced,
                                          find_panel(app.chrome).view.replaced->total);
  EXPECT_EQ(summary, "3/3");
  await_find_search(app);
  EXPECT_EQ(find_panel(app.chrome).view.replaced, (ui::ReplaceCounts{3, 3}))
      << "the search after it keeps the report";
  EXPECT_EQ(find_panel(app.chrome).hits->hits.size(), 1u) << "searched again: one cat left";

  // A single undo must bring back both paragraphs and the header part, though the header is stored
  // outside the body.
  ASSERT_TRUE(doc_state::undo_or_redo(*app.session.doc, false));
  EXPECT_EQ(para_text(0), "cat cat");
  EXPECT_EQ(para_text(1), "Cat");
  EXPECT_EQ(*velm_doc::hf_part_get(*app.session.doc->doc, "word/header1.xml"), header_xml("cat header"));
}

TEST_F(FindPanelTest, ReplacingAfterAnEditIsRefusedAsStaleAndSearchesAgain) {
  open(para("cat cat"));
  search("cat");
  // The caret is at the end of "cat cat", so the typed "!" moves no hit. The replacement is
  // refused all the same, because any edit makes the hits stale.
  app.session.doc->caret = TextPos{0, 7};
  ASSERT_TRUE(doc_state::type_text(*app.session.doc, "!"));
  EXPECT_FALSE(replace_one_hit(app, 0, "dog", false));
  ASSERT_EQ(app.chrome.notices.size(), 1u);
  EXPECT_EQ(app.chrome.notices[0], i18n::strings_for(i18n::Lang::En).find.refused_stale);
  EXPECT_TRUE(find_panel(app.chrome).search) << "a new search runs";
  await_find_search(app);
  EXPECT_TRUE(replace_one_hit(app, 1, "dog", false));
  EXPECT_EQ(para_text(0), "cat dog!");
}

TEST_F(FindPanelTest, CtrlFOpensThePanelAndTypingSchedulesTheSearch) {
  open(para("find me here"));
  app.frame.modifiers = kModCtrl;
  on_window_event(app, KeyPressed{Key::Character, U'f'}, at_ms(0));
  app.frame.modifiers = 0;
  EXPECT_TRUE(app.chrome.ui.find_tab_shown);
  EXPECT_TRUE(chrome_session(app.chrome, app.prefs).left.visible) << "the left sidebar shows the panel";
  EXPECT_EQ(chrome_session(app.chrome, app.prefs).left_tab, 2) << "on its find tab";
  ASSERT_EQ(focused_find_field(app.chrome), FindKind::FindField);
  // Committed at 10 ms, so the search is due at 210, the time given to the idle turn below.
  on_window_event(app, TextCommitted{"me"}, at_ms(10));
  EXPECT_EQ(find_panel(app.chrome).view.find_edit.text, "me");
  EXPECT_EQ(velm_doc::para_text(*app.session.doc->doc, 0), "find me here")
      << "typed into the field, not the page";
  ASSERT_TRUE(find_deadline(app.chrome));
  EXPECT_TRUE(find_idle_turn(app, at_ms(210)));
  await_find_search(app);
  ASSERT_TRUE(find_panel(app.chrome).hits);
  EXPECT_EQ(find_panel(app.chrome).hits->hits, (std::vector<velm_doc::FindHit>{{0, 5, 7}}));

  // Another document: the panel starts afresh.
  open(para("other"));
  // The panel notices the change of document here, and drops the old needle and hits.
  refresh_find_hits(app.session, app.chrome);
  EXPECT_EQ(find_panel(app.chrome).view.query.needle, "");
  EXPECT_FALSE(find_panel(app.chrome).hits);
}

}  // namespace
}  // namespace viewer::shell
