/*
 * Tests the comparison of an incrementally updated layout with a full one, at three levels. The
 * first compares two DocLayout values built by hand, the second pins the list of named edit ops,
 * and the third applies ops to a real document and reads the resulting report. The last test gives
 * the runner a hand-made check function, so the printed summary can be compared to the letter
 * without laying out a document. Tests that need files build their own root with a corpus
 * directory under a temporary path.
 */
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <velm_doc/edit_ops.hpp>
#include <velm_test_support/files.hpp>

#include "viewer/oracles/incr_oracle/edit_script.hpp"
#include "viewer/oracles/incr_oracle/incr_check.hpp"
#include "viewer/oracles/incr_oracle/layout_diff.hpp"

namespace viewer::oracles {
namespace {

const std::filesystem::path kData = VELM_TEST_DATA_DIR;

// Holds at least one of each element that the cases below change, so their lambdas can index
// element 0 directly. Both pages are copies of one page, which lets a case touch page 1 and expect
// "p1" in the message. Anything removed here breaks the exact texts in the table.
velm_layout::DocLayout sample_layout() {
  velm_layout::DocLayout out;
  out.page_width = 11906;
  out.page_height = 16838;
  out.section_first_pages = {0, 1};
  velm_layout::LayoutPage page;
  page.glyphs.push_back({"serif", 7, 100.5f, 200.25f, 24, 0});
  page.rects.push_back({});
  page.images.push_back({3, 1, 2, 3, 4, 0});
  velm_layout::PlacedShape shape;
  shape.x = 10;
  shape.line = 0x112233;
  shape.line_width = 12;
  velm_layout::TextBoxContent text;
  text.glyphs.push_back({"serif", 9, 1, 2, 20, 0});
  shape.text = text;
  page.shapes.push_back(shape);
  out.pages = {page, page};
  velm_layout::LineBox line;
  line.para_key = 4;
  line.top = 1440;
  velm_layout::RunBox run;
  run.face_key = "serif";
  run.size_half_pt = 24;
  run.end_char = 2;
  run.x = 1440;
  run.width = 300;
  line.add_run(run, "và");
  out.lines = {line};
  velm_layout::CellBox cell;
  cell.table_key = 2;
  // With has_lines at 1 the message prints the paragraph range as Some((5, 6)). The case that sets
  // it to 0 gets None although both keys stay the same.
  cell.has_lines = 1;
  cell.first_para_key = 5;
  cell.last_para_key = 6;
  cell.y0 = 720;
  out.cell_boxes = {cell};
  return out;
}

// Each case makes one change to the candidate and gives the exact message. The candidate's value
// stands before the reference's, so setting page_height to 100 reads "11906x100 vs 11906x16838".
TEST(LayoutDifference, FirstDifferenceInCheckOrder) {
  struct Case {
    std::function<void(velm_layout::DocLayout&)> change;
    std::string text;  // empty: no difference
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {[](velm_layout::DocLayout&) {}, ""},
      {[](velm_layout::DocLayout& l) { l.page_height = 100; }, "page_wh: 11906x100 vs 11906x16838"},
      {[](velm_layout::DocLayout& l) {
         l.section_first_pages = {0, 2};
       },
       "sect_first_page: [0, 2] vs [0, 1]"},
      {[](velm_layout::DocLayout& l) { l.pages.pop_back(); }, "pages: 1 vs 2"},
      {[](velm_layout::DocLayout& l) { l.pages[1].glyphs.clear(); }, "p1 glyphs: 0 vs 1"},
      {[](velm_layout::DocLayout& l) { l.pages[0].glyphs[0].x = 101; },
       "p0 glyph0: (7,101.00,200.25) vs (7,100.50,200.25)"},
      // A colour the message does not show still differs.
      {[](velm_layout::DocLayout& l) {
         velm_layout::PositionedGlyph& glyph = l.pages[0].glyphs[0];
         // Face and size are kept and only the last argument differs, so both halves of the
         // message look the same while a difference is still reported.
         glyph.look = velm_layout::GlyphLook(glyph.face_key(), glyph.size_half_pt(), 1);
       },
       "p0 glyph0: (7,100.50,200.25) vs (7,100.50,200.25)"},
      {[](velm_layout::DocLayout& l) { l.pages[0].rects[0].h = 1; }, "p0 rect0"},
      {[](velm_layout::DocLayout& l) { l.pages[0].images[0].drawing_id = 4; }, "p0 image0"},
      {[](velm_layout::DocLayout& l) { l.pages[0].shapes.clear(); }, "p0 shapes: 0 vs 1"},
      {[](velm_layout::DocLayout& l) { l.pages[0].shapes[0].line_width = 13; }, "p0 shape0"},
      {[](velm_layout::DocLayout& l) { l.pages[0].shapes[0].text->glyphs[0].y = 3; }, "p0 shape0 text"},
      {[](velm_layout::DocLayout& l) { l.lines.clear(); }, "carets: 0 vs 1"},
      {[](velm_layout::DocLayout& l) { l.lines[0].top = 1441; }, "caret0: para 4/4 page 0/0 y 1441.0/1440.0"},
      // The baseline offset is not compared.
      {[](velm_layout::DocLayout& l) { l.lines[0].baseline = 5; }, ""},
      {[](velm_layout::DocLayout& l) { l.lines[0].text = "va"; }, "caret0 item"},
      {[](velm_layout::DocLayout& l) { l.cell_boxes[0].row = 1; },
       "cell0: tbl 2/2 page 0/0 r1c0/r0c0 y 720.0/720.0 paras Some((5, 6))/Some((5, 6))"},
      {[](velm_layout::DocLayout& l) { l.cell_boxes[0].has_lines = 0; },
       "cell0: tbl 2/2 page 0/0 r0c0/r0c0 y 720.0/720.0 paras None/Some((5, 6))"},
  };
  const velm_layout::DocLayout reference = sample_layout();
  for (const Case& c : cases) {
    // A fresh layout for each case keeps one change from leaking into the next.
    velm_layout::DocLayout candidate = sample_layout();
    c.change(candidate);
    // No difference becomes the empty string here, which is how the unchanged case and the
    // baseline case state their expectation.
    EXPECT_EQ(first_layout_difference(candidate, reference).value_or(""), c.text);
  }
  // A NaN equals a NaN, except in a shape's box and line width.
  velm_layout::DocLayout a = sample_layout();
  velm_layout::DocLayout b = sample_layout();
  // Both sides need the NaN. A plain float comparison would call them different, so this pins the
  // special handling.
  a.pages[0].glyphs[0].y = b.pages[0].glyphs[0].y = nan;
  EXPECT_FALSE(first_layout_difference(a, b));
  // The glyph NaNs are still in place, so the message about the shape also shows that the glyphs
  // still count as equal.
  a.pages[0].shapes[0].x = b.pages[0].shapes[0].x = nan;
  EXPECT_EQ(first_layout_difference(a, b).value_or(""), "p0 shape0");
}

TEST(EditScript, SeventySixNamedOpsWithTheTableCasesInPlace) {
  const std::vector<ScriptOp> script = edit_script();
  // Stops the test before the indexing below, which reaches element 75. The names are pinned by
  // position, so an op added or removed in the middle shifts the later ones and fails here.
  ASSERT_EQ(script.size(), 76u);
  EXPECT_EQ(script[0].name, "ins-mid");
  EXPECT_EQ(script[36].name, "undo-checkbox");
  EXPECT_EQ(script[37].name, "ins-table");
  EXPECT_EQ(script[40].name, "undo-ins-row");
  EXPECT_EQ(script[51].name, "del-table-via-last-row");
  EXPECT_EQ(script[70].name, "undo-after-type-after-row-height");
  EXPECT_EQ(script[75].name, "replace-all-va-to-va-khong-dau");
  EXPECT_EQ(table_command_names().size(), 29u);
}

// Each caller passes its own name, so two tests do not share a root. Overwriting lets the copy
// succeed when an earlier run left the file behind.
std::filesystem::path fixture_root(const char* name) {
  const std::filesystem::path root = velm_test_support::temp_path(name);
  std::filesystem::create_directories(root / "corpus");
  std::filesystem::copy_file(kData / "bang-long-nhau.docx", root / "corpus" / "bang-long-nhau.docx",
                             std::filesystem::copy_options::overwrite_existing);
  return root;
}

TEST(IncrOracle, TheScriptOnATableDocumentMatchesFullLayouts) {
  const auto root = fixture_root("incr-fixture");
  // No script is passed, so the default one runs; the tally below expects its 76 ops.
  const auto report = incr_oracle_check_file(root, "bang-long-nhau.docx");
  ASSERT_TRUE(report);
  // Adds every reported line as its own test failure, so a mismatch shows which op caused it.
  for (const std::string& line : report->failures) ADD_FAILURE() << line;
  EXPECT_FALSE(report->failed);
  // Every op is tallied once, accepted or refused.
  std::uint32_t tallied = 0;
  for (const auto& [name, count] : report->accepted) tallied += count;
  for (const auto& [name, count] : report->refused) tallied += count;
  EXPECT_EQ(tallied, 76u);
  // The op count leaves out refusals: with 6 refused, ops must be 70.
  EXPECT_EQ(
      report->ops, 76u - [&] {
        std::uint32_t n = 0;
        for (const auto& [name, count] : report->refused) n += count;
        return n;
      }());
  // The document has the targets: its own table, the nested one, "và".
  for (const char* op : {"ins-table", "ins-row-above-nested", "ins-col-right-src", "merge-cells-src",
                         "ins-checkbox", "apply-num-in-grown", "replace-all-va-to-va-khong-dau"}) {
    // This asks whether the op's name is in the tally, not how often it was accepted.
    EXPECT_EQ(report->accepted.count(op), 1u) << op;
  }
  // If every op had fallen back to a full layout, the comparison would have tested nothing
  // incremental.
  EXPECT_GT(report->incremental, 0u);
  // A file that does not exist gives no report at all, not a failed one.
  EXPECT_FALSE(incr_oracle_check_file(root, "missing.docx"));
}

TEST(IncrOracle, RefusalsThatLeaveAChangeAndMessagesBecomeLines) {
  const auto root = fixture_root("incr-driver");
  const std::vector<ScriptOp> script{
      {"sneaky", [](velm_doc::Doc& d, ScriptState&) { return !velm_doc::insert_text(d, 0, 0, "x"); }},
      {"refused", [](velm_doc::Doc&, ScriptState&) { return false; }},
      {"noted", [](velm_doc::Doc& d, ScriptState& s) {
         // A message set by an op becomes a failure line even though the op itself is accepted.
         s.message = "thông điệp";
         return velm_doc::insert_text(d, 0, 0, "y");
       }}};
  const auto report = incr_oracle_check_file(root, "bang-long-nhau.docx", script);
  ASSERT_TRUE(report);
  // The plain refusal adds no line, because it left the document unchanged.
  EXPECT_EQ(report->failures,
            (std::vector<std::string>{"bang-long-nhau.docx [sneaky] op fail nhưng để lại dirty",
                                      "bang-long-nhau.docx [noted] thông điệp"}));
  EXPECT_TRUE(report->failed);
  // The op that left a change behind still counts as refused, so only "noted" is in ops.
  EXPECT_EQ(report->refused, (OpTally{{"refused", 1}, {"sneaky", 1}}));
  EXPECT_EQ(report->ops, 1u);
}

TEST(IncrOracle, RunLinesGroupsAndGuards) {
  const auto root = velm_test_support::temp_path("incr-run");
  std::filesystem::create_directories(root / "corpus");
  // The three entries cover three outcomes: a.docx gives a report, b.docx throws and c.docx gives
  // nothing.
  velm_test_support::write_file(root / "corpus" / "index.jsonl",
                                "{\"path\":\"a.docx\"}\n{\"path\":\"b.docx\"}\n{\"path\":\"c.docx\"}\n");
  const IncrCheck check = [](const std::filesystem::path&,
                             std::string_view path) -> std::optional<IncrReport> {
    if (path == "c.docx") return std::nullopt;
    if (path == "b.docx") throw std::runtime_error("hỏng");
    IncrReport r;
    // The counts add up to the 7 ops. Three of them are ins-mid, which is not a table command, so
    // the table line below counts 1 + 2 + 1 = 4.
    r.accepted = {{"ins-table", 1}, {"del-row-src", 2}, {"type-after-row-height", 1}, {"ins-mid", 3}};
    r.full_reset = {{"del-row-src", 1}};
    r.incremental_ops = {{"ins-table", 1}, {"del-row-src", 1}};
    r.refused = {{"undo2", 1}, {"redo1", 2}};
    r.ops = 7;
    r.incremental = 2;
    return r;
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(run_incr_oracle(root, {}, 1, check));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // The thrown file counts among the 2 files and as the 1 failure, while the file without a report
  // is the skip. The share is 2 incremental of 7 ops, 28.6%. The table line's incremental=3 is 4
  // accepted less 1 full reset, not the sum of the incr values.
  EXPECT_EQ(
      out,
      "PANIC b.docx: hỏng\n"
      "INCR-ORACLE op từ chối theo tag: redo1=2 undo2=1\n"
      "INCR-ORACLE op TableCmd thành công — Src: del-row-src=2(incr=1,full=1) | New (bảng): "
      "ins-table=1(incr=1,full=0) type-after-row-height=1(incr=0,full=0) | Nested: (none)\n"
      "INCR-ORACLE TableCmd full-reset=1/4 (đi incremental=3) — incr≡full LÀ TAUTOLOGY cho op full-reset "
      "(rule breaker-per-file-diff §5); lưới thật là oracle danh tính ô, không phải phép so layout này\n"
      "INCR-ORACLE: files 2 (skip 1) · FAIL 1 · ops 7 · đi incremental 2 (28.6%)\n");
  EXPECT_EQ(err, "PANIC b.docx: hỏng\n");
  // Nothing measured: the guard, and no summary.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Neither a.docx nor b.docx shows up under this filter, so nothing is measured. The result is
  // true here as well as after a failure.
  EXPECT_TRUE(run_incr_oracle(root, {std::string("c"), {}}, 1, check));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "incr-oracle: 0 file khớp (--only sai?) — thước hỏng\n");
}

}  // namespace
}  // namespace viewer::oracles
