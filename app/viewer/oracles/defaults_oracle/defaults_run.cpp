/*
 * Runs the defaults check over a corpus and over two new documents made from the blank template,
 * then prints failures and a verdict. Each corpus entry becomes one `DefaultsReport` in
 * `defaults_oracle_job`; `run_defaults_oracle` sums them with `add` and appends the lines of
 * `new_doc_case` and `new_doc_custom_case`. `defaults_verdict` must come after both steps, because
 * its FAIL number is the size of the joined failure list. The verdict also fails a run that
 * exercised too little, even when no failure line exists.
 */
#include "viewer/oracles/defaults_oracle/defaults_run.hpp"

#include <cmath>
#include <functional>
#include <utility>

#include <fmt/format.h>
#include <velm_doc/styles.hpp>
#include <velm_opc/raw.hpp>
#include <velm_style/resolve.hpp>

#include "viewer/doc_state/blank_template.hpp"
#include "viewer/oracles/oracle_runner/debug_form.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/run_files.hpp"

namespace viewer::oracles {

namespace {

// Counters stay zero, so an entry that ends this way adds a failure but does not count as a
// checked file.
DefaultsReport report_with_line(std::string line) {
  DefaultsReport report;
  report.failures.push_back(std::move(line));
  return report;
}

// Failure lines keep the order in which reports are added. A counter added to `DefaultsReport`
// needs its own line here, or its total stays zero in the verdict.
void add(DefaultsReport& total, const DefaultsReport& file) {
  total.failures.insert(total.failures.end(), file.failures.begin(), file.failures.end());
  total.files += file.files;
  total.skip_parse += file.skip_parse;
  total.skip_styles += file.skip_styles;
  total.applied += file.applied;
  total.headings_patched += file.headings_patched;
  total.headings_created += file.headings_created;
  total.sections_matched += file.sections_matched;
  total.multi_section_files += file.multi_section_files;
}

// A missing entry and an entry that cannot be read both give none, so callers report the two
// alike.
std::optional<std::string> entry_text(const velm_opc::ZipArchive& package, std::string_view name) {
  const auto index = velm_opc::find_entry(package, name);
  if (!index) return std::nullopt;
  auto bytes = velm_opc::read_entry(package, *index);
  if (!bytes) return std::nullopt;
  return std::string(velm_opc::as_text(*bytes));
}

// The blank package with the settings applied and opened; none after its
// failure line.
std::optional<velm_opc::ZipArchive> applied_blank(std::span<const std::uint8_t> blank,
                                                  const settings::DocDefaultsPrefs& prefs,
                                                  const std::function<void(std::string)>& fail) {
  // The defaults are applied to the package bytes as a whole and the result is opened again, so
  // the cases look at what was written and not at a model in memory.
  auto applied = doc_state::apply_doc_defaults_to_package(blank, prefs);
  if (!applied) {
    fail(doc_state::display(applied.error()));
    return std::nullopt;
  }
  auto package = velm_opc::open_zip(std::move(*applied));
  if (!package) {
    fail("gói không mở được");
    return std::nullopt;
  }
  return std::move(*package);
}

}  // namespace

// The path is tested before anything is read, and an entry that leads out of the corpus folder is
// a failure, not a skip.
DefaultsReport defaults_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry) {
  if (!is_contained_corpus_path(entry.path)) {
    return report_with_line(fmt::format("{}: đường dẫn ra ngoài thư mục corpus — từ chối", entry.path));
  }
  return run_contained(
      entry.path,
      [&] {
        DefaultsReport report;
        auto bytes = doc_state::read_package_bytes(corpus_file(root, entry.path));
        // An unreadable file and one that does not load share the `skip_parse` counter; neither
        // adds a failure line.
        if (!bytes) {
          report.skip_parse += 1;
          return report;
        }
        auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
        if (!loaded) {
          report.skip_parse += 1;
          return report;
        }
        defaults_oracle_check_file(*loaded, entry.path, report);
        return report;
      },
      report_with_line);
}

// The values here are tied to the literals in `new_doc_case`: size 23 is 11.5 pt in half points,
// and the heading sizes run from 31 for level 1 to 36 for level 6. Change both places together.
settings::DocDefaultsPrefs new_doc_prefs() {
  settings::DocDefaultsPrefs prefs = settings::default_doc_settings();
  prefs.paper = "letter";
  prefs.landscape = true;
  prefs.margins = "narrow";
  prefs.font = "Verdana";
  prefs.size_half_pt = 23;
  prefs.line = "1.15";
  prefs.first_line = true;
  prefs.heading_font = "Tahoma";
  prefs.heading_color = "8E44AD";
  for (std::uint32_t level = 1; level <= 6; ++level) prefs.heading_sizes[level - 1] = 30 + level;
  return prefs;
}

// The sizes are in twentieths of a point: 11339 by 15874 is about 200 by 280 mm. The preset fields
// keep their default values, so the case also shows that the custom numbers win over them. Equal
// margins make the order of the four sides irrelevant to the check.
settings::DocDefaultsPrefs new_doc_custom_prefs() {
  settings::DocDefaultsPrefs prefs = settings::default_doc_settings();
  prefs.paper_custom = std::array<std::uint32_t, 2>{11339, 15874};
  prefs.margins_custom = std::array<std::uint32_t, 4>{1332, 1332, 1332, 1332};
  return prefs;
}

// A whole number gets one forced decimal, so 276 prints as "Some(276.0)", while 276.5 takes the
// plain form. Infinities and NaN skip the whole-number branch.
std::string optional_line_debug(const std::optional<float>& value) {
  if (!value) return "None";
  if (std::isfinite(*value) && *value == std::trunc(*value)) return fmt::format("Some({:.1f})", *value);
  return fmt::format("Some({})", *value);
}

// Missing parts, an unparsable document or an absent sectPr end the case at once, since later
// checks need them. Wrong values are collected instead, so one run can list several.
std::vector<std::string> new_doc_case(std::span<const std::uint8_t> blank) {
  std::vector<std::string> lines;
  const auto fail = [&](std::string message) { lines.push_back(fmt::format("new-doc: {}", message)); };
  const auto package = applied_blank(blank, new_doc_prefs(), fail);
  if (!package) return lines;
  const auto document = entry_text(*package, "word/document.xml");
  const auto styles = entry_text(*package, "word/styles.xml");
  if (!document || !styles) {
    fail("thiếu part");
    return lines;
  }
  auto doc = velm_doc::doc_from_xml(*document);
  if (!doc) {
    fail("document.xml không parse");
    return lines;
  }
  (void)velm_doc::read_styles_xml(*doc, *styles);
  // Two readings of the same styles text are used: this sheet resolves the effective values, while
  // the model in `doc` finds the heading style ids.
  const velm_style::StyleSheet sheet = velm_style::parse_styles(*styles, std::nullopt, std::nullopt);
  const velm_style::ResolvedPPr ppr = velm_style::resolve_ppr(sheet, std::nullopt, nullptr, nullptr);
  // Line spacing counts 240 as a single line, so "1.15" gives 240 × 1.15 = 276. The first-line
  // indent of 720 twips is half an inch.
  if (ppr.line != 276.0f || ppr.ind_first_line != 720.0f) {
    fail(fmt::format("pPrDefault line {} firstLine {} (muốn 276 / 720)", optional_line_debug(ppr.line),
                     ppr.ind_first_line));
  }
  // Resolving with no style id leaves the document defaults, which is where the font and the 23
  // half points must have landed.
  const velm_style::ResolvedRunStyle run = velm_style::resolve_style(sheet, std::nullopt, std::nullopt);
  if (run.font_ascii != "Verdana" || run.sz != 23u) {
    fail(fmt::format("docDefaults {}/{}", optional_debug(run.font_ascii), optional_debug(run.sz)));
  }
  const auto sect = body_sect_span(*document);
  if (!sect) {
    fail("không có sectPr");
    return lines;
  }
  // Letter is 8.5 by 11 inches; in landscape the long side is the width, 11 × 1440 = 15840. The
  // text is compared, so an absent width fails as well.
  if (text_of(sect->pg_sz.w) != "15840")
    fail(fmt::format("pgSz w {} (muốn 15840)", optional_debug(text_of(sect->pg_sz.w))));
  for (std::uint8_t level = 1; level <= 6; ++level) {
    // Without styles in the model the id is empty and the level is reported as missing; the loop
    // then goes on to the next level.
    const std::string id = doc->styles ? velm_doc::heading_style_id(*doc->styles, level) : std::string();
    if (!doc->styles || !velm_doc::style_exists(*doc->styles, id)) {
      fail(fmt::format("thiếu Tiêu đề {}", level));
      continue;
    }
    // The heading is resolved by its id, so inherited values count too. Level 3, for example, must
    // come out as Tahoma, 33 half points, 8E44AD.
    const velm_style::ResolvedRunStyle heading = velm_style::resolve_style(sheet, id, std::nullopt);
    if (heading.font_ascii != "Tahoma" || heading.sz != 30u + level || heading.color != "8E44AD") {
      fail(fmt::format("Tiêu đề {} {}/{}/{}", level, optional_debug(heading.font_ascii),
                       optional_debug(heading.sz),
                       optional_debug(heading.color ? std::optional(heading.color->text()) : std::nullopt)));
    }
  }
  return lines;
}

// Needs the main part alone, because paper and margins are written to its section properties;
// styles are not looked at.
std::vector<std::string> new_doc_custom_case(std::span<const std::uint8_t> blank) {
  std::vector<std::string> lines;
  const auto fail = [&](std::string message) { lines.push_back(fmt::format("new-doc-custom: {}", message)); };
  const auto package = applied_blank(blank, new_doc_custom_prefs(), fail);
  if (!package) return lines;
  const auto document = entry_text(*package, "word/document.xml");
  if (!document) {
    fail("thiếu document.xml");
    return lines;
  }
  const auto sect = body_sect_span(*document);
  if (!sect) {
    fail("không có sectPr");
    return lines;
  }
  // Compares the written text and not a converted length, so the custom numbers must reach the
  // file without rounding.
  if (text_of(sect->pg_sz.w) != "11339" || text_of(sect->pg_sz.h) != "15874") {
    fail(fmt::format("pgSz {}x{} (muốn {}x{})", optional_debug(text_of(sect->pg_sz.w)),
                     optional_debug(text_of(sect->pg_sz.h)), 11339, 15874));
  }
  // A paper code names a preset size, so one left over from the template would contradict the
  // custom width and height.
  if (sect->pg_sz.code) {
    fail(fmt::format("pgSz w:code={} (khổ tuỳ ý không được mang mã preset)",
                     optional_debug(sect->pg_sz.code)));
  }
  const velm_wml::WmlPgMar& m = sect->pg_mar;
  if (text_of(m.top) != "1332" || text_of(m.right) != "1332" || text_of(m.bottom) != "1332" ||
      text_of(m.left) != "1332") {
    fail(fmt::format("pgMar ({}, {}, {}, {}) (muốn {} cả 4 phía)", optional_debug(text_of(m.top)),
                     optional_debug(text_of(m.right)), optional_debug(text_of(m.bottom)),
                     optional_debug(text_of(m.left)), 1332));
  }
  return lines;
}

// The two summary lines come first in all cases and a guard line, if one applies, comes last.
// "new-doc 1" is fixed text and not a counter.
DefaultsVerdict defaults_verdict(const DefaultsReport& t) {
  DefaultsVerdict verdict;
  verdict.lines.push_back(
      fmt::format("DEFAULTS-ORACLE: files {} (skip parse {}, skip styles {}) · áp {} · tiêu đề vá tại chỗ {} "
                  "· sinh mới {} · "
                  "new-doc 1 · FAIL {}",
                  t.files, t.skip_parse, t.skip_styles, t.applied, t.headings_patched, t.headings_created,
                  t.failures.size()));
  verdict.lines.push_back(fmt::format(
      "DEFAULTS-ORACLE section (F-B 24/08): {} file có >1 section · {} sectPr đối chiếu đúng khổ MỚI "
      "(body + LỒNG)",
      t.multi_section_files, t.sections_matched));
  // Guards against a run that passes because it tested nothing. Five files with none applied fail
  // here even with an empty failure list, and this guard hides the one for multi-section files.
  if (t.files == 0 || t.applied == 0) {
    verdict.lines.emplace_back("DEFAULTS-ORACLE: 0 file áp được — thước hỏng");
    verdict.failed = true;
  } else if (t.multi_section_files == 0) {
    verdict.lines.emplace_back(
        "DEFAULTS-ORACLE: 0 file nhiều section — thước hỏng (đã đo 40/371 bằng grep, xem "
        "docs/map/FEATURES.md)");
    verdict.failed = true;
  } else {
    verdict.failed = !t.failures.empty();
  }
  return verdict;
}

bool run_defaults_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers) {
  const auto reports = run_files<DefaultsReport>(
      root, filter, workers, [&](const CorpusEntry& entry) { return defaults_oracle_job(root, entry); });
  // No reports at all counts as a failed run, and no summary is printed.
  if (!reports) return true;
  DefaultsReport total;
  for (const DefaultsReport& report : *reports) add(total, report);
  // The fixed cases run whatever the corpus filter selected, and their lines join the same list,
  // so they count in the FAIL number.
  for (std::string& line : new_doc_case(doc_state::blank_template()))
    total.failures.push_back(std::move(line));
  for (std::string& line : new_doc_custom_case(doc_state::blank_template()))
    total.failures.push_back(std::move(line));
  for (const std::string& line : total.failures) fmt::print("{}\n", line);
  const DefaultsVerdict verdict = defaults_verdict(total);
  for (const std::string& line : verdict.lines) fmt::print("{}\n", line);
  return verdict.failed;
}

}  // namespace viewer::oracles
