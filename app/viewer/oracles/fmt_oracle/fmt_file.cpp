/*
 * Runs the format checks over one file: it loads the file, derives a few regions from its
 * paragraph lengths, and puts each region through the character check and then the
 * paragraph-property check. Both checks start from a document parsed anew, so no edit or undo step
 * carries over to the next. The paragraph check applies one fixed edit, reads the properties back
 * from the serialised text and expects a single undo to restore both the document and its styles.
 * All results gather in one report per file, where input that cannot be used counts as skipped.
 */
#include "viewer/oracles/fmt_oracle/fmt_file.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <velm_doc/defaults.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/styles.hpp>
#include <velm_doc/view.hpp>

#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/oracle_runner/debug_form.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/file_styles.hpp"

namespace viewer::oracles {

namespace {

using velm_doc::Doc;
using velm_doc::ParaProps;
using velm_doc::TextPos;

std::uint32_t char_len(const Doc& doc, std::size_t para) {
  return velm_doc::para_char_len(doc, para).value_or(0);
}

// A fresh document of the file, its style table read when there is one.
std::optional<Doc> fresh_doc(const doc_state::LoadedDocx& loaded) {
  auto doc = velm_doc::doc_from_xml(loaded.document);
  if (!doc) return std::nullopt;
  // The result is dropped on purpose: a style table that cannot be read does not stop the check,
  // which goes on with the document as it is.
  if (loaded.styles) (void)velm_doc::read_styles_xml(*doc, *loaded.styles);
  return std::move(*doc);
}

void para_check(const doc_state::LoadedDocx& loaded, const FmtScenario& s, std::string_view path,
                FmtFileReport& report) {
  auto fresh = fresh_doc(loaded);
  if (!fresh) return;
  Doc& d = *fresh;
  const std::size_t lo = std::min(s.start_para, s.end_para);
  const std::size_t hi = std::max(s.start_para, s.end_para);
  const std::string before_doc = velm_doc::doc_to_xml(d);
  const std::optional<std::string> before_styles = velm_doc::styles_part_xml(d);
  // Taken before the edit, which may itself add a heading style; the id is the one the edit is
  // expected to assign.
  const std::string heading_id = fmt_heading_id(d);
  const TextPos start{s.start_para, s.start_offset};
  const TextPos end{s.end_para, s.end_offset};
  const bool editable = velm_doc::resolve_range(d, start, end).has_value();
  const bool ok = velm_doc::apply_para_props(d, start, end, fmt_oracle_para_edit(), 0, 0);
  if (!ok) {
    report.ppr_refused += 1;
    if (velm_doc::doc_to_xml(d) != before_doc) {
      fmt_oracle_fail(report, fmt::format("{} [{}] pPr trả false mà document.xml ĐÃ ĐỔI", path, s.name));
    }
    if (velm_doc::styles_part_xml(d) != before_styles) {
      fmt_oracle_fail(report, fmt::format("{} [{}] pPr trả false mà styles.xml ĐÃ ĐỔI", path, s.name));
    }
    // The edit sets a heading style, so silence counts as a failure only when the document has a
    // style table to work with; without one the refusal is accepted.
    if (editable && d.styles) {
      fmt_oracle_fail(
          report, fmt::format("{} [{}] vùng SỬA ĐƯỢC và sinh được style mà op pPr im lặng", path, s.name));
    }
    return;
  }
  report.ppr_applied += 1;
  if (!editable) {
    fmt_oracle_fail(report,
                    fmt::format("{} [{}] op pPr ĐÃ SỬA trong khi predicate nói từ chối", path, s.name));
  }
  const std::string after_doc = velm_doc::doc_to_xml(d);
  auto reparsed = velm_doc::doc_from_xml(after_doc);
  if (!reparsed) {
    fmt_oracle_fail(report, fmt::format("{} [{}] file pPr sinh ra KHÔNG parse lại được", path, s.name));
    return;
  }
  auto unedited = velm_doc::doc_from_xml(before_doc);
  const std::size_t count = velm_doc::para_count(*reparsed);
  const std::size_t last = count == 0 ? 0 : count - 1;
  // Unlike the character check, this covers the paragraphs between the ends too. The upper end is
  // held to the last paragraph of the reparsed document, so a region reaching past it is cut
  // short.
  for (std::size_t p = lo; lo <= last && p <= std::min(hi, last); ++p) {
    const auto got = velm_doc::para_props_at(*reparsed, p);
    if (!got) {
      fmt_oracle_fail(report, fmt::format("{} [{}] không đọc lại được pPr đoạn {}", path, s.name, p));
      break;
    }
    const std::optional<ParaProps> old = unedited ? velm_doc::para_props_at(*unedited, p) : std::nullopt;
    // Every property must match, those the edit did not set included; the first paragraph that
    // differs ends the loop.
    if (*got != fmt_expected_para_props(old, heading_id)) {
      fmt_oracle_fail(report, fmt::format("{} [{}] đoạn {} pPr đọc lại KHÁC: {}", path, s.name, p,
                                          para_props_debug(*got)));
      break;
    }
    report.ppr_compared += 1;
  }
  const std::size_t total = velm_doc::para_count(d);
  std::optional<std::size_t> w;
  if (hi + 1 < total) {
    w = hi + 1;
  } else if (lo > 0) {
    w = lo - 1;
  }
  if (w) {
    const auto after_w = velm_doc::para_props_at(*reparsed, *w);
    auto again = velm_doc::doc_from_xml(before_doc);
    const auto before_w = again ? velm_doc::para_props_at(*again, *w) : std::nullopt;
    // Compared only when both sides can be read, so a neighbour with unreadable properties adds no
    // failure.
    if (after_w && before_w && *after_w != *before_w) {
      fmt_oracle_fail(report, fmt::format("{} [{}] đoạn CHỨNG {} ngoài vùng đổi pPr: {} → {}", path, s.name,
                                          *w, para_props_debug(*before_w), para_props_debug(*after_w)));
    }
  }
  // Counted before the undo below, which is expected to take the new style definition away again.
  if (velm_doc::styles_part_xml(d) && !before_styles) report.headings_generated += 1;
  if (!velm_doc::doc_undo(d)) {
    fmt_oracle_fail(report, fmt::format("{} [{}] pPr không undo được", path, s.name));
    return;
  }
  if (velm_doc::doc_to_xml(d) != before_doc) {
    fmt_oracle_fail(report,
                    fmt::format("{} [{}] undo pPr không trả về byte document.xml ban đầu", path, s.name));
  }
  // The styles are a separate part, so restored document bytes alone would not show that a
  // generated heading definition is gone.
  if (velm_doc::styles_part_xml(d) != before_styles) {
    fmt_oracle_fail(report, fmt::format("{} [{}] undo pPr KHÔNG gỡ định nghĩa style vừa sinh", path, s.name));
  }
  if (velm_doc::doc_undo(d)) {
    fmt_oracle_fail(report, fmt::format("{} [{}] một lượt áp pPr sinh HƠN MỘT Step undo", path, s.name));
  }
}

}  // namespace

std::vector<FmtScenario> fmt_scenarios(const Doc& doc) {
  std::vector<FmtScenario> list;
  const std::size_t n = velm_doc::para_count(doc);
  for (std::size_t u = 0; u < n; ++u) {
    const std::uint32_t len = char_len(doc, u);
    // The first paragraph of at least four characters gives three regions, and the search stops
    // there. A length of 5 yields 1..4, with an unmarked character on either side, then the whole
    // 0..5, and a caret at 1.
    if (len < 4) continue;
    list.push_back({"trong-mot-doan", u, 1, u, len - 1});
    list.push_back({"tron-doan", u, 0, u, len});
    list.push_back({"caret-rong", u, 1, u, 1});
    break;
  }
  if (n >= 2) {
    for (std::size_t j = 0; j + 1 < n; ++j) {
      // Two characters on each side are enough for the region to start after the first character
      // of one paragraph and stop before the last of the next; lengths 6 and 2 give offsets 1 and
      // 1.
      if (char_len(doc, j) >= 2 && char_len(doc, j + 1) >= 2) {
        list.push_back({"hai-doan", j, 1, j + 1, char_len(doc, j + 1) - 1});
        break;
      }
    }
  }
  // Spans the whole document, so it leaves no neighbour to act as witness.
  if (n >= 3) list.push_back({"dau-toi-cuoi", 0, 0, n - 1, char_len(doc, n - 1)});
  return list;
}

// The numbers appear again as text in fmt_expected_para_props; a change to one needs the same
// change in the other.
velm_doc::ParaPropsEdit fmt_oracle_para_edit() {
  velm_doc::ParaPropsEdit edit;
  edit.style_edit = velm_doc::StyleEdit{velm_doc::StyleEdit::Kind::Heading, 2};
  edit.align = velm_wml::Justify::Center;
  edit.line_spacing = velm_doc::LineSpacing::exact(313);
  edit.before = 137;
  edit.after = 139;
  edit.left = 431;
  edit.first_line = -433;
  edit.right = 233;
  return edit;
}

// Level 2 has to match the heading level in fmt_oracle_para_edit. Without a style table the plain
// id stands in.
std::string fmt_heading_id(const Doc& doc) {
  return doc.styles ? velm_doc::heading_style_id(*doc.styles, 2) : std::string("Heading2");
}

ParaProps fmt_expected_para_props(const std::optional<ParaProps>& unedited, std::string heading_id) {
  ParaProps expected;
  expected.style_id = std::move(heading_id);
  expected.align = velm_wml::Justify::Center;
  expected.line = "313";
  expected.line_rule = "exact";
  expected.before = "137";
  expected.after = "139";
  expected.left = "431";
  expected.first_line = "-433";
  expected.right = "233";
  // The negative first-line indent is read back twice, as -433 for the first line and as a hanging
  // indent of 433.
  expected.hanging = "433";
  // Numbering is not part of the edit, so the paragraph must keep what it had; without the old
  // properties both fields stay empty.
  if (unedited) {
    expected.num_id = unedited->num_id;
    expected.ilvl = unedited->ilvl;
  }
  return expected;
}

std::string para_props_debug(const ParaProps& p) {
  // The alignment's number, 4 for none, as the mismatch lines have always
  // shown it.
  const int jc = p.align ? static_cast<int>(*p.align) : 4;
  return fmt::format(
      "ParaAttrsRead {{ style: {}, jc: {}, line: {}, line_rule: {}, space_before: {}, space_after: {}, "
      "ind_left: {}, "
      "ind_first_line: {}, num_id: {}, ilvl: {}, ind_right: {}, ind_hanging: {} }}",
      optional_debug(p.style_id), jc, optional_debug(p.line), optional_debug(velm_wml::text_of(p.line_rule)),
      optional_debug(p.before), optional_debug(p.after), optional_debug(p.left), optional_debug(p.first_line),
      optional_debug(p.num_id), optional_debug(p.ilvl), optional_debug(p.right), optional_debug(p.hanging));
}

FmtFileReport fmt_oracle_check_file(const std::filesystem::path& root, std::string_view path, bool mutant) {
  FmtFileReport report;
  auto bytes = doc_state::read_package_bytes(corpus_file(root, path));
  if (!bytes) {
    report.skipped += 1;
    return report;
  }
  auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
  if (!loaded) {
    report.skipped += 1;
    return report;
  }
  // One sheet, made from the loaded file, resolves formatting before and after the edit, so a
  // difference can come only from the document.
  const velm_style::StyleSheet sheet = file_style_sheet(*loaded);
  // This copy only supplies paragraph counts and lengths for the regions and is never edited.
  auto d0 = velm_doc::doc_from_xml(loaded->document);
  if (!d0 || velm_doc::para_count(*d0) == 0) {
    report.skipped += 1;
    return report;
  }
  report.files += 1;
  for (const FmtScenario& scenario : fmt_scenarios(*d0)) {
    auto d = fresh_doc(*loaded);
    if (!d) continue;
    report.regions += 1;
    fmt_oracle_check_para(*d, sheet, scenario, path, mutant, report);
    // Takes the loaded file instead of d, which the character check has already edited.
    para_check(*loaded, scenario, path, report);
  }
  return report;
}

FmtFileReport fmt_report_panicked(std::string line) {
  FmtFileReport report;
  fmt_oracle_fail(report, std::move(line));
  return report;
}

FmtFileReport fmt_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry, bool mutant) {
  // Checked before the path is joined to the root and opened; a refused path still yields a
  // report, holding one failure.
  if (!is_contained_corpus_path(entry.path)) {
    return fmt_report_panicked(fmt::format("{}: đường dẫn ra ngoài thư mục corpus — từ chối", entry.path));
  }
  return run_contained(
      entry.path, [&] { return fmt_oracle_check_file(root, entry.path, mutant); }, fmt_report_panicked);
}

}  // namespace viewer::oracles
