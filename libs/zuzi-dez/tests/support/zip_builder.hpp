#pragma once
// Builds small zip packages in memory, stored (uncompressed) unless asked to
// deflate, so tests can craft workbooks part by part.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velm_opc/raw.hpp"

namespace zuzi_dez::testing {

class ZipBuilder {
 public:
  ZipBuilder& add(std::string name, std::string content) {
    parts_.emplace_back(std::move(name), std::move(content));
    return *this;
  }

  // Every part deflated (method 8), as other programs write them.
  ZipBuilder& deflated() {
    deflate_ = true;
    return *this;
  }

  velm_opc::Bytes build() const {
    velm_opc::Bytes out;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> stored_sizes;
    for (const auto& [name, content] : parts_) {
      offsets.push_back(static_cast<std::uint32_t>(out.size()));
      const std::uint32_t crc = velm_opc::zip_crc32(velm_opc::as_bytes(content));
      const std::string data = deflate_ ? raw_deflate(content) : content;
      stored_sizes.push_back(static_cast<std::uint32_t>(data.size()));
      put32(out, 0x04034b50);
      put16(out, 20);                // version needed
      put16(out, 0);                 // flags
      put16(out, deflate_ ? 8 : 0);  // method
      put16(out, 0);                 // time
      put16(out, 0x21);              // date
      put32(out, crc);
      put32(out, static_cast<std::uint32_t>(data.size()));
      put32(out, static_cast<std::uint32_t>(content.size()));
      put16(out, static_cast<std::uint16_t>(name.size()));
      put16(out, 0);
      out.insert(out.end(), name.begin(), name.end());
      out.insert(out.end(), data.begin(), data.end());
    }
    const auto directory_start = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      const auto& [name, content] = parts_[i];
      const std::uint32_t crc = velm_opc::zip_crc32(velm_opc::as_bytes(content));
      put32(out, 0x02014b50);
      put16(out, 20);  // made by
      put16(out, 20);  // needed
      put16(out, 0);
      put16(out, deflate_ ? 8 : 0);
      put16(out, 0);
      put16(out, 0x21);
      put32(out, crc);
      put32(out, stored_sizes[i]);
      put32(out, static_cast<std::uint32_t>(content.size()));
      put16(out, static_cast<std::uint16_t>(name.size()));
      put16(out, 0);  // extra
      put16(out, 0);  // comment
      put16(out, 0);  // disk
      put16(out, 0);  // internal attributes
      put32(out, 0);  // external attributes
      put32(out, offsets[i]);
      out.insert(out.end(), name.begin(), name.end());
    }
    const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory_start;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(parts_.size()));
    put16(out, static_cast<std::uint16_t>(parts_.size()));
    put32(out, directory_size);
    put32(out, directory_start);
    put16(out, 0);
    return out;
  }

 private:
  static std::string raw_deflate(std::string_view data) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
  }

  static void put16(velm_opc::Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  static void put32(velm_opc::Bytes& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
  }

  std::vector<std::pair<std::string, std::string>> parts_;
  bool deflate_ = false;
};

// A minimal workbook: the workbook part, its relationships and the given
// sheets ("xl/worksheets/sheetN.xml" for the Nth, relationship "rIdN").
struct WorkbookParts {
  std::vector<std::pair<std::string, std::string>> sheets;  // name, sheetData inner XML
  std::string shared_strings;                               // `si` items, empty for no part
  std::string styles;                                       // whole styles part, empty for none
  // The main namespace of the workbook, string and sheet parts.
  std::string main_namespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
};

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
    const auto n = std::to_string(i + 1);
    sheets +=
        R"(<sheet name=")" + parts.sheets[i].first + R"(" sheetId=")" + n + R"(" r:id="rId)" + n + R"("/>)";
    relationships +=
        R"(<Relationship Id="rId)" + n +
        R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" )"
        R"(Target="worksheets/sheet)" +
        n + R"(.xml"/>)";
  }
  std::string overrides =
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
  for (std::size_t i = 0; i < parts.sheets.size(); ++i) {
    overrides +=
        R"(<Override PartName="/xl/worksheets/sheet)" + std::to_string(i + 1) +
        R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
  }
  if (!parts.shared_strings.empty()) {
    overrides +=
        R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)";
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
