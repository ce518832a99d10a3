// The editing document laid out again after random edits of the corpus
// documents: the relayout equals a full layout of the edited document,
// whether it runs through or stops at a page limit and is finished.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <velm_doc/dirty.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/marks.hpp>

#include "corpus_fixture.hpp"
#include "layout_difference.hpp"
#include "page_fixture.hpp"
#include "velm_layout/doc_relayout.hpp"
#include "velm_layout/incr.hpp"

namespace velm_layout {
namespace {

using layout_test::layout_difference;

constexpr std::size_t kRelayoutShards = 4;
constexpr std::size_t kEditsPerDocument = 5;
constexpr std::size_t kMaxBodyBytes = 60000;

// One random text edit somewhere in the document; false when refused.
bool random_edit(velm_doc::Doc& doc, std::mt19937& random) {
  const std::size_t paragraphs = velm_doc::para_count(doc);
  if (paragraphs == 0) return false;
  const std::size_t para = std::uniform_int_distribution<std::size_t>(0, paragraphs - 1)(random);
  const std::uint32_t length = velm_doc::para_char_len(doc, para).value_or(0);
  const std::uint32_t at = std::uniform_int_distribution<std::uint32_t>(0, length)(random);
  switch (std::uniform_int_distribution<int>(0, 3)(random)) {
    case 0:
      return velm_doc::insert_text(doc, para, at, "chữ Việt ");
    case 1:
      return velm_doc::insert_text(doc, para, at, std::string(200, 'x'));
    case 2:
      return length > 0 &&
             velm_doc::delete_text(doc, para, at == length ? at - 1 : at, std::min(length, at + 30));
    default:
      return velm_doc::split_para(doc, para, at);
  }
}

class DocRelayoutCorpus : public testing::TestWithParam<std::size_t> {};

// Each corpus document of `shard` small enough to edit, opened and laid out
// once: `visit(where, package, doc, ctx, blocks, layout)`. The blocks are
// kept from edit to edit, as the open document keeps them.
template <typename Visit>
void for_each_corpus_document(const std::vector<std::filesystem::path>& files, std::size_t shard,
                              Visit visit) {
  for (std::size_t index = shard; index < files.size(); index += kRelayoutShards) {
    auto package = layout_test::load_package(files[index]);
    if (!package || package->tree.source.size() > kMaxBodyBytes) continue;
    auto loaded = velm_doc::doc_from_xml(std::string(package->tree.source));
    if (!loaded) continue;
    velm_doc::Doc& doc = *loaded;
    LayoutContext ctx = prepare_layout_context(package->context_parts(), layout_test::system_fonts());
    DocBlocks blocks = doc_blocks(doc);
    DocLayout layout = layout_doc_blocks(ctx, doc, blocks, package->parts, package->footnotes_part());
    visit(files[index].filename().string(), *package, doc, ctx, blocks, layout);
  }
}

TEST_P(DocRelayoutCorpus, RandomEditsRelayOutAsAFullLayoutWould) {
  const auto files = layout_test::corpus_documents();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  std::mt19937 random(static_cast<std::uint32_t>(77 + GetParam()));
  std::size_t edits = 0;
  std::size_t incremental = 0;
  for_each_corpus_document(
      files, GetParam(),
      [&](const std::string& where, auto& pkg, velm_doc::Doc& doc, LayoutContext& ctx, DocBlocks& blocks,
          DocLayout& layout) {
        auto* package = &pkg;
        for (std::size_t e = 0; e < kEditsPerDocument; ++e) {
          if (!random_edit(doc, random)) continue;
          ++edits;
          DocRelayout result = relayout_document(ctx, doc, std::move(layout), blocks, package->parts,
                                                 package->footnotes_part());
          incremental += !result.full;
          const DocLayout full = layout_document(ctx, doc, package->parts, package->footnotes_part());
          EXPECT_EQ(layout_difference(result.layout, full), "") << where << " edit " << e;
          layout = std::move(result.layout);
        }
      });
  std::printf("[doc-relayout] shard %zu: %zu edits, %zu incremental\n", GetParam(), edits, incremental);
  if (GetParam() == 0) {
    EXPECT_GT(edits, 0u);
  }
}

// The same edits relaid out only up to the first page, each taking over what
// the one before left stale, then finished: a full layout of the result.
TEST_P(DocRelayoutCorpus, RandomEditsStoppedAtAPageLimitFinishToAFullLayout) {
  const auto files = layout_test::corpus_documents();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  std::mt19937 random(static_cast<std::uint32_t>(177 + GetParam()));
  std::size_t stopped = 0;
  for_each_corpus_document(
      files, GetParam(),
      [&](const std::string& where, auto& pkg, velm_doc::Doc& doc, LayoutContext& ctx, DocBlocks& blocks,
          DocLayout& layout) {
        auto* package = &pkg;
        std::vector<std::size_t> stale;
        for (std::size_t e = 0; e < kEditsPerDocument; ++e) {
          if (!random_edit(doc, random)) continue;
          DocRelayout result = relayout_document(ctx, doc, std::move(layout), blocks, package->parts,
                                                 package->footnotes_part(), RelayoutReach{1, stale});
          stale = result.stale_blocks;
          stopped += !stale.empty();
          layout = std::move(result.layout);
        }
        DocRelayout finished = relayout_document(ctx, doc, std::move(layout), blocks, package->parts,
                                                 package->footnotes_part(), RelayoutReach{kAllPages, stale});
        EXPECT_TRUE(finished.stale_blocks.empty()) << where;
        const DocLayout full = layout_document(ctx, doc, package->parts, package->footnotes_part());
        EXPECT_EQ(layout_difference(finished.layout, full), "") << where;
      });
  std::printf("[doc-relayout] shard %zu: %zu passes stopped at the limit\n", GetParam(), stopped);
}

INSTANTIATE_TEST_SUITE_P(Corpus, DocRelayoutCorpus, testing::Range<std::size_t>(0, kRelayoutShards));

}  // namespace
}  // namespace velm_layout
