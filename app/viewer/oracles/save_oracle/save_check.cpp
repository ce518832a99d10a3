/*
 * Saves an edited document and checks, from the reopened package, that the main part holds exactly
 * the edit and the other parts are unchanged. save_oracle_check_file opens the file, compares an
 * unedited save with the source bytes, types a probe and hands over to check_saved, which changes
 * margins, saves, reopens and compares. Results gather in one SaveReport, and the first failure
 * ends the check. A sabotage mode makes the saved package differ from what is expected, so that a
 * later comparison has something to catch. Files that can't be read, opened or parsed are counted
 * as skipped, without a failure line.
 */
#include "viewer/oracles/save_oracle/save_check.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/insert.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/sections.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/styles.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/save.hpp>
#include <velm_xmltree/check.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_base/env_switch.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"

namespace viewer::oracles {

namespace {

constexpr std::string_view kMainPart = "word/document.xml";
constexpr std::string_view kProbeText = "VELM";
constexpr std::uint32_t kProbeMargin = 1080;

// data_end is exclusive. The bounds are checked first because subspan past the end is undefined; a
// range such as 10..8, or one ending beyond the archive, throws OracleFault instead.
std::span<const std::uint8_t> stored_data(const velm_opc::ZipArchive& archive,
                                          const velm_opc::ZipEntry& entry) {
  if (entry.data_end < entry.data_start || entry.data_end > archive.bytes.size()) {
    throw OracleFault(fmt::format("entry {}: vùng dữ liệu {}..{} ngoài {} byte", entry.name, entry.data_start,
                                  entry.data_end, archive.bytes.size()));
  }
  return std::span(archive.bytes).subspan(entry.data_start, entry.data_end - entry.data_start);
}

// Compares the bytes as stored and the CRC, but not the offsets, which may move when the main part
// changes size. Both ranges are fetched first, so a bad range throws even when the CRCs differ.
bool stored_alike(const velm_opc::ZipArchive& a, const velm_opc::ZipEntry& x, const velm_opc::ZipArchive& b,
                  const velm_opc::ZipEntry& y) {
  const auto left = stored_data(a, x);
  const auto right = stored_data(b, y);
  return x.crc32 == y.crc32 && std::ranges::equal(left, right);
}

// A missing main part and an unreadable one both give nullopt, which the caller counts as a skip.
std::optional<std::string> main_part_text(const velm_opc::ZipArchive& archive) {
  const auto index = velm_opc::find_entry(archive, kMainPart);
  if (!index) return std::nullopt;
  auto bytes = velm_opc::read_entry(archive, *index);
  if (!bytes) return std::nullopt;
  return std::string(velm_opc::as_text(*bytes));
}

// The texts of paragraphs 0 .. count - 1.
std::vector<std::string> first_texts(const velm_doc::Doc& doc, std::size_t count) {
  // For zero paragraphs, count - 1 would wrap round to the largest size_t.
  if (count == 0) return {};
  return velm_doc::para_texts_range(doc, 0, count - 1);
}

// The rest of the check once the source package is open; `fail` ends it.
struct SaveCheck {
  // Both members are references, so a SaveCheck must not outlive the corpus entry and the report
  // it was made from.
  const std::string& path;
  SaveReport& report;

  SaveReport& fail(std::string message) {
    push_file_failure(report.failures, path, std::move(message));
    return report;
  }
};

SaveReport& check_saved(SaveCheck check, const velm_opc::ZipArchive& source, velm_doc::Doc& doc,
                        std::size_t paragraphs, SaveSabotage sabotage) {
  SaveReport& report = check.report;
  report.edited_saved += 1;
  // Taken before the margins change, so it holds the typed probe alone; the margin sabotage writes
  // this text while edited stays the expectation.
  const std::string probe_only = velm_doc::doc_to_xml(doc);
  const bool margins_changed =
      velm_doc::set_sect_margins(doc, 0,
                                 {static_cast<std::int32_t>(kProbeMargin), kProbeMargin,
                                  static_cast<std::int32_t>(kProbeMargin), kProbeMargin});
  if (margins_changed) report.margins_applied += 1;
  // With unchanged margins the two texts would not differ and the sabotage would have nothing to
  // show, so that case fails at once.
  if (sabotage == SaveSabotage::Margin && !margins_changed) {
    return check.fail("sabotage margin: set_sect_margins tra ve false (khong ghi duoc gi de co lap)");
  }
  if (sabotage == SaveSabotage::Insert) {
    const bool grid = doc.styles && velm_doc::style_exists(*doc.styles, "TableGrid");
    velm_doc::insert_table_block(doc, 0, velm_doc::build_new_table({2, 2, 4000, grid}));
  }
  const std::string edited = velm_doc::doc_to_xml(doc);
  const std::string& written = sabotage == SaveSabotage::Margin ? probe_only : edited;

  std::expected<velm_opc::Bytes, velm_opc::PackageError> saved;
  if (sabotage == SaveSabotage::Noop) {
    saved = velm_opc::save_package(source, {}, {});
  } else {
    const velm_opc::PartEdit replacement{kMainPart, velm_opc::as_bytes(written)};
    saved = velm_opc::save_package(source, std::span(&replacement, 1), {});
  }
  if (!saved) return check.fail(fmt::format("lưu TỪ CHỐI: {}", velm_opc::display(saved.error())));
  if (sabotage == SaveSabotage::Part) {
    // Opening the saved bytes supplies the entry offsets; the flip is then made in the saved bytes
    // themselves, before they are moved into the reopened archive.
    if (auto copy = velm_opc::open_zip(*saved)) sabotage_flip_part_byte(*saved, copy->entries);
  }
  auto reopened = velm_opc::open_zip(std::move(*saved));
  if (!reopened) {
    return check.fail(fmt::format("gói đã lưu không mở lại được: {}", velm_opc::display(reopened.error())));
  }
  // The loops below pair entries by index, which needs equal counts first and then the same names
  // in the same order.
  if (reopened->entries.size() != source.entries.size()) {
    return check.fail(fmt::format("số entry đổi {} → {}", source.entries.size(), reopened->entries.size()));
  }
  for (std::size_t i = 0; i < source.entries.size(); ++i) {
    if (source.entries[i].name != reopened->entries[i].name) {
      return check.fail(
          fmt::format("thứ tự entry đổi: {} → {}", source.entries[i].name, reopened->entries[i].name));
    }
  }
  for (std::size_t i = 0; i < source.entries.size(); ++i) {
    const velm_opc::ZipEntry& before = source.entries[i];
    const velm_opc::ZipEntry& after = reopened->entries[i];
    if (before.name == kMainPart) continue;
    if (!stored_alike(source, before, *reopened, after)) {
      return check.fail(fmt::format("part {} bị ghi lại (crc {:#x} → {:#x}, {} → {} byte nén)", before.name,
                                    before.crc32, after.crc32, before.data_end - before.data_start,
                                    after.data_end - after.data_start));
    }
    // Equal stored bytes don't show that the entry can be read through the new package, so the
    // part is read as well.
    if (auto part = velm_opc::read_part(*reopened, before.name); !part) {
      return check.fail(fmt::format("part {} đọc lại lỗi: {}", before.name, velm_opc::display(part.error())));
    }
  }
  auto saved_main = velm_opc::read_part(*reopened, kMainPart);
  if (!saved_main) {
    return check.fail(fmt::format("document.xml đọc lại lỗi: {}", velm_opc::display(saved_main.error())));
  }
  std::string expected = edited;
  // The saved text holds the probe and the table, so expecting the source text makes the
  // comparison below fail on purpose.
  if (sabotage == SaveSabotage::Insert) {
    if (auto original = velm_opc::read_part(source, kMainPart))
      expected = std::string(velm_opc::as_text(*original));
  }
  const std::string_view saved_text = velm_opc::as_text(*saved_main);
  if (saved_text != expected) {
    return check.fail(
        fmt::format("document.xml đã lưu khác bản sửa ({} vs {} byte)", saved_text.size(), expected.size()));
  }
  if (auto parsed = velm_xmltree::parse_xml(std::string(saved_text)); !parsed) {
    return check.fail(
        fmt::format("document.xml đã lưu không well-formed: {}", velm_xmltree::display(parsed.error())));
  }
  // An undeclared prefix can pass a plain well-formedness parse, since prefixes fall under the
  // separate XML namespace rules.
  if (const auto complaint = velm_xmltree::check_ns_wellformed(saved_text)) {
    return check.fail(fmt::format("document.xml đã lưu mang prefix chưa khai: {}", *complaint));
  }
  report.namespace_checked += 1;
  auto reloaded = velm_doc::doc_from_xml(std::string(saved_text));
  if (!reloaded) {
    return check.fail(
        fmt::format("document.xml đã lưu không parse lại được: {}", velm_wml::display(reloaded.error())));
  }
  // The expected number was counted before the edits; typing into a paragraph and changing margins
  // should leave it alone.
  const std::size_t reloaded_count = velm_doc::para_count(*reloaded);
  if (reloaded_count != paragraphs) {
    return check.fail(fmt::format("số đoạn sau lưu {} ≠ {}", reloaded_count, paragraphs));
  }
  const std::vector<std::string> left = first_texts(doc, reloaded_count);
  const std::vector<std::string> right = first_texts(*reloaded, paragraphs);
  if (left != right) {
    // Reads Some(3) when index 3 is the first to differ, and None when the lists differ in length
    // only.
    std::string first_difference = "None";
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
      if (left[i] != right[i]) {
        first_difference = fmt::format("Some({})", i);
        break;
      }
    }
    return check.fail(fmt::format("nội dung đoạn khác nhau sau lưu (đoạn {})", first_difference));
  }
  return report;
}

}  // namespace

SaveSabotage parse_save_sabotage(std::string_view value) {
  if (value == "margin") return SaveSabotage::Margin;
  if (value == "insert") return SaveSabotage::Insert;
  if (value == "noop") return SaveSabotage::Noop;
  if (value == "part") return SaveSabotage::Part;
  return SaveSabotage::None;
}

SaveSabotage save_sabotage_from_env() {
  const char* value = velm_base::env_switch_value(velm_base::EnvSwitch::SaveSabotage);
  // Null is handled here because a string_view must not be built from a null pointer.
  return value == nullptr ? SaveSabotage::None : parse_save_sabotage(value);
}

void push_file_failure(std::vector<std::string>& failures, std::string_view path, std::string message) {
  failures.push_back(fmt::format("{}: {}", path, message));
}

void sabotage_flip_part_byte(velm_opc::Bytes& bytes, std::span<const velm_opc::ZipEntry> entries) {
  for (const velm_opc::ZipEntry& entry : entries) {
    if (entry.name == kMainPart || entry.data_end <= entry.data_start) continue;
    // XOR with 0xFF changes the byte whatever its value, for example 0x4B to 0xB4. If no entry
    // qualifies, the bytes stay as they were.
    checked_at(bytes, static_cast<std::size_t>(entry.data_start), "sabotage_flip_part_byte") ^= 0xFF;
    return;
  }
}

SaveReport save_report_with_line(std::string line) {
  SaveReport report;
  report.failures.push_back(std::move(line));
  return report;
}

SaveReport save_oracle_check_file(const CorpusEntry& entry, const std::filesystem::path& root,
                                  SaveSabotage sabotage) {
  SaveReport report;
  SaveCheck check{entry.path, report};
  auto bytes = doc_state::read_package_bytes(corpus_file(root, entry.path));
  if (!bytes) {
    report.skip += 1;
    return report;
  }
  auto source = velm_opc::open_zip(*bytes);
  if (!source) {
    report.skip += 1;
    return report;
  }
  // An empty edit list must reproduce the source byte for byte; a refused save is reported as the
  // same failure.
  auto unedited = velm_opc::save_package(*source, {}, {});
  if (!unedited || *unedited != *bytes) return check.fail("save_unmodified KHÁC byte gốc (F1 nguyên gói)");
  auto main = main_part_text(*source);
  if (!main) {
    report.skip += 1;
    return report;
  }
  auto doc = velm_doc::doc_from_xml(std::move(*main));
  if (!doc) {
    report.skip += 1;
    return report;
  }
  report.files += 1;
  const std::size_t paragraphs = velm_doc::para_count(*doc);
  bool typed = false;
  // Stops at the first paragraph that accepts the probe: of 200 paragraphs at most the first 64
  // are tried, of 10 at most all 10.
  for (std::size_t i = 0; i < std::min(paragraphs, kProbeParagraphs) && !typed; ++i) {
    typed = velm_doc::insert_text(*doc, i, 0, kProbeText);
  }
  // The files count was already raised, so such a document appears in both files and skip.
  if (!typed) {
    report.skip += 1;
    return report;
  }
  return check_saved(check, *source, *doc, paragraphs, sabotage);
}

}  // namespace viewer::oracles
