// Lists saved into a package: the created numbering part, its relationship
// and content type, read back by our own reader and, when the office suite
// is installed, by its headless text conversion with the list numbers.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <velm_doc/find.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/list_templates.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_numbering/format.hpp>
#include <velm_opc/package.hpp>
#include <velm_opc/save.hpp>
#include <velm_test_support/files.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
namespace fs = std::filesystem;

velm_opc::Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened gives an empty buffer and no error of its own, because the stream
  // iterator is at its end from the start.
  return velm_opc::Bytes((std::istreambuf_iterator<char>(in)), {});
}

// The package with the document part written again and a numbering part
// the editor created, registered the way the saver registers it.
velm_opc::Bytes save_with_lists(const velm_opc::ZipArchive& archive, const Doc& doc) {
  const std::string document = doc_to_xml(doc);
  // A value comes back here just when the document's numbering part was created by the editor. The
  // fixture therefore has to be a package without a numbering part, or this expectation fails.
  const auto created = numbering_part_xml(doc);
  EXPECT_TRUE(created);
  if (!created) return {};
  const std::string rels_name = "word/_rels/document.xml.rels";
  const auto rels_part = velm_opc::read_part(archive, rels_name);
  const auto existing = velm_opc::read_relationships(archive, rels_name);
  EXPECT_TRUE(rels_part && existing);
  if (!rels_part || !existing) return {};
  // The new id is worked out from the relationships the part already holds, so it can't clash with
  // an id the document refers to.
  const std::string id = velm_opc::next_relationship_id(*existing, {});
  const std::string rels = velm_opc::write_relationships(
      velm_opc::as_text(*rels_part), id, kNumberingRelationshipType, kNumberingRelationshipTarget);
  // The saver takes two kinds of change. Entries here overwrite parts the archive already has,
  // which the successful read of the relationships part above establishes; the numbering part is
  // new to the package and goes in the second list with its content type.
  const velm_opc::PartEdit replacements[] = {{"word/document.xml", velm_opc::as_bytes(document)},
                                             {rels_name, velm_opc::as_bytes(rels)}};
  const velm_opc::NewPart added[] = {
      {created->name, velm_opc::as_bytes(created->xml), created->content_type}};
  auto saved = velm_opc::save_with_content_types(archive, replacements, added);
  EXPECT_TRUE(saved);
  // Empty bytes stand for every failure in this helper, which is why both tests assert that the
  // bytes are not empty before they use the result.
  return saved ? std::move(*saved) : velm_opc::Bytes{};
}

struct Saved {
  fs::path file;
  velm_opc::Bytes bytes;
};

// Builds the three-item list both tests rely on. Paragraph indices count from 0, so paragraphs 1
// to 3 become a numbered list at level 0, then paragraph 2 alone moves one level down. The labels
// come out as "1.", "a." and "2.", while the paragraphs around the list stay plain. An early
// return leaves the bytes empty.
Saved save_numbered_fixture() {
  auto archive = velm_opc::open_zip(file_bytes(fs::path(VELM_TEST_DATA_DIR) / "five_paragraphs.docx"));
  EXPECT_TRUE(archive);
  if (!archive) return {};
  auto part = velm_opc::read_part(*archive, "word/document.xml");
  auto doc = doc_from_xml(std::string(velm_opc::as_text(*part)));
  EXPECT_TRUE(doc);
  if (!doc) return {};
  EXPECT_TRUE(
      apply_numbering(*doc, TextPos{1, 0}, TextPos{3, 0}, TemplateChoice{ListFamily::Numbered, 1}, 0));
  // This has to follow the call above: a level change is refused for a paragraph that is in no
  // list.
  EXPECT_TRUE(change_list_level(*doc, TextPos{2, 0}, TextPos{2, 0}, 1));
  Saved saved;
  saved.bytes = save_with_lists(*archive, *doc);
  saved.file = velm_test_support::temp_path("velm-lists-package.docx");
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before another process opens it.
  std::ofstream(saved.file, std::ios::binary)
      .write(reinterpret_cast<const char*>(saved.bytes.data()),
             static_cast<std::streamsize>(saved.bytes.size()));
  return saved;
}

TEST(ListsPackage, TheCreatedPartIsRegisteredAndReadsBack) {
  const Saved saved = save_numbered_fixture();
  ASSERT_FALSE(saved.bytes.empty());
  auto archive = velm_opc::open_zip(saved.bytes);
  ASSERT_TRUE(archive);
  const auto numbering = velm_opc::read_part(*archive, "word/numbering.xml");
  ASSERT_TRUE(numbering);
  const std::string text(velm_opc::as_text(*numbering));
  // The checker reports a problem as a value, so an empty optional means the part is well formed.
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(text), std::nullopt);
  const auto rels = velm_opc::read_relationships(*archive, "word/_rels/document.xml.rels");
  ASSERT_TRUE(rels);
  // Exactly one relationship means the fixture brought none of its own, so the front entry is the
  // one the save added.
  ASSERT_EQ(rels->size(), 1u);
  EXPECT_EQ(rels->front().rel_type, kNumberingRelationshipType);
  // The target is relative to the folder of the document part, so "numbering.xml" here and the
  // part name "word/numbering.xml" mean the same part.
  EXPECT_EQ(rels->front().target, "numbering.xml");
  const auto types = velm_opc::read_part(*archive, "[Content_Types].xml");
  EXPECT_NE(std::string(velm_opc::as_text(*types)).find(kNumberingContentType), std::string::npos);

  auto part = velm_wml::wml_read_numbering(text);
  ASSERT_TRUE(part);
  const auto defs = velm_numbering::parse_numbering(*part);
  // Asks for the label of list 1 at level 0. The array holds one counter for each of the nine
  // levels; with the first at 2, the level text puts that counter before a full stop and gives
  // "2.".
  const auto label = velm_numbering::render_level_text(defs, 1, 0, {2, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, "2.");
}

TEST(ListsPackage, TheOfficeSuiteReadsTheListNumbers) {
  const char* const candidates[] = {"/usr/bin/soffice", "/usr/lib/libreoffice/program/soffice"};
  std::optional<fs::path> office;
  for (const char* candidate : candidates) {
    // The loop doesn't stop at a match, so when both paths exist the later one is used.
    if (fs::exists(candidate)) office = candidate;
  }
  if (!office) GTEST_SKIP() << "no office suite installed";
  const Saved saved = save_numbered_fixture();
  ASSERT_FALSE(saved.bytes.empty());
  const fs::path out_dir = velm_test_support::temp_path("velm-lists-office");
  // A profile folder of its own keeps the conversion apart from the user's settings and from an
  // office instance that is already running.
  const fs::path profile = velm_test_support::temp_path("velm-lists-office-profile");
  fs::create_directories(out_dir);
  // Every path is one this test made; each is quoted for the shell.
  const std::string command = "'" + office->string() + "' -env:UserInstallation=file://" + profile.string() +
                              " --headless --convert-to txt:Text --outdir '" + out_dir.string() + "' '" +
                              saved.file.string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::error_code ignored;
  // The profile is removed before the status is asserted, so a failed conversion leaves none
  // behind. The error code overload keeps a failed removal from throwing.
  fs::remove_all(profile, ignored);
  ASSERT_EQ(status, 0) << command;
  // The converter names its output after the input file, so velm-lists-package.docx becomes
  // velm-lists-package.txt in the output folder.
  std::ifstream in(out_dir / saved.file.filename().replace_extension(".txt"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string converted = text.str();
  // The nested item takes "a." and the third item goes on with "2.", which shows that the level
  // change neither restarted nor advanced the outer count.
  EXPECT_NE(converted.find("1. alpha item"), std::string::npos) << converted;
  EXPECT_NE(converted.find("a. beta item"), std::string::npos) << converted;
  EXPECT_NE(converted.find("2. gamma item"), std::string::npos) << converted;
  EXPECT_NE(converted.find("Closing line"), std::string::npos) << converted;
}

}  // namespace
