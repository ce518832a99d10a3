/*
 * Applies one fixed set of document defaults to a loaded file and checks that the result reads
 * back as asked, that the text outside the section elements is unchanged, and that undo, redo, a
 * repeated apply and a save with reopening all hold. `defaults_oracle_check_file` drives the steps
 * in order on a single document, comparing serialised texts taken before and after the apply. The
 * section helpers find byte ranges in those texts, and `read_back` resolves the styles anew.
 * Failures and counts gather in the caller's report, and most failures end the work on that file
 * because later steps build on earlier ones.
 */
#include "viewer/oracles/defaults_oracle/defaults_check.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>
#include <velm_base/text_repair.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/styles.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>
#include <velm_opc/save.hpp>
#include <velm_style/resolve.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/oracles/oracle_runner/debug_form.hpp"
#include "viewer/oracles/oracle_runner/file_styles.hpp"
#include "viewer/oracles/oracle_runner/mutant.hpp"
#include "viewer/oracles/save_oracle/save_check.hpp"

namespace viewer::oracles {

namespace {

// Shared by the request and by the checks on what came back. `expected_tuple` spells out its page
// numbers itself, so a change to `kMargin` has to be made there too.
constexpr std::uint32_t kBodySize = 23;
constexpr std::uint32_t kFirstLine = 851;
constexpr std::int32_t kLine = 329;
constexpr std::uint32_t kMargin = 720;
constexpr std::string_view kHeadingFont = "Tahoma";
constexpr std::string_view kHeadingColor = "8E44AD";
constexpr std::string_view kBodyFont = "Verdana";

using PageTuple = std::array<std::optional<std::string>, 5>;

// The byte range from the start tag's first byte to just past the end tag. Gives nothing for an
// absent node, an id outside the tree, or a tag that has no place in the source text.
std::optional<std::pair<std::size_t, std::size_t>> element_span(const velm_xmltree::XmlTree& tree,
                                                                velm_wml::NodeId node) {
  if (node.is_none() || node.value >= tree.nodes.size()) return std::nullopt;
  const velm_xmltree::XmlNode& element = tree.node(node);
  if (!element.start.is_span()) return std::nullopt;
  const auto start = element.start.source_span();
  // An element without an end tag of its own ends where its start tag does.
  std::size_t end = start.end;
  if (element.end) {
    if (!element.end->is_span()) return std::nullopt;
    end = element.end->source_span().end;
  }
  return std::pair<std::size_t, std::size_t>{start.start, end};
}

// The two `has_` flags keep an absent element apart from one that is present but carries no
// attributes.
std::optional<SectSpan> span_of(const velm_xmltree::XmlTree& tree, const velm_wml::WmlSection& section) {
  const auto span = element_span(tree, section.node);
  if (!span) return std::nullopt;
  SectSpan out;
  out.start = span->first;
  out.end = span->second;
  if (section.pg_sz) {
    out.pg_sz = *section.pg_sz;
    out.has_pg_sz = true;
  }
  if (section.pg_mar) {
    out.pg_mar = *section.pg_mar;
    out.has_pg_mar = true;
  }
  return out;
}

// Tree and model stay together because a section names its element by an id into this very tree,
// which `span_of` needs to find the offsets.
struct ReadDocument {
  velm_xmltree::XmlTree tree;
  velm_wml::WmlDocument wml;
};

// Text that is not well-formed, cannot be read as a document or has no body gives nothing, so
// callers may use `body` unchecked.
std::optional<ReadDocument> read_document(std::string_view text) {
  auto tree = velm_xmltree::parse_xml(std::string(text));
  if (!tree) return std::nullopt;
  auto wml = velm_wml::wml_read_document(*tree);
  if (!wml || !wml->body) return std::nullopt;
  return ReadDocument{std::move(*tree), std::move(*wml)};
}

// Values are compared as text, and an absent one stays distinct from any number. Of the margins,
// top and left take part.
PageTuple page_tuple(const SectSpan& s) {
  return {text_of(s.pg_sz.w), text_of(s.pg_sz.h), s.pg_sz.orient, text_of(s.pg_mar.top),
          text_of(s.pg_mar.left)};
}

// Must agree with the page in `defaults_fixture`: 15840 wide, 12240 high, landscape, margins of
// 720.
PageTuple expected_tuple() {
  return {std::string("15840"), std::string("12240"), std::string("landscape"), std::string("720"),
          std::string("720")};
}

std::string tuple_debug(const PageTuple& t) {
  return fmt::format("({}, {}, {}, {}, {})", optional_debug(t[0]), optional_debug(t[1]), optional_debug(t[2]),
                     optional_debug(t[3]), optional_debug(t[4]));
}

std::string optional_float_debug(const std::optional<float>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

// Counts occurrences that do not overlap. The needle must not be empty, since the search moves on
// by its length.
std::size_t count_of(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

std::string styles_text(const velm_doc::Doc& doc) {
  return doc.styles ? velm_doc::styles_apply_xml(*doc.styles) : std::string();
}

// Whether the text outside the section spans is the same in both texts.
bool same_outside(std::string_view x0, const std::vector<SectSpan>& b, std::string_view x1,
                  const std::vector<SectSpan>& a) {
  // Two cursors walk the texts side by side, so a section may change length. With [10..20) before
  // and [10..35) after, the first 10 bytes are compared, then the text from 20 with the text from
  // 35. Both lists must be sorted and equally long, as `b` alone bounds the loop.
  std::size_t from0 = 0;
  std::size_t from1 = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // A section that begins before the previous one ended would make the unsigned lengths below
    // wrap.
    if (b[i].start < from0 || a[i].start < from1) return false;
    if (x0.substr(from0, b[i].start - from0) != x1.substr(from1, a[i].start - from1)) return false;
    from0 = b[i].end;
    from1 = a[i].end;
  }
  // `substr` throws when its start lies past the end, hence the clamp.
  return x0.substr(std::min(from0, x0.size())) == x1.substr(std::min(from1, x1.size()));
}

// Steps 9 and 10: every section and style read back; false when any failed.
bool read_back(const doc_state::LoadedDocx& view, const velm_doc::Doc& doc, std::string_view x1,
               const std::string& s1, const std::vector<SectSpan>& sections,
               const std::function<void(std::string)>& fail, DefaultsReport& report) {
  // Failures are collected rather than returned at the first, so one run shows every section and
  // heading that is wrong.
  bool all_ok = true;
  for (const SectSpan& s : sections) {
    const PageTuple got = page_tuple(s);
    if (got != expected_tuple()) {
      fail(fmt::format("khổ giấy đọc lại {} ≠ {} ở section [{}..{}) — mid-document?", tuple_debug(got),
                       tuple_debug(expected_tuple()), s.start, s.end));
      all_ok = false;
      // A wrong page skips the tag count, so `sections_matched` counts sections that passed both
      // checks.
      continue;
    }
    const std::string span = velm_base::to_utf8_lossy(x1.substr(s.start, s.end - s.start));
    // Counted in the raw text because the parsed section holds a single page size and a single set
    // of margins, which would hide a leftover duplicate.
    const std::size_t sz = count_of(span, "pgSz");
    const std::size_t mar = count_of(span, "pgMar");
    if (sz == 1 && mar == 1) {
      report.sections_matched += 1;
    } else {
      fail(fmt::format("sectPr [{}..{}) có {} pgSz / {} pgMar (phải 1/1 — bản demote chưa dọn?)", s.start,
                       s.end, sz, mar));
      all_ok = false;
    }
  }
  const velm_style::StyleSheet sheet = file_style_sheet(view, s1);
  // No style id is passed, so the result comes from the sheet's defaults and not from a chosen
  // style.
  const velm_style::ResolvedRunStyle run = velm_style::resolve_style(sheet, std::nullopt, std::nullopt);
  if (run.font_ascii != kBodyFont || run.sz != kBodySize) {
    fail(fmt::format("docDefaults đọc lại: font {} cỡ {} (muốn {} {})", optional_debug(run.font_ascii),
                     optional_debug(run.sz), kBodyFont, kBodySize));
    all_ok = false;
  }
  const velm_style::ResolvedPPr ppr = velm_style::resolve_ppr(sheet, std::nullopt, nullptr, nullptr);
  // The resolved measures are floats, but whole numbers as small as 329 and 851 are exact in a
  // float, so plain comparison works.
  if (ppr.line != static_cast<float>(kLine) || ppr.line_rule != "exact" ||
      ppr.ind_first_line != static_cast<float>(kFirstLine)) {
    fail(fmt::format("pPrDefault đọc lại: line {}/{} firstLine {} (muốn {}/exact {})",
                     optional_float_debug(ppr.line), optional_debug(velm_wml::text_of(ppr.line_rule)),
                     ppr.ind_first_line, kLine, kFirstLine));
    all_ok = false;
  }
  for (std::uint8_t level = 1; level <= 6; ++level) {
    // The id is asked of the document's own styles for each level, not assumed from the level
    // number.
    const std::string id = doc.styles ? velm_doc::heading_style_id(*doc.styles, level) : std::string();
    if (!doc.styles || !velm_doc::style_exists(*doc.styles, id)) {
      fail(fmt::format("Tiêu đề {} không có định nghĩa sau khi áp", level));
      all_ok = false;
      continue;
    }
    const velm_style::ResolvedRunStyle heading = velm_style::resolve_style(sheet, id, std::nullopt);
    // Sizes run from 31 for level 1 to 36 for level 6, so a heading that received another level's
    // size is caught.
    if (heading.font_ascii != kHeadingFont || heading.sz != 30u + level || heading.color != kHeadingColor) {
      fail(fmt::format("Tiêu đề {} ({}): font {} cỡ {} màu {} (muốn {} {} {})", level, id,
                       optional_debug(heading.font_ascii), optional_debug(heading.sz),
                       optional_debug(heading.color ? std::optional(heading.color->text()) : std::nullopt),
                       kHeadingFont, 30 + level, kHeadingColor));
      all_ok = false;
    }
  }
  return all_ok;
}

}  // namespace

std::optional<std::string> text_of(const std::optional<velm_wml::WmlMeasure>& measure) {
  return measure ? std::optional<std::string>(measure->text()) : std::nullopt;
}

// Sections sit in two places: in the properties of a paragraph and directly in the body. Nothing
// returned means the text could not be read, while an empty list means it was read and no section
// could be located.
std::optional<std::vector<SectSpan>> all_sect_spans(std::string_view document_xml) {
  const auto read = read_document(document_xml);
  if (!read) return std::nullopt;
  std::vector<SectSpan> spans;
  for (const auto& [order, block] : read->wml.body->blocks) {
    (void)order;
    if (const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block)) {
      if (paragraph->ppr && paragraph->ppr->sectPr) {
        if (auto span = span_of(read->tree, *paragraph->ppr->sectPr)) spans.push_back(std::move(*span));
      }
    } else if (const auto* section = std::get_if<velm_wml::WmlSection>(&block)) {
      if (auto span = span_of(read->tree, *section)) spans.push_back(std::move(*span));
    }
  }
  // `same_outside` walks the spans from front to back and relies on this order.
  std::ranges::stable_sort(spans, {}, &SectSpan::start);
  return spans;
}

// Looks only at sections placed directly in the body, and the last one wins; those inside
// paragraphs do not count.
std::optional<SectSpan> body_sect_span(std::string_view document_xml) {
  const auto read = read_document(document_xml);
  if (!read) return std::nullopt;
  const velm_wml::WmlSection* last = nullptr;
  for (const auto& [order, block] : read->wml.body->blocks) {
    (void)order;
    if (const auto* section = std::get_if<velm_wml::WmlSection>(&block)) last = section;
  }
  if (!last) return std::nullopt;
  return span_of(read->tree, *last);
}

// The width is already the longer side, so the sizes agree with `landscape` and need no swap.
// `read_back` checks the outcome against the same constants.
velm_doc::DefaultsRequest defaults_fixture() {
  velm_doc::DefaultsRequest request;
  for (std::uint8_t level = 1; level <= 6; ++level) {
    request.headings.push_back({level, std::string(kHeadingFont), std::string(kHeadingColor), 30u + level});
  }
  request.font = std::string(kBodyFont);
  request.size_half_pt = kBodySize;
  request.first_line = kFirstLine;
  request.line = velm_doc::LineSpacing::exact(kLine);
  velm_doc::PageSetup page;
  page.paper_code = 1;
  page.width = 15840;
  page.height = 12240;
  page.margins = {static_cast<std::int32_t>(kMargin), kMargin, static_cast<std::int32_t>(kMargin), kMargin};
  page.landscape = true;
  request.page = page;
  return request;
}

std::string styles_error_text(std::string_view error) { return fmt::format("styles: {}", error); }

// A file whose document or styles cannot be read is counted as skipped, not failed, and does not
// enter `files`.
void defaults_oracle_check_file(const doc_state::LoadedDocx& view, std::string_view path,
                                DefaultsReport& report) {
  const auto fail = [&](std::string message) {
    push_file_failure(report.failures, path, std::move(message));
  };
  auto built = velm_doc::doc_from_xml(view.document);
  if (!built) {
    report.skip_parse += 1;
    return;
  }
  velm_doc::Doc& doc = *built;
  if (!view.styles) {
    report.skip_styles += 1;
    return;
  }
  const auto read = velm_doc::read_styles_xml(doc, *view.styles);
  // An error and a plain false are both skips, and the styles must really be in the document,
  // since they are dereferenced below.
  if (!read || !*read || !doc.styles) {
    report.skip_styles += 1;
    return;
  }
  report.files += 1;
  // The baseline is the document's own serialisation, not the file's text, so differences due only
  // to writing it out are not taken for changes.
  const std::string x0 = velm_doc::doc_to_xml(doc);
  const std::string s0 = styles_text(doc);
  // Indexed by level, so slot 0 stays unused. It has to be filled before the apply, after which a
  // created heading looks the same as a patched one.
  std::array<bool, 7> existed{};
  for (std::uint8_t level = 1; level <= 6; ++level)
    existed[level] = velm_doc::style_exists(*doc.styles, velm_doc::heading_style_id(*doc.styles, level));
  const std::uint64_t g0 = doc.generation;

  velm_doc::DefaultsRequest request = defaults_fixture();
  // With the mutant on, 15841 is requested while `expected_tuple` still says 15840, so the
  // read-back has to report a failure. This shows that the check can fail.
  if (mutant_on(kDefaultsMutant) && request.page) request.page->width += 1;
  if (!velm_doc::rebuild_doc_defaults(doc, request, false, 0)) {
    fail("apply_doc_defaults TỪ CHỐI (file có sectPr lẫn styles.xml)");
    return;
  }
  report.applied += 1;
  for (std::uint8_t level = 1; level <= 6; ++level) {
    if (existed[level]) {
      report.headings_patched += 1;
    } else {
      report.headings_created += 1;
    }
  }
  const std::string x1 = velm_doc::doc_to_xml(doc);
  const std::string s1 = styles_text(doc);

  const auto before = all_sect_spans(x0);
  const auto after = all_sect_spans(x1);
  if (!before || !after) {
    fail("không đọc lại được sectPr ở một trong hai bản (all_sect_spans)");
  } else if (before->size() == after->size() && !before->empty()) {
    // Spans are paired by index, which makes sense only because the counts were found equal.
    if (!same_outside(x0, *before, x1, *after))
      fail(fmt::format("document.xml đổi NGOÀI mọi sectPr ({} section)", before->size()));
  } else {
    fail(fmt::format("số sectPr lệch trước/sau áp: {} → {}", before->size(), after->size()));
  }
  if (!body_sect_span(x1)) {
    fail("document.xml sau áp không có sectPr mức body đọc được");
    return;
  }
  if (!after) {
    fail("document.xml sau áp không đọc lại được (all_sect_spans)");
    return;
  }
  if (after->empty()) {
    fail("0 sectPr đọc lại được — thước hỏng");
    return;
  }
  if (after->size() > 1) report.multi_section_files += 1;
  // The reasons are already in the report, so nothing is added here.
  if (!read_back(view, doc, x1, s1, *after, fail, report)) return;

  if (!velm_doc::doc_undo(doc)) {
    fail("undo trả false");
    return;
  }
  // Both parts are compared in full, because the apply changes the document and the styles and one
  // undo must restore the two together.
  if (velm_doc::doc_to_xml(doc) != x0 || styles_text(doc) != s0) {
    fail("undo KHÔNG trả hai part về đúng byte");
    return;
  }
  // The redo runs first in this condition, so the texts are taken from the redone document. It
  // also puts the defaults back, which the repeated apply below relies on.
  if (!velm_doc::doc_redo(doc) || velm_doc::doc_to_xml(doc) != x1 || styles_text(doc) != s1) {
    fail("redo KHÔNG trả lại đúng bản sau");
    return;
  }
  const std::uint64_t g1 = doc.generation;
  // Here false is the wanted answer: the defaults are already in place, so nothing may change, the
  // generation included.
  if (velm_doc::rebuild_doc_defaults(doc, request, false, 0) || doc.generation != g1) {
    fail("áp lại cùng thiết lập phải là no-op");
    return;
  }
  // The generation before the first apply must be lower than the one after it, undo and redo
  // included.
  if (g1 <= g0) {
    fail("revision không tăng");
    return;
  }
  // The main part under the name the package gives it (a valid package may
  // keep it elsewhere than word/document.xml).
  const std::array<velm_opc::PartEdit, 2> edits{
      velm_opc::PartEdit{view.main_part, velm_opc::as_bytes(x1)},
      velm_opc::PartEdit{"word/styles.xml", velm_opc::as_bytes(s1)}};
  auto saved = velm_opc::save_package(view.package, edits, {});
  if (!saved) {
    fail(fmt::format("lưu từ chối: {}", velm_opc::display(saved.error())));
    return;
  }
  // The saved package is moved into the reader, so `saved` must not be used afterwards.
  auto reopened = velm_opc::open_zip(std::move(*saved));
  if (!reopened) {
    fail(fmt::format("gói đã lưu không mở lại được: {}", velm_opc::display(reopened.error())));
    return;
  }
  const auto doc_part = velm_opc::read_part(*reopened, view.main_part);
  const auto styles_part = velm_opc::read_part(*reopened, "word/styles.xml");
  // The redo check has shown that `x1` and `s1` are still the document's current texts, so the
  // parts read from the package must equal them byte for byte.
  if (!doc_part || !styles_part || velm_opc::as_text(*doc_part) != x1 ||
      velm_opc::as_text(*styles_part) != s1) {
    fail("part đọc lại từ gói đã lưu khác bản vừa áp");
  }
}

}  // namespace viewer::oracles
