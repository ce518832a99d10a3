// Lists and replace-all on every real document of the corpus: the edited
// numbering, document and header parts stay well-formed and readable, and
// one undo gives back the loaded bytes of all of them.

#include <velm_doc/find.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/list_templates.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;

// Loads the document, numbering, header and footer parts of each corpus package into memory, then
// runs one edit and one undo per package and compares the result with the loaded text. The
// package's strings serve as the reference and are not changed by the edits. Packages that do not
// load or do not accept the edit are passed over, so each test ends with a count that fails if too
// little was really exercised.
struct CorpusPackage {
  std::string name;
  std::string document;
  std::optional<std::string> numbering;
  HfParts headers;
};

std::vector<CorpusPackage> corpus_packages() {
  std::vector<CorpusPackage> out;
  for (const auto& file : doc_test::corpus_docx()) {
    auto archive = doc_test::open_package(file);
    // A file that does not open, or has no main document part, is left out instead of failing the
    // run.
    if (!archive) continue;
    auto document = velm_opc::read_part(*archive, "word/document.xml");
    if (!document) continue;
    CorpusPackage package{
        file.filename().string(), std::string(velm_opc::as_text(*document)), std::nullopt, {}};
    if (auto numbering = velm_opc::read_part(*archive, "word/numbering.xml"))
      package.numbering = std::string(velm_opc::as_text(*numbering));
    for (const auto& entry : archive->entries) {
      const std::string& name = entry.name;
      if ((name.starts_with("word/header") || name.starts_with("word/footer")) && name.ends_with(".xml")) {
        // Keyed by the full part name, which is how the edited parts are matched with their
        // originals later.
        if (auto part = velm_opc::read_part(*archive, name))
          package.headers[name] = std::make_shared<const std::string>(velm_opc::as_text(*part));
      }
    }
    out.push_back(std::move(package));
  }
  return out;
}

TEST(ListsCorpus, ApplyingAListAndUndoingItGivesBackEveryPart) {
  const auto packages = corpus_packages();
  if (packages.empty()) GTEST_SKIP() << "corpus not present";
  std::size_t applied = 0;
  for (const auto& package : packages) {
    auto doc = doc_from_xml(package.document);
    // The paragraph count must be tested first: the subtraction below is unsigned and would wrap
    // around for an empty document.
    if (!doc || para_count(*doc) == 0) continue;
    if (package.numbering && !read_numbering_part(*doc, *package.numbering)) continue;
    // Covers at most the first four paragraphs: a document with two gives last = 1, one with fifty
    // gives 3.
    const std::size_t last = std::min<std::size_t>(para_count(*doc) - 1, 3);
    if (!apply_numbering(*doc, TextPos{0, 0}, TextPos{last, 0}, TemplateChoice{ListFamily::Multilevel, 1}, 1))
      continue;
    ++applied;
    EXPECT_EQ(list_info_at(*doc, 0)->level, 1u) << package.name;
    const std::string numbering = doc->numbering->serialize();
    EXPECT_EQ(velm_xmltree::check_ns_wellformed(numbering), std::nullopt) << package.name;
    EXPECT_TRUE(velm_wml::wml_read_numbering(numbering)) << package.name;
    EXPECT_EQ(velm_xmltree::check_ns_wellformed(doc_to_xml(*doc)), std::nullopt) << package.name;
    ASSERT_TRUE(doc_undo(*doc));
    EXPECT_EQ(doc_to_xml(*doc), package.document) << package.name;
    if (package.numbering) {
      EXPECT_EQ(doc->numbering->serialize(), *package.numbering) << package.name;
    } else {
      // A package without numbering had its part created by the edit, so undo must remove the part
      // and not leave an empty one.
      EXPECT_FALSE(doc->numbering) << package.name;
    }
  }
  // Stops the skips above from hiding a failure: with 5 packages, at least 3 must have taken the
  // list.
  EXPECT_GT(applied, packages.size() / 2);
}

TEST(ListsCorpus, ReplaceAllInBodyAndHeadersThenUndo) {
  const auto packages = corpus_packages();
  if (packages.empty()) GTEST_SKIP() << "corpus not present";
  velm_find::FindQuery query;
  query.needle = "the";
  query.ignore_marks = true;
  query.whole_word = true;
  std::size_t header_edits = 0;
  for (const auto& package : packages) {
    // Large documents add time, not cases.
    if (package.document.size() > (std::size_t{512} << 10)) continue;
    auto doc = doc_from_xml(package.document);
    if (!doc) continue;
    // Copies the map but shares the strings. They are const, so an edit has to put a new string in
    // the document's map, and the package keeps the originals.
    doc->hf_parts = package.headers;
    const auto hits = doc_find_all(*doc, query, std::nullopt);
    // The replacement is a two-byte UTF-8 letter followed by & and <, which break the XML unless
    // they are escaped on writing.
    const auto report = replace_all(*doc, hits, "\xC3\xA9&<", false, query);
    if (!report) continue;
    header_edits += report->hf_replaced;
    // Each body hit must be accounted for as replaced or skipped; header and footer replacements
    // are counted apart in hf_replaced.
    EXPECT_EQ(report->body.replaced + report->body.skipped, hits.hits.size()) << package.name;
    EXPECT_EQ(velm_xmltree::check_ns_wellformed(doc_to_xml(*doc)), std::nullopt) << package.name;
    for (const auto& [name, text] : doc->hf_parts) {
      // A part that did not parse when loaded cannot be expected to parse after the edit.
      if (velm_xmltree::parse_xml(*package.headers.at(name))) {
        EXPECT_TRUE(velm_xmltree::parse_xml(*text)) << package.name << " " << name;
      }
    }
    ASSERT_TRUE(doc_undo(*doc));
    EXPECT_EQ(doc_to_xml(*doc), package.document) << package.name;
    for (const auto& [name, text] : package.headers)
      EXPECT_EQ(*doc->hf_parts.at(name), *text) << package.name;
  }
  // Without at least one header or footer replacement, the checks on those parts would pass
  // without testing anything.
  EXPECT_GT(header_edits, 0u);
}

}  // namespace
