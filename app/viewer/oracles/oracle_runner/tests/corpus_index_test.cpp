/*
 * Tests how the corpus index is read and narrowed down. The selection rules and the path check run
 * as plain functions over tables of cases, while the reader runs on index files written under
 * temporary roots. Those reader tests build their tree with root_with_index and mostly compare the
 * paths alone through paths_of. A usable line becomes an entry, an unusable one is skipped, and
 * only an index that cannot be read as a whole gives no result.
 */
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>

namespace viewer::oracles {
namespace {

// Returns the folder that holds "corpus", not the index file, because read_corpus_index takes the
// root.
std::filesystem::path root_with_index(std::string_view name, std::string_view index) {
  const std::filesystem::path root = velm_test_support::temp_path(name);
  std::filesystem::create_directories(root / "corpus");
  velm_test_support::write_file(root / "corpus" / "index.jsonl", index);
  return root;
}

// Keeps order and duplicates, so comparing the result also checks that the reader neither sorts
// nor merges entries.
std::vector<std::string> paths_of(const std::vector<CorpusEntry>& entries) {
  std::vector<std::string> paths;
  for (const CorpusEntry& entry : entries) paths.push_back(entry.path);
  return paths;
}

// The value is split at commas and one matching piece is enough. Empty pieces match nothing, so
// "," and "" select no file rather than all of them.
TEST(CorpusIndex, OnlySelection) {
  struct Case {
    std::string_view only;
    std::string_view path;
    bool selected;
  };
  // The stem loses only the last extension: docs/table.docx.bak has the stem table.docx, which
  // "table" misses, while x/a.b.docx has the stem a.b.
  const Case cases[] = {
      // A piece ending in a letter or digit is a document name, matched against the stem.
      {"table", "docs/table.docx", true},
      {"table", "table.docx", true},
      {"table", "tables.docx", false},
      {"table", "table-1.docx", false},
      {"table", "docs/table.docx.bak", false},
      // Any other last character makes a fragment, found anywhere in the path.
      {"table-", "table-1.docx", true},
      {"table-", "x/table-2.docx", true},
      {"docs/", "a/docs/b.docx", true},
      {"docs/", "docsb.docx", false},
      {"docs/table", "docs/table.docx", false},  // a stem never holds a slash
      {" alpha ,  beta ", "x/beta.docx", true},
      {" alpha ,  beta ", "alpha.docx", true},
      {",", "a.docx", false},
      {"", "a.docx", false},
      {"a.b", "x/a.b.docx", true},
      {"Table", "table.docx", false},               // case-sensitive
      {"bảng", "docx/bảng.docx", true},             // a non-ASCII letter ends a name
      {"tài liệu\u00a0", "x/tài liệu.docx", true},  // a no-break space is trimmed
      {"ba 2", "ba 2.docx", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(only_selects(c.only, c.path), c.selected) << "only=" << c.only << " path=" << c.path;
  }
}

// One shared tag is enough, and tags are compared case-sensitively. An empty wanted list is no
// filter, so it also passes entries without tags.
TEST(CorpusIndex, FeatureSelection) {
  struct Case {
    std::vector<std::string> wanted;
    std::vector<std::string> tags;
    bool selected;
  };
  const Case cases[] = {
      {{"tables", "images"}, {"images"}, true},
      {{"tables", "images"}, {}, false},
      {{}, {}, true},
      {{}, {"tables"}, true},
      {{"tables"}, {"Tables"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(features_select(c.wanted, c.tags), c.selected);
  // Blank pieces are dropped, so a value of only commas and blanks ends as an empty list, which
  // features_select takes as no filter. The path selection above treats "," the other way round.
  EXPECT_EQ(split_feature_tags(" tables , ,images,"), (std::vector<std::string>{"tables", "images"}));
  EXPECT_TRUE(split_feature_tags(", ,  ,").empty());
}

// Eight lines go in and three entries come out. The last line has no line feed and still counts,
// and its repeated a.docx stays as a second entry.
TEST(CorpusIndex, ReadsUsableLinesAndSkipsTheRest) {
  const auto root =
      root_with_index("index-lines",
                      "{\"path\":\"a.docx\",\"sha256\":\"ab\",\"features\":[\"x\",1,null,\"y\"]}\r\n"
                      "\n"
                      "{\"path\":\"junk.docx\"} trailing\n"
                      "[\"array\"]\n"
                      "{\"sha256\":\"no path\"}\n"
                      "{\"path\":7}\n"
                      "{\"path\":\"b.docx\",\"sha256\":5,\"features\":\"tables\",\"extra\":true}\r\n"
                      "{\"path\":\"a.docx\"}");
  const auto entries = read_corpus_index(root, {});
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(paths_of(*entries), (std::vector<std::string>{"a.docx", "b.docx", "a.docx"}));
  // A wrong type in an optional field costs only that value: the number and the null leave the tag
  // list, and b.docx keeps its entry although its sha256 is a number and its features a string.
  EXPECT_EQ((*entries)[0].sha256, "ab");
  EXPECT_EQ((*entries)[0].features, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ((*entries)[1].sha256, std::nullopt);
  EXPECT_TRUE((*entries)[1].features.empty());
}

TEST(CorpusIndex, CrlfReadsLikeLf) {
  const std::string lf = "{\"path\":\"one.docx\",\"features\":[\"t\"]}\n{\"path\":\"two.docx\"}\n";
  std::string crlf;
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const auto a = read_corpus_index(root_with_index("index-lf", lf), {});
  const auto b = read_corpus_index(root_with_index("index-crlf", crlf), {});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // Two empty lists would also be equal, so the count is checked as well.
  EXPECT_EQ(a->size(), 2u);
}

TEST(CorpusIndex, BothSelectionsMustPass) {
  const auto root = root_with_index("index-filter",
                                    "{\"path\":\"d/table.docx\",\"features\":[\"tables\"]}\n"
                                    "{\"path\":\"d/table-2.docx\",\"features\":[\"images\"]}\n"
                                    "{\"path\":\"d/other.docx\",\"features\":[\"tables\"]}\n");
  const auto only = read_corpus_index(root, {std::string("table"), {}});
  EXPECT_EQ(paths_of(*only), (std::vector<std::string>{"d/table.docx"}));
  const auto tagged = read_corpus_index(root, {std::nullopt, {"tables"}});
  EXPECT_EQ(paths_of(*tagged), (std::vector<std::string>{"d/table.docx", "d/other.docx"}));
  // The fragment "table-" leaves just d/table-2.docx, whose only tag is images, so nothing passes
  // both filters. The result is still a list, not a failure.
  const auto both = read_corpus_index(root, {std::string("table-"), {"tables"}});
  EXPECT_TRUE(both->empty());
}

TEST(CorpusIndex, UnreadableIndexIsAnError) {
  EXPECT_FALSE(read_corpus_index(velm_test_support::temp_path("index-missing"), {}).has_value());
  // The byte E9 followed by a dot is not valid UTF-8. That fails the whole read, unlike a line of
  // bad JSON, which is merely skipped.
  EXPECT_FALSE(
      read_corpus_index(root_with_index("index-latin1", "{\"path\":\"caf\xe9.docx\"}\n"), {}).has_value());
}

TEST(CorpusIndex, PathsMustStayInTheCorpus) {
  struct Case {
    std::string_view path;
    bool contained;
  };
  // Two dots inside a name are fine; as a whole path component they are refused. A backslash
  // separates components just as a slash does. The NUL case passes its length because a view made
  // from the bare literal would end at "a".
  const Case cases[] = {
      {"docx/a.docx", true},
      {"a..b.docx", true},
      {"/etc/passwd", false},
      {"../secret.docx", false},
      {"docx/../../x", false},
      {"docx\\..\\x", false},
      {"", false},
      {"..", false},
      {"\\abs.docx", false},
      {std::string_view("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_contained_corpus_path(c.path), c.contained) << c.path;
}

}  // namespace
}  // namespace viewer::oracles
