/*
 * Applies one fixed set of character marks to a region and judges the edit from the outside. The
 * text and the resolved formatting of the compared paragraphs are taken first, then the edit is
 * made, serialised and parsed again. Three things are then compared: where bytes changed, what
 * each character resolves to, and whether a single undo brings the first text back. A refused edit
 * takes a shorter path that asks only whether the refusal was due and left the text alone.
 * Findings go into the shared report as counts and lines, so most mismatches do not stop the
 * remaining checks.
 */
#include "viewer/oracles/fmt_oracle/fmt_check.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <velm_doc/history.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/view.hpp>

#include "velm_layout/run_resolution.hpp"
#include "viewer/oracles/oracle_runner/debug_form.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"

namespace viewer::oracles {

namespace {

using velm_doc::RunFacts;
using velm_doc::RunMarks;
using velm_doc::TextPos;
using velm_doc::Toggle;
using velm_doc::VertAlign;

// An unchanged mark asks nothing of the character, so either value of the fact is accepted.
bool toggle_matches(Toggle mark, bool fact) {
  return mark == Toggle::Unchanged || fact == (mark == Toggle::On);
}

// Whether the character at `cp` of paragraph `para` lies in the region.
bool inside_region(const FmtScenario& s, std::size_t para, std::uint32_t cp) {
  const std::size_t lo = std::min(s.start_para, s.end_para);
  const std::size_t hi = std::max(s.start_para, s.end_para);
  const std::uint32_t lo_off = std::min(s.start_offset, s.end_offset);
  const std::uint32_t hi_off = std::max(s.start_offset, s.end_offset);
  // The end offset is exclusive: offsets 1 and 4 cover characters 1, 2 and 3, and equal offsets
  // cover none.
  if (s.start_para == s.end_para) return para == lo && lo_off <= cp && cp < hi_off;
  // Paragraphs between the two ends are not asked about here, since check_cascade compares only
  // the end paragraphs and the witness.
  return (para == lo && cp >= lo_off) || (para == hi && cp < hi_off);
}

bool is_caret(const FmtScenario& s) { return s.start_para == s.end_para && s.start_offset == s.end_offset; }

// Formatting of one paragraph as it stood before the edit. Entries are later matched by position
// in the list, not by para.
struct FactsBefore {
  std::size_t para = 0;
  std::vector<RunFacts> facts;
};

// The window check against the anchor spans of paragraphs lo..hi.
void check_window(const velm_doc::Doc& doc, const FmtScenario& s, std::string_view path,
                  std::string_view before, std::string_view after, FmtFileReport& report) {
  const std::size_t lo = std::min(s.start_para, s.end_para);
  const std::size_t hi = std::max(s.start_para, s.end_para);
  // The window and the anchor spans are both offsets into the text before the edit, which is what
  // lets them be compared directly.
  const ByteWindow window = changed_window(before, after);
  std::optional<std::pair<std::size_t, std::size_t>> anchor;
  for (std::size_t p = lo; p <= hi; ++p) {
    const auto span = velm_doc::para_source_span(doc, p);
    // A paragraph without a source span is passed over; the check fails only when no paragraph of
    // the region has one.
    if (!span) continue;
    const std::size_t start = span->start_tag_begin;
    const std::size_t end = span->element_end;
    if (!anchor) {
      anchor = std::pair{start, end};
    } else {
      anchor->first = std::min(anchor->first, start);
      anchor->second = std::max(anchor->second, end);
    }
  }
  if (!anchor) {
    fmt_oracle_fail(report,
                    fmt::format("{} [{}] không đọc được dải neo của đoạn {}..{}", path, s.name, lo, hi));
    return;
  }
  // A span past the end of the old text means the offsets belong to some other text, so comparing
  // them would prove nothing; this is raised as a fault instead of being counted as a failure of
  // the region.
  if (anchor->second > before.size()) {
    throw OracleFault(fmt::format("dải neo [{}..{}] ngoài {} byte của document.xml", anchor->first,
                                  anchor->second, before.size()));
  }
  if (window.start < anchor->first || window.end > anchor->second) {
    fmt_oracle_fail(
        report,
        fmt::format("{} [{}] byte đổi NGOÀI vùng: cửa sổ [{}..{}] vượt dải neo [{}..{}] của đoạn {}..{}",
                    path, s.name, window.start, window.end, anchor->first, anchor->second, lo, hi));
  }
}

void check_cascade(const velm_doc::Doc& edited, const velm_doc::Doc& reparsed,
                   const velm_style::StyleSheet& sheet, const FmtScenario& s, std::string_view path,
                   const RunMarks& marks, const std::vector<FactsBefore>& before, FmtFileReport& report) {
  // The list must be built in the same order as facts_before, end paragraphs first and witness
  // last, because the two are paired by index k.
  std::vector<std::size_t> paras = fmt_oracle_check_paras(edited, s.start_para, s.end_para);
  const auto witness = fmt_oracle_witness(edited, s.start_para, s.end_para);
  const std::size_t compared = paras.size();
  if (witness) paras.push_back(*witness);
  for (std::size_t k = 0; k < paras.size() && k < before.size(); ++k) {
    const std::size_t para = paras[k];
    const std::vector<RunFacts>& f = before[k].facts;
    const std::vector<RunFacts> g = fmt_para_facts(reparsed, sheet, para);
    // Characters are compared by index, so a changed length would pair the wrong ones and could
    // read past the end of f; the paragraph is given up after one failure.
    if (g.size() != f.size()) {
      fmt_oracle_fail(report,
                      fmt::format("{} [{}] đoạn {} đổi ĐỘ DÀI {} → {} (định dạng không được thêm/bớt ký tự)",
                                  path, s.name, para, f.size(), g.size()));
      continue;
    }
    const bool is_witness = k >= compared;
    for (std::uint32_t cp = 0; cp < g.size(); ++cp) {
      // Inside the region a character must carry the marks whatever it had before; outside it, and
      // throughout the witness, its facts must equal the old ones. The first bad character ends
      // the paragraph, so each paragraph adds at most one failure here.
      if (!is_witness && inside_region(s, para, cp)) {
        if (!facts_carry_marks(g[cp], marks)) {
          fmt_oracle_fail(report,
                          fmt::format("{} [{}] đoạn {} cp {} TRONG vùng mà cascade không mang dấu: {}", path,
                                      s.name, para, cp, run_facts_debug(g[cp])));
          break;
        }
      } else if (g[cp] != f[cp]) {
        fmt_oracle_fail(report,
                        fmt::format("{} [{}] đoạn {} cp {} NGOÀI vùng mà cascade đổi: {} → {}", path, s.name,
                                    para, cp, run_facts_debug(f[cp]), run_facts_debug(g[cp])));
        break;
      }
    }
  }
}

}  // namespace

void fmt_oracle_fail(FmtFileReport& report, std::string line) {
  report.failure_count += 1;
  if (report.failures.size() < kFmtKeptLines) report.failures.push_back(std::move(line));
}

// Each toggle and value that facts_carry_marks looks at is set, so none of its comparisons is
// skipped. The size is in half points: 27 is 13.5 pt.
RunMarks fmt_oracle_marks() {
  RunMarks marks;
  marks.font = "Arial";
  marks.color = "C71585";
  marks.fill = "B5179E";
  marks.size = 27;
  marks.bold = Toggle::On;
  marks.italic = Toggle::On;
  marks.underline = Toggle::On;
  marks.strike = Toggle::On;
  marks.vert_align = VertAlign::Superscript;
  marks.strike_off_removes = false;
  return marks;
}

std::vector<std::size_t> fmt_oracle_check_paras(const velm_doc::Doc& doc, std::size_t start,
                                                std::size_t end) {
  const std::size_t lo = std::min(start, end);
  const std::size_t hi = std::max(start, end);
  std::vector<std::size_t> paras{lo};
  // A region within one paragraph gives a single entry, so its characters are not compared twice.
  if (start != end && hi < velm_doc::para_count(doc)) paras.push_back(hi);
  return paras;
}

std::optional<std::size_t> fmt_oracle_witness(const velm_doc::Doc& doc, std::size_t start, std::size_t end) {
  const std::size_t lo = std::min(start, end);
  const std::size_t hi = std::max(start, end);
  // With five paragraphs, a region over 1 and 2 takes 3 as witness, one ending at 4 takes the
  // paragraph before its start, and one from 0 to 4 has none.
  if (hi + 1 < velm_doc::para_count(doc)) return hi + 1;
  if (lo > 0) return lo - 1;
  return std::nullopt;
}

std::vector<RunFacts> fmt_para_facts(const velm_doc::Doc& doc, const velm_style::StyleSheet& sheet,
                                     std::size_t para) {
  std::vector<RunFacts> facts;
  velm_doc::visit_para_runs(
      doc, para,
      [&](const std::optional<std::string>& style_id, const velm_wml::WmlRun& run, std::uint32_t chars) {
        if (chars == 0) return;
        const std::optional<std::string_view> id =
            style_id ? std::optional<std::string_view>(*style_id) : std::nullopt;
        const RunFacts one = velm_layout::resolve_run_facts(sheet, id, run);
        // The facts of a run are repeated once per character, so an index into the result is a
        // character offset: runs of 3 and 2 characters give five entries, and index 3 belongs to
        // the second run.
        facts.insert(facts.end(), chars, one);
      });
  return facts;
}

std::string run_facts_debug(const RunFacts& f) {
  return fmt::format(
      "RunFacts {{ bold: {}, italic: {}, underline: {}, strike: {}, superscript: {}, subscript: {}, "
      "sz_half_pt: {}, "
      "font: {}, color: {}, shd_fill: {} }}",
      f.bold, f.italic, f.underline, f.strike, f.superscript, f.subscript, optional_debug(f.sz_half_pt),
      optional_debug(f.font), optional_debug(f.color), optional_debug(f.shd_fill));
}

bool facts_carry_marks(const RunFacts& g, const RunMarks& marks) {
  if (!toggle_matches(marks.bold, g.bold) || !toggle_matches(marks.italic, g.italic) ||
      !toggle_matches(marks.underline, g.underline) || !toggle_matches(marks.strike, g.strike)) {
    return false;
  }
  if (marks.size && g.sz_half_pt != marks.size) return false;
  if (marks.font && g.font != marks.font) return false;
  switch (marks.vert_align) {
    case VertAlign::Superscript:
      if (!g.superscript) return false;
      break;
    case VertAlign::Subscript:
      if (!g.subscript) return false;
      break;
    case VertAlign::Baseline:
      if (g.superscript || g.subscript) return false;
      break;
    case VertAlign::Unchanged:
      break;
  }
  if (marks.color && g.color != marks.color) return false;
  if (marks.fill && g.shd_fill != marks.fill) return false;
  return true;
}

ByteWindow changed_window(std::string_view before, std::string_view after) {
  std::size_t p = 0;
  while (p < before.size() && p < after.size() && before[p] == after[p]) ++p;
  std::size_t s = 0;
  while (s < before.size() && s < after.size() &&
         before[before.size() - 1 - s] == after[after.size() - 1 - s])
    ++s;
  // Prefix and suffix may claim the same bytes when text repeats, so the suffix is cut back. For
  // "aab" and "aaab" the prefix is 2 and the raw suffix 3, cut to 1, which gives the empty window
  // [2, 2] of a pure insertion.
  s = std::min({s, before.size() - p, after.size() - p});
  return {p, before.size() - s};
}

// Expects a document with no undo history, as the last check takes any second undo step for a
// fault of the edit. On the early returns the edit may still be in place, so the document should
// not serve another region.
void fmt_oracle_check_para(velm_doc::Doc& doc, const velm_style::StyleSheet& sheet, const FmtScenario& s,
                           std::string_view path, bool mutant, FmtFileReport& report) {
  const RunMarks marks = fmt_oracle_marks();
  const std::string before = velm_doc::doc_to_xml(doc);
  const TextPos start{s.start_para, s.start_offset};
  const TextPos end{s.end_para, s.end_offset};
  const bool editable = velm_doc::resolve_range(doc, start, end).has_value();

  // Must run before set_range_marks, which edits the document in place; afterwards the old
  // formatting could no longer be read.
  std::vector<FactsBefore> facts_before;
  for (const std::size_t para : fmt_oracle_check_paras(doc, s.start_para, s.end_para))
    facts_before.push_back({para, fmt_para_facts(doc, sheet, para)});
  if (const auto witness = fmt_oracle_witness(doc, s.start_para, s.end_para))
    facts_before.push_back({*witness, fmt_para_facts(doc, sheet, *witness)});

  const velm_doc::MarksSummary measure = velm_doc::marks_in_range(
      doc, start, end, [&](const std::optional<std::string>& style_id, const velm_wml::WmlRun& run) {
        const std::optional<std::string_view> id =
            style_id ? std::optional<std::string_view>(*style_id) : std::nullopt;
        return velm_layout::resolve_run_facts(sheet, id, run);
      });
  if (editable && measure.paras == 0) {
    fmt_oracle_fail(report, fmt::format("{} [{}] marks_in đo được 0 đoạn trên vùng sửa được", path, s.name));
  }
  if (!measure.font && measure.runs > 1) report.multi_font += 1;
  if (!measure.size && measure.runs > 1) report.multi_size += 1;

  TextPos edit_start = start;
  TextPos edit_end = end;
  // The edit is made one character short while the checks keep the full region. For 0..5 only 0..4
  // is marked, and character 4 is then reported unless it already had the marks. The ends are
  // swapped first so that the later one is shortened.
  if (mutant) {
    if (edit_end < edit_start) std::swap(edit_start, edit_end);
    if (edit_end.offset > 0) edit_end.offset -= 1;
  }
  const bool ok = velm_doc::set_range_marks(doc, edit_start, edit_end, marks);
  const std::string after = velm_doc::doc_to_xml(doc);
  if (!ok) {
    report.refused += 1;
    report.refusals[std::string(s.name)] += 1;
    if (after != before)
      fmt_oracle_fail(report, fmt::format("{} [{}] op trả false mà tài liệu ĐÃ ĐỔI", path, s.name));
    // An empty region has no character to mark, so a refusal there is accepted even when the range
    // resolves.
    if (editable && !is_caret(s)) {
      fmt_oracle_fail(report, fmt::format("{} [{}] marks_editable nói SỬA ĐƯỢC mà op im lặng không đổi gì",
                                          path, s.name));
    }
    return;
  }
  report.applied += 1;
  if (!editable) {
    fmt_oracle_fail(report, fmt::format("{} [{}] op ĐÃ SỬA trong khi predicate nói từ chối", path, s.name));
  }
  // Equal texts would give an empty window at the very end of the text, which can lie outside the
  // anchor spans and fail for no reason.
  if (after != before) check_window(doc, s, path, before, after, report);

  // Formatting is judged on a parse of the written text, so a mark that lives only in the edited
  // document and never reaches the bytes is noticed.
  auto reparsed = velm_doc::doc_from_xml(after);
  if (!reparsed) {
    fmt_oracle_fail(report, fmt::format("{} [{}] file sinh ra KHÔNG parse lại được", path, s.name));
    return;
  }
  check_cascade(doc, *reparsed, sheet, s, path, marks, facts_before, report);
  // The scenario is recognised by its name, so renaming it in fmt_scenarios would drop this check
  // without any message.
  if (s.name == "tron-doan")
    fmt_oracle_check_para_mark(*reparsed, after, s.start_para, marks, path, mutant, report);

  if (!velm_doc::doc_undo(doc)) {
    fmt_oracle_fail(report, fmt::format("{} [{}] không undo được", path, s.name));
    return;
  }
  if (velm_doc::doc_to_xml(doc) != before) {
    fmt_oracle_fail(report, fmt::format("{} [{}] undo KHÔNG trả về byte ban đầu", path, s.name));
  }
  // The first undo has already taken back the whole edit, so another one succeeding means the edit
  // was recorded as several steps.
  if (velm_doc::doc_undo(doc)) {
    fmt_oracle_fail(report, fmt::format("{} [{}] một thao tác sinh HƠN MỘT Step undo", path, s.name));
  }
}

}  // namespace viewer::oracles
