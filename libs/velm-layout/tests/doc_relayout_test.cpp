// The editing document laid out and laid out again after its edits: the
// relayout equals a full layout of the edited document, on small bodies and
// after random edits of the corpus documents.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <velm_doc/dirty.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/marks.hpp>
#include <velm_doc/move_para.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/selection.hpp>
#include <velm_doc/table_cmd.hpp>

#include "layout_difference.hpp"
#include "page_fixture.hpp"
#include "velm_layout/doc_relayout.hpp"
#include "velm_layout/incr.hpp"

namespace velm_layout {
namespace {

using layout_test::layout_difference;

velm_doc::Doc doc_of(std::string_view children) {
  auto doc = velm_doc::doc_from_xml("<w:document " + std::string(layout_test::kWordNamespaceDecl) +
                                    "><w:body>" + std::string(children) + "</w:body></w:document>");
  EXPECT_TRUE(doc);
  return doc ? std::move(*doc) : velm_doc::Doc{};
}

std::string long_body(int paragraphs) {
  std::string body;
  for (int i = 0; i < paragraphs; ++i) {
    body +=
        layout_test::paragraph("Paragraph " + std::to_string(i) +
                               " with enough words to wrap onto a second line of the page, more or less.");
  }
  return body;
}

// Clocks the relayout measures itself with: one moves on by 2.5 ms at each
// reading, the other goes back by a second (a clock stepped back while it ran).
// Takes the record of the edits made since the last relayout and lays the
// document out again from `layout`; none when the edits left no record.
std::optional<RelayoutResult> relayout_edited(LayoutContext& ctx, velm_doc::Doc& doc, DocBlocks& blocks,
                                              DocLayout& layout) {
  const auto dirty = velm_doc::take_dirty(doc);
  if (!dirty) return std::nullopt;
  refresh_doc_blocks(blocks, doc, dirty);
  return relayout_incremental(ctx, doc.xml, blocks.blocks, &blocks.cells, *dirty, std::move(layout), {},
                              std::nullopt);
}

std::chrono::steady_clock::time_point stepping_clock() {
  static std::chrono::steady_clock::time_point now{};
  now += std::chrono::microseconds(2500);
  return now;
}
std::chrono::steady_clock::time_point backward_clock() {
  static std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  now -= std::chrono::seconds(1);
  return now;
}

TEST(DocRelayout, EditsRelayOutAsAFullLayoutWould) {
  velm_doc::Doc doc = doc_of(long_body(80));
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_document(ctx, doc, {}, std::nullopt);
  ASSERT_GT(layout.pages.size(), 1u);

  // Nothing changed: the layout comes back as it was.
  const DocLayout before = layout;
  DocRelayout again = relayout_document(ctx, doc, std::move(layout), {}, std::nullopt);
  EXPECT_FALSE(again.full);
  EXPECT_EQ(again.layout, before);
  layout = std::move(again.layout);

  struct Edit {
    const char* name;
    bool (*apply)(velm_doc::Doc&);
  };
  const Edit edits[] = {
      {"typing", [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 40, 3, "thêm chữ "); }},
      {"deleting", [](velm_doc::Doc& d) { return velm_doc::delete_text(d, 10, 0, 20); }},
      {"splitting", [](velm_doc::Doc& d) { return velm_doc::split_para(d, 30, 12); }},
      {"a long insertion",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 2, 0, std::string(900, 'w')); }},
  };
  for (const Edit& edit : edits) {
    ASSERT_TRUE(edit.apply(doc)) << edit.name;
    DocRelayout result = relayout_document(ctx, doc, std::move(layout), {}, std::nullopt, stepping_clock);
    EXPECT_FALSE(result.full) << edit.name;
    EXPECT_DOUBLE_EQ(result.elapsed_ms, 2.5) << edit.name;
    const DocLayout full = layout_document(ctx, doc, {}, std::nullopt);
    EXPECT_EQ(layout_difference(result.layout, full), "") << edit.name;
    layout = std::move(result.layout);
  }

  // A request for a full relayout is honoured once.
  doc.needs_full_relayout = true;
  DocRelayout full = relayout_document(ctx, doc, std::move(layout), {}, std::nullopt);
  EXPECT_TRUE(full.full);
  EXPECT_FALSE(doc.needs_full_relayout);
  const DocRelayout after =
      relayout_document(ctx, doc, std::move(full.layout), {}, std::nullopt, backward_clock);
  EXPECT_FALSE(after.full);
  EXPECT_EQ(after.elapsed_ms, 0.0);
}

TEST(DocRelayout, FootnoteSpaceIsReservedOnceAcrossAnIncrementalPass) {
  // Paragraphs referring to footnotes 1 and 2 again and again: each id
  // takes its space once, on the page of its first reference, whatever
  // block the relayout resumes from.
  std::string body;
  for (int i = 0; i < 60; ++i) {
    body += "<w:p><w:r><w:t xml:space=\"preserve\">Text " + std::to_string(i) +
            " that refers to a note and runs on for a while to fill the line </w:t></w:r>"
            "<w:r><w:footnoteReference w:id=\"" +
            std::to_string(1 + i % 2) + "\"/></w:r></w:p>";
  }
  const FootnotesPart notes = layout_test::read_footnotes(layout_test::part(
      "footnotes",
      "<w:footnote w:id=\"1\"><w:p><w:r><w:t>One</w:t></w:r></w:p></w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:r><w:t>Two</w:t></w:r></w:p><w:p><w:r><w:t>more</w:t></w:r></w:p>"
      "</w:footnote>"));
  velm_doc::Doc doc = doc_of(body);
  LayoutContext ctx = layout_test::context();
  DocLayout layout = layout_document(ctx, doc, {}, notes);
  ASSERT_EQ(ctx.footnote_heights.size(), 2u);
  EXPECT_EQ(layout.blocks.back().placed_footnotes, (FootnoteIds{1, 2}));
  for (const std::size_t para : {std::size_t{0}, std::size_t{1}, std::size_t{40}}) {
    ASSERT_TRUE(velm_doc::insert_text(doc, para, 0, "Một câu mới được thêm vào đầu đoạn văn này. "));
    DocRelayout result = relayout_document(ctx, doc, std::move(layout), {}, notes);
    EXPECT_FALSE(result.full);
    const DocLayout full = layout_document(ctx, doc, {}, notes);
    EXPECT_EQ(layout_difference(result.layout, full), "") << "edit in paragraph " << para;
    layout = std::move(result.layout);
  }
}

// Paragraphs of mixed looks: list items, spacing before and after, line
// spacing of 1.15, justified text, highlighted and underlined runs, so the
// heights a gained line moves the rest by are not whole twips; and a few
// small bordered tables among them.
std::string mixed_body(int paragraphs) {
  std::string body;
  const std::string words = "plain words that wrap over the line more than once on this page, ";
  for (int i = 0; i < paragraphs; ++i) {
    std::string ppr;
    if (i % 4 == 1) ppr += "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";
    if (i % 3 == 0) ppr += "<w:spacing w:before=\"117\" w:after=\"203\" w:line=\"276\" w:lineRule=\"auto\"/>";
    if (i % 2 == 0) ppr += "<w:jc w:val=\"both\"/>";
    std::string text = "Paragraph " + std::to_string(i) + ". ";
    for (int k = 0; k < 1 + i % 4; ++k) text += words;
    text += "rồi một đoạn tiếng Việt. ";
    body += "<w:p>" + (ppr.empty() ? std::string() : "<w:pPr>" + ppr + "</w:pPr>") +
            "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    if (i % 5 == 0) {
      body +=
          "<w:r><w:rPr><w:highlight w:val=\"yellow\"/><w:u w:val=\"single\"/><w:sz w:val=\"27\"/></w:rPr>"
          "<w:t>tô sáng</w:t></w:r>";
    }
    body += "</w:p>";
    if (i % 30 == 17) {
      body +=
          "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"6\"/><w:insideH w:val=\"single\" "
          "w:sz=\"4\"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol "
          "w:w=\"4000\"/></w:tblGrid>";
      for (int r = 0; r < 2; ++r) {
        body +=
            "<w:tr><w:tc><w:p><w:r><w:t>ô bên trái</w:t></w:r></w:p></w:tc><w:tc><w:p><w:pPr><w:spacing "
            "w:after=\"57\" w:line=\"300\" w:lineRule=\"auto\"/></w:pPr><w:r><w:t>" +
            words + "</w:t></w:r></w:p></w:tc></w:tr>";
      }
      body += "</w:tbl>";
    }
  }
  return body;
}

TEST(DocRelayout, BlocksAnEditOnlyMovesAreMovedToWhereAFullLayoutPutsThem) {
  const std::string numbering = layout_test::part(
      "numbering",
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt "
      "w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"
      "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  layout_test::ContextPartBytes parts;
  parts.numbering = numbering;
  velm_doc::Doc doc = doc_of(mixed_body(150));
  LayoutContext ctx = layout_test::context(parts);
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
  ASSERT_GT(layout.pages.size(), 8u);
  ASSERT_FALSE(layout.list_markers.empty());

  struct Edit {
    const char* name;
    bool (*apply)(velm_doc::Doc&);
    bool moves;  // the paragraphs after the edit stand elsewhere on their pages
  };
  const Edit edits[] = {
      {"lines gained near the start",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 2, 0, std::string(400, 'w') + " "); }, true},
      {"a line lost in the middle", [](velm_doc::Doc& d) { return velm_doc::delete_text(d, 75, 0, 120); },
       true},
      {"one letter", [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 40, 5, "a"); }, false},
      {"a split list item", [](velm_doc::Doc& d) { return velm_doc::split_para(d, 9, 20); }, true},
      {"lines gained near the end",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 140, 0, std::string(500, 'z') + " "); }, true},
      {"the first paragraph shortened", [](velm_doc::Doc& d) { return velm_doc::delete_text(d, 0, 0, 70); },
       true},
  };
  for (const Edit& edit : edits) {
    ASSERT_TRUE(edit.apply(doc)) << edit.name;
    std::optional<RelayoutResult> relaid = relayout_edited(ctx, doc, blocks, layout);
    ASSERT_TRUE(relaid) << edit.name;
    RelayoutResult& result = *relaid;
    EXPECT_TRUE(result.incremental) << edit.name;
    const DocLayout full = layout_document(ctx, doc, {}, std::nullopt);
    EXPECT_EQ(layout_difference(result.layout, full), "") << edit.name;
    if (edit.moves) {
      // Past the edit, a block is flowed again only where a page now breaks
      // it elsewhere or its list number changed: most are moved.
      EXPECT_GT(result.moved_blocks, result.flowed_blocks) << edit.name;
    }
    layout = std::move(result.layout);
  }
}

// A two-column table; `editable` gives the table and cell widths the
// structure commands need, with inner borders.
std::string table_of_cells(int table, int rows, bool editable = false) {
  std::string xml = editable
                        ? "<w:tbl><w:tblPr><w:tblW w:w=\"6000\" w:type=\"dxa\"/><w:tblBorders><w:insideH "
                          "w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol "
                          "w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
                        : "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/><w:gridCol w:w=\"4000\"/></w:tblGrid>";
  for (int r = 0; r < rows; ++r) {
    xml += "<w:tr>";
    for (int c = 0; c < 2; ++c) {
      xml +=
          std::string(editable ? "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" : "<w:tc>") +
          layout_test::paragraph("Cell " + std::to_string(r) + "." + std::to_string(c) + " of table " +
                                 std::to_string(table) + " with a few words more") +
          "</w:tc>";
    }
    xml += "</w:tr>";
  }
  return xml + "</w:tbl>";
}

TEST(DocRelayout, KeptBlocksFollowEditsInAndAroundTables) {
  std::string body;
  for (int t = 0; t < 6; ++t) body += long_body(6) + table_of_cells(t, 3);
  velm_doc::Doc doc = doc_of(body);
  LayoutContext ctx = layout_test::context();
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
  ASSERT_EQ(layout, layout_document(ctx, doc, {}, std::nullopt));
  ASSERT_GT(layout.pages.size(), 1u);

  // Global paragraph indexes: each group is six body paragraphs, then the
  // table's six cell paragraphs.
  struct Edit {
    const char* name;
    bool (*apply)(velm_doc::Doc&);
  };
  const Edit edits[] = {
      {"typing in a body paragraph before the tables",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 2, 0, "thêm "); }},
      {"typing in a cell", [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 20, 4, " chữ trong ô"); }},
      {"splitting a cell paragraph", [](velm_doc::Doc& d) { return velm_doc::split_para(d, 21, 5); }},
      {"splitting a body paragraph before later tables",
       [](velm_doc::Doc& d) { return velm_doc::split_para(d, 13, 10); }},
      {"typing in the new cell paragraph",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 23, 0, std::string(120, 'o') + " "); }},
      {"joining body paragraphs", [](velm_doc::Doc& d) { return velm_doc::join_para_with_prev(d, 1); }},
      {"typing in the last table",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, velm_doc::para_count(d) - 1, 0, "cuối "); }},
  };
  for (const Edit& edit : edits) {
    ASSERT_TRUE(edit.apply(doc)) << edit.name;
    DocRelayout result = relayout_document(ctx, doc, std::move(layout), blocks, {}, std::nullopt);
    EXPECT_FALSE(result.full) << edit.name;
    const DocBlocks fresh = doc_blocks(doc);
    ASSERT_EQ(blocks.cells.size(), fresh.cells.size()) << edit.name;
    for (const auto& [key, cell] : fresh.cells) {
      const auto kept = blocks.cells.find(key);
      ASSERT_NE(kept, blocks.cells.end()) << edit.name;
      EXPECT_EQ(kept->second.first_key, cell.first_key) << edit.name;
      EXPECT_EQ(kept->second.paragraphs.size(), cell.paragraphs.size()) << edit.name;
      // Borrowed where the document keeps them now, as a fresh map would.
      EXPECT_EQ(kept->second.paragraphs.data(), cell.paragraphs.data()) << edit.name;
    }
    const DocLayout full = layout_doc_blocks(ctx, doc, fresh, {}, std::nullopt);
    EXPECT_EQ(layout_difference(result.layout, full), "") << edit.name;
    layout = std::move(result.layout);
  }
}

// A table without a grid: its columns take the widths of their content.
std::string gridless_table() {
  std::string xml = "<w:tbl>";
  for (int r = 0; r < 2; ++r) {
    xml += "<w:tr>";
    for (int c = 0; c < 2; ++c) {
      xml += "<w:tc>" + layout_test::paragraph("Cell " + std::to_string(r) + "." + std::to_string(c)) +
             "</w:tc>";
    }
    xml += "</w:tr>";
  }
  return xml + "</w:tbl>";
}

TEST(DocRelayout, TableRowsKeptFromAnEarlierPassAreTheRowsAFullLayoutBuilds) {
  // Body paragraphs 0-2, then the cells: row r, column c is paragraph 3 + 2r + c;
  // two more body paragraphs and a table sized by its content from paragraph 13.
  velm_doc::Doc doc = doc_of(long_body(3) + table_of_cells(0, 4, true) + long_body(2) + gridless_table());
  LayoutContext ctx = layout_test::context();
  LayoutContext whole = layout_test::context();
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);

  struct Edit {
    const char* name;
    bool (*apply)(velm_doc::Doc&);
  };
  using velm_doc::insert_text;
  const Edit edits[] = {
      {"typing in a cell", [](velm_doc::Doc& d) { return insert_text(d, 3, 4, "abc "); }},
      {"typing in a table sized by its content",
       [](velm_doc::Doc& d) { return insert_text(d, 13, 0, "a "); }},
      // Its columns' widths measured again, the other rows' paragraphs not.
      {"a wide word widens its column",
       [](velm_doc::Doc& d) { return insert_text(d, 13, 0, std::string(60, 'w') + " "); }},
      // Same key and paragraph count as the row kept by the pass before.
      {"typing in the same cell again", [](velm_doc::Doc& d) { return insert_text(d, 3, 4, "xyz "); }},
      {"typing in another row", [](velm_doc::Doc& d) { return insert_text(d, 7, 0, "w "); }},
      {"undo", [](velm_doc::Doc& d) { return velm_doc::doc_undo(d); }},
      {"redo", [](velm_doc::Doc& d) { return velm_doc::doc_redo(d); }},
      {"undo of two", [](velm_doc::Doc& d) { return velm_doc::doc_undo(d) && velm_doc::doc_undo(d); }},
      {"a row inserted below the first",
       [](velm_doc::Doc& d) {
         return velm_doc::table_cmd(
                    d, 3, velm_doc::TableCmd{velm_doc::table_cmds::InsertRow{velm_doc::RowSide::Below}})
             .has_value();
       }},
      {"typing in the new row", [](velm_doc::Doc& d) { return insert_text(d, 5, 0, "neu "); }},
      {"a long word in a cell",
       [](velm_doc::Doc& d) { return insert_text(d, 9, 0, std::string(70, 'm') + " "); }},
      // Every cell's box changes, none of its paragraphs.
      {"a column made narrower",
       [](velm_doc::Doc& d) {
         return velm_doc::table_cmd(d, 3, velm_doc::TableCmd{velm_doc::table_cmds::SetColWidth{0, 2000}})
             .has_value();
       }},
      {"a body paragraph split before the table",
       [](velm_doc::Doc& d) { return velm_doc::split_para(d, 1, 5); }},
      {"typing in a cell after the keys moved", [](velm_doc::Doc& d) { return insert_text(d, 12, 0, "q "); }},
      {"a row deleted",
       [](velm_doc::Doc& d) {
         return velm_doc::table_cmd(d, 6, velm_doc::TableCmd{velm_doc::table_cmds::DeleteRow{}}).has_value();
       }},
  };
  for (const Edit& edit : edits) {
    ASSERT_TRUE(edit.apply(doc)) << edit.name;
    DocRelayout result = relayout_document(ctx, doc, std::move(layout), blocks, {}, std::nullopt);
    EXPECT_FALSE(result.full) << edit.name;
    // The pass kept the rows it laid out, for the next one to take.
    ASSERT_TRUE(ctx.table_rows.rows) << edit.name;
    EXPECT_FALSE(ctx.table_rows.rows->rows.empty()) << edit.name;
    // Laid out whole in a context of its own, which keeps no rows.
    const DocLayout full = layout_doc_blocks(whole, doc, doc_blocks(doc), {}, std::nullopt);
    EXPECT_FALSE(whole.table_rows.rows) << edit.name;
    EXPECT_EQ(layout_difference(result.layout, full), "") << edit.name;
    layout = std::move(result.layout);
  }
  // A full layout drops the kept rows: it neither reads nor keeps any.
  layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
  EXPECT_FALSE(ctx.table_rows.rows);
}

TEST(DocRelayout, AKeptViewPointsWhereAFreshViewWould) {
  // Paragraphs 0-11, the cells 12-15, paragraphs 16-27.
  velm_doc::Doc doc = doc_of(long_body(12) + table_of_cells(0, 2) + long_body(12));
  LayoutContext ctx = layout_test::context();
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);

  // Each row is what happens between two relayouts. Those that replace
  // paragraphs one for one keep the view; the others make it again (moving
  // a paragraph asks for a full layout, which makes it afresh).
  struct Edit {
    const char* name;
    bool (*apply)(velm_doc::Doc&);
  };
  const Edit edits[] = {
      {"typing in a body paragraph",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 3, 5, "thêm "); }},
      {"deleting in a body paragraph", [](velm_doc::Doc& d) { return velm_doc::delete_text(d, 4, 0, 12); }},
      {"moving a paragraph down", [](velm_doc::Doc& d) { return velm_doc::move_para(d, 2, true); }},
      {"moving a paragraph up past another slot's",
       [](velm_doc::Doc& d) { return velm_doc::move_para(d, 20, false); }},
      {"a split and a join that keep the paragraph count",
       [](velm_doc::Doc& d) {
         return velm_doc::split_para(d, 5, 10) && velm_doc::join_para_with_prev(d, 10);
       }},
      {"typing in the paragraph the split made",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 6, 0, "mới "); }},
      {"typing in a cell", [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 13, 2, "ô "); }},
      // The cell's paragraphs end up in new memory, as many as before.
      {"a split and a join in a cell that keep its paragraph count",
       [](velm_doc::Doc& d) {
         return velm_doc::split_para(d, 14, 4) && velm_doc::join_para_with_prev(d, 15);
       }},
      {"typing after the table", [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 17, 0, "sau "); }},
      {"undoing that typing", [](velm_doc::Doc& d) { return velm_doc::doc_undo(d); }},
      {"undoing the cell's typing", [](velm_doc::Doc& d) { return velm_doc::doc_undo(d); }},
      {"undoing the split and join", [](velm_doc::Doc& d) { return velm_doc::doc_undo(d); }},
      {"redoing them", [](velm_doc::Doc& d) { return velm_doc::doc_redo(d); }},
      // A slot emptied by a join starts where the next one does: typing
      // after it finds the next slot's paragraph, typing before it its own.
      {"joining a paragraph into the one before",
       [](velm_doc::Doc& d) { return velm_doc::join_para_with_prev(d, 8); }},
      {"typing in the paragraph after the emptied slot",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 8, 0, "sau chỗ trống "); }},
      {"typing in the joined paragraph",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 7, 3, "nối "); }},
      // The deleted table's cells stay in slots nobody sees until the slots
      // are built again: the paragraphs after them are counted without them.
      {"deleting the table",
       [](velm_doc::Doc& d) {
         return velm_doc::table_cmd(d, 12, velm_doc::TableCmd{velm_doc::table_cmds::DeleteTable{}})
             .has_value();
       }},
      {"typing after the deleted table",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 13, 1, "sau bảng "); }},
      {"typing in the last paragraph",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, velm_doc::para_count(d) - 1, 0, "cuối "); }},
  };
  for (const Edit& edit : edits) {
    ASSERT_TRUE(edit.apply(doc)) << edit.name;
    DocRelayout result = relayout_document(ctx, doc, std::move(layout), blocks, {}, std::nullopt);
    const DocBlocks fresh = doc_blocks(doc);
    ASSERT_EQ(blocks.blocks.size(), fresh.blocks.size()) << edit.name;
    for (std::size_t i = 0; i < fresh.blocks.size(); ++i) {
      EXPECT_EQ(blocks.blocks[i].kind, fresh.blocks[i].kind) << edit.name << " block " << i;
      EXPECT_EQ(blocks.blocks[i].para_no, fresh.blocks[i].para_no) << edit.name << " block " << i;
      EXPECT_EQ(blocks.blocks[i].paragraph, fresh.blocks[i].paragraph) << edit.name << " block " << i;
    }
    ASSERT_EQ(blocks.cells.size(), fresh.cells.size()) << edit.name;
    for (const auto& [key, cell] : fresh.cells) {
      const auto kept = blocks.cells.find(key);
      ASSERT_NE(kept, blocks.cells.end()) << edit.name;
      EXPECT_EQ(kept->second.first_key, cell.first_key) << edit.name;
      EXPECT_EQ(kept->second.paragraphs.size(), cell.paragraphs.size()) << edit.name;
      // Borrowed where the document keeps them now, as a fresh map would.
      EXPECT_EQ(kept->second.paragraphs.data(), cell.paragraphs.data()) << edit.name;
    }
    EXPECT_EQ(layout_difference(result.layout, layout_doc_blocks(ctx, doc, fresh, {}, std::nullopt)), "")
        << edit.name;
    layout = std::move(result.layout);
  }
}

// A paragraph closing a section of the given page width and side margins.
std::string section_end(int page_width, int margin) {
  const std::string m = std::to_string(margin);
  return "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"" + std::to_string(page_width) +
         "\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:bottom=\"1440\" w:left=\"" + m + "\" w:right=\"" + m +
         "\"/></w:sectPr></w:pPr><w:r><w:t>Section ends here</w:t></w:r></w:p>";
}

TEST(DocRelayout, EditsAroundSectionBreaksKeepEachSectionItsBlocks) {
  // Sections end at paragraphs 8 and 17; the body's own closes the third.
  velm_doc::Doc doc = doc_of(long_body(8) + section_end(12240, 1440) + long_body(8) +
                             section_end(11906, 2600) + long_body(8) +
                             "<w:sectPr><w:pgSz w:w=\"11000\" w:h=\"15000\"/><w:pgMar w:top=\"1000\" "
                             "w:bottom=\"1000\" w:left=\"900\" w:right=\"900\"/></w:sectPr>");
  LayoutContext ctx = layout_test::context();
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
  ASSERT_EQ(layout.sections.size(), 3u);

  // An edit of a block that carries a section's properties is laid out
  // afresh; the others are passes from the edit on.
  struct Edit {
    const char* name;
    bool (*apply)(velm_doc::Doc&);
    bool incremental;
  };
  const Edit edits[] = {
      {"typing in the first section",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 2, 4, "thêm "); }, true},
      {"splitting before both breaks", [](velm_doc::Doc& d) { return velm_doc::split_para(d, 3, 10); }, true},
      {"typing in the paragraph ending a section",
       [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 9, 0, "cuối "); }, false},
      {"joining between the breaks", [](velm_doc::Doc& d) { return velm_doc::join_para_with_prev(d, 12); },
       true},
      {"splitting twice in one change",
       [](velm_doc::Doc& d) { return velm_doc::split_para(d, 1, 5) && velm_doc::split_para(d, 14, 5); },
       false},
      {"typing in the last section", [](velm_doc::Doc& d) { return velm_doc::insert_text(d, 22, 0, "sau "); },
       true},
  };
  for (const Edit& edit : edits) {
    ASSERT_TRUE(edit.apply(doc)) << edit.name;
    std::optional<RelayoutResult> relaid = relayout_edited(ctx, doc, blocks, layout);
    ASSERT_TRUE(relaid) << edit.name;
    RelayoutResult& result = *relaid;
    EXPECT_EQ(result.incremental, edit.incremental) << edit.name;
    const DocLayout full = layout_document(ctx, doc, {}, std::nullopt);
    EXPECT_EQ(layout_difference(result.layout, full), "") << edit.name;
    layout = std::move(result.layout);
  }
}

// The first paragraph of the `table`-th body-level table (0-based).
std::optional<std::size_t> first_para_of_table(const velm_doc::Doc& doc, std::size_t table) {
  std::size_t seen = 0;
  std::optional<velm_doc::NodeRef> last;
  for (std::size_t p = 0; p < velm_doc::para_count(doc); ++p) {
    const auto at = velm_doc::locate_para(doc, p);
    if (!at) return std::nullopt;
    const velm_doc::Slot& slot = doc.slots[at->slot];
    if (slot.cell_uids.empty()) {
      last.reset();
      continue;
    }
    const velm_doc::NodeRef outer = slot.cell_uids.front().table;
    if (last && *last == outer) continue;
    last = outer;
    if (seen++ == table) return p;
  }
  return std::nullopt;
}

TEST(DocRelayout, TableStructureEditsFlowTheirTableAndMoveTheRest) {
  std::string body;
  for (int t = 0; t < 7; ++t) body += long_body(7) + table_of_cells(t, 3, true);
  body += long_body(10);
  velm_doc::Doc doc = doc_of(body);
  LayoutContext ctx = layout_test::context();
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
  ASSERT_GT(layout.pages.size(), 3u);

  using namespace velm_doc::table_cmds;
  struct Edit {
    const char* name;
    std::size_t table;
    std::size_t cell_para;  // the caret's paragraph, counted within the table
    velm_doc::TableCmd cmd;
  };
  const Edit edits[] = {
      {"a row inserted below", 1, 0, InsertRow{velm_doc::RowSide::Below}},
      {"a row inserted above the first", 0, 0, InsertRow{velm_doc::RowSide::Above}},
      {"a column inserted", 2, 3, InsertCol{velm_doc::ColSide::Right}},
      {"a column inserted on the left", 2, 0, InsertCol{velm_doc::ColSide::Left}},
      {"a row deleted", 3, 2, DeleteRow{}},
      {"a column deleted", 4, 1, DeleteCol{}},
      {"cells merged across a row", 5, 0, MergeCells{velm_doc::GridPos{1, 0}, 1, 2}},
      {"the merged cell split again", 5, 2, SplitCell{1, 2}},
      {"cells merged down a column", 6, 0, MergeCells{velm_doc::GridPos{0, 1}, 3, 1}},
      {"a column made narrower", 1, 0, SetColWidth{0, 2000}},
      {"a row made taller", 1, 0, SetRowHeight{1, 1500, velm_doc::HeightRule::AtLeast}},
      {"a table deleted", 3, 0, DeleteTable{}},
      {"a row deleted from the first table", 0, 2, DeleteRow{}},
      {"a row inserted after a deleted table", 3, 2, InsertRow{velm_doc::RowSide::Below}},
  };
  // Only the table itself (and blocks a page now breaks elsewhere) is
  // flowed: never the whole document after it.
  const auto relayout_table = [&](const std::string& name) {
    const std::size_t blocks_before = blocks.blocks.size();
    const auto dirty = velm_doc::take_dirty(doc);
    ASSERT_TRUE(dirty) << name;
    EXPECT_FALSE(doc.needs_full_relayout) << name;
    refresh_doc_blocks(blocks, doc, dirty);
    RelayoutResult result = relayout_incremental(ctx, doc.xml, blocks.blocks, &blocks.cells, *dirty,
                                                 std::move(layout), {}, std::nullopt);
    EXPECT_TRUE(result.incremental) << name;
    EXPECT_LT(result.flowed_blocks, blocks_before / 2) << name;
    const DocBlocks fresh = doc_blocks(doc);
    // The kept blocks and cells, the table's alone built again, are those
    // of a fresh view.
    ASSERT_EQ(blocks.blocks.size(), fresh.blocks.size()) << name;
    for (std::size_t i = 0; i < fresh.blocks.size(); ++i) {
      EXPECT_EQ(blocks.blocks[i].kind, fresh.blocks[i].kind) << name << " block " << i;
      EXPECT_EQ(blocks.blocks[i].para_no, fresh.blocks[i].para_no) << name << " block " << i;
      EXPECT_EQ(blocks.blocks[i].paragraph, fresh.blocks[i].paragraph) << name << " block " << i;
    }
    ASSERT_EQ(blocks.cells.size(), fresh.cells.size()) << name;
    for (const auto& [key, cell] : fresh.cells) {
      const auto kept = blocks.cells.find(key);
      ASSERT_NE(kept, blocks.cells.end()) << name;
      EXPECT_EQ(kept->second.first_key, cell.first_key) << name;
      EXPECT_EQ(kept->second.paragraphs.size(), cell.paragraphs.size()) << name;
      // Borrowed where the document keeps them now, as a fresh map would.
      EXPECT_EQ(kept->second.paragraphs.data(), cell.paragraphs.data()) << name;
    }
    const DocLayout full = layout_doc_blocks(ctx, doc, fresh, {}, std::nullopt);
    EXPECT_EQ(layout_difference(result.layout, full), "") << name;
    layout = std::move(result.layout);
  };
  for (const Edit& edit : edits) {
    const auto first = first_para_of_table(doc, edit.table);
    ASSERT_TRUE(first) << edit.name;
    const auto done = velm_doc::table_cmd(doc, *first + edit.cell_para, edit.cmd);
    ASSERT_TRUE(done) << edit.name << " " << (done ? "" : velm_doc::message_key(done.error()));
    relayout_table(edit.name);
  }

  // Undo and redo of each step change the same one table: all of them
  // undone, redone and undone again, each relayout as above, ending where
  // the document started.
  const std::size_t steps = std::size(edits);
  for (std::size_t k = steps; k-- > 0;) {
    ASSERT_TRUE(velm_doc::doc_undo(doc)) << edits[k].name;
    relayout_table(std::string("undo: ") + edits[k].name);
  }
  for (std::size_t k = 0; k < steps; ++k) {
    ASSERT_TRUE(velm_doc::doc_redo(doc)) << edits[k].name;
    relayout_table(std::string("redo: ") + edits[k].name);
  }
  while (velm_doc::doc_undo(doc)) relayout_table("undo again");
  const velm_doc::Doc original = doc_of(body);
  EXPECT_EQ(layout_difference(layout, layout_document(ctx, original, {}, std::nullopt)), "");
}

// Rows added to a table one command at a time, each relaid out: every
// paragraph after the table takes a new key, and those a page break now
// splits elsewhere are dealt from the breaks kept under their old keys.
// Each layout is a full layout's, and no pass flows more than the table
// and the paragraph after it. Neighbouring paragraphs differ in length, so
// breaks kept under a key that did not move with its paragraph deal
// nothing and every paragraph a break splits anew would be flowed.
TEST(DocRelayout, RowsAddedOneByOneDealTheParagraphsAfterFromTheirKeptBreaks) {
  std::string after;
  for (int i = 0; i < 60; ++i) {
    std::string text = "Paragraph " + std::to_string(i) + ".";
    for (int n = 0; n < 1 + (i % 3) * 2; ++n) text += " Words enough to fill most of a line of the page.";
    after += layout_test::paragraph(text);
  }
  velm_doc::Doc doc = doc_of(long_body(30) + table_of_cells(0, 3, true) + after);
  LayoutContext ctx = layout_test::context();
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
  ASSERT_GT(layout.pages.size(), 4u);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(testing::Message() << "row " << k);
    const auto first = first_para_of_table(doc, 0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(velm_doc::table_cmd(
        doc, *first, velm_doc::TableCmd{velm_doc::table_cmds::InsertRow{velm_doc::RowSide::Below}}));
    std::optional<RelayoutResult> relaid = relayout_edited(ctx, doc, blocks, layout);
    ASSERT_TRUE(relaid);
    EXPECT_TRUE(relaid->incremental);
    EXPECT_LE(relaid->flowed_blocks, 2u);
    const DocLayout full = layout_doc_blocks(ctx, doc, doc_blocks(doc), {}, std::nullopt);
    EXPECT_EQ(layout_difference(relaid->layout, full), "");
    layout = std::move(relaid->layout);
  }
}

// Whether some body table's rows stand on two pages.
bool a_table_is_split(const DocLayout& layout) {
  std::map<std::uint64_t, std::uint64_t> first_page;
  for (const CellBox& cell : layout.cell_boxes) {
    const auto [at, added] = first_page.emplace(cell.table_key, cell.page);
    if (!added && at->second != cell.page) return true;
  }
  return false;
}

// Lines gained before many tables move every later page break: a table a
// break now splits elsewhere (or no longer splits, or that goes whole to
// the next page) is dealt again from its rows as last placed, each row's
// marks moved, not flowed again. Each layout is a full layout's, and no
// pass flows more than the edited paragraph and one block after it.
TEST(DocRelayout, TablesAPageBreakSplitsAnewAreDealtFromTheirRows) {
  std::string body;
  for (int t = 0; t < 14; ++t) body += long_body(4 + t % 3) + table_of_cells(t, 3 + t % 4, true);
  velm_doc::Doc doc = doc_of(body + long_body(4));
  LayoutContext ctx = layout_test::context();
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
  ASSERT_GT(layout.pages.size(), 6u);
  std::size_t lines = layout.lines.size();
  int gained = 0;
  int split_tables_dealt = 0;
  for (int k = 0; k < 400 && gained < 8; ++k) {
    SCOPED_TRACE(testing::Message() << "keystroke " << k);
    ASSERT_TRUE(velm_doc::insert_text(doc, 1, 9, "wide words "));
    std::optional<RelayoutResult> relaid = relayout_edited(ctx, doc, blocks, layout);
    ASSERT_TRUE(relaid);
    EXPECT_TRUE(relaid->incremental);
    EXPECT_LE(relaid->flowed_blocks, 2u);
    if (relaid->layout.lines.size() > lines) {
      ++gained;
      const DocLayout full = layout_doc_blocks(ctx, doc, doc_blocks(doc), {}, std::nullopt);
      EXPECT_EQ(layout_difference(relaid->layout, full), "");
      if (a_table_is_split(full)) ++split_tables_dealt;
    }
    lines = relaid->layout.lines.size();
    layout = std::move(relaid->layout);
  }
  EXPECT_EQ(gained, 8);
  EXPECT_GT(split_tables_dealt, 0);
}

TEST(DocRelayout, ALineGainingKeystrokeShiftsThePageBreaksAfterIt) {
  velm_doc::Doc doc = doc_of(mixed_body(60) + table_of_cells(0, 4) + long_body(30));
  LayoutContext ctx = layout_test::context();
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
  ASSERT_GT(layout.pages.size(), 4u);
  // One letter at a time at the end of the third paragraph's first line
  // until a keystroke makes the paragraph a line longer.
  const std::size_t lines_before = layout.lines.size();
  bool gained = false;
  for (int k = 0; k < 120 && !gained; ++k) {
    ASSERT_TRUE(velm_doc::insert_text(doc, 2, 11, "k"));
    std::optional<RelayoutResult> relaid = relayout_edited(ctx, doc, blocks, layout);
    ASSERT_TRUE(relaid);
    RelayoutResult& result = *relaid;
    gained = result.layout.lines.size() > lines_before;
    if (gained) {
      const DocLayout full = layout_doc_blocks(ctx, doc, doc_blocks(doc), {}, std::nullopt);
      EXPECT_EQ(layout_difference(result.layout, full), "") << "keystroke " << k;
      EXPECT_TRUE(result.incremental);
      EXPECT_GT(result.moved_blocks, result.flowed_blocks);
    }
    layout = std::move(result.layout);
  }
  EXPECT_TRUE(gained);
}

// Keystrokes in one paragraph keep its formatting and cut its items again
// from the kept record; deleting, formatting, pasting and undoing in between
// must each make the next keystroke read the paragraph afresh. Every step
// lays out as a full layout does (a Debug build also checks each keystroke's
// kept formatting and items against a fresh reading).
TEST(DocRelayout, KeystrokesBetweenOtherEditsOfAParagraphRelayOutAsAFullLayoutWould) {
  constexpr std::size_t kTyped = 20;
  const std::string typed_in =
      "<w:p><w:r><w:t xml:space=\"preserve\">Typed into </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
      "<w:t>this</w:t></w:r><w:r><w:t xml:space=\"preserve\"> paragraph of three runs with words enough "
      "to wrap onto a second line of the page and further.</w:t></w:r><w:r><w:tab/><w:t>after a tab</w:t>"
      "</w:r></w:p>";
  velm_doc::Doc doc = doc_of(long_body(static_cast<int>(kTyped)) + typed_in + long_body(60));
  LayoutContext ctx = layout_test::context();
  // Full layouts in a context of their own leave the relayouts' kept lines
  // as the relayouts left them.
  LayoutContext full_ctx = layout_test::context();
  DocLayout layout = layout_document(ctx, doc, {}, std::nullopt);
  ASSERT_GT(layout.pages.size(), 2u);

  velm_doc::RunMarks bold;
  bold.bold = velm_doc::Toggle::On;
  velm_doc::ParaPropsEdit centred;
  centred.align = velm_wml::Justify::Center;
  velm_doc::ParaPropsEdit indented;
  indented.left = 1440;
  const auto key = [](std::uint32_t at, std::string_view text) {
    return [at, text](velm_doc::Doc& d) { return velm_doc::insert_text(d, kTyped, at, text); };
  };
  struct Step {
    const char* name;
    std::function<bool(velm_doc::Doc&)> edit;
  };
  const Step steps[] = {
      {"first key", key(3, "a")},
      {"second key", key(4, "b")},
      {"key into the bold run", key(13, "c")},
      {"key at the paragraph's end",
       [](velm_doc::Doc& d) {
         // The text is ASCII: its bytes count its characters.
         const std::optional<std::string> text = velm_doc::para_text(d, kTyped);
         return text && velm_doc::insert_text(d, kTyped, static_cast<std::uint32_t>(text->size()), "d");
       }},
      {"deleting in a run", [](velm_doc::Doc& d) { return velm_doc::delete_text(d, kTyped, 20, 24); }},
      {"key after deleting", key(20, "e")},
      {"deleting across runs", [](velm_doc::Doc& d) { return velm_doc::delete_text(d, kTyped, 8, 16); }},
      {"key after the runs joined", key(8, "f")},
      {"bolding the front",
       [&bold](velm_doc::Doc& d) {
         return velm_doc::set_range_marks(d, {kTyped, 0}, {kTyped, 5}, bold);
       }},
      {"key into the bolded front", key(2, "g")},
      {"key after the bolded front", key(9, "h")},
      {"centring",
       [&centred](velm_doc::Doc& d) {
         return velm_doc::apply_para_props(d, {kTyped, 0}, {kTyped, 0}, centred, 0, 0);
       }},
      {"key in the centred paragraph", key(30, "i")},
      {"indenting",
       [&indented](velm_doc::Doc& d) {
         return velm_doc::apply_para_props(d, {kTyped, 0}, {kTyped, 0}, indented, 0, 0);
       }},
      {"key in the indented paragraph", key(31, "j")},
      {"typing a tab", key(40, "\t")},
      {"key after the tab", key(41, "k")},
      {"pasting words",
       [](velm_doc::Doc& d) {
         return velm_doc::paste_lines(d, {kTyped, 12}, {kTyped, 12}, {"pasted words"});
       }},
      {"key into the pasted words", key(15, "l")},
      {"undoing the key", [](velm_doc::Doc& d) { return velm_doc::doc_undo(d); }},
      {"key after undoing", key(15, "m")},
      {"key after that", key(16, "n")},
  };
  bool kept_formatting = false;
  for (const Step& step : steps) {
    ASSERT_TRUE(step.edit(doc)) << step.name;
    DocRelayout result = relayout_document(ctx, doc, std::move(layout), {}, std::nullopt);
    EXPECT_FALSE(result.full) << step.name;
    const DocLayout full = layout_document(full_ctx, doc, {}, std::nullopt);
    EXPECT_EQ(layout_difference(result.layout, full), "") << step.name;
    layout = std::move(result.layout);
    const auto& cached = ctx.line_cache.by_para;
    if (kTyped < cached.size() && cached[kTyped] && cached[kTyped]->sources.formatting)
      kept_formatting = true;
  }
  // The keystrokes did take the kept path.
  EXPECT_TRUE(kept_formatting);
}

// Edits relaid out only up to a page limit, the rest left stale and laid
// out later a page at a time, the way the window's idle turns do it: the
// pages before the stale block are final at every step, and the finished
// layout is a full layout of the edited document.
TEST(DocRelayout, APassStoppedAtAPageLimitIsFinishedToAFullLayout) {
  // Given the paragraph of the block just before the stale one (0 if none).
  using Apply = bool (*)(velm_doc::Doc&, std::size_t);
  struct Case {
    const char* name;
    std::vector<Apply> edits;  // each relaid out with the limit before the next
    bool expect_several = false;
  };
  const Apply gain_lines = [](velm_doc::Doc& d, std::size_t) {
    return velm_doc::insert_text(d, 2, 5, std::string(300, 'g'));
  };
  const Case cases[] = {
      {"lines gained move every later page break", {gain_lines}},
      {"lines taken away",
       {[](velm_doc::Doc& d, std::size_t) { return velm_doc::delete_text(d, 3, 0, 150); }}},
      {"a second edit before the stale pages",
       {gain_lines,
        [](velm_doc::Doc& d, std::size_t) { return velm_doc::insert_text(d, 0, 0, std::string(1500, 'h')); }},
       true},
      {"a keystroke before the stale pages that moves nothing after it",
       {gain_lines, [](velm_doc::Doc& d, std::size_t) { return velm_doc::insert_text(d, 0, 0, "x"); }}},
      {"a keystroke just before the stale block",
       {gain_lines,
        [](velm_doc::Doc& d, std::size_t para) { return velm_doc::insert_text(d, para, 0, "x"); }}},
      {"a second edit inside the stale pages",
       {gain_lines, [](velm_doc::Doc& d,
                       std::size_t) { return velm_doc::insert_text(d, 70, 0, std::string(200, 'i')); }}},
      {"a split and a table row",
       {[](velm_doc::Doc& d, std::size_t) { return velm_doc::split_para(d, 1, 20); },
        [](velm_doc::Doc& d, std::size_t) {
          const auto para = first_para_of_table(d, 0);
          return para &&
                 velm_doc::table_cmd(
                     d, *para, velm_doc::TableCmd{velm_doc::table_cmds::InsertRow{velm_doc::RowSide::Below}})
                     .has_value();
        }}},
  };
  constexpr std::uint64_t kPageLimit = 1;
  for (const Case& c : cases) {
    velm_doc::Doc doc = doc_of(mixed_body(40) + table_of_cells(0, 4, true) + long_body(40));
    LayoutContext ctx = layout_test::context();
    DocBlocks blocks = doc_blocks(doc);
    DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
    ASSERT_GT(layout.pages.size(), 5u) << c.name;
    std::vector<std::size_t> stale;
    bool stopped = false;
    bool several = false;  // a pass left more than one stale block
    // The layout's pages before the stale block's are those of a full layout.
    const auto check_settled = [&](const DocLayout& now, const std::string& when) {
      const DocLayout full = layout_document(ctx, doc, {}, std::nullopt);
      const std::uint64_t settled =
          stale.empty() ? now.pages.size() : now.blocks[stale.front()].geometry.page;
      ASSERT_LE(settled, full.pages.size()) << when;
      for (std::uint64_t p = 0; p < settled; ++p) {
        EXPECT_TRUE(now.pages[p] == full.pages[p]) << when << ": page " << p;
      }
    };
    for (std::size_t e = 0; e < c.edits.size(); ++e) {
      const std::size_t before_stale =
          !stale.empty() && stale.front() > 0 ? blocks.blocks[stale.front() - 1].para_no : 0;
      ASSERT_TRUE(c.edits[e](doc, before_stale)) << c.name;
      DocRelayout result = relayout_document(ctx, doc, std::move(layout), blocks, {}, std::nullopt,
                                             RelayoutReach{kPageLimit, stale});
      EXPECT_FALSE(result.full) << c.name;
      stale = result.stale_blocks;
      stopped = stopped || !stale.empty();
      several = several || stale.size() > 1;
      layout = std::move(result.layout);
      check_settled(layout, std::string(c.name) + " edit " + std::to_string(e));
    }
    EXPECT_TRUE(stopped) << c.name << ": no pass stopped at the limit";
    if (c.expect_several) {
      EXPECT_TRUE(several) << c.name << ": no pass left two stale blocks";
    }
    for (int step = 0; !stale.empty() && step < 200; ++step) {
      const std::uint64_t from = layout.blocks[stale.front()].geometry.page;
      DocRelayout more = relayout_document(ctx, doc, std::move(layout), blocks, {}, std::nullopt,
                                           RelayoutReach{from + 1, stale});
      EXPECT_FALSE(more.full) << c.name;
      stale = more.stale_blocks;
      layout = std::move(more.layout);
      check_settled(layout, std::string(c.name) + " step " + std::to_string(step));
    }
    EXPECT_TRUE(stale.empty()) << c.name;
    const DocLayout full = layout_document(ctx, doc, {}, std::nullopt);
    EXPECT_EQ(layout_difference(layout, full), "") << c.name;
  }
}

// Pages of very different fullness (a page of two short paragraphs after
// pages of long ones) make the lists released with the old pages larger and
// smaller than the page being filled: the blocks an edit only moves must
// land on the pages, whatever storage those lists come in, as a full
// layout puts them, through passes stopped at the caret's page and the
// pass that finishes the document.
TEST(DocRelayout, BlocksMovedOntoPagesOfEveryFullnessAreWhereAFullLayoutPutsThem) {
  std::string body;
  for (int page = 0; page < 8; ++page) {
    const std::string first_ppr = page == 0 ? "" : "<w:pageBreakBefore/>";
    if (page % 3 == 1) {
      body += layout_test::paragraph("A short page " + std::to_string(page), first_ppr);
      body += layout_test::paragraph("and its last line.");
      continue;
    }
    body += layout_test::paragraph("A full page " + std::to_string(page), first_ppr);
    body += long_body(page % 3 == 0 ? 14 : 9);
  }
  body += table_of_cells(0, 3, true) + long_body(30);
  using Apply = bool (*)(velm_doc::Doc&);
  struct Case {
    const char* name;
    std::uint64_t page_limit;
    std::vector<Apply> edits;
  };
  const Apply gain_lines = [](velm_doc::Doc& d) {
    return velm_doc::insert_text(d, 1, 3, std::string(400, 'g'));
  };
  const Apply lose_lines = [](velm_doc::Doc& d) { return velm_doc::delete_text(d, 3, 0, 60); };
  const Apply add_row = [](velm_doc::Doc& d) {
    const auto para = first_para_of_table(d, 0);
    return para &&
           velm_doc::table_cmd(d, *para,
                               velm_doc::TableCmd{velm_doc::table_cmds::InsertRow{velm_doc::RowSide::Below}})
               .has_value();
  };
  const Case cases[] = {
      {"lines gained, laid out whole", kAllPages, {gain_lines}},
      {"lines gained, then taken away, each stopped at the caret's page", 2, {gain_lines, lose_lines}},
      {"rows added one by one, each stopped at the caret's page", 2, {add_row, add_row, add_row, add_row}},
      {"rows added and lines gained before them, laid out whole", kAllPages, {add_row, gain_lines, add_row}},
  };
  for (const Case& c : cases) {
    velm_doc::Doc doc = doc_of(body);
    LayoutContext ctx = layout_test::context();
    DocBlocks blocks = doc_blocks(doc);
    DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
    ASSERT_GT(layout.pages.size(), 8u) << c.name;
    std::vector<std::size_t> stale;
    for (const Apply& edit : c.edits) {
      ASSERT_TRUE(edit(doc)) << c.name;
      DocRelayout result = relayout_document(ctx, doc, std::move(layout), blocks, {}, std::nullopt,
                                             RelayoutReach{c.page_limit, stale});
      EXPECT_FALSE(result.full) << c.name;
      stale = result.stale_blocks;
      layout = std::move(result.layout);
    }
    // The rest, as a save lays it out first.
    if (!stale.empty()) {
      DocRelayout rest = relayout_document(ctx, doc, std::move(layout), blocks, {}, std::nullopt,
                                           RelayoutReach{kAllPages, stale});
      EXPECT_FALSE(rest.full) << c.name;
      EXPECT_TRUE(rest.stale_blocks.empty()) << c.name;
      layout = std::move(rest.layout);
    }
    const DocLayout full = layout_document(ctx, doc, {}, std::nullopt);
    EXPECT_EQ(layout_difference(layout, full), "") << c.name;
  }
}

// Passes that run into the blocks earlier passes left stale: one that meets
// the old layout again exactly at a second stale block must not join it
// there (the pages after it are older still), and one that reaches a stale
// block before its page limit must flow it, not move its old lines by the
// new checkpoint. Each step has its own page limit; the steps' stale blocks
// are carried, then finished a page at a time and compared with a full
// layout.
TEST(DocRelayout, LaterPassesNeitherJoinNorMoveTheStaleBlocks) {
  using Apply = bool (*)(velm_doc::Doc&);
  struct Step {
    Apply edit;
    std::uint64_t page_limit;
  };
  struct Case {
    const char* name;
    std::string body;
    std::vector<Step> steps;
    std::size_t most_stale;  // the most stale blocks a step must leave
  };
  static const std::string gained =
      " gained words enough for one more line of the page, about a hundred and thirty letters or so, which "
      "no line holds";
  const auto one_line_paragraphs = [] {
    std::string body;
    for (int i = 0; i < 200; ++i) body += layout_test::paragraph("Line " + std::to_string(i));
    return body;
  };
  const auto three_line_paragraphs = [] {
    std::string body;
    for (int i = 0; i < 60; ++i) {
      body += layout_test::paragraph(
          "Paragraph " + std::to_string(i) +
              " has words enough to run over three lines of the page, so that page breaks fall inside it "
              "now and then and the first paragraph of a page often starts below its top, as here.",
          // Without widow control a line gained moves every later break by
          // one line, and the passes cannot meet the old layout again.
          "<w:widowControl w:val=\"0\"/>");
    }
    return body;
  };
  const Case cases[] = {
      {"a pass that meets the old layout exactly at the second stale block",
       one_line_paragraphs(),
       {{[](velm_doc::Doc& d) { return velm_doc::insert_text(d, 2, 6, gained); }, 2},
        {[](velm_doc::Doc& d) { return velm_doc::insert_text(d, 3, 6, gained); }, 2},
        {[](velm_doc::Doc& d) {
           return velm_doc::delete_text(d, 3, 6, static_cast<std::uint32_t>(6 + gained.size()));
         },
         2}},
       2},
      {"a pass that reaches a stale block before its limit",
       three_line_paragraphs(),
       {{[](velm_doc::Doc& d) { return velm_doc::insert_text(d, 2, 9, gained); }, 2},
        {[](velm_doc::Doc& d) {
           return velm_doc::delete_text(d, 2, 9, static_cast<std::uint32_t>(9 + gained.size()));
         },
         kAllPages}},
       1},
  };
  for (const Case& c : cases) {
    velm_doc::Doc doc = doc_of(c.body);
    LayoutContext ctx = layout_test::context();
    DocBlocks blocks = doc_blocks(doc);
    DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
    ASSERT_GT(layout.pages.size(), 4u) << c.name;
    std::vector<std::size_t> stale;
    std::size_t most = 0;
    for (std::size_t e = 0; e < c.steps.size(); ++e) {
      ASSERT_TRUE(c.steps[e].edit(doc)) << c.name << " step " << e;
      DocRelayout result = relayout_document(ctx, doc, std::move(layout), blocks, {}, std::nullopt,
                                             RelayoutReach{c.steps[e].page_limit, stale});
      EXPECT_FALSE(result.full) << c.name;
      stale = result.stale_blocks;
      most = std::max(most, stale.size());
      layout = std::move(result.layout);
      const DocLayout full = layout_document(ctx, doc, {}, std::nullopt);
      const std::uint64_t settled =
          stale.empty() ? full.pages.size() : layout.blocks[stale.front()].geometry.page;
      for (std::uint64_t p = 0; p < settled && p < full.pages.size(); ++p) {
        EXPECT_TRUE(layout.pages[p] == full.pages[p]) << c.name << " step " << e << ": page " << p;
      }
      if (stale.empty()) {
        EXPECT_EQ(layout_difference(layout, full), "") << c.name << " step " << e;
      }
    }
    EXPECT_GE(most, c.most_stale) << c.name << ": the steps did not leave the stale blocks the case is about";
    for (int step = 0; !stale.empty() && step < 200; ++step) {
      const std::uint64_t from = layout.blocks[stale.front()].geometry.page;
      DocRelayout more = relayout_document(ctx, doc, std::move(layout), blocks, {}, std::nullopt,
                                           RelayoutReach{from + 1, stale});
      stale = more.stale_blocks;
      layout = std::move(more.layout);
    }
    EXPECT_TRUE(stale.empty()) << c.name;
    EXPECT_EQ(layout_difference(layout, layout_document(ctx, doc, {}, std::nullopt)), "") << c.name;
  }
}

// A stale stretch is carried along by later passes: the block a pass
// stopped at keeps the checkpoint its old marks were placed from, so the
// next pass that reaches it (an edit after it, a pass over the stale
// stretch alone, a later stop at it) moves it rather than flowing it
// again. Each step keeps the pages before the stale block a full layout's;
// the finished layout is one; no pass flows more than its edited block.
TEST(DocRelayout, StaleBlocksAreMovedFromWhereTheirMarksStand) {
  velm_doc::Doc doc = doc_of(long_body(20) + table_of_cells(0, 3, true) + long_body(150));
  LayoutContext ctx = layout_test::context();
  DocBlocks blocks = doc_blocks(doc);
  DocLayout layout = layout_doc_blocks(ctx, doc, blocks, {}, std::nullopt);
  ASSERT_GT(layout.pages.size(), 8u);
  std::vector<std::size_t> stale;
  std::uint64_t reached_stale = 0;  // passes that began at a stale block
  std::uint64_t stale_moved = 0;    // of those, the ones that moved it
  const auto pass = [&](std::optional<ChangedBlocks> changed, std::uint64_t limit, bool stale_only,
                        const std::string& when) {
    RelayoutReach reach{limit, stale};
    reach.stale_only = stale_only;
    const std::size_t first_stale = stale.empty() ? blocks.blocks.size() : stale.front();
    RelayoutResult result = relayout_incremental(ctx, doc.xml, blocks.blocks, &blocks.cells, changed,
                                                 std::move(layout), {}, std::nullopt, reach);
    EXPECT_TRUE(result.incremental) << when;
    // A pass that begins at a stale block flows only what it changed
    // when the stale block moves; without the recorded checkpoint it would
    // flow that block too.
    if (changed && first_stale <= changed->first) {
      ++reached_stale;
      if (result.flowed_blocks <= (stale_only ? 0u : 1u)) ++stale_moved;
    }
    stale = result.stale_blocks;
    layout = std::move(result.layout);
    const DocLayout full = layout_document(ctx, doc, {}, std::nullopt);
    const std::uint64_t settled =
        stale.empty() ? full.pages.size() : layout.blocks[stale.front()].geometry.page;
    ASSERT_LE(settled, full.pages.size()) << when;
    for (std::uint64_t p = 0; p < settled; ++p)
      EXPECT_TRUE(layout.pages[p] == full.pages[p]) << when << ": page " << p;
  };
  const auto edited = [&](const std::string& when, std::uint64_t limit) {
    const auto dirty = velm_doc::take_dirty(doc);
    ASSERT_TRUE(dirty) << when;
    refresh_doc_blocks(blocks, doc, dirty);
    pass(*dirty, limit, false, when);
  };
  // Lines gained near the top move every later block down, and the pass
  // stops two pages on.
  ASSERT_TRUE(velm_doc::insert_text(doc, 1, 5, std::string(600, 'g')));
  {
    const auto dirty = velm_doc::take_dirty(doc);
    ASSERT_TRUE(dirty);
    refresh_doc_blocks(blocks, doc, dirty);
    RelayoutReach reach{2, {}};
    RelayoutResult result = relayout_incremental(ctx, doc.xml, blocks.blocks, &blocks.cells, *dirty,
                                                 std::move(layout), {}, std::nullopt, reach);
    stale = result.stale_blocks;
    layout = std::move(result.layout);
  }
  ASSERT_FALSE(stale.empty());
  // Bold letters down the document, each paragraph's height kept, each
  // relaid out up to two pages past its own: every other one lies past the
  // stale block and starts the pass there.
  velm_doc::RunMarks bold;
  bold.bold = velm_doc::Toggle::On;
  for (std::size_t para = 3; para < 140; para += 4) {
    const std::string when = "bold at paragraph " + std::to_string(para);
    ASSERT_TRUE(velm_doc::set_range_marks(doc, {para, 0}, {para, 9}, bold)) << when;
    const std::uint64_t page = layout.lines.empty() ? 0 : [&] {
      for (const LineBox& line : layout.lines) {
        if (line.para_key >= para) return line.page;
      }
      return layout.lines.back().page;
    }();
    edited(when, page + 2);
    // Now and then an idle turn lays out a page of the stale stretch alone.
    if (para % 24 == 3 && !stale.empty()) {
      const std::uint64_t from = layout.blocks[stale.front()].geometry.page;
      pass(ChangedBlocks{stale.front(), 1, 1}, from + 1, true, when + ", then a stale pass");
    }
  }
  EXPECT_GT(reached_stale, 5u);
  EXPECT_GT(stale_moved * 4, reached_stale * 3) << stale_moved << " of " << reached_stale;
  for (int step = 0; !stale.empty() && step < 200; ++step) {
    const std::uint64_t from = layout.blocks[stale.front()].geometry.page;
    pass(ChangedBlocks{stale.front(), 1, 1}, from + 1, true, "finishing step " + std::to_string(step));
  }
  EXPECT_TRUE(stale.empty());
  EXPECT_EQ(layout_difference(layout, layout_document(ctx, doc, {}, std::nullopt)), "");
}
}  // namespace
}  // namespace velm_layout
