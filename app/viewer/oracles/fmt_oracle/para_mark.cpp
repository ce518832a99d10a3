// The paragraph mark of a whole-paragraph region: with the whole paragraph
// formatted, the marks must be mirrored into the mark's run properties;
// under the mutant switch (the edit one character short) they must not be.

#include <fmt/format.h>
#include <velm_base/utf8.hpp>

#include "viewer/oracles/fmt_oracle/fmt_check.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"

namespace viewer::oracles {

namespace {

using velm_doc::RunMarks;
using velm_doc::Toggle;
using velm_doc::VertAlign;

// Settles one expected field: either the match counter grows or a failure line quotes the mark's
// rPr, so a field is never counted both ways.
void tally(FmtFileReport& report, std::string_view path, std::size_t para, std::string_view rpr, bool found,
           std::string_view field) {
  if (found) {
    report.mark_fields_matched += 1;
  } else {
    fmt_oracle_fail(report,
                    fmt::format("{} [tron-doan] pPr/rPr đoạn {} thiếu {}:\n{}", path, para, field, rpr));
  }
}

// Unchanged would also land on the default, so mirrored_fields filters it out before calling.
std::string_view vert_align_keyword(VertAlign align) {
  switch (align) {
    case VertAlign::Superscript:
      return "superscript";
    case VertAlign::Subscript:
      return "subscript";
    default:
      return "baseline";
  }
}

// Looks only for marks the edit sets, by plain substring in r, which begins at the mark's rPr.
// Bold, italic and strike are checked only when On, while underline is also checked when Off, as
// an explicit "none". The literals include attribute spelling and spacing, so a change in how the
// writer spells an element shows up as a missing field.
void mirrored_fields(FmtFileReport& report, std::string_view path, std::size_t para, std::string_view r,
                     const RunMarks& marks) {
  const auto has = [&](const std::string& text) { return r.find(text) != std::string_view::npos; };
  if (marks.bold == Toggle::On) tally(report, path, para, r, has("<w:b/>"), "b");
  if (marks.italic == Toggle::On) tally(report, path, para, r, has("<w:i/>"), "i");
  if (marks.underline != Toggle::Unchanged) {
    const std::string u = marks.underline == Toggle::On ? "<w:u w:val=\"single\"/>" : "<w:u w:val=\"none\"/>";
    tally(report, path, para, r, has(u), "u");
  }
  // One size yields two tallies, since WordprocessingML keeps the size for complex scripts in a
  // separate element.
  if (marks.size) {
    tally(report, path, para, r, has(fmt::format("<w:sz w:val=\"{}\"/>", *marks.size)), "sz");
    tally(report, path, para, r, has(fmt::format("<w:szCs w:val=\"{}\"/>", *marks.size)), "szCs");
  }
  if (marks.font) tally(report, path, para, r, has(fmt::format("w:ascii=\"{}\"", *marks.font)), "rFonts");
  if (marks.strike == Toggle::On) tally(report, path, para, r, has("<w:strike/>"), "strike");
  if (marks.vert_align != VertAlign::Unchanged) {
    tally(report, path, para, r,
          has(fmt::format("<w:vertAlign w:val=\"{}\"/>", vert_align_keyword(marks.vert_align))), "vertAlign");
  }
  if (marks.color) tally(report, path, para, r, has(fmt::format("w:val=\"{}\"", *marks.color)), "color");
  if (marks.fill) tally(report, path, para, r, has(fmt::format("w:fill=\"{}\"", *marks.fill)), "shd");
}

}  // namespace

// Reads the paragraph straight from the bytes in after, at offsets taken from reparsed, so both
// must describe the same saved XML. Normal mode demands the marks in the paragraph mark's rPr;
// mutant mode fails if the colour or fill still shows up there.
void fmt_oracle_check_para_mark(const velm_doc::Doc& reparsed, std::string_view after, std::size_t para,
                                const RunMarks& marks, std::string_view path, bool mutant,
                                FmtFileReport& report) {
  const std::string_view tag = mutant ? "tron-doan/mutant" : "tron-doan";
  const auto span = velm_doc::para_source_span(reparsed, para);
  if (!span) {
    fmt_oracle_fail(report,
                    fmt::format("{} [{}] không đọc được dải neo của đoạn {} sau khi áp", path, tag, para));
    return;
  }
  // Both bounds are checked before substr, because a start past the end would wrap the unsigned
  // length. Bad offsets throw instead of adding a failure line.
  if (span->element_end > after.size() || span->start_tag_begin > span->element_end) {
    throw OracleFault(fmt::format("dải neo [{}..{}] ngoài {} byte đã ghi", span->start_tag_begin,
                                  span->element_end, after.size()));
  }
  const std::string_view t = after.substr(span->start_tag_begin, span->element_end - span->start_tag_begin);
  if (!velm_base::is_valid_utf8(t)) {
    fmt_oracle_fail(report, fmt::format("{} [{}] dải neo đoạn {} không phải UTF-8", path, tag, para));
    return;
  }
  // A missing tag carries npos forward: without an opening tag there is no close, ppr is empty and
  // rpr_at is npos. The rPr search stays inside ppr so that a run's own rPr later in the paragraph
  // is not taken for the mark's. When a paragraph without attributes opens directly with pPr and
  // rPr, open is 5 and rpr_at, counted from open, is 7.
  const std::size_t open = t.find("<w:pPr>");
  const std::size_t close = open == std::string_view::npos ? open : t.find("</w:pPr>", open);
  const std::string_view ppr =
      close == std::string_view::npos ? std::string_view() : t.substr(open, close - open);
  const std::size_t rpr_at = close == std::string_view::npos ? close : ppr.find("<w:rPr>");
  if (mutant) {
    // Counted before the return below, because a missing rPr is a good result here and still has
    // to satisfy the mutant guard in fmt_verdict.
    report.mutant_mark_compared += 1;
    if (rpr_at == std::string_view::npos) return;
    const std::string_view r = ppr.substr(rpr_at);
    if (marks.color && r.find(fmt::format("w:val=\"{}\"", *marks.color)) != std::string_view::npos) {
      fmt_oracle_fail(
          report, fmt::format("{} [tron-doan/mutant] đoạn {} VẪN mirror color={} vào pPr/rPr dù vùng chọn "
                              "đã co lại 1 cp (không còn phủ trọn đoạn):\n{}",
                              path, para, *marks.color, r));
    }
    if (marks.fill && r.find(fmt::format("w:fill=\"{}\"", *marks.fill)) != std::string_view::npos) {
      fmt_oracle_fail(report,
                      fmt::format("{} [tron-doan/mutant] đoạn {} VẪN mirror shd={} vào pPr/rPr dù vùng chọn "
                                  "đã co lại 1 cp (không còn phủ trọn đoạn):\n{}",
                                  path, para, *marks.fill, r));
    }
    return;
  }
  // The three exits go from the outer element to the inner one, so the line names the first thing
  // missing, and mark_compared stays untouched.
  if (open == std::string_view::npos) {
    fmt_oracle_fail(
        report, fmt::format("{} [tron-doan] đoạn {} không có pPr sau khi áp TRỌN đoạn:\n{}", path, para, t));
    return;
  }
  if (close == std::string_view::npos) {
    fmt_oracle_fail(report, fmt::format("{} [tron-doan] pPr đoạn {} không đóng thẻ:\n{}", path, para, t));
    return;
  }
  if (rpr_at == std::string_view::npos) {
    fmt_oracle_fail(report,
                    fmt::format("{} [tron-doan] pPr đoạn {} thiếu rPr của dấu đoạn:\n{}", path, para, ppr));
    return;
  }
  report.mark_compared += 1;
  mirrored_fields(report, path, para, ppr.substr(rpr_at), marks);
}

}  // namespace viewer::oracles
