/*
 * Builds WordprocessingML from small string pieces, zips them into a package in memory and loads
 * that into a DocState. The markup helpers return fragments that nest: paragraphs go into cells or
 * straight into a body, and the body goes into the main part when Package::bytes() runs. Tests
 * that need only a body use open_body, while those that need styles, relationships or further
 * parts fill a Package and pass its bytes to open_bytes. Text is put into the XML unescaped, so
 * callers must supply valid markup. Opening can give null, which a test has to check before using
 * the state.
 */
#pragma once
// Small .docx packages written by the tests part by part, opened as
// document states over the installed fonts, and saved back the way a save
// writes them: only the parts whose text changed are replaced.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <velm_doc/serialize.hpp>
#include <velm_doc/styles.hpp>
#include <velm_opc/save.hpp>
#include <velm_test_support/zip_builder.hpp>

#include "../../../../libs/velm-layout/tests/layout_fonts_fixture.hpp"
#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/load.hpp"

namespace doc_state_test {

using velm_opc::Bytes;
using viewer::doc_state::DocState;
using viewer::doc_state::TextPos;

// Put before short relationship types, so that "styles" becomes the full URI ending in "/styles".
inline constexpr std::string_view kRelBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The section properties come last in the body. The page is 11906 twips wide with margins of 1440
// on both sides, which leaves 11906 - 2880 = 9026 twips for text.
inline std::string document_xml(std::string_view body) {
  return fmt::format(
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>{})"
      R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" )"
      R"(w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>)",
      body);
}

// `ppr` is a whole w:pPr element or nothing, and goes before the run as the format requires. An
// empty text gives a paragraph without runs, and the preserve attribute keeps spaces at the ends
// of the text.
inline std::string para(std::string_view text, std::string_view ppr = {}) {
  if (text.empty()) return fmt::format("<w:p>{}</w:p>", ppr);
  return fmt::format(R"(<w:p>{}<w:r><w:t xml:space="preserve">{}</w:t></w:r></w:p>)", ppr, text);
}

// A table of one paragraph per cell, row by row.
inline std::string table(const std::vector<std::vector<std::string>>& rows) {
  std::string out = R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>)";
  // The grid is taken from the first row, so `rows` must not be empty and the other rows should
  // have as many cells.
  for (std::size_t i = 0; i < rows.front().size(); ++i) out += R"(<w:gridCol w:w="2000"/>)";
  out += "</w:tblGrid>";
  for (const auto& row : rows) {
    out += "<w:tr>";
    for (const auto& cell : row)
      out += fmt::format(R"(<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr>{}</w:tc>)", para(cell));
    out += "</w:tr>";
  }
  return out + "</w:tbl>";
}

// A cell 2000 twips wide holding `content`, with `tc_pr_extra` in its
// properties.
inline std::string sized_cell(std::string_view tc_pr_extra, std::string_view content) {
  // The content must hold at least one paragraph, since the format does not allow an empty cell.
  return fmt::format(R"(<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/>{}</w:tcPr>{}</w:tc>)", tc_pr_extra,
                     content);
}

// A table of two columns: "wide" across both on the first row, "c" and "d"
// on the second.
inline std::string merged_cells_table() {
  // The spanning cell still states a width of 2000 although its two grid columns add up to 4000.
  return R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>)"
         "<w:tr>" +
         sized_cell(R"(<w:gridSpan w:val="2"/>)", para("wide")) + "</w:tr><w:tr>" +
         sized_cell("", para("c")) + sized_cell("", para("d")) + "</w:tr></w:tbl>";
}

struct Rel {
  std::string id;
  std::string type;  // after the relationships base, or a whole URI
  std::string target;
  // Writes TargetMode="External", which marks the target as lying outside the package instead of
  // naming a part.
  bool external = false;
};

inline std::string rels_xml(const std::vector<Rel>& rels) {
  std::string out = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const Rel& rel : rels) {
    // A colon marks a whole URI, which is kept as it is. Anything else is taken as a short name
    // and gets the base in front.
    const std::string type =
        rel.type.find(':') == std::string::npos ? fmt::format("{}{}", kRelBase, rel.type) : rel.type;
    out += fmt::format(R"(<Relationship Id="{}" Type="{}" Target="{}"{}/>)", rel.id, type, rel.target,
                       rel.external ? R"( TargetMode="External")" : "");
  }
  return out + "</Relationships>";
}

// `root` is the element's local name, used in both the opening and the closing tag: "hdr" gives a
// header part and "ftr" a footer part.
inline std::string hf_xml(std::string_view root, std::string_view text) {
  return fmt::format(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:{} )"
                     R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">{}</w:{}>)",
                     root, para(text), root);
}

struct Package {
  std::string body;
  // Relationships of the main part. The package's own relationship to the main part is added by
  // bytes().
  std::vector<Rel> rels;
  std::vector<velm_test_support::BuildEntry> parts;  // beside the main part and its relationships
  // When false, the main part is left out while the package relationship still points to it, which
  // gives a package with a dangling target.
  bool main_part = true;
  // Needs its closing slash, because paths are made by plain joining.
  std::string main_folder = "word/";
  std::string main_file = "document.xml";
  std::uint16_t main_method = 8;  // 0: the main part stored, not deflated

  // Returns the package itself so that calls can be chained. Method 8 is deflate and 0 is stored.
  Package& add(std::string name, std::string content, std::uint16_t method = 8) {
    velm_test_support::BuildEntry entry;
    entry.name = std::move(name);
    entry.content = std::move(content);
    entry.method = method;
    parts.push_back(std::move(entry));
    return *this;
  }

  Bytes bytes() const {
    std::vector<velm_test_support::BuildEntry> entries;
    const auto put = [&](std::string name, std::string content) {
      velm_test_support::BuildEntry entry;
      entry.name = std::move(name);
      entry.content = std::move(content);
      entries.push_back(std::move(entry));
    };
    // Parts without an Override fall under the Default for their extension, so added .xml parts
    // are declared as plain application/xml. The Override names /word/document.xml whatever the
    // folder and file fields say.
    put("[Content_Types].xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
    put("_rels/.rels", rels_xml({{"rId1", "officeDocument", main_folder + main_file}}));
    if (main_part) {
      put(main_folder + main_file, document_xml(body));
      // Changes the entry just added, so it has to come directly after the put of the main part.
      entries.back().method = main_method;
    }
    // The relationships of a part lie in a _rels folder beside it: word/document.xml has
    // word/_rels/document.xml.rels.
    if (!rels.empty()) put(main_folder + "_rels/" + main_file + ".rels", rels_xml(rels));
    for (const auto& part : parts) entries.push_back(part);
    const std::string zip = velm_test_support::build_zip(entries);
    return Bytes(zip.begin(), zip.end());
  }
};

inline std::unique_ptr<DocState> open_bytes(Bytes bytes) {
  auto loaded = viewer::doc_state::load_docx_for_view(std::move(bytes));
  // EXPECT is used because ASSERT can only return from a void function. The failure is recorded
  // with the loader's message, and the caller gets null.
  EXPECT_TRUE(loaded) << (loaded ? "" : viewer::doc_state::display(loaded.error()));
  if (!loaded) return nullptr;
  return viewer::doc_state::open_loaded(std::move(*loaded), "t.docx", std::nullopt,
                                        layout_test::system_fonts());
}

inline std::unique_ptr<DocState> open_body(std::string body) {
  Package package;
  package.body = std::move(body);
  return open_bytes(package.bytes());
}

inline std::string text_of(const DocState& state, std::size_t para) {
  return velm_doc::para_text(*state.doc, para).value_or("<none>");
}

// The package as a save writes it: the parts whose text changed replaced,
// every other byte copied.
inline Bytes save_bytes(const DocState& state) {
  const velm_opc::ZipArchive& package = state.source->package;
  std::vector<std::pair<std::string, std::string>> changed;
  const auto replace_if_changed = [&](std::string name, std::string text) {
    const auto old = velm_opc::read_part(package, name);
    // A part that cannot be read from the package counts as changed, so it is passed on to the
    // save as well.
    if (old && velm_opc::as_text(*old) == text) return;
    changed.emplace_back(std::move(name), std::move(text));
  };
  const velm_doc::Doc& doc = *state.doc;
  // The part names are fixed here, so this suits packages that keep the default main folder and
  // file.
  replace_if_changed("word/document.xml", velm_doc::doc_to_xml(doc));
  if (doc.styles) replace_if_changed("word/styles.xml", velm_doc::styles_apply_xml(*doc.styles));
  for (const auto& [path, text] : doc.hf_parts) replace_if_changed(path, *text);
  std::vector<velm_opc::PartEdit> edits;
  for (const auto& [name, text] : changed) edits.push_back({name, velm_opc::as_bytes(text)});
  auto saved = velm_opc::save_package(package, edits, {});
  EXPECT_TRUE(saved);
  return saved ? std::move(*saved) : Bytes{};
}

// Returns the XML of the whole document, not only the paragraph properties, so callers search it
// for what they need.
inline std::string para_props_xml(const DocState& state) { return velm_doc::doc_to_xml(*state.doc); }

}  // namespace doc_state_test
