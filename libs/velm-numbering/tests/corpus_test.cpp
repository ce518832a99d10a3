// Real documents: their numbering parts read, and one counting pass over the
// numbered paragraphs of each document labels them through both views.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <velm_opc/raw.hpp>
#include <velm_style/para_props.hpp>
#include <velm_style/resolve.hpp>
#include <velm_style/settings.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_test_support/corpus.hpp>
#include <velm_test_support/package.hpp>
#include <velm_test_support/word_fixture.hpp>
#include <velm_wml/props_by_name.hpp>
#include <velm_xmltree/node.hpp>

#include "velm_numbering/defs.hpp"
#include "velm_numbering/format.hpp"
#include "velm_numbering/state.hpp"

namespace velm_numbering {
namespace {

std::vector<std::filesystem::path> corpus_docx() {
  return velm_test_support::corpus_files("docx", {".docx"});
}

std::optional<std::string> part_text(const velm_opc::ZipArchive& archive, std::string_view name) {
  return velm_test_support::package_part_text(archive, name);
}

// A paragraph-properties start tag, told from its text without building a
// view of every element of a large part.
bool is_ppr_tag(std::string_view tag) { return velm_test_support::is_start_tag_named(tag, "w:pPr"); }

struct Counts {
  std::size_t parts = 0;
  std::size_t lists = 0;
  std::size_t labelled = 0;
};

// Each test instance takes every third file, starting at its own parameter: shard 1 reads files 1,
// 4, 7 and so on.
constexpr std::size_t kShards = 3;

class NumberingCorpus : public testing::TestWithParam<std::size_t> {};

TEST_P(NumberingCorpus, PartsReadAndParagraphsCount) {
  const auto files = corpus_docx();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  // The totals belong to one shard, so the checks at the end must hold for each shard on its own.
  Counts counts;
  for (std::size_t index = GetParam(); index < files.size(); index += kShards) {
    const std::string where = files[index].filename().string();
    std::ifstream in(files[index], std::ios::binary);
    auto archive = velm_opc::open_zip(velm_opc::Bytes((std::istreambuf_iterator<char>(in)), {}));
    // Files that do not open as a package, or have no numbering part, are passed over and do not
    // count as parts.
    if (!archive) continue;
    const auto numbering = part_text(*archive, "word/numbering.xml");
    if (!numbering) continue;
    ++counts.parts;
    const auto part = velm_wml::wml_read_numbering(*numbering);
    // Once a numbering part exists it has to parse; a failure here ends the whole shard, not just
    // this document.
    ASSERT_TRUE(part) << where << ": " << velm_wml::display(part.error());
    // Read once: the model is what costs under the sanitizers.
    const NumberingViews views{numbering_state_from_model(part->tree, part->numbering),
                               parse_numbering(*part)};
    counts.lists += views.defs.size();

    // Every present level renders with every counter at 1.
    CounterValues ones;
    // A counter of 0 can empty a label, so ones keep the check on level presence alone.
    ones.fill(1);
    for (const auto& [num_id, levels] : views.defs) {
      for (std::uint8_t ilvl = 0; ilvl < kListLevels; ++ilvl) {
        // Only presence is compared: a defined level gives a value even if its text is empty, and
        // an absent level gives none.
        EXPECT_EQ(render_level_text(views.defs, num_id, ilvl, ones).has_value(), levels[ilvl].has_value())
            << where;
      }
    }

    const auto styles = part_text(*archive, "word/styles.xml");
    // A missing styles part does not end the document; the paragraphs are then resolved against
    // whatever sheet empty text yields.
    const auto sheet = velm_style::parse_styles(styles.value_or(""), std::nullopt, std::nullopt);
    const auto document = part_text(*archive, "word/document.xml");
    // The part and its lists are already counted by now, so a package without a readable document
    // still adds to those two totals.
    if (!document) continue;
    const auto tree = velm_xmltree::parse_xml(*document);
    if (!tree) continue;
    // Fresh for each document, since list ids mean something only within their own package.
    ListCounters counters;
    for (std::uint32_t i = 0; i < tree->nodes.size(); ++i) {
      // The tag test comes first so that children are read only for paragraph properties, not for
      // every node.
      if (!is_ppr_tag(tree->tag_text(tree->nodes[i].start))) continue;
      const auto children = velm_wml::read_ppr_children(*tree, velm_xmltree::NodeId{i});
      const auto style_id = velm_test_support::ppr_style_id(children);
      const auto resolved = resolve_ppr_with_numbering(views.state, sheet, style_id,
                                                       velm_style::ppr_layer_from_values(children));
      // Paragraphs outside a list, or whose level was not found in the state, must not move a
      // counter.
      if (!resolved.level_applied) continue;
      // A level is applied only after num_id was found present and at least 1, which the
      // dereference and the unsigned cast rely on.
      const auto num_id = static_cast<std::uint64_t>(*resolved.ppr.num_id);
      const auto ilvl =
          static_cast<std::uint8_t>(std::clamp<std::int64_t>(resolved.ppr.ilvl.value_or(0), 0, 8));
      // The state and the definitions are separate views, so a level found in one is looked up
      // again in the other before the counter advances.
      const auto entry = views.defs.find(num_id);
      if (entry == views.defs.end() || !entry->second[ilvl]) continue;
      const auto values = advance_list_counter(counters, views.defs, num_id, ilvl);
      EXPECT_TRUE(render_level_text(views.defs, num_id, ilvl, values)) << where;
      ++counts.labelled;
    }
  }
  // Zero in any total would mean the loop passed without testing that stage.
  EXPECT_GT(counts.parts, 0u);
  EXPECT_GT(counts.lists, 0u);
  EXPECT_GT(counts.labelled, 0u);
}

// The range is half open and gives the parameters 0, 1 and 2, matching the stride of the loop.
INSTANTIATE_TEST_SUITE_P(Corpus, NumberingCorpus, testing::Range<std::size_t>(0, kShards));

}  // namespace
}  // namespace velm_numbering

namespace velm_numbering {
namespace {

TEST(HostileCorpus, PartsDegradeToDefaults) {
  // Fuzzer-found and damaged packages: whatever parts can be read go through
  // every reader of the formatting model without harm.
  const std::filesystem::path dir = std::filesystem::path(VELM_CORPUS_DIR) / "hostile";
  // The error_code overloads turn a missing or unreadable directory into a skip or an empty loop
  // instead of an exception.
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) GTEST_SKIP() << "no hostile corpus at " << dir;
  std::size_t parts = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir, error)) {
    if (file.path().extension() != ".docx") continue;
    std::ifstream in(file.path(), std::ios::binary);
    auto archive = velm_opc::open_zip(velm_opc::Bytes((std::istreambuf_iterator<char>(in)), {}));
    if (!archive) continue;
    // Each part goes through all the readers, not just its own, so the settings reader also sees
    // styles and numbering text.
    for (const char* name : {"word/styles.xml", "word/settings.xml", "word/numbering.xml"}) {
      const auto text = part_text(*archive, name);
      if (!text) continue;
      ++parts;
      const auto settings = velm_wml::read_settings_text(*text);
      const auto sheet =
          velm_style::parse_styles(*text, std::nullopt, settings ? settings->theme_font_lang : std::nullopt);
      for (const auto& [id, style] : sheet.styles) {
        // The results are dropped on purpose: the calls only have to return, whatever the style
        // chain looks like.
        velm_style::resolve_ppr(sheet, id, nullptr, &style.ppr);
        velm_style::resolve_style(sheet, id, id);
      }
      const auto views = read_numbering_views(*text);
      // Counters start afresh for each part, as the views do.
      ListCounters counters;
      for (const auto& [num_id, levels] : views.defs) {
        // Going from shallow to deep means an advance clears only levels that have not been
        // reached yet, so the parents of each level are already counted.
        for (std::uint8_t ilvl = 0; ilvl < kListLevels; ++ilvl) {
          // Absent levels are advanced too; they have no start value and count from 1.
          const auto values = advance_list_counter(counters, views.defs, num_id, ilvl);
          EXPECT_EQ(render_level_text(views.defs, num_id, ilvl, values).has_value(),
                    levels[ilvl].has_value());
        }
      }
    }
  }
  // A hostile package of the corpus holds readable styles and settings: a
  // count of zero means the readers above were never reached.
  EXPECT_GT(parts, 0u) << "no part of the packages in " << dir << " was read";
}

}  // namespace
}  // namespace velm_numbering
