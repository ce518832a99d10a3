// The model over every real document of the corpus: it reads, its invariants
// hold, its plain text matches an independent extraction, and its records
// written through their writers read back to the same records.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <fmt/format.h>
#include <velm_base/unique_fd.hpp>
#include <velm_base/utf8.hpp>
#include <velm_wml/numbering.hpp>

#include <velm_xmltree/check.hpp>
#include <velm_xmltree/format.hpp>

#include "support.hpp"
#include "velm_test_support/files.hpp"

namespace {

using namespace velm_wml;
namespace xt = velm_xmltree;
using wml_test::corpus_docx;
using wml_test::read_zip_entry;

// ---------------------------------------------------------------------------
// Invariant: every element child of a record's element is typed or kept,
// never both; positions ascend.

struct Coverage {
  const xt::XmlTree& tree;
  std::vector<std::string> problems;

  void fail(NodeId node, const std::string& what) {
    if (problems.size() < 20) problems.push_back(fmt::format("{}: {}", node, what));
  }

  // `typed` and `kept` positions; `covered` element nodes typed without a
  // position of their own (property elements, check-box runs).
  void check(NodeId node, const std::vector<std::uint32_t>& typed, const std::vector<KeptChild>& kept,
             const std::set<NodeId>& covered) {
    if (node.is_none()) return;
    const auto children = tree.children_of(node);
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < typed.size(); ++i) {
      if (i > 0 && typed[i] <= typed[i - 1]) fail(node, "typed positions not ascending");
      if (typed[i] >= children.size() || !children[typed[i]].is_element())
        fail(node, "typed position not an element");
      seen.insert(typed[i]);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i > 0 && kept[i].position <= kept[i - 1].position) fail(node, "kept positions not ascending");
      if (kept[i].position >= children.size() || !children[kept[i].position].is_element() ||
          children[kept[i].position].node != kept[i].node) {
        fail(node, "kept child does not match its position");
      }
      if (!seen.insert(kept[i].position).second) fail(node, "child both typed and kept");
    }
    for (std::uint32_t i = 0; i < children.size(); ++i) {
      if (!children[i].is_element()) continue;
      const bool in_position = seen.count(i) > 0;
      const bool in_covered = covered.count(children[i].node) > 0;
      if (!in_position && !in_covered) fail(node, fmt::format("child {} neither typed nor kept", i));
      if (in_position && in_covered) fail(node, fmt::format("child {} typed twice", i));
    }
  }

  template <class Record>
  void props(const Record& record) {
    std::vector<std::uint32_t> typed;
    for (const auto& entry : record.order) typed.push_back(entry.position);
    std::sort(typed.begin(), typed.end());
    check(record.node, typed, record.kept, {});
  }

  void rpr(const WmlRPr& r) { props(r); }
  void section(const WmlSection& s) { props(s); }
  void ppr(const WmlPPr& p) {
    props(p);
    if (p.rPr) rpr(*p.rPr);
    if (p.sectPr) section(*p.sectPr);
  }

  void run(const WmlRun& r) {
    std::vector<std::uint32_t> typed;
    for (const auto& [position, item] : r.items) typed.push_back(position);
    std::set<NodeId> covered;
    if (r.rpr) {
      covered.insert(r.rpr->node);
      rpr(*r.rpr);
    }
    check(r.node, typed, r.kept, covered);
  }

  void inlines(NodeId node, const std::vector<std::pair<std::uint32_t, WmlInline>>& items,
               const std::vector<KeptChild>& kept, std::set<NodeId> covered) {
    std::vector<std::uint32_t> typed;
    for (const auto& [position, item] : items) {
      typed.push_back(position);
      if (const auto* r = std::get_if<WmlRun>(&item)) run(*r);
      if (const auto* link = std::get_if<WmlHyperlink>(&item))
        inlines(link->node, link->items, link->kept, {});
      if (const auto* field = std::get_if<FormCheckbox>(&item)) {
        // The first run stands at the item's position; the rest are covered.
        for (std::size_t i = 1; i < field->runs.size(); ++i) covered.insert(field->runs[i]);
      }
    }
    check(node, typed, kept, covered);
  }

  void paragraph(const WmlParagraph& p) {
    std::set<NodeId> covered;
    if (p.ppr) {
      covered.insert(p.ppr->node);
      ppr(*p.ppr);
    }
    inlines(p.node, p.items, p.kept, covered);
  }

  void table(const WmlTable& t) {
    std::vector<std::uint32_t> typed;
    std::set<NodeId> covered;
    if (t.tbl_pr) {
      covered.insert(t.tbl_pr->node);
      props(*t.tbl_pr);
    }
    if (t.grid) covered.insert(t.grid->node);
    for (const auto& [position, row] : t.rows) {
      typed.push_back(position);
      std::vector<std::uint32_t> cells;
      std::set<NodeId> row_covered;
      if (row.tr_pr) {
        row_covered.insert(row.tr_pr->node);
        props(*row.tr_pr);
      }
      if (row.tbl_pr_ex) row_covered.insert(*row.tbl_pr_ex);
      for (const auto& [cell_position, cell] : row.cells) {
        cells.push_back(cell_position);
        std::set<NodeId> cell_covered;
        if (cell.tc_pr) {
          cell_covered.insert(cell.tc_pr->node);
          props(*cell.tc_pr);
        }
        blocks(cell.node, cell.blocks, cell.kept, cell_covered);
      }
      check(row.node, cells, row.kept, row_covered);
    }
    check(t.node, typed, t.kept, covered);
  }

  void blocks(NodeId node, const std::vector<std::pair<std::uint32_t, WmlBlock>>& list,
              const std::vector<KeptChild>& kept, const std::set<NodeId>& covered) {
    std::vector<std::uint32_t> typed;
    for (const auto& [position, block] : list) {
      typed.push_back(position);
      if (const auto* p = std::get_if<WmlParagraph>(&block)) paragraph(*p);
      if (const auto* t = std::get_if<WmlTable>(&block)) table(*t);
      if (const auto* s = std::get_if<WmlSection>(&block)) section(*s);
    }
    check(node, typed, kept, covered);
  }
};

// Every paragraph of the body, table cells included, in document order.
void collect_paragraphs(const std::vector<std::pair<std::uint32_t, WmlBlock>>& list,
                        std::vector<const WmlParagraph*>& out) {
  for (const auto& [position, block] : list) {
    if (const auto* p = std::get_if<WmlParagraph>(&block)) out.push_back(p);
    if (const auto* t = std::get_if<WmlTable>(&block)) {
      for (const auto& [rp, row] : t->rows) {
        for (const auto& [cp, cell] : row.cells) collect_paragraphs(cell.blocks, out);
      }
    }
  }
}

struct CorpusDoc {
  std::string name;
  xt::XmlTree tree;
  WmlDocument doc;
};

std::string json_escape(std::string_view text) {
  // The form json.dumps(ensure_ascii=True) gives.
  std::string out = "\"";
  std::size_t offset = 0;
  while (offset < text.size()) {
    auto scalar = velm_base::decode_utf8_at(text, offset);
    const char32_t c = scalar ? scalar->value : U'\uFFFD';
    offset += scalar ? scalar->length : 1;
    auto unit = [&](unsigned value) { out += fmt::format("\\u{:04x}", value); };
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c < 0x20 || (c >= 0x7F && c < 0x10000)) {
      unit(c);
    } else if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The independent extraction of one file: the hash of the part it read, then
// one JSON text per paragraph; or the script's reason for not reading the
// file.
struct Extraction {
  std::optional<std::string> refused;
  std::vector<std::string> texts;
};

// The extractions of every corpus file, by file name, or why the script did
// not run. ctest runs each case in a process of its own and one python start
// costs more than most readings, so the first process to get here runs the
// script once over the whole corpus and leaves the table in the build folder
// (under a lock, keyed by the script and the files' names, sizes and times);
// the others read that table. The script sits beside this file in tools/.
std::expected<std::map<std::string, Extraction>, std::string> all_extractions() {
  namespace fs = std::filesystem;
  const fs::path script = fs::path(VELM_TEST_DATA_DIR).parent_path() / "tools" / "plain_text.py";
  if (!fs::is_regular_file(script)) return std::unexpected("no script at " + script.string());
  const auto files = corpus_docx();
  std::string key = velm_test_support::read_file(script);
  for (const auto& file : files) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    const auto time = fs::last_write_time(file, error).time_since_epoch().count();
    key += fmt::format("\n{}\t{}\t{}", file.string(), size, time);
  }
  const std::string key_line = fmt::format("key\t{:016x}", std::hash<std::string>{}(key));

  const fs::path table = fs::path(VELM_TEST_CACHE_DIR) / "plain_text_extraction.tsv";
  const fs::path lock_path = fs::path(VELM_TEST_CACHE_DIR) / "plain_text_extraction.lock";
  const int lock = ::open(lock_path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0) return std::unexpected("cannot open " + lock_path.string());
  const velm_base::UniqueFd unlock(lock);  // closing releases the lock
  if (::flock(lock, LOCK_EX) != 0) return std::unexpected("cannot lock " + lock_path.string());

  std::string output;
  if (fs::is_regular_file(table)) output = velm_test_support::read_file(table);
  if (!output.starts_with(key_line + "\n")) {
    std::string command = "python3 '" + script.string() + "'";
    for (const auto& file : files) command += " '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::unexpected("cannot start python3 on " + script.string());
    output = key_line + "\n";
    char buffer[1 << 15];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    if (status != 0)
      return std::unexpected(script.string() + " failed with status " + std::to_string(status));
    const fs::path partial = table.string() + ".partial";
    velm_test_support::write_file(partial, output);
    fs::rename(partial, table);
  }

  std::map<std::string, Extraction> extractions;
  std::size_t start = key_line.size() + 1;
  while (start < output.size()) {
    const auto end = output.find('\n', start);
    const std::string_view line(output.data() + start,
                                (end == std::string::npos ? output.size() : end) - start);
    start = end == std::string::npos ? output.size() : end + 1;
    const auto tab1 = line.find('\t');
    const auto tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string_view::npos || tab2 == std::string_view::npos) continue;
    Extraction& extraction = extractions[std::string(line.substr(0, tab1))];
    if (line.substr(tab1 + 1, tab2 - tab1 - 1) == "-2") {
      extraction.refused = std::string(line.substr(tab2 + 1));
    } else {
      extraction.texts.emplace_back(line.substr(tab2 + 1));
    }
  }
  return extractions;
}

// One file's extraction, or why there is none.
std::expected<Extraction, std::string> independent_texts(const std::filesystem::path& file) {
  static const auto extractions = all_extractions();
  if (!extractions) return std::unexpected(extractions.error());
  const auto found = extractions->find(file.filename().string());
  if (found == extractions->end()) return std::unexpected("the script gave nothing for " + file.string());
  return found->second;
}

// Whether python3 runs here; the cross-check is a failure, not a skip, once
// it does (CI installs it).
bool python_installed() {
  static const bool installed = std::system("python3 -c '' >/dev/null 2>&1") == 0;
  return installed;
}

// Loads a file's main part; false when the package or its XML is not
// readable, which other libraries' tests cover.
bool load_corpus_doc(const std::filesystem::path& file, CorpusDoc& out) {
  auto bytes = read_zip_entry(file, "word/document.xml");
  if (!bytes) return false;
  auto tree = xt::parse_xml(std::move(*bytes));
  if (!tree) return false;
  auto doc = wml_read_document(*tree);
  EXPECT_TRUE(doc) << display(doc.error());
  if (!doc) return false;
  out = {file.filename().string(), std::move(*tree), std::move(*doc)};
  return true;
}

void reads_and_keeps_its_invariants(const CorpusDoc& entry) {
  ASSERT_TRUE(entry.doc.body);
  Coverage coverage{entry.tree, {}};
  coverage.check(entry.doc.root, {}, entry.doc.root_kept, {entry.doc.body->node});
  coverage.blocks(entry.doc.body->node, entry.doc.body->blocks, entry.doc.body->kept, {});
  EXPECT_TRUE(coverage.problems.empty()) << coverage.problems.front();
  // Unedited, the part writes back byte for byte.
  EXPECT_EQ(xt::write_tree(entry.tree), entry.tree.source);
}

void plain_text_matches_an_independent_extraction(const std::filesystem::path& file, const CorpusDoc& entry) {
  const auto extraction = independent_texts(file);
  ASSERT_TRUE(extraction) << extraction.error();
  if (extraction->refused) return;  // the independent reader cannot read it
  const std::vector<std::string>* expected = &extraction->texts;
  ASSERT_FALSE(expected->empty());
  // A package holding two copies of the part may give the two readers
  // different bytes; such a file says nothing about the model.
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const unsigned char byte : entry.tree.source) hash = (hash ^ byte) * 0x100000001B3ull;
  if (expected->front() != std::to_string(hash)) return;
  std::vector<const WmlParagraph*> paragraphs;
  collect_paragraphs(entry.doc.body->blocks, paragraphs);
  ASSERT_EQ(paragraphs.size() + 1, expected->size());
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    std::string text;
    inline_plain_text(paragraphs[i]->items, text);
    ASSERT_EQ(json_escape(text), (*expected)[i + 1]) << "paragraph " << i;
  }
}

// Every block forced through its writer: the document with the regenerated
// body parses, passes the namespace check and reads back, and each re-read
// block writes the same text again.
void regenerated_blocks_read_back_to_the_same_records(const CorpusDoc& entry) {
  const auto& body = *entry.doc.body;
  std::string regenerated;
  const std::string name = write_start_tag(entry.tree, body.node, "w:body", body.rest, false, regenerated);
  std::vector<std::pair<std::uint32_t, std::string>> pieces;
  for (const auto& [position, block] : body.blocks) {
    std::string text;
    write_block(entry.tree, block, text);
    pieces.emplace_back(position, std::move(text));
  }
  for (const auto& kept : body.kept) {
    std::string text;
    write_kept_node(entry.tree, kept.node, text);
    pieces.emplace_back(kept.position, std::move(text));
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& piece : pieces) regenerated += piece.second;
  write_end_tag(name, regenerated);

  const std::string part = wml_test::replaced(entry.tree, body.node, regenerated);
  if (xt::check_ns_wellformed(entry.tree.source)) return;  // the source itself is not well-formed
  ASSERT_EQ(xt::check_ns_wellformed(part), std::nullopt);
  auto tree = xt::parse_xml(part);
  ASSERT_TRUE(tree);
  auto again = wml_read_document(*tree);
  ASSERT_TRUE(again && again->body);
  ASSERT_EQ(again->body->blocks.size(), body.blocks.size());
  for (std::size_t i = 0; i < body.blocks.size(); ++i) {
    std::string first, second;
    write_block(entry.tree, body.blocks[i].second, first);
    write_block(*tree, again->body->blocks[i].second, second);
    ASSERT_EQ(first, second) << "block " << i;
  }
}

// The files are enumerated when the test runs, a share of them per shard, so
// a corpus that changed since the build is read as it is now.
constexpr std::size_t kShards = 8;

class WmlCorpusShard : public testing::TestWithParam<std::size_t> {};

TEST_P(WmlCorpusShard, EveryFileReadsWritesBackAndMatchesAnIndependentExtraction) {
  const auto files = corpus_docx();
  if (files.empty()) GTEST_SKIP() << "no .docx corpus in " << velm_test_support::corpus_dir() / "docx";
  const bool python = python_installed();
  std::size_t read = 0;
  for (std::size_t i = GetParam(); i < files.size(); i += kShards) {
    SCOPED_TRACE(files[i].filename().string());
    CorpusDoc entry;
    if (!load_corpus_doc(files[i], entry)) continue;
    ++read;
    reads_and_keeps_its_invariants(entry);
    if (!entry.doc.body) continue;
    if (python) plain_text_matches_an_independent_extraction(files[i], entry);
    regenerated_blocks_read_back_to_the_same_records(entry);
  }
  // Some corpus documents fail to read by design, never a whole share.
  EXPECT_GT(read, 0u);
}

INSTANTIATE_TEST_SUITE_P(Corpus, WmlCorpusShard, testing::Range<std::size_t>(0, kShards));

}  // namespace

namespace {

// Damaged and hostile packages: whatever their main part holds, reading and
// writing it back never stops the program.
TEST(WmlHostileCorpus, ReadingAndWritingNeverStop) {
  const std::filesystem::path dir = std::filesystem::path(VELM_CORPUS_DIR) / "hostile";
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) GTEST_SKIP() << "corpus not present";
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() != ".docx") continue;
    for (const char* name : {"word/document.xml", "word/numbering.xml"}) {
      auto bytes = wml_test::read_zip_entry(entry.path(), name);
      if (!bytes) continue;
      auto tree = velm_xmltree::parse_xml(*bytes);
      if (!tree) continue;
      if (auto doc = velm_wml::wml_read_document(*tree); doc && doc->body) {
        std::string out;
        for (const auto& [position, block] : doc->body->blocks) velm_wml::write_block(*tree, block, out);
      }
      if (auto part = velm_wml::wml_read_numbering(*bytes)) {
        EXPECT_FALSE(velm_wml::write_numbering(part->tree, part->numbering).empty());
      }
    }
  }
}

}  // namespace
