#pragma once
// The format oracle's check of one region: the fixed character marks are
// applied, and the edit is judged by independent means (serialised bytes,
// a fresh parse, the resolved formatting of every character, the paragraph
// mark, undo).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/marks.hpp>
#include <velm_style/style_sheet.hpp>

namespace viewer::oracles {

// What one file (or a whole run) measured.
struct FmtFileReport {
  std::vector<std::string> failures;  // the first kFmtKeptLines
  std::uint64_t regions = 0;
  std::uint64_t applied = 0;
  std::uint64_t refused = 0;
  std::uint64_t ppr_applied = 0;
  std::uint64_t ppr_refused = 0;
  std::uint64_t ppr_compared = 0;
  std::uint64_t headings_generated = 0;
  std::uint64_t mark_compared = 0;
  std::uint64_t mark_fields_matched = 0;
  std::uint64_t mutant_mark_compared = 0;
  std::uint64_t multi_font = 0;
  std::uint64_t multi_size = 0;
  std::map<std::string, std::uint64_t> refusals;
  std::uint64_t failure_count = 0;
  std::uint32_t files = 0;
  std::uint32_t skipped = 0;
};

inline constexpr std::size_t kFmtKeptLines = 40;

// One region: start and end as paragraph and character offset.
struct FmtScenario {
  std::string_view name;
  std::size_t start_para = 0;
  std::uint32_t start_offset = 0;
  std::size_t end_para = 0;
  std::uint32_t end_offset = 0;
};

// Counts the failure; keeps its line while fewer than 40 are kept.
void fmt_oracle_fail(FmtFileReport& report, std::string line);

// The marks every region gets.
velm_doc::RunMarks fmt_oracle_marks();

// The paragraphs whose characters are compared: lo, and hi when the region
// spans paragraphs and hi exists.
std::vector<std::size_t> fmt_oracle_check_paras(const velm_doc::Doc& doc, std::size_t start, std::size_t end);
// The neighbour compared besides: hi + 1, else lo - 1, else none.
std::optional<std::size_t> fmt_oracle_witness(const velm_doc::Doc& doc, std::size_t start, std::size_t end);

// The resolved formatting of each character of one paragraph.
std::vector<velm_doc::RunFacts> fmt_para_facts(const velm_doc::Doc& doc, const velm_style::StyleSheet& sheet,
                                               std::size_t para);

// "RunFacts { bold: true, … }".
std::string run_facts_debug(const velm_doc::RunFacts& facts);

// Whether the facts carry every mark that is set.
bool facts_carry_marks(const velm_doc::RunFacts& facts, const velm_doc::RunMarks& marks);

// The changed-byte window of two texts: [common prefix, len(before) - common suffix].
struct ByteWindow {
  std::size_t start = 0;
  std::size_t end = 0;
};
ByteWindow changed_window(std::string_view before, std::string_view after);

// The region check; `doc` is edited and undone.
void fmt_oracle_check_para(velm_doc::Doc& doc, const velm_style::StyleSheet& sheet,
                           const FmtScenario& scenario, std::string_view path, bool mutant,
                           FmtFileReport& report);

// The paragraph-mark check of a whole-paragraph region on the re-parsed
// document (`after` is its text).
void fmt_oracle_check_para_mark(const velm_doc::Doc& reparsed, std::string_view after, std::size_t para,
                                const velm_doc::RunMarks& marks, std::string_view path, bool mutant,
                                FmtFileReport& report);

}  // namespace viewer::oracles
