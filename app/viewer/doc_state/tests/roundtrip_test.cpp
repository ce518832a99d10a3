// Every edit these commands make is saved and read back, and undone: the
// saved package then equals the original file byte for byte.

#include <gtest/gtest.h>

#include <functional>

#include <velm_doc/para_props.hpp>

#include "fixture.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_bytes;
using doc_state_test::Package;
using doc_state_test::para;
using doc_state_test::save_bytes;
using doc_state_test::table;
using doc_state_test::text_of;

// Paragraphs: 0 "alpha beta", 1 "gamma", 2..5 cells a b c d, 6 "omega".
Package fixture() {
  // The styles part defines only Normal, so the heading edit below has to add a style. Paragraph
  // indexes run on through the table cells, row by row, which the edits rely on when they name a
  // cell by its paragraph.
  Package package;
  package.body = para("alpha beta") + para("gamma") + table({{"a", "b"}, {"c", "d"}}) + para("omega");
  package.rels = {{"rId1", "styles", "styles.xml"}};
  package.add(
      "word/styles.xml",
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>)");
  return package;
}

// Writes the selection straight into the state: the anchor is the fixed end and the caret the
// moving one, so the caret has to be set as well.
void select(DocState& state, TextPos anchor, TextPos caret) {
  state.selection = TextSelection{anchor};
  state.caret = caret;
}

velm_doc::RunMarks bold() {
  velm_doc::RunMarks marks;
  marks.bold = velm_doc::Toggle::On;
  return marks;
}

// Replaces the state's selection to ask for its format, so call it only where the selection no
// longer matters. A missing summary counts as not bold, and a partly bold range does too.
bool all_bold_over(DocState& state, TextPos from, TextPos to) {
  select(state, from, to);
  const auto summary = selection_format_state(state);
  return summary && summary->bold == velm_doc::MarkState::All;
}

// One edit and its proof. The first function changes a freshly opened state and returns whether
// the edit took effect; the second looks only at the document read back from the saved bytes.
struct Edit {
  const char* name;
  std::function<bool(DocState&)> run;
  std::function<void(DocState&)> check;  // on the reopened document
};

// For each edit: open the original, edit, save, reopen and check, then undo in the first state and
// save again. Comparing bytes after the undo catches leftovers that a comparison of text would
// miss, such as an added style.
TEST(RoundTrip, EveryEditSavesReopensAndUndoes) {
  const Edit edits[] = {
      {"typing",
       [](DocState& s) {
         s.caret = {1, 5};
         return type_text(s, " delta");
       },
       [](DocState& s) { EXPECT_EQ(text_of(s, 1), "gamma delta"); }},
      {"typing with pending bold",
       [](DocState& s) {
         s.caret = {1, 0};
         // With no range selected the mark waits for the next typed text, so it must be applied
         // before the typing. Only the new "B" becomes bold.
         return apply_mark_to_selection(s, bold()) && type_text(s, "B");
       },
       [](DocState& s) {
         EXPECT_EQ(text_of(s, 1), "Bgamma");
         EXPECT_TRUE(all_bold_over(s, {1, 0}, {1, 1}));
       }},
      {"bold on a range",
       [](DocState& s) {
         select(s, {0, 0}, {0, 5});
         return apply_mark_to_selection(s, bold());
       },
       [](DocState& s) {
         EXPECT_TRUE(all_bold_over(s, {0, 0}, {0, 5}));
       }},
      {"alignment",
       [](DocState& s) {
         s.caret = {0, 2};
         return apply_alignment(s, velm_wml::Justify::End);
       },
       [](DocState& s) { EXPECT_EQ(velm_doc::para_props_at(*s.doc, 0)->align, velm_wml::Justify::End); }},
      {"left indent",
       [](DocState& s) {
         // The selection only reaches into paragraph 1, and the check reads the indent there, so
         // the edit has to cover each paragraph it touches and not just the first.
         select(s, {0, 0}, {1, 1});
         velm_doc::ParaPropsEdit change;
         change.left = 720;
         return apply_para_format_to_selection(s, change);
       },
       [](DocState& s) { EXPECT_FLOAT_EQ(paragraph_ruler_marks(s, 1, 9000)->left, 720); }},
      {"heading style the styles part lacks",
       [](DocState& s) {
         s.caret = {1, 0};
         velm_doc::ParaPropsEdit change;
         change.style_edit = velm_doc::StyleEdit{velm_doc::StyleEdit::Kind::Heading, 1};
         if (!apply_para_format_to_selection(s, change)) return false;
         // The new style has to be in the layout's own style table too, not only in the document,
         // and the lookup below reads that table.
         relayout(s);
         // The layout reads the added style at once.
         const auto id = velm_doc::para_props_at(*s.doc, 1)->style_id;
         return id && s.ctx.styles.find(*id) != nullptr;
       },
       [](DocState& s) {
         const auto id = velm_doc::para_props_at(*s.doc, 1)->style_id;
         // Stops before the optional id is used in the lookup.
         ASSERT_TRUE(id);
         EXPECT_NE(s.ctx.styles.find(*id), nullptr);
       }},
      {"tab stops",
       [](DocState& s) {
         s.caret = {1, 0};
         return set_tabs_on_selection(s, {velm_doc::TabSpec{velm_doc::TabKind::Center, 2880, std::nullopt}});
       },
       [](DocState& s) {
         EXPECT_EQ(paragraph_ruler_marks(s, 1, 9000)->tabs,
                   (std::vector<RulerTab>{{2880, velm_wml::TabKind::Center, std::nullopt}}));
       }},
      {"paste of lines",
       [](DocState& s) {
         // Selects "beta", which the paste replaces. The carriage return and line feed count as
         // one break, so "two" becomes paragraph 1 with no empty paragraph between.
         select(s, {0, 6}, {0, 10});
         return paste_text(s, "one\r\ntwo");
       },
       [](DocState& s) {
         EXPECT_EQ(text_of(s, 0), "alpha one");
         EXPECT_EQ(text_of(s, 1), "two");
       }},
      {"delete a text selection",
       [](DocState& s) {
         // The range holds " beta" and the paragraph end, so deleting it joins the two paragraphs
         // into "alphagamma".
         select(s, {0, 5}, {1, 0});
         return delete_selected(s);
       },
       [](DocState& s) { EXPECT_EQ(text_of(s, 0), "alphagamma"); }},
      {"delete a cell block",
       [](DocState& s) {
         // The block is the right column over both rows, cells b and d. Deleting it empties them
         // but keeps the cells, so their paragraphs 3 and 5 are still there, without text.
         select_cell_block(s, CellBlock{s.layout.cell_boxes.front().table_key, 0, 1, 1, 1});
         return delete_selected(s);
       },
       [](DocState& s) {
         EXPECT_EQ(text_of(s, 2), "a");
         EXPECT_EQ(text_of(s, 3), "");
         EXPECT_EQ(text_of(s, 5), "");
       }},
      {"split a paragraph",
       [](DocState& s) {
         // The split falls before the space, which therefore opens the second paragraph.
         s.caret = {0, 5};
         return split_at_caret(s);
       },
       [](DocState& s) {
         EXPECT_EQ(text_of(s, 0), "alpha");
         EXPECT_EQ(text_of(s, 1), " beta");
       }},
      {"tab in the last cell adds a row",
       [](DocState& s) {
         // Paragraph 5 is the last cell, so there is no cell to move on to and the command adds a
         // row. Its two cells add two paragraphs: the count goes from 7 to 9 and "omega" moves
         // from 6 to 8.
         s.caret = {5, 1};
         return table_tab(s, true) == TableNav::Edited;
       },
       [](DocState& s) {
         EXPECT_EQ(velm_doc::para_count(*s.doc), 9u);
         EXPECT_EQ(text_of(s, 8), "omega");
       }},
  };
  const velm_opc::Bytes original = fixture().bytes();
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    auto state = open_bytes(original);
    ASSERT_TRUE(state);
    ASSERT_TRUE(edit.run(*state));
    relayout(*state);
    const velm_opc::Bytes edited = save_bytes(*state);
    // An edit that reports success but changes nothing would pass the undo comparison below, so
    // the saved bytes must differ first.
    EXPECT_NE(edited, original);
    auto reopened = open_bytes(edited);
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(reopened->doc);
    edit.check(*reopened);

    // A single undo has to take back the whole edit, also where it has several parts, like the
    // paste that replaces text and splits a paragraph.
    ASSERT_TRUE(undo_or_redo(*state, false));
    relayout(*state);
    EXPECT_EQ(save_bytes(*state), original);
  }
}

}  // namespace
}  // namespace viewer::doc_state
