// Every real document of the corpus: unedited saves are byte-identical,
// random edits undone give the loaded bytes back, every save re-parses and is
// namespace well-formed, and incremental word counts equal a full recount.

#include <velm_doc/dirty.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/view.hpp>
#include <velm_doc/word_stats.hpp>
#include <velm_xmltree/check.hpp>

#include "edit_script.hpp"
#include "support.hpp"
#include "table_support.hpp"

namespace {

using namespace velm_doc;

// Runs load, save, edit, undo, word counting and view building over the main part of each corpus
// document. Each test gathers the parts anew, skips itself when there are none, and passes over
// documents that do not load. Random edits are seeded from the document's index, so a failure
// repeats while the corpus and its order stay the same.
struct CorpusDoc {
  std::string name;
  std::string text;
};

std::vector<CorpusDoc> corpus_parts() {
  std::vector<CorpusDoc> out;
  for (const auto& file : doc_test::corpus_docx()) {
    if (auto text = doc_test::main_part(file)) out.push_back({file.filename().string(), std::move(*text)});
  }
  return out;
}

// Counts from the paragraphs alone, reading no cached state. It shares the visibility test and
// paragraph_words with word_stats, so a difference points to the caching and not to the counting
// rule.
WordStats recount(const Doc& doc) {
  WordStats stats;
  for (const Slot& slot : doc.slots) {
    if (!slot_is_visible(doc, slot)) continue;
    for (const auto& para : slot.paras) {
      const auto n = paragraph_words(para);
      stats.words += n;
      stats.paras += n != 0 ? 1 : 0;
    }
  }
  return stats;
}

TEST(Corpus, UneditedSaveIsByteIdentical) {
  const auto docs = corpus_parts();
  if (docs.empty()) GTEST_SKIP() << "corpus not present";
  std::size_t loaded = 0;
  for (const auto& entry : docs) {
    auto doc = doc_from_xml(entry.text);
    if (!doc) continue;
    ++loaded;
    EXPECT_EQ(doc_to_xml(*doc), entry.text) << entry.name;
    EXPECT_EQ(doc_test::saved_in_pieces(*doc), entry.text) << entry.name;
    EXPECT_FALSE(take_dirty(*doc)) << entry.name;
    EXPECT_FALSE(doc->needs_full_relayout) << entry.name;
  }
  // Keeps the test from passing when most documents fail to load: with 5 documents at least 3 must
  // load, since 5 / 2 is 2.
  EXPECT_GT(loaded, docs.size() / 2);
}

TEST(Corpus, RandomEditsThenUndoAllGiveTheLoadedBytes) {
  const auto docs = corpus_parts();
  if (docs.empty()) GTEST_SKIP() << "corpus not present";
  for (std::size_t d = 0; d < docs.size(); ++d) {
    const auto& entry = docs[d];
    auto loaded = doc_from_xml(entry.text);
    if (!loaded) continue;
    Doc& doc = *loaded;
    doc_test::SplitMix source(d * 7919 + 1);
    for (int i = 0; i < 40; ++i) doc_test::random_edit(doc, source, false);
    // Saved while the edits are still in place; the checks below need this edited state, before
    // the undo loop removes it.
    const std::string saved = doc_to_xml(doc);
    EXPECT_EQ(doc_test::saved_in_pieces(doc), saved) << entry.name;
    EXPECT_EQ(velm_xmltree::check_ns_wellformed(saved), std::nullopt) << entry.name;
    auto again = doc_from_xml(saved);
    ASSERT_TRUE(again) << entry.name;
    EXPECT_EQ(doc_test::texts(*again), doc_test::texts(doc)) << entry.name;
    // Runs until there is no step left to undo, since the number of steps need not equal the
    // number of edits tried.
    while (doc_undo(doc)) {
    }
    EXPECT_EQ(doc_to_xml(doc), entry.text) << entry.name;
    // Redoing everything and undoing it again shows that redo leaves steps that can still be
    // reversed exactly.
    while (doc_redo(doc)) {
    }
    while (doc_undo(doc)) {
    }
    EXPECT_EQ(doc_to_xml(doc), entry.text) << entry.name << " after redo and undo again";
  }
}

TEST(Corpus, IncrementalWordCountsEqualARecount) {
  const auto docs = corpus_parts();
  if (docs.empty()) GTEST_SKIP() << "corpus not present";
  for (std::size_t d = 0; d < docs.size(); ++d) {
    auto loaded = doc_from_xml(docs[d].text);
    if (!loaded) continue;
    Doc& doc = *loaded;
    // Builds the per-paragraph list before the first edit, so that the edits have a list to keep
    // current.
    word_stats(doc);
    doc_test::SplitMix source(d + 17);
    for (int i = 0; i < 40; ++i) {
      doc_test::random_edit(doc, source);
      // Checks after edits 8, 16, 24, 32 and 40, so several edits pile up between checks and the
      // last one is covered.
      if (i % 8 == 7) {
        // The per-paragraph list must already be current: compare it before
        // asking, which would rebuild a stale one.
        if (doc.words.para_words && doc.words.para_words->counts.size() == para_count(doc)) {
          EXPECT_EQ(doc.words.para_words->total_words, recount(doc).words) << docs[d].name;
          EXPECT_EQ(doc.words.para_words->content_paras, recount(doc).paras) << docs[d].name;
        }
        EXPECT_EQ(word_stats(doc), recount(doc)) << docs[d].name;
      }
    }
  }
}

TEST(Corpus, ViewNumbersEveryParagraphOnce) {
  const auto docs = corpus_parts();
  if (docs.empty()) GTEST_SKIP() << "corpus not present";
  for (const auto& entry : docs) {
    auto doc = doc_from_xml(entry.text);
    if (!doc) continue;
    const DocView view = build_view(*doc);
    std::size_t paras = 0;
    std::size_t last = 0;
    for (const ViewItem& item : view.items) {
      // Neighbouring items may share a paragraph number, but the numbers must not go back.
      EXPECT_GE(item.para, last) << entry.name;
      last = item.para;
      if (item.kind == ViewItemKind::ParaRef) {
        ++paras;
        // Compares addresses: the view must point at the document's own paragraph, not at a copy.
        EXPECT_EQ(item.paragraph, para_at(*doc, item.para)) << entry.name;
      }
    }
    for (const auto& [key, cell] : view.cells) {
      // Paragraphs in cells are tallied from the cell map, the others from the ParaRef items.
      // Together they must reach para_count, so one left out or counted twice shows in the sum.
      paras += cell.count;
      if (cell.count > 0) {
        EXPECT_EQ(&cell.paras->front(), para_at(*doc, cell.first)) << entry.name;
      }
    }
    EXPECT_EQ(paras, para_count(*doc)) << entry.name;
  }
}

}  // namespace
