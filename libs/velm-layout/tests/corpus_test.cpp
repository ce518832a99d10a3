// Real documents: every paragraph, in the body and in table cells, breaks
// into lines and is placed on a page without a non-finite coordinate, with
// its list label when it has one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <velm_dml/theme.hpp>
#include <velm_opc/raw.hpp>
#include <velm_style/settings.hpp>

#include "corpus_fixture.hpp"
#include "layout_fonts_fixture.hpp"
#include "list_label.hpp"
#include "row_placement.hpp"
#include "velm_layout/line.hpp"
#include "velm_layout/para_props.hpp"
#include "velm_layout/run_resolution.hpp"

namespace {

using namespace velm_layout;
namespace fs = std::filesystem;

// A text column of A4 with one-inch margins.
constexpr float kColumnWidth = 9026.0f;
// Floor for the column left after indents, for the first line and for a table cell, so that large
// indents or a row of many cells still leave a positive width to break lines in.
constexpr float kMinLineWidth = 60.0f;

// State for one document. The page and the line records are scratch space for a single paragraph,
// emptied by check_page, while the counts and the list counters run on through the whole document.
// The fonts and the tree are references and must outlive it.
struct FileState {
  LayoutFonts& fonts;
  const velm_xmltree::XmlTree& tree;
  velm_style::StyleSheet sheet;
  velm_numbering::NumberingViews numbering;
  velm_numbering::ListCounters counters;
  float default_tab_stop = 720;
  bool compat15 = false;
  LayoutPage page;
  std::vector<LineBox> lines;
  std::size_t paragraphs = 0;
  std::size_t rows = 0;
  std::size_t labels = 0;
  std::size_t bad = 0;
  std::string where;
};

bool finite(float v) { return std::isfinite(v); }

// Adds to the count of bad values instead of failing at once, so one broken paragraph doesn't hide
// the rest. A glyph, rectangle, line or run counts once however many of its numbers are not
// finite.
void check_page(FileState& state) {
  for (const PositionedGlyph& g : state.page.glyphs) {
    if (!finite(g.x) || !finite(g.y)) ++state.bad;
  }
  for (const FillRect& r : state.page.rects) {
    if (!finite(r.x) || !finite(r.y) || !finite(r.w) || !finite(r.h)) ++state.bad;
  }
  for (const LineBox& line : state.lines) {
    if (!finite(line.top) || !finite(line.height) || !finite(line.baseline) || !finite(line.empty_caret_x)) {
      ++state.bad;
    }
    for (const RunBox& run : line.runs) {
      if (!finite(run.x) || !finite(run.width)) ++state.bad;
    }
  }
  // Emptied here so that the next paragraph's check doesn't count the same glyphs and lines again.
  state.page = {};
  state.lines.clear();
}

void lay_out_paragraph(FileState& state, const velm_wml::WmlParagraph& paragraph, float column_width) {
  ++state.paragraphs;
  const ResolvedParaProps props = resolve_para_props(state.numbering.state, state.sheet, paragraph);
  std::optional<std::string_view> style_id;
  if (props.style_id) style_id = *props.style_id;
  const RunProps mark = resolve_mark_run_props(state.sheet, paragraph, style_id);
  const velm_style::ResolvedPPr& ppr = props.ppr;
  // The inner max keeps the upper bound of the clamp from falling below its lower bound, which
  // std::clamp does not allow. A negative left indent becomes 0.
  const float left = std::clamp(ppr.ind_left, 0.0f, std::max(column_width - kMinLineWidth, 0.0f));
  const float width = std::max(column_width - left - std::max(ppr.ind_right, 0.0f), kMinLineWidth);
  const float first_offset = ppr.ind_first_line - ppr.ind_hanging;
  // A hanging indent makes the offset negative and the first line wider: in a 9026 column with
  // left indent 720 and hanging 360, the width is 8306 and the first line gets 8666.
  float first_width = std::max(width - first_offset, kMinLineWidth);

  if (props.level_applied) {
    if (auto label = list_label_for_paragraph(state.numbering.defs, state.counters, ppr)) {
      std::optional<velm_wml::WmlRPr> mark_rpr;
      if (paragraph.ppr) mark_rpr = velm_wml::paragraph_mark_rpr(*paragraph.ppr);
      const LabelInputs inputs = label_inputs(*label, ppr, mark, mark_rpr, state.default_tab_stop);
      if (auto run = build_label_run(state.fonts, inputs)) {
        ++state.labels;
        const PlacedLabel placed =
            place_label_run(*run, state.page.glyphs, state.page.rects, 1440, 1440, 1700, 276);
        if (!finite(placed.x0) || !finite(placed.x1) || !finite(placed.text_start)) ++state.bad;
        // With a label the first line's text begins at the label's text start, so this replaces
        // the width worked out from the indents. With left 720 and text start 1080, the first line
        // loses 360.
        first_width = std::max(width - (run->text_start - left), kMinLineWidth);
      }
    }
  }

  const InlineOutputs items = paragraph_inline_items(state.sheet, style_id, paragraph);
  const std::vector<TabStop> tabs = layout_tab_stops(ppr.tabs);
  const LineSpacing spacing = line_spacing_of(ppr);
  LineFrame frame;
  // Holds spacing by reference, so spacing must live until the lines are built. The loop over the
  // rows below applies the same rule to move down the page.
  frame.line_rule = [&spacing](float natural, float inline_height) {
    return apply_line_rule(spacing, natural, inline_height);
  };
  frame.width = width;
  frame.first_width = first_width;
  frame.first_offset = std::max(first_offset, 0.0f);
  frame.left = 1440 + left;
  frame.top = 1440;
  LineParagraph para;
  para.items = items.items;
  para.defaults = mark;
  para.tab_origin = left;
  para.tab_limit = column_width;
  para.tabs = tabs;
  para.squeeze = state.compat15 && ppr.jc == velm_style::ParaJustify::Both;
  std::vector<FloatAnchorPos> anchors;
  const std::vector<LineRow> rows = build_lines({state.fonts, state.default_tab_stop}, para, frame, anchors);
  EXPECT_FALSE(rows.empty()) << state.where;
  EXPECT_TRUE(rows.back().last_row) << state.where;
  float y = frame.top;
  for (const LineRow& row : rows) {
    ++state.rows;
    // A row that carries its own position resets y, and the rows after it continue from there.
    if (row.position) y = row.position->y;
    if (!finite(row.natural_height) || !finite(row.ascent) || !finite(row.content_width)) ++state.bad;
    place_row(row, ppr.jc, state.page, LineRecordTarget{state.paragraphs, 0, &state.lines},
              RowGeometry{frame.left + row.segment.x, row.segment.width, y, frame.left, frame.left + width});
    // Rows of one band stand side by side and share a top, so y moves only after the last of them.
    // Two rows of height 276 in a band at 1440 both stay at 1440, and the next row starts at 1716.
    if (!row.same_band_next) y += apply_line_rule(spacing, row.natural_height, row.inline_height);
  }
  for (const FloatAnchorPos& anchor : anchors) {
    if (!finite(anchor.x) || !finite(anchor.y)) ++state.bad;
  }
  check_page(state);
}

// Walks the blocks in document order and calls itself for the blocks of each cell, so nested
// tables are reached too. Blocks that are neither paragraph nor table are passed over.
void lay_out_blocks(FileState& state, const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks,
                    float column_width) {
  for (const auto& [position, block] : blocks) {
    if (const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block)) {
      lay_out_paragraph(state, *paragraph, column_width);
    } else if (const auto* table = std::get_if<velm_wml::WmlTable>(&block)) {
      for (const auto& [row_position, row] : table->rows) {
        // Cells share the width equally: three cells in a 9026 column get about 3008.7 each, while
        // 200 would get 45 and are raised to 60. Counting at least one cell avoids dividing by
        // zero for a row without cells.
        const float cell_width = std::max(
            column_width / static_cast<float>(std::max<std::size_t>(row.cells.size(), 1)), kMinLineWidth);
        for (const auto& [cell_position, cell] : row.cells) lay_out_blocks(state, cell.blocks, cell_width);
      }
    }
  }
}

// Both the stride through the files and the number of test instances, which must agree for each
// file to be visited exactly once. Shard 3 takes files 3, 11, 19 and so on.
constexpr std::size_t kShards = 8;

class LinesCorpusShard : public testing::TestWithParam<std::size_t> {};

TEST_P(LinesCorpusShard, EveryParagraphBreaksIntoFiniteLines) {
  const auto files = layout_test::corpus_documents();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  // Loaded once per shard and lent to each document's state.
  LayoutFonts fonts = layout_test::system_fonts();
  std::size_t documents = 0;
  for (std::size_t index = GetParam(); index < files.size(); index += kShards) {
    const fs::path& file = files[index];
    auto archive = layout_test::open_package(file);
    if (!archive) continue;  // broken packages belong to the package reader's tests
    const auto document = layout_test::package_part(*archive, "word/document.xml");
    if (!document) continue;
    auto tree = velm_xmltree::parse_xml(*document);
    if (!tree || !tree->root) continue;
    const auto doc = velm_wml::wml_read_document(*tree);
    if (!doc || !doc->body) continue;
    ++documents;

    // Built anew for each document, so list numbering and counts don't carry over from the file
    // before.
    FileState state{fonts, *tree};
    state.where = file.filename().string();
    const auto settings = layout_test::package_part(*archive, "word/settings.xml");
    std::optional<std::string> lang;
    // Without a readable settings part the defaults of FileState stay: tab stops at 720 and
    // compat15 off.
    if (const auto model = settings ? velm_wml::read_settings_text(*settings) : std::nullopt) {
      const auto values = velm_style::settings_values_from_model(*model);
      state.default_tab_stop = values.default_tab_stop;
      state.compat15 = values.compatibility_mode && *values.compatibility_mode >= 15;
      lang = values.theme_font_lang;
    }
    std::optional<velm_dml::ThemeFonts> theme;
    if (const auto theme_part = layout_test::package_part(*archive, "word/theme/theme1.xml")) {
      theme = velm_dml::parse_theme_fonts(*theme_part);
    }
    // Comes after the settings and the theme because parsing the styles takes the language from
    // one and the fonts from the other.
    state.sheet = velm_style::parse_styles(
        layout_test::package_part(*archive, "word/styles.xml").value_or(""), theme, lang);
    if (const auto numbering = layout_test::package_part(*archive, "word/numbering.xml")) {
      state.numbering = velm_numbering::read_numbering_views(*numbering);
    }
    lay_out_blocks(state, doc->body->blocks, kColumnWidth);
    EXPECT_EQ(state.bad, 0u) << state.where;
    std::printf("[lines] %s: %zu paragraphs, %zu rows, %zu labels, %zu non-finite\n", state.where.c_str(),
                state.paragraphs, state.rows, state.labels, state.bad);
  }
  // A shard may get no files at all, or none that can be read; it then reports a skip instead of
  // passing without having checked anything.
  if (documents == 0) GTEST_SKIP() << "no readable document in this shard";
}

INSTANTIATE_TEST_SUITE_P(Corpus, LinesCorpusShard, testing::Range<std::size_t>(0, kShards));

}  // namespace
