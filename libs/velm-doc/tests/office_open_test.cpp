// Documents saved after formatting edits open in the office suite: its
// headless conversion to PDF succeeds and the PDF's text layer holds the
// edited text. Skipped when the converter or the text extractor is absent.

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include <velm_doc/defaults.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/marks.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/sections.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/styles.hpp>
#include <velm_opc/save.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
namespace fs = std::filesystem;

// The shell resolves the name over the same PATH that the later std::system calls use, and a zero
// exit status alone counts as present.
bool tool_present(std::string_view name) {
  return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Edits the first paragraphs of a corpus document and writes the package.
std::optional<fs::path> edited_copy(const fs::path& source, const fs::path& dir, const std::string& marker) {
  // Works on the package bytes in memory, so the corpus file itself stays as it was. An empty
  // result from here on makes the caller move to the next file without counting this one.
  std::string bytes = read_file(source);
  auto archive = velm_opc::open_zip(velm_opc::Bytes(bytes.begin(), bytes.end()));
  if (!archive) return std::nullopt;
  const auto main = velm_opc::read_part(*archive, "word/document.xml");
  if (!main) return std::nullopt;
  auto loaded = doc_from_xml(std::string(velm_opc::as_text(*main)));
  // Each edit below addresses paragraph 0, so a document without paragraphs has to leave here.
  if (!loaded || para_count(*loaded) == 0) return std::nullopt;
  Doc& doc = *loaded;
  const auto styles = velm_opc::read_part(*archive, "word/styles.xml");
  // The styles part is optional and the result of reading it is dropped, so a document with none,
  // or with one that does not read, is still edited.
  if (styles) (void)read_styles_xml(doc, std::string(velm_opc::as_text(*styles)));
  if (!insert_text(doc, 0, 0, marker)) return std::nullopt;
  RunMarks marks;
  marks.bold = Toggle::On;
  marks.size = 32;
  // The marker went in at offset 0, so it covers the characters from 0 to its length. It is plain
  // ASCII, where the byte size equals the character count: "Velmmarker" gives 0 to 10.
  EXPECT_TRUE(set_range_marks(doc, {0, 0}, {0, static_cast<std::uint32_t>(marker.size())}, marks));
  ParaPropsEdit centre;
  centre.align = velm_wml::Justify::Center;
  EXPECT_TRUE(apply_para_props(doc, {0, 0}, {0, 0}, centre, 0, 0));
  (void)set_sect_margins(doc, section_count(doc) == 0 ? 0 : section_count(doc) - 1,
                         PageMargins{900, 900, 900, 900});
  const std::string main_text = doc_to_xml(doc);
  const auto styles_text = styles_part_xml(doc);
  std::vector<velm_opc::PartEdit> edits{{"word/document.xml", velm_opc::as_bytes(main_text)}};
  // The styles part joins the edits only when there is text for it; otherwise the document part is
  // the single replacement.
  if (styles_text) edits.push_back({"word/styles.xml", velm_opc::as_bytes(*styles_text)});
  const auto saved = velm_opc::save_package(*archive, edits, {});
  if (!saved) return std::nullopt;
  // The source name keeps its extension behind the prefix, so a.docx becomes edited-a.docx and the
  // copies of differently named sources do not overwrite each other.
  const fs::path out = dir / ("edited-" + source.filename().string());
  // The stream is closed when the function returns, so the bytes are on disk before the caller
  // starts the converter.
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(saved->data()), static_cast<std::streamsize>(saved->size()));
  return out;
}

TEST(OfficeOpen, FormattedDocumentsConvertAndKeepTheirText) {
  if (!tool_present("soffice") || !tool_present("pdftotext"))
    GTEST_SKIP() << "soffice or pdftotext not installed";
  const auto files = doc_test::corpus_docx();
  if (files.empty()) GTEST_SKIP() << "corpus not present";
  // The process id keeps test processes running at the same time out of each other's directories.
  const fs::path dir = fs::temp_directory_path() / ("velm-office-open-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::size_t checked = 0;
  const std::string marker = "Velmmarker";
  for (const auto& file : files) {
    // The limit counts converted documents, not files looked at, so files that are skipped do not
    // use it up.
    if (checked == 2) break;
    // Files above 204800 bytes are left out to keep the conversions short.
    if (fs::file_size(file) > 200 * 1024) continue;
    const auto copy = edited_copy(file, dir, marker);
    if (!copy) continue;
    ++checked;
    // A profile directory of its own keeps the conversion apart from an office instance the user
    // may have running.
    const std::string profile = "file://" + (dir / "profile").string();
    const std::string convert = "soffice -env:UserInstallation=" + profile +
                                " --headless --convert-to pdf --outdir '" + dir.string() + "' '" +
                                copy->string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0) << file;
    // The converter names its output after the input, and the copy already lies in the output
    // directory, so edited-a.docx yields edited-a.pdf beside it.
    fs::path pdf = *copy;
    pdf.replace_extension(".pdf");
    ASSERT_TRUE(fs::exists(pdf)) << file;
    // Each round overwrites the same text file, which is fine because it is searched before the
    // next round starts.
    const fs::path text = dir / "text.txt";
    ASSERT_EQ(std::system(("pdftotext '" + pdf.string() + "' '" + text.string() + "'").c_str()), 0) << file;
    EXPECT_NE(read_file(text).find(marker), std::string::npos) << file;
  }
  fs::remove_all(dir);
  // A corpus that is present but gives fewer than two convertible documents fails here, so the
  // test cannot pass without having checked anything.
  EXPECT_EQ(checked, 2u);
}

}  // namespace
