// Real documents: their styles and settings parts parse, and every paragraph
// of the body resolves through a style chain that never loops.

#include <algorithm>
#include <unordered_set>

#include <gtest/gtest.h>

#include <velm_test_support/corpus.hpp>
#include "support.hpp"
#include "velm_style/resolve.hpp"
#include "velm_style/settings.hpp"

namespace velm_style {
namespace {

// A paragraph-properties start tag, told from its text without building a
// view of every element of a large part.
bool is_ppr_tag(std::string_view tag) { return velm_test_support::is_start_tag_named(tag, "w:pPr"); }

// Totals of one shard, used at the end to show that the checks had something to work on. They are
// not document statistics: a paragraph with a `w:pPr` in a small document can be counted twice,
// once from the tree and once from the typed model.
struct Counts {
  std::size_t paragraphs = 0;
  std::size_t runs = 0;
  std::size_t styled = 0;
};

// In bytes of the main document part, so 65536. Larger documents get the tree walk only, and their
// runs are neither checked nor counted.
constexpr std::size_t kModelReadLimit = 64 * 1024;

void check_style_id(const StyleSheet& sheet, std::optional<std::string_view> given, const std::string& where,
                    Counts& counts) {
  // A paragraph that names no style is checked against the default paragraph style. If the sheet
  // has none either, there is no chain to walk and the paragraph does not count as styled.
  const std::optional<std::string_view> style_id =
      given ? given
            : (sheet.default_paragraph_style ? std::optional<std::string_view>(*sheet.default_paragraph_style)
                                             : std::nullopt);
  if (!style_id) return;
  ++counts.styled;
  const auto chain = style_chain(sheet, *style_id);
  // Entries are compared by address, so a style that turns up twice makes the set smaller than the
  // chain. An empty chain passes both checks.
  const std::unordered_set<const StyleDef*> distinct(chain.begin(), chain.end());
  EXPECT_EQ(distinct.size(), chain.size()) << where << " style " << *style_id;
  EXPECT_LE(chain.size(), sheet.styles.size()) << where;
}

void check_paragraph(const StyleSheet& sheet, const velm_wml::WmlParagraph& paragraph,
                     const std::string& where, Counts& counts) {
  ++counts.paragraphs;
  const auto props = parse_paragraph_props(paragraph);
  check_style_id(sheet, props.style_id, where, counts);
  const auto resolved = resolve_ppr(sheet, props.style_id, nullptr, &props.layer);
  // Tab stops have to come out in ascending position; two at the same position still count as
  // sorted.
  EXPECT_TRUE(std::ranges::is_sorted(resolved.tabs, {}, &TabStopDef::pos)) << where;
  for (const auto& [position, item] : paragraph.items) {
    // Only runs that are direct items of the paragraph are looked at; runs nested inside other
    // items are not entered.
    const auto* run = std::get_if<velm_wml::WmlRun>(&item);
    if (!run) continue;
    ++counts.runs;
    const auto run_props = parse_run_props(*run);
    // The run's own layer is not passed in, so the size checked below comes from the sheet, and an
    // absent size is accepted.
    const auto style = resolve_style(sheet, props.style_id, run_props.style_id);
    if (style.sz) {
      EXPECT_GE(*style.sz, kMinFontHalfPoints) << where;
      EXPECT_LE(*style.sz, kMaxFontHalfPoints) << where;
    }
  }
}

void check_blocks(const StyleSheet& sheet, const velm_xmltree::XmlTree& tree,
                  const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks,
                  const std::string& where, Counts& counts) {
  for (const auto& [position, block] : blocks) {
    if (const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block)) {
      check_paragraph(sheet, *paragraph, where, counts);
    } else if (const auto* table = std::get_if<velm_wml::WmlTable>(&block)) {
      for (const auto& [row_position, row] : table->rows) {
        // Cells hold blocks of their own, so the recursion also reaches tables nested inside
        // tables.
        for (const auto& [cell_position, cell] : row.cells)
          check_blocks(sheet, tree, cell.blocks, where, counts);
      }
    }
  }
}

// Goes through the flat node list, where a node's index is its id, so nesting depth does not
// matter. A paragraph without a `w:pPr` is not seen here.
void check_tree_paragraphs(const StyleSheet& sheet, const velm_xmltree::XmlTree& tree,
                           const std::string& where, Counts& counts) {
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const velm_xmltree::NodeId id{i};
    if (!is_ppr_tag(tree.tag_text(tree.nodes[i].start))) continue;
    ++counts.paragraphs;
    const auto values = velm_wml::read_ppr_children(tree, id);
    const auto style_id = velm_test_support::ppr_style_id(values);
    const auto layer = ppr_layer_from_values(values);
    check_style_id(sheet, style_id, where, counts);
    const auto resolved = resolve_ppr(sheet, style_id, nullptr, &layer);
    EXPECT_TRUE(std::ranges::is_sorted(resolved.tabs, {}, &TabStopDef::pos)) << where;
  }
}

// The corpus in four shards, so that each test stays short under the
// sanitizers and the shards can run side by side.
constexpr std::size_t kShards = 4;

class CorpusShard : public testing::TestWithParam<std::size_t> {};

TEST_P(CorpusShard, StylesAndSettingsParseAndChainsTerminate) {
  const auto files = style_test::corpus_docx();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  Counts counts;
  std::size_t style_parts = 0;
  // Shard n takes files n, n + 4, n + 8 and so on; with ten files, shard 1 checks files 1, 5 and
  // 9. Each file falls into exactly one shard as long as the parameters run from 0 to `kShards` -
  // 1.
  for (std::size_t index = GetParam(); index < files.size(); index += kShards) {
    const auto& file = files[index];
    const std::string where = file.filename().string();
    const auto archive = style_test::open_package(file);
    if (!archive) continue;  // broken packages belong to the package reader's tests
    const auto styles = style_test::part_text(*archive, "word/styles.xml");
    const auto settings = style_test::part_text(*archive, "word/settings.xml");
    const auto theme = style_test::part_text(*archive, "word/theme/theme1.xml");

    std::optional<std::string> lang;
    if (settings) {
      EXPECT_TRUE(velm_xmltree::parse_xml(*settings)) << where << " settings";
      const auto model = velm_wml::read_settings_text(*settings);
      EXPECT_TRUE(model) << where;
      const auto values = model ? settings_values_from_model(*model) : SettingsValues{};
      // This also holds for settings without a tab stop, so a default-built `SettingsValues` has
      // to carry a positive one itself.
      EXPECT_GT(values.default_tab_stop, 0.0f) << where;
      lang = values.theme_font_lang;
    }
    std::optional<velm_dml::ThemeFonts> fonts;
    if (theme) fonts = velm_dml::parse_theme_fonts(*theme);
    // A missing styles part is parsed as empty text, and the document's paragraphs are still
    // checked against the resulting sheet.
    const auto sheet = parse_styles(styles.value_or(""), fonts, lang);
    if (styles) {
      ++style_parts;
      EXPECT_TRUE(velm_xmltree::parse_xml(*styles)) << where << " styles";
      EXPECT_FALSE(sheet.styles.empty()) << where;
      if (sheet.default_paragraph_style) {
        EXPECT_TRUE(sheet.find(*sheet.default_paragraph_style)) << where;
      }
      for (const auto& [id, style] : sheet.styles) {
        const auto chain = style_chain(sheet, id);
        // Has to stop the test, because `back()` on an empty chain is undefined.
        ASSERT_FALSE(chain.empty()) << where << " " << id;
        // The chain ends with the style asked for, and the address shows that it is the sheet's
        // own entry and not a copy.
        EXPECT_EQ(chain.back(), &style) << where << " " << id;
      }
    }

    const auto document = style_test::part_text(*archive, "word/document.xml");
    if (!document) continue;
    auto tree = velm_xmltree::parse_xml(*document);
    if (!tree || !tree->root) continue;
    // Every paragraph element, wherever it sits (body, tables, text boxes),
    // read from the tree; the typed model for the smaller documents, whose
    // reading under the sanitizers costs more than the checks.
    check_tree_paragraphs(sheet, *tree, where, counts);
    if (document->size() > kModelReadLimit) continue;
    const auto doc = velm_wml::wml_read_document(*tree);
    if (!doc || !doc->body) continue;
    check_blocks(sheet, *tree, doc->body->blocks, where, counts);
  }
  // These totals are per shard, so a corpus with fewer files than shards fails here instead of
  // passing on nothing.
  EXPECT_GT(style_parts, 0u);
  EXPECT_GT(counts.paragraphs, 0u);
  EXPECT_GT(counts.styled, 0u);
  EXPECT_GT(counts.runs, 0u);
}

// `Range` leaves out its end, which gives the shards 0 to 3.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusShard, testing::Range<std::size_t>(0, kShards));

}  // namespace
}  // namespace velm_style
