/*
 * Checks the list markers of a computed layout against golden text runs, for both text and x
 * position. A marker is located through its paragraph: golden runs are joined into lines, the
 * paragraph's text is searched in them, and the marker is then looked for to the left of the
 * match. Both sides are compared as keys in NFC form without white space. The per-file entry point
 * lays out the document, writes an optional trace, loads the golden runs and calls the check; the
 * resulting reports can be added together.
 */
#include "viewer/oracles/num_oracle/num_check.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <velm_base/debug_text.hpp>
#include <velm_base/number.hpp>
#include <velm_base/text_repair.hpp>
#include <velm_base/utf8.hpp>

#include "viewer/oracles/oracle_runner/corpus_layout.hpp"
#include "viewer/oracles/oracle_runner/jsonl.hpp"

namespace viewer::oracles {

namespace {

constexpr float kLineJoin = 20.0f;
// Vertical reach for a marker around its matched line. It is wider than the line join distance, so
// a marker may sit on a neighbouring golden line.
constexpr float kMarkerBand = 90.0f;
constexpr float kXTolerance = 8.0f;
// Counted in code points. A first line below this length must match exactly, and from this length
// on a prefix is enough.
constexpr std::size_t kShortFirstLine = 8;
// Number of golden lines searched on each side of the cursor, for short first lines only.
constexpr std::uint64_t kWindow = 150;

// Counts code points, not bytes: "và" is 2 although it takes 3 bytes.
std::size_t char_count(std::string_view text) { return utf8_scalars(text).size(); }

std::string take_chars(std::string_view text, std::size_t count) {
  return utf8_slice(utf8_scalars(text), 0, count);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

// NaN compares as equal to anything here, so sorting stays a strict weak order.
bool float_less(float a, float b) { return a < b; }

struct Token {
  float x = 0;
  std::string key;
};
// The y is that of the first run put into the line and does not change as others join.
struct GLine {
  std::int64_t page = 0;
  float y = 0;
  std::vector<Token> tokens;
};

// The full text joins the keys of all the paragraph's lines. The flag marks that a first line was
// seen, so an empty first line is not replaced by the second.
struct ParaTexts {
  std::string full;
  std::string first;
  bool has_first = false;
};

std::string optional_page(std::optional<std::int64_t> page) {
  return page ? fmt::format("Some({})", *page) : std::string("None");
}

struct Match {
  std::size_t line = 0;
  float xm = 0;
};

// The x of the first token whose cumulative key length passes `offset`.
float token_x_at(const std::vector<Token>& tokens, std::size_t offset) {
  std::size_t length = 0;
  for (const Token& token : tokens) {
    length += token.key.size();
    // With keys "1." and "abc", offset 2 is not passed by the first token (length 2) but is by the
    // second (length 5), so the second token's x is returned. An offset inside a token gives that
    // token's start.
    if (length > offset) return token.x;
  }
  // Needs at least one token; the search skips lines without tokens.
  return tokens.back().x;
}

// Demands equality with the whole paragraph or its first line, because a short text would turn up
// inside many unrelated lines.
std::optional<float> match_short(const std::vector<Token>& tokens, const std::string& all,
                                 const std::string& rest, std::string_view a, std::string_view b,
                                 std::string_view mk) {
  if (!all.empty() && (all == a || all == b)) return tokens[0].x;
  // The marker is a token of its own here: for "1." and "abc" the rest is "abc", and the x
  // returned is where the text starts, leaving the marker to its left.
  if (tokens.size() >= 2 && !rest.empty() && (rest == a || rest == b)) return tokens[1].x;
  // Here marker and text cannot be told apart by token, as in "1.abc". The strict size test leaves
  // a tail that is not empty, and the x is the start of the line.
  if (all.size() > mk.size() && starts_with(all, mk)) {
    const std::string_view tail = std::string_view(all).substr(mk.size());
    if (tail == a || tail == b) return tokens[0].x;
  }
  return std::nullopt;
}

// Tries containment first, then the reverse: a golden line that broke earlier than ours holds only
// the beginning of the paragraph, so the line must be a prefix of the full text.
std::optional<float> match_long(const std::vector<Token>& tokens, const std::string& all,
                                const std::string& rest, std::string_view a, std::string_view needle,
                                std::string_view mk) {
  // The position found is a byte offset, which suits the byte lengths summed to find the token.
  if (const std::size_t at = all.find(needle); at != std::string::npos) return token_x_at(tokens, at);
  if (char_count(all) >= kShortFirstLine && starts_with(a, all)) return tokens[0].x;
  if (tokens.size() >= 2 && char_count(rest) >= kShortFirstLine && starts_with(a, rest)) return tokens[1].x;
  if (all.size() > mk.size() && starts_with(all, mk)) {
    const std::string_view tail = std::string_view(all).substr(mk.size());
    if (char_count(tail) >= kShortFirstLine && starts_with(a, tail)) return tokens[0].x;
  }
  return std::nullopt;
}

}  // namespace

// Takes its argument by value, so the strings can be moved out without emptying the caller's
// report. A new counter or list has to be added here too, or it is lost from the totals.
NumFileReport& NumFileReport::operator+=(NumFileReport other) {
  const auto append = [](auto& into, auto& from) {
    into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  };
  append(miss_files, other.miss_files);
  append(y_samples, other.y_samples);
  append(dx_samples, other.dx_samples);
  append(miss_lines, other.miss_lines);
  append(ok_lines, other.ok_lines);
  files += other.files;
  items += other.items;
  text_ok += other.text_ok;
  fallback += other.fallback;
  x_ok_all += other.x_ok_all;
  x_ok_given_text += other.x_ok_given_text;
  no_direct_numpr += other.no_direct_numpr;
  cell_header_only += other.cell_header_only;
  no_golden_line_by_text += other.no_golden_line_by_text;
  line_found_text_wrong += other.line_found_text_wrong;
  return *this;
}

// Both sides of a comparison must pass through this, so that "1. a" and "1.a" give the same key
// however the runs are split.
std::string compare_key(std::string_view text) { return without_white_space(nfc_text(text)); }

// Maps a private use character of a symbol font to the character in its low byte, or gives nothing
// when font or code does not qualify. U+F0B7 becomes U+2022 in a font named "Symbol" but U+00B7 in
// "Wingdings".
std::optional<char32_t> symbol_font_char(std::string_view font, char32_t c) {
  if (c < 0xE000 || c > 0xF8FF) return std::nullopt;
  std::string name(font);
  for (char& ch : name) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  const char32_t low = c & 0xFF;
  const auto has = [&](std::string_view part) { return name.find(part) != std::string::npos; };
  // Matches part of the name, so "Wingdings 2" qualifies too. Low bytes below 32 and from 127 to
  // 159 are refused.
  if (has("wingding") || has("webding") || has("marlett")) {
    if ((low >= 32 && low <= 126) || low >= 160) return low;
    return std::nullopt;
  }
  if (has("symbol")) {
    if (low == 0xB7) return U'\u2022';
    if (low >= 32 && low <= 126) return low;
  }
  return std::nullopt;
}

// Skips a record with a missing or wrongly typed field, or with blank text, and keeps the rest.
std::vector<GoldenRun> parse_golden_runs(std::string_view text) {
  std::vector<GoldenRun> runs;
  for (const nlohmann::json& value : parse_json_lines(text)) {
    if (!value.is_object()) continue;
    const auto page = value.find("page");
    const auto x = value.find("x");
    const auto y = value.find("y");
    const auto t = value.find("text");
    if (page == value.end() || !page->is_number_integer()) continue;
    // A larger unsigned value would not fit the signed page number, so it is dropped before the
    // conversion.
    if (page->is_number_unsigned() &&
        page->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      continue;
    if (x == value.end() || !x->is_number() || y == value.end() || !y->is_number()) continue;
    if (t == value.end() || !t->is_string()) continue;
    std::string run_text = t->get<std::string>();
    if (velm_base::trim_unicode_white_space(run_text).empty()) continue;
    runs.push_back({page->get<std::int64_t>(), x->get<float>(), y->get<float>(), std::move(run_text)});
  }
  return runs;
}

// Golden runs may be empty; no line is then found and every marker is reported as a miss.
NumFileReport check_markers(std::string_view path, const velm_layout::DocLayout& layout,
                            const std::vector<GoldenRun>& golden) {
  NumFileReport report;
  report.files = 1;
  // The page index below keeps pointers into this copy, so it must not be changed or resized once
  // sorted.
  std::vector<GoldenRun> sorted = golden;
  std::stable_sort(sorted.begin(), sorted.end(), [](const GoldenRun& a, const GoldenRun& b) {
    if (a.page != b.page) return a.page < b.page;
    if (float_less(a.y, b.y)) return true;
    if (float_less(b.y, a.y)) return false;
    return float_less(a.x, b.x);
  });
  std::unordered_map<std::int64_t, std::vector<const GoldenRun*>> by_page;
  std::vector<GLine> lines;
  for (const GoldenRun& run : sorted) {
    by_page[run.page].push_back(&run);
    // Compares with the line's first run, not the previous one, so a line cannot drift downwards.
    // Runs at y 100, 115 and 125 give two lines: 115 joins 100, but 125 is 25 away and starts a
    // new one. This relies on the sort by page and y.
    if (lines.empty() || lines.back().page != run.page || std::fabs(run.y - lines.back().y) > kLineJoin) {
      lines.push_back({run.page, run.y, {}});
    }
    lines.back().tokens.push_back({run.x, compare_key(run.text)});
  }
  for (GLine& line : lines) {
    // The runs came in y order, so a joined run slightly lower but further left is still out of
    // place until sorted by x.
    std::stable_sort(line.tokens.begin(), line.tokens.end(),
                     [](const Token& a, const Token& b) { return float_less(a.x, b.x); });
  }
  std::unordered_map<std::uint64_t, ParaTexts> texts;
  // The first line met for a paragraph key is taken as its first line, so this depends on the
  // order of the layout's lines.
  for (const velm_layout::LineBox& line : layout.lines) {
    const std::string& joined = line.text;
    ParaTexts& para = texts[line.para_key];
    const std::string key = compare_key(joined);
    para.full += key;
    if (!para.has_first) {
      para.first = key;
      para.has_first = true;
    }
  }

  std::uint64_t file_text_ok = 0;
  std::uint64_t file_x_ok = 0;
  // Index just after the furthest golden line matched so far. It centres the window for short
  // lines and settles ties between equally near pages.
  std::size_t cursor = 0;
  for (const velm_layout::ListMarkerBox& m : layout.list_markers) {
    // Layout pages count from 0, golden pages from 1.
    const std::int64_t page1 = static_cast<std::int64_t>(m.page) + 1;
    ++report.items;
    // M2, M3: the marker text as compared, and whether a symbol font mapped it.
    std::string trimmed = m.text;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    std::string normalized;
    // Symbol characters are mapped before the key is built, so a private use bullet can equal the
    // golden one.
    for (char32_t c : utf8_scalars(nfc_text(trimmed)))
      velm_base::append_utf8(normalized, symbol_font_char(m.font, c).value_or(c));
    bool fallback = false;
    for (char32_t c : utf8_scalars(m.text)) fallback = fallback || symbol_font_char(m.font, c).has_value();

    bool line_found = false;
    bool text_ok = false;
    bool x_ok = false;
    // These stay empty when the search stops early, and the report lines then print None.
    std::optional<std::int64_t> golden_page;
    std::optional<float> dy;
    std::optional<float> dx;
    std::optional<std::size_t> matched;
    std::string b;
    const std::string mk = compare_key(normalized);
    // A marker without text skips the search and is reported as a miss.
    if (!normalized.empty()) {
      std::string a;
      if (const auto found = texts.find(m.para_key); found != texts.end()) {
        a = found->second.full;
        b = found->second.first;
      }
      std::optional<Match> best;
      // A paragraph with an empty first line offers nothing to search for, so its marker stays
      // without a line.
      if (!b.empty()) {
        const bool short_b = char_count(b) < kShortFirstLine;
        std::size_t first = 0;
        std::size_t end = lines.size();
        if (short_b) {
          first = cursor > kWindow ? cursor - kWindow : 0;
          end = std::min<std::size_t>(cursor + kWindow, lines.size());
        }
        for (int pass = 0; pass < 2 && !best; ++pass) {
          // The second pass runs only when the first found nothing. Its needle is cut to 20 code
          // points, so a golden line that breaks earlier than ours can still contain it.
          const std::string needle = pass == 0 ? b : take_chars(b, 20);
          std::uint64_t best_page = 0;
          std::uint64_t best_index = 0;
          for (std::size_t i = first; i < end; ++i) {
            const GLine& line = lines[i];
            const std::uint64_t page_distance =
                static_cast<std::uint64_t>(line.page > page1 ? line.page - page1 : page1 - line.page);
            if (short_b && page_distance > 2) continue;
            if (line.tokens.empty()) continue;
            std::string all;
            std::string rest;
            for (std::size_t t = 0; t < line.tokens.size(); ++t) {
              all += line.tokens[t].key;
              // Leaves out the first token, which may be the marker.
              if (t > 0) rest += line.tokens[t].key;
            }
            const auto xm = short_b ? match_short(line.tokens, all, rest, a, b, mk)
                                    : match_long(line.tokens, all, rest, a, needle, mk);
            if (!xm) continue;
            const std::uint64_t index_distance = i > cursor ? i - cursor : cursor - i;
            if (!best || page_distance < best_page ||
                (page_distance == best_page && index_distance < best_index)) {
              best = Match{i, *xm};
              best_page = page_distance;
              best_index = index_distance;
            }
          }
        }
      }
      if (best) {
        const GLine& g = lines[best->line];
        line_found = true;
        golden_page = g.page;
        dy = g.y - m.top;
        matched = best->line;
        // M9: the golden marker token left of the matched text.
        const GoldenRun* marker = nullptr;
        for (const GoldenRun* run : by_page[g.page]) {
          // The margin of 1 keeps the matched text itself from being taken as its own marker.
          if (std::fabs(run->y - g.y) <= kMarkerBand && run->x < best->xm - 1.0f) {
            // Among several runs to the left, the one nearest our marker wins: for x0 72, a run at
            // 70 beats one at 40.
            if (marker == nullptr || std::fabs(run->x - m.x0) < std::fabs(marker->x - m.x0)) marker = run;
          }
        }
        std::string golden_text;
        bool token_found = false;
        float xg = 0;
        if (marker != nullptr) {
          xg = marker->x;
          golden_text = compare_key(marker->text);
          token_found = true;
        } else {
          // Nothing lies to the left, so the marker may share a run with the text. The token at
          // the matched x must then begin with the marker and go on after it; only then is there
          // an x to compare.
          for (const Token& token : g.tokens) {
            if (std::fabs(token.x - best->xm) < 0.5f) {
              golden_text = token.key;
              break;
            }
          }
          token_found = golden_text.size() > mk.size() && starts_with(golden_text, mk);
          xg = best->xm;
        }
        // A prefix is enough, so a golden token "1.abc" accepts the marker "1.".
        text_ok = starts_with(golden_text, mk);
        if (token_found) {
          // Set whenever a token was found, even one with the wrong text, so the x can be right
          // while the text is not.
          dx = xg - m.x0;
          x_ok = std::fabs(*dx) <= kXTolerance;
        }
      }
    }

    if (dx) report.dx_samples.push_back(*dx);
    // The flag tells whether the golden page is the marker's own page.
    if (golden_page && dy) report.y_samples.emplace_back(*golden_page == page1, *dy);
    if (fallback) ++report.fallback;
    if (matched) cursor = std::max(cursor, *matched + 1);
    if (text_ok) ++file_text_ok;
    if (x_ok) ++file_x_ok;
    const std::string quoted = velm_base::debug_quoted(m.text);
    // Both right gives OK, text alone gives XMISS and anything else MISS. A MISS can still add to
    // the x total, which is counted apart from the text.
    if (text_ok && x_ok) {
      ++report.text_ok;
      ++report.x_ok_all;
      ++report.x_ok_given_text;
      report.ok_lines.push_back(
          fmt::format("OK {} p{} text={} x0={:.0f} y={:.0f}", path, page1, quoted, m.x0, m.top));
    } else if (text_ok) {
      ++report.text_ok;
      report.miss_lines.push_back(fmt::format(
          "XMISS {} p{} text={} font={} x0={:.0f} y={:.0f} dx={} golden_page={}", path, page1, quoted, m.font,
          m.x0, m.top, dx ? fmt::format("Some({})", float_debug_text(*dx)) : std::string("None"),
          optional_page(golden_page)));
    } else {
      if (line_found)
        ++report.line_found_text_wrong;
      else
        ++report.no_golden_line_by_text;
      if (x_ok) ++report.x_ok_all;
      report.miss_lines.push_back(
          fmt::format("MISS {} p{} text={} font={} x0={:.0f} y={:.0f} line_found={} text_ok={} x_ok_all={} "
                      "golden_page={} "
                      "first_line={}",
                      path, page1, quoted, m.font, m.x0, m.top, line_found, text_ok, x_ok,
                      optional_page(golden_page), velm_base::debug_quoted(take_chars(b, 30))));
    }
  }
  const std::uint64_t markers = layout.list_markers.size();
  // One marker wrong in either respect lists the file: with 5 markers and one bad x the entry
  // reads "text=5/5 x=4/5".
  if (file_text_ok < markers || file_x_ok < markers) {
    report.miss_files.push_back(
        fmt::format("{} text={}/{} x={}/{}", path, file_text_ok, markers, file_x_ok, markers));
  }
  return report;
}

// Writes one JSON object per row, all text lines first and then all markers, with pages counted
// from 1.
std::string num_trace_block(std::string_view path, const velm_layout::DocLayout& layout) {
  const auto number = [](float value) -> nlohmann::json {
    // JSON has no NaN or infinity, so such values are written as null.
    if (!std::isfinite(value)) return nullptr;
    return static_cast<double>(value);
  };
  std::string block;
  for (const velm_layout::LineBox& line : layout.lines) {
    const std::string& text = line.text;
    // The JSON library throws when dumping a string that is not valid UTF-8, hence the lossy
    // conversion of the text.
    nlohmann::json record = {{"baseline", number(line.top + line.baseline)},
                             {"cp0", line.first_char},
                             {"cp1", line.end_char},
                             {"file", std::string(path)},
                             {"height", number(line.height)},
                             {"kind", "line"},
                             {"page", line.page + 1},
                             {"para", line.para_key},
                             {"text", velm_base::to_utf8_lossy(text)},
                             {"x0", number(line.x0)},
                             {"y", number(line.top)}};
    block += record.dump();
    block += '\n';
  }
  for (const velm_layout::ListMarkerBox& marker : layout.list_markers) {
    nlohmann::json record = {{"baseline", number(marker.baseline)},
                             {"file", std::string(path)},
                             {"font", velm_base::to_utf8_lossy(marker.font)},
                             {"kind", "marker"},
                             {"page", marker.page + 1},
                             {"para", marker.para_key},
                             {"text", velm_base::to_utf8_lossy(marker.text)},
                             {"x0", number(marker.x0)},
                             {"y", number(marker.top)}};
    block += record.dump();
    block += '\n';
  }
  return block;
}

// Gives no report when the entry has no hash, which names the golden file, or when the layout
// fails.
std::optional<NumFileReport> num_oracle_check_file(const NumJobCtx& ctx, const CorpusEntry& entry) {
  if (!entry.sha256) return std::nullopt;
  auto laid = layout_corpus_file(corpus_file(ctx.root, entry.path));
  if (!laid) return std::nullopt;
  const std::string& part = laid->loaded.document;
  const bool has_numpr = velm_base::is_valid_utf8(part) && (part.find("<w:numPr>") != std::string::npos ||
                                                            part.find("<w:numPr/>") != std::string::npos);
  if (laid->layout.list_markers.empty()) {
    // Without markers there is nothing to compare, so the file only goes into one of two counters,
    // depending on whether the document part contains a numPr element.
    NumFileReport report;
    (has_numpr ? report.cell_header_only : report.no_direct_numpr) = 1;
    return report;
  }
  // Trace trouble is only reported on stderr; the check goes on and its result is unaffected.
  if (ctx.trace != nullptr && ctx.trace->has_file()) {
    const std::string block = num_trace_block(entry.path, laid->layout);
    switch (ctx.trace->write_block(block)) {
      case TraceSink::Outcome::Failed:
        fmt::print(stderr, "NUM_ORACLE_TRACE: ghi vết của {} hỏng giữa chừng — vết từ đây bỏ\n", entry.path);
        break;
      case TraceSink::Outcome::Broken:
        fmt::print(stderr, "NUM_ORACLE_TRACE: vết đã hỏng trước đó — bỏ vết của {}\n", entry.path);
        break;
      default:
        break;
    }
  }
  // An unreadable golden file becomes an empty list, so the file's markers count as misses and the
  // file is not skipped.
  const auto golden_text = read_utf8_file(ctx.root / fmt::format("golden/runs/{}.jsonl", *entry.sha256));
  const std::vector<GoldenRun> golden =
      golden_text ? parse_golden_runs(*golden_text) : std::vector<GoldenRun>{};
  return check_markers(entry.path, laid->layout, golden);
}

}  // namespace viewer::oracles
