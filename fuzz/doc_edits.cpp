// deps: velm-doc velm-opc velm-xmltree
// Random edit scripts on real documents: every save re-parses and is
// namespace well-formed, and undoing every edit gives the loaded bytes back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <velm_doc/dirty.hpp>
#include <velm_doc/doc.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/view.hpp>
#include <velm_doc/word_stats.hpp>
#include <velm_opc/package.hpp>
#include <velm_xmltree/check.hpp>

#include "../libs/velm-doc/tests/edit_script.hpp"

namespace {

// Filled once by load_corpus before the first input and only read afterwards, so a reference to an
// entry stays valid for a whole run.
std::vector<std::string>& documents() {
  static std::vector<std::string> parts;
  return parts;
}

void load_corpus() {
  const std::filesystem::path dir = std::filesystem::path(VELM_CORPUS_DIR) / "docx";
  std::error_code error;
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the index drawn from an input pick the same
  // document in each run over the same corpus, so a failing input can be replayed.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    velm_opc::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    auto archive = velm_opc::open_zip(std::move(bytes));
    if (!archive) continue;
    auto part = velm_opc::read_part(*archive, "word/document.xml");
    // Very large parts make every run slow without reaching new paths.
    if (part && part->size() < (std::size_t{1} << 20)) documents().emplace_back(velm_opc::as_text(*part));
  }
  // Keeps the list from being empty, since each input indexes into it even when the corpus is
  // absent.
  if (documents().empty()) {
    documents().push_back(
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>ab</w:t></w:r><w:bookmarkStart w:id=\"0\" "
        "w:name=\"x\"/><w:r><w:t>cd</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:body></"
        "w:document>");
  }
}

// The two tests read opposite ways: the namespace check returns a problem when it fails, while the
// parse returns a document when it succeeds.
void check_save(const velm_doc::Doc& doc) {
  const std::string saved = velm_doc::doc_to_xml(doc);
  if (velm_xmltree::check_ns_wellformed(saved)) std::abort();
  if (!velm_doc::doc_from_xml(saved)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  load_corpus();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  doc_test::ByteSource source(data, size);
  const std::string& text = documents()[source.next(static_cast<std::uint32_t>(documents().size()))];
  auto loaded = velm_doc::doc_from_xml(text);
  // Loading the corpus checks size but not content, so a part the model refuses ends the input
  // here without counting as a failure.
  if (!loaded) return 0;
  velm_doc::Doc& doc = *loaded;
  // Stops after 48 edits or when the input's bytes run out, whichever comes first.
  for (int i = 0; i < 48 && !source.done(); ++i) {
    doc_test::random_edit(doc, source);
    velm_doc::take_dirty(doc);
    velm_doc::word_stats(doc);
    (void)velm_doc::build_view(doc);
  }
  // Has to precede the undo loop, which takes away the edits this save is meant to cover.
  check_save(doc);
  while (velm_doc::doc_undo(doc)) {
  }
  if (velm_doc::doc_to_xml(doc) != text) std::abort();
  return 0;
}
