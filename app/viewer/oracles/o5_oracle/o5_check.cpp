/*
 * Grades the engine's page numbers and line spacing against golden lines, one paragraph at a time.
 * o5_oracle_run lays out the file, collects the reference paragraph texts from its XML, parses the
 * golden lines and groups the engine's lines into paragraphs, then hands them to grade_o5. That
 * pairs engine and reference paragraphs by text, and the reference index it finds is the key into
 * the golden lines, so a change in which paragraphs are collected shifts every later lookup.
 * Environment switches add debug output on stderr, and one of them ends the process at the first
 * page miss.
 */
#include "viewer/oracles/o5_oracle/o5_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <velm_base/debug_text.hpp>
#include <velm_base/hex.hpp>
#include <velm_base/number.hpp>
#include <velm_base/utf8.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/reader.hpp>

#include "velm_base/env_switch.hpp"
#include "viewer/oracles/oracle_runner/corpus_layout.hpp"
#include "viewer/oracles/oracle_runner/jsonl.hpp"

namespace viewer::oracles {

namespace {

// Number of reference paragraphs searched from the cursor on. It limits how far a repeated text
// can pull the pairing ahead.
constexpr std::size_t kPairWindow = 40;
// Largest difference between an engine gap and a golden gap that still counts as a hit, the limit
// itself included.
constexpr float kGapTolerance = 25.0f;

// A switch's value when it is present as valid Unicode.
std::optional<std::string> debug_switch(velm_base::EnvSwitch which) {
  const char* value = velm_base::env_switch_value(which);
  if (value == nullptr || !velm_base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// A paragraph index switch: unsigned decimal with an optional "+".
std::optional<std::uint64_t> index_switch(velm_base::EnvSwitch which) {
  auto value = debug_switch(which);
  if (!value) return std::nullopt;
  return velm_base::parse_unsigned_u64(*value);
}

// `O5_DBG_Y`: a page number, -1 when absent or unreadable.
std::int64_t page_switch() {
  auto value = debug_switch(velm_base::EnvSwitch::LayoutPage);
  // Grading prints line positions only for pages from 1 up, so -1 turns that output off.
  if (!value) return -1;
  return velm_base::parse_signed_i64(*value).value_or(-1);
}

// A list cut at the limit carries no sign of it, which is why print_text_debug prints the full
// line count next to it.
std::string lines_debug(const std::vector<EngineLine>& lines, std::size_t limit) {
  std::string out = "[";
  for (std::size_t i = 0; i < lines.size() && i < limit; ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("({}, {})", lines[i].page, float_debug_text(lines[i].top));
  }
  return out + "]";
}

// Prints reference paragraph n and the engine paragraphs whose index lies within 4 of it. The two
// sides are counted separately, so the matching text may sit at a neighbouring index.
void print_text_debug(std::uint64_t n, const std::vector<std::string>& reference,
                      const std::vector<EngineParagraph>& paragraphs) {
  const bool in_range = n < reference.size();
  fmt::print(stderr, "GTEXT[{}]: {}\n", n,
             in_range ? fmt::format("Some({})", velm_base::debug_quoted(reference[n])) : std::string("None"));
  const std::string golden_norm = in_range ? without_white_space(reference[n]) : std::string();
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    // The larger index comes first because the unsigned difference would wrap otherwise.
    const std::uint64_t distance = i > n ? i - n : n - i;
    if (distance > 4) continue;
    const EngineParagraph& p = paragraphs[i];
    const std::string norm = without_white_space(p.text);
    const std::string normeq = in_range ? fmt::format("Some({})", norm == golden_norm) : std::string("None");
    fmt::print(stderr, "VTEXT[{}] len={} nlines={} normeq={} ys={}\n", i, p.text.size(), p.lines.size(),
               normeq, lines_debug(p.lines, 7));
    if (i == n && in_range) {
      // Compared as scalars rather than bytes, so the excerpts below cannot start or end inside a
      // character.
      const auto g = utf8_scalars(golden_norm);
      const auto v = utf8_scalars(norm);
      // When one text is a prefix of the other, d stops at the shorter length.
      std::size_t d = 0;
      while (d < g.size() && d < v.size() && g[d] == v[d]) ++d;
      // The excerpt starts five scalars before the difference for context: d = 12 starts it at 7,
      // and d up to 5 starts it at 0.
      const std::size_t from = d > 5 ? d - 5 : 0;
      fmt::print(stderr, "  norm len g={} v={} first-diff@{}: g={} v={}\n", g.size(), v.size(), d,
                 velm_base::debug_quoted(utf8_slice(g, from, 20)),
                 velm_base::debug_quoted(utf8_slice(v, from, 20)));
    }
  }
}

// Takes the part between "&" and ";", so "#x41" gives 4 * 16 + 1 = 65, the letter A. A malformed
// number yields nullopt and an unknown name an empty string, and in both cases the caller adds no
// text.
std::optional<std::string> decode_reference(std::string_view entity) {
  if (entity == "lt") return "<";
  if (entity == "gt") return ">";
  if (entity == "quot") return "\"";
  if (entity == "apos") return "'";
  if (entity == "amp") return "&";
  if (entity.size() > 1 && entity.front() == '#') {
    std::string_view digits = entity.substr(1);
    int base = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
      digits.remove_prefix(1);
      base = 16;
    }
    std::uint64_t value = 0;
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
      const int d = base == 16 ? velm_base::hex_digit_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (d < 0) return std::nullopt;
      value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
      // Tested after every digit, so the value stays small enough that the next multiplication
      // cannot overflow, however many digits follow.
      if (value > 0x10FFFF) return std::nullopt;
    }
    // Surrogates are not scalar values and have no valid UTF-8 form.
    if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
    std::string out;
    velm_base::append_utf8(out, static_cast<char32_t>(value));
    return out;
  }
  return std::string();
}

std::int64_t golden_int(const nlohmann::json& object, const char* key, std::int64_t fallback) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return fallback;
  // The integer test also accepts unsigned values, so those above the signed maximum must be
  // caught before the cast and take the fallback.
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? fallback
               : static_cast<std::int64_t>(value);
  }
  return found->get<std::int64_t>();
}

std::uint64_t golden_index(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  // Negative, fractional and absent values become index 0.
  if (found == object.end() || !found->is_number_unsigned()) return 0;
  return found->get<std::uint64_t>();
}

}  // namespace

[[noreturn]] void first_miss_exit(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  // _Exit runs no destructors or exit handlers and need not flush streams, so both are flushed by
  // hand. It also ends every other thread.
  std::fflush(stderr);
  std::fflush(stdout);
  std::_Exit(3);
}

// Gathers one string per closed p element, in the order of the end tags, matching local names so
// that the namespace prefix does not matter. Only text inside a t element counts. Empty paragraphs
// with separate start and end tags are kept as empty strings, since the position in the result is
// the index used for the golden lines.
std::vector<std::string> collect_reference_texts(std::string_view document_part) {
  std::vector<std::string> texts;
  std::optional<std::string> open;
  bool in_text = false;
  bool in_tabs = false;
  velm_xmltree::PullReader reader(document_part, 0, velm_xmltree::ReaderOptions{.check_end_names = false});
  while (reader.advance()) {
    const velm_xmltree::XmlEvent& event = reader.event();
    using Kind = velm_xmltree::XmlEventKind;
    if (event.kind == Kind::Eof) break;
    const std::string_view local = velm_xmltree::local_part(event.name);
    switch (event.kind) {
      case Kind::StartTag:
        if (local == "p")
          open = std::string();
        else if (local == "t")
          in_text = true;
        else if (local == "tabs")
          in_tabs = true;
        break;
      case Kind::EndTag:
        if (local == "p") {
          if (open) texts.push_back(std::move(*open));
          open.reset();
        } else if (local == "t") {
          in_text = false;
        } else if (local == "tabs") {
          in_tabs = false;
        }
        break;
      case Kind::EmptyTag:
        // Inside tabs, a tab element defines a tab stop and is no character of the text.
        if (local == "tab" && open && !in_tabs) open->push_back('\t');
        break;
      case Kind::Text:
        if (in_text && open) {
          const std::string_view chunk = document_part.substr(event.start, event.end - event.start);
          if (velm_base::is_valid_utf8(chunk)) open->append(chunk);
        }
        break;
      case Kind::Reference:
        // The event spans the "&" and the ";", so "&lt;" is 4 bytes long and leaves "lt" once both
        // are cut off.
        if (in_text && open && event.end > event.start + 2) {
          const std::string_view entity = document_part.substr(event.start + 1, event.end - event.start - 2);
          if (auto decoded = decode_reference(entity)) open->append(*decoded);
        }
        break;
      default:
        break;
    }
  }
  return texts;
}

GoldenLines parse_golden_lines(std::string_view text) {
  GoldenLines golden;
  for (const nlohmann::json& value : parse_json_lines(text)) {
    GoldenLine line;
    std::uint64_t para = 0;
    if (value.is_object()) {
      para = golden_index(value, "para_idx");
      line.line_idx = golden_index(value, "line_idx");
      line.page = golden_int(value, "page", 0);
      // A line without y_x gets the marker value that takes it out of the gap and boundary
      // comparisons, while its page is still graded.
      line.y_x = golden_int(value, "y_x", kNoGoldenY);
    }
    golden[para].push_back(line);
  }
  // Grading compares the k-th golden line with the k-th engine line, so the order must not depend
  // on the order in the file.
  for (auto& [para, lines] : golden) std::sort(lines.begin(), lines.end());
  return golden;
}

// Starts a new paragraph whenever para_key differs from that of the line before, so a key that
// comes back later opens a second one. engine_lines is added to and not reset, so the caller
// passes it in as zero.
std::vector<EngineParagraph> group_engine_paragraphs(const velm_layout::DocLayout& layout,
                                                     std::uint64_t& engine_lines) {
  std::vector<EngineParagraph> paragraphs;
  std::optional<std::uint64_t> previous;
  for (const velm_layout::LineBox& line : layout.lines) {
    if (!previous || *previous != line.para_key || paragraphs.empty()) paragraphs.emplace_back();
    previous = line.para_key;
    EngineParagraph& current = paragraphs.back();
    current.text += line.text;
    // A line without runs still adds its text for the pairing, but is neither graded nor counted.
    if (!line.runs.empty()) {
      // Layout pages count from 0, and the added 1 brings them to the numbering they are compared
      // in.
      current.lines.push_back({static_cast<std::int64_t>(line.page) + 1, line.top});
      ++engine_lines;
    }
  }
  return paragraphs;
}

// Walks the engine paragraphs in order and pairs each with a reference paragraph of the same text,
// white space ignored. Paired paragraphs with equal line counts are graded on the page of each
// line, the gaps between neighbouring lines and the step from the paragraph before.
O5FileReport grade_o5(std::string_view path, const std::vector<std::string>& reference,
                      const std::vector<EngineParagraph>& paragraphs, const GoldenLines& golden,
                      std::uint64_t engine_lines) {
  O5FileReport report;
  report.engine_lines = engine_lines;
  std::vector<std::string> reference_norm;
  reference_norm.reserve(reference.size());
  for (const std::string& text : reference) reference_norm.push_back(without_white_space(text));

  // The last line of the preceding graded paragraph on both sides, from which the step to the next
  // first line is measured.
  struct Boundary {
    std::int64_t engine_page;
    float engine_top;
    std::int64_t golden_page;
    std::int64_t golden_y;
  };
  std::optional<Boundary> boundary;
  // First reference index still open for pairing. It only moves forward, and an unpaired engine
  // paragraph leaves it in place, so the next one searches the same window.
  std::size_t cursor = 0;
  const std::int64_t y_page = page_switch();
  for (const EngineParagraph& paragraph : paragraphs) {
    const std::string norm = without_white_space(paragraph.text);
    std::optional<std::size_t> paired;
    // A blank paragraph is left unpaired, since it would match whichever blank reference came
    // first and move the cursor there.
    if (!norm.empty()) {
      const std::size_t end = std::min(cursor + kPairWindow, reference_norm.size());
      for (std::size_t j = cursor; j < end; ++j) {
        if (reference_norm[j] == norm) {
          paired = j;
          break;
        }
      }
    }
    if (!paired) {
      // The next step would otherwise span a paragraph that was not graded.
      boundary.reset();
      continue;
    }
    const std::size_t j = *paired;
    if (const auto wanted = index_switch(velm_base::EnvSwitch::LayoutParagraph); wanted && *wanted == j) {
      fmt::print(stderr, "DBG para{} ours: {}\n", j, lines_debug(paragraph.lines, paragraph.lines.size()));
    }
    cursor = j + 1;
    const auto found = golden.find(j);
    // Lines are compared by position, which needs equal counts on both sides. Skipped lines stay
    // out of page_total, and the coverage ratio in the summary line shows how many were left out.
    if (found == golden.end() || found->second.size() != paragraph.lines.size() || paragraph.lines.empty()) {
      boundary.reset();
      continue;
    }
    const std::vector<GoldenLine>& gold = found->second;
    const std::vector<EngineLine>& ours = paragraph.lines;
    // Tops are comparable only within one page, so both sides must have stayed on theirs and both
    // golden positions must be known.
    if (boundary && boundary->golden_y != kNoGoldenY && gold[0].y_x != kNoGoldenY &&
        boundary->golden_page == gold[0].page && boundary->engine_page == ours[0].page) {
      const float ours_delta = ours[0].top - boundary->engine_top;
      const std::int64_t golden_delta = gold[0].y_x - boundary->golden_y;
      // Positive when the engine leaves more room than the golden: steps of 360 and 350 give 10.
      const float d = ours_delta - static_cast<float>(golden_delta);
      if (debug_switch(velm_base::EnvSwitch::LayoutBlockGap) && std::fabs(d) > 200.0f) {
        fmt::print(stderr, "BGAP {} para{}: ours Δ={:.0f} golden Δ={} (vy {:.0f}→{:.0f})\n", path, j,
                   ours_delta, golden_delta, boundary->engine_top, ours[0].top);
      }
      report.boundary_deltas.push_back(d);
    }
    for (std::size_t k = 0; k < ours.size(); ++k) {
      ++report.page_total;
      if (ours[k].page == gold[k].page) {
        ++report.page_hits;
      } else if (debug_switch(velm_base::EnvSwitch::LayoutFirstMiss)) {
        first_miss_exit(
            fmt::format("FIRSTMISS {} para{} dòng{}: ours trang {} y={:.0f} · golden trang {} y={}\n", path,
                        j, k, ours[k].page, ours[k].top, gold[k].page, gold[k].y_x));
      }
      if (y_page >= 1 && (y_page == ours[k].page || y_page == gold[k].page)) {
        fmt::print(stderr, "Y p{}.{}: ours {:.0f} golden {}\n", j, k, ours[k].top, gold[k].y_x);
      }
      // Both lines must share a page on each side, though the engine's page may differ from the
      // golden one. Gaps of 360 and 340 differ by 20 and count as a hit.
      if (k + 1 < ours.size() && ours[k].page == ours[k + 1].page && gold[k].page == gold[k + 1].page &&
          gold[k].y_x != kNoGoldenY && gold[k + 1].y_x != kNoGoldenY) {
        ++report.gap_total;
        const float engine_gap = ours[k + 1].top - ours[k].top;
        const float golden_gap = static_cast<float>(gold[k + 1].y_x - gold[k].y_x);
        const float e = std::fabs(engine_gap - golden_gap);
        if (e <= kGapTolerance) ++report.gap_hits;
      }
    }
    boundary = Boundary{ours.back().page, ours.back().top, gold.back().page, gold.back().y_x};
  }
  const auto percent = [](std::uint64_t hits, std::uint64_t total) {
    // The floor of 1 makes 0 of 0 print as 0% instead of dividing by zero.
    return 100.0 * static_cast<double>(hits) / static_cast<double>(std::max<std::uint64_t>(total, 1));
  };
  report.line = fmt::format("{}: page {}/{} ({:.0f}%) · gap {}/{} ({:.0f}%) · phủ {}/{}", path,
                            report.page_hits, report.page_total, percent(report.page_hits, report.page_total),
                            report.gap_hits, report.gap_total, percent(report.gap_hits, report.gap_total),
                            report.page_total, report.engine_lines);
  return report;
}

std::optional<O5FileReport> o5_oracle_run(const std::filesystem::path& root, const CorpusEntry& entry) {
  // The hash names the golden file, so an entry without one cannot be graded.
  if (!entry.sha256) return std::nullopt;
  auto laid = layout_corpus_file(corpus_file(root, entry.path));
  if (!laid) return std::nullopt;
  const std::vector<std::string> reference = collect_reference_texts(laid->loaded.document);
  const auto golden_text = read_utf8_file(root / fmt::format("golden/lines/{}.jsonl", *entry.sha256));
  // Without a golden file the map is empty and no paragraph is graded, but a report with the
  // engine's line count still comes back.
  const GoldenLines golden = golden_text ? parse_golden_lines(*golden_text) : GoldenLines{};
  std::uint64_t engine_lines = 0;
  const std::vector<EngineParagraph> paragraphs = group_engine_paragraphs(laid->layout, engine_lines);
  // Printed before grading, so the text comparison appears even when the first page miss ends the
  // process.
  if (const auto n = index_switch(velm_base::EnvSwitch::LayoutText))
    print_text_debug(*n, reference, paragraphs);
  return grade_o5(entry.path, reference, paragraphs, golden, engine_lines);
}

}  // namespace viewer::oracles
