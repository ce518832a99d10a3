/*
 * Readers that hand out one item a call and nullopt once they run out, plus a lookup into rows of
 * cells. The JSON and integer readers each pull lines from a LineSplitter of their own and pass
 * over lines that don't fit, so a bad line never ends the sequence. Progress lives in the object,
 * and the source text is viewed, not copied, so it must outlive its reader.
 */
#include "viewer/shell/sequences.hpp"

#include <limits>

#include <fmt/format.h>

namespace viewer::shell {

std::optional<std::string_view> LineSplitter::next() {
  if (done_) return std::nullopt;
  std::string_view line;
  if (const std::size_t feed = rest_.find('\n'); feed != std::string_view::npos) {
    line = rest_.substr(0, feed);
    rest_.remove_prefix(feed + 1);
    // Only a line ended by a feed loses its '\r'; a last line without a feed keeps it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }
  done_ = true;
  // A text ending in a line feed has no line after it.
  if (rest_.empty()) return std::nullopt;
  return rest_;
}

std::optional<nlohmann::json> JsonLines::parse_json_lines() {
  while (const std::optional<std::string_view> line = lines_.next()) {
    // With exceptions off, a malformed or empty line yields a discarded value.
    nlohmann::json value = nlohmann::json::parse(*line, nullptr, false);
    if (!value.is_discarded()) return value;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> LineIntegers::next_line_integer() {
  while (const std::optional<std::string_view> line = lines_.next()) {
    std::string_view digits = *line;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) continue;
    std::uint64_t value = 0;
    bool ok = true;
    for (const char c : digits) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      const auto digit = static_cast<std::uint64_t>(c - '0');
      // Tests before multiplying, so nothing wraps: after 1844674407370955161 a 5 still fits, a 6
      // doesn't.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        ok = false;
        break;
      }
      value = value * 10 + digit;
    }
    if (ok) return value;
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> NamedValues::collect_named_values() {
  while (at_ < names_.size()) {
    const std::string& name = names_[at_++];
    if (const auto found = values_.find(name); found != values_.end()) return std::pair{name, found->second};
  }
  return std::nullopt;
}

std::string_view sweep_language_name(SweepLanguage language) noexcept {
  return language == SweepLanguage::Vi ? "Vi" : "En";
}

std::optional<StyledSegment> StyledSegments::next_styled_segment() {
  while (language_ < languages_.size()) {
    if (state_ < states_.size()) {
      const NamedUiState& state = states_[state_++];
      const SweepLanguage language = languages_[language_];
      return StyledSegment{fmt::format("{}/{}", state.name, sweep_language_name(language)), language,
                           state.kind, state.value};
    }
    // Two languages and three states give six segments; with no states every language is passed
    // over.
    ++language_;
    state_ = 0;
  }
  return std::nullopt;
}

std::optional<GridCell> TableCellSource::cell_display(std::uint32_t column, std::uint32_t row) const {
  // The row is checked first because rows may differ in length.
  if (row >= rows_.size() || column >= rows_[row].size()) return std::nullopt;
  return rows_[row][column];
}

std::optional<CellBorders> TableCellSource::cell_borders(std::uint32_t, std::uint32_t) const {
  return std::nullopt;
}

}  // namespace viewer::shell
