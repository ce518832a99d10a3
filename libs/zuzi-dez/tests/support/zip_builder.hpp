/*
 * Collects named parts in memory and turns them into the bytes of a zip package, and assembles a
 * small workbook from sheet, string and style fragments. workbook_zip writes the content types,
 * relationships and sheet list so that their names and ids agree, then returns the builder and not
 * the bytes. A caller can therefore still add parts or ask for deflate before it calls build.
 */
#pragma once
// Small zip packages built part by part for the workbook tests, stored
// (uncompressed) unless asked to deflate, through the shared zip builder.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_test_support/zip_builder.hpp>

#include "velm_opc/raw.hpp"

namespace zuzi_dez::testing {

// Calls can be chained, since add and deflated return the builder itself. The compression flag
// covers the whole package and is applied in build, so deflated may come before or after the parts
// are added.
class ZipBuilder {
 public:
  // Parts keep the order in which they are added. Names are not compared, so adding a name again
  // appends a second entry and does not replace the first.
  ZipBuilder& add(std::string name, std::string content) {
    parts_.push_back({.name = std::move(name), .content = std::move(content)});
    return *this;
  }

  // Every part deflated (method 8), as other programs write them.
  ZipBuilder& deflated() {
    deflate_ = true;
    return *this;
  }

  velm_opc::Bytes build() const {
    // Working on a copy leaves the builder unchanged, so build can be called again after more
    // parts are added.
    std::vector<velm_test_support::BuildEntry> parts = parts_;
    // In the zip format method 8 is deflate and 0 is stored.
    for (auto& part : parts) part.method = deflate_ ? 8 : 0;
    const std::string bytes = velm_test_support::build_zip(parts);
    return velm_opc::Bytes(bytes.begin(), bytes.end());
  }

 private:
  std::vector<velm_test_support::BuildEntry> parts_;
  bool deflate_ = false;
};

// A minimal workbook: the workbook part, its relationships and the given
// sheets ("xl/worksheets/sheetN.xml" for the Nth, relationship "rIdN").
struct WorkbookParts {
  // Names and contents are pasted into the XML as they stand, so they must already be escaped: a
  // sheet called A&B has to be given as A&amp;B.
  std::vector<std::pair<std::string, std::string>> sheets;  // name, sheetData inner XML
  std::string shared_strings;                               // `si` items, empty for no part
  // Unlike the other fragments this one brings its own root element and namespace, so
  // main_namespace has no effect on it.
  std::string styles;                                       // whole styles part, empty for none
  // The main namespace of the workbook, string and sheet parts.
  std::string main_namespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
};

// The fragment lands inside sheetData, so it can hold rows but no sheet settings. The prefix r is
// declared for fragments that use relationship attributes.
inline std::string worksheet_xml(
    std::string_view sheet_data,
    std::string_view main_namespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main") {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + R"(<worksheet xmlns=")" +
         std::string(main_namespace) +
         R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
         "<sheetData>" + std::string(sheet_data) + "</sheetData></worksheet>";
}

inline ZipBuilder workbook_zip(const WorkbookParts& parts) {
  ZipBuilder zip;
  std::string sheets;
  std::string relationships;
  for (std::size_t i = 0; i < parts.sheets.size(); ++i) {
    // One number ties a sheet together. The second sheet has i = 1 and n = 2, hence sheetId 2,
    // relationship rId2 and the target worksheets/sheet2.xml; the loops for the overrides and the
    // parts must count the same way.
    const auto n = std::to_string(i + 1);
    sheets +=
        R"(<sheet name=")" + parts.sheets[i].first + R"(" sheetId=")" + n + R"(" r:id="rId)" + n + R"("/>)";
    // The target is relative to the folder of xl/workbook.xml, so it does not start with xl/.
    relationships +=
        R"(<Relationship Id="rId)" + n +
        R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" )"
        R"(Target="worksheets/sheet)" +
        n + R"(.xml"/>)";
  }
  // Overrides name parts from the package root with a leading slash, while the zip entries are
  // added without one. Without an override a part would get the plain application/xml default.
  std::string overrides =
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
  for (std::size_t i = 0; i < parts.sheets.size(); ++i) {
    overrides +=
        R"(<Override PartName="/xl/worksheets/sheet)" + std::to_string(i + 1) +
        R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
  }
  // The override, the relationship and the part itself depend on the same test here and further
  // down, so the package does not refer to a string part that is absent. The styles are handled
  // alike.
  if (!parts.shared_strings.empty()) {
    overrides +=
        R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)";
    // An id in words cannot clash with the numbered ids of the sheets.
    relationships +=
        R"(<Relationship Id="rIdStrings" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
  }
  if (!parts.styles.empty()) {
    overrides +=
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)";
    relationships +=
        R"(<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
  }
  zip.add(
      "[Content_Types].xml",
      R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)" +
          overrides + "</Types>");
  zip.add(
      "_rels/.rels",
      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
      R"(</Relationships>)");
  zip.add("xl/workbook.xml",
          R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns=")" + parts.main_namespace +
              R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
              sheets + "</sheets></workbook>");
  zip.add(
      "xl/_rels/workbook.xml.rels",
      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
          relationships + "</Relationships>");
  if (!parts.shared_strings.empty()) {
    zip.add("xl/sharedStrings.xml", R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns=")" +
                                        parts.main_namespace + R"(">)" + parts.shared_strings + "</sst>");
  }
  if (!parts.styles.empty()) zip.add("xl/styles.xml", parts.styles);
  for (std::size_t i = 0; i < parts.sheets.size(); ++i) {
    zip.add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
            worksheet_xml(parts.sheets[i].second, parts.main_namespace));
  }
  return zip;
}

}  // namespace zuzi_dez::testing
