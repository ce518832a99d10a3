#pragma once
// One corpus document's find-and-replace check: engine hit counts against a
// naive model of the same search, the text under every hit, the body's
// replace-and-undo round trip, and the same through the header and footer
// parts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::oracles {

// A document keeps at most this many failure lines.
inline constexpr std::size_t kMaxFindFailureLines = 40;

struct FindReport {
  std::vector<std::string> failures;
  std::uint64_t hits = 0;
  std::uint64_t va_hits = 0;
  std::uint64_t hf_bytes = 0;
  std::uint64_t hf_rels = 0;
  std::uint64_t hf_parts = 0;
  std::uint64_t hf_replaced = 0;
  std::uint64_t hf_skipped = 0;
  std::uint32_t files = 0;
  std::uint32_t skip = 0;
  std::uint32_t round_trips = 0;
  std::uint32_t rel_over_part_files = 0;
  std::uint32_t hf_round_trips = 0;

  FindReport& operator+=(const FindReport& other);
};

// The reference form of a text: composed (NFC), no-break spaces as blanks,
// each char lower-cased where its lower case is one char.
std::vector<char32_t> naive_chars(std::string_view text);

// Non-overlapping matches of `needle` in `text` (both naive forms) that
// neither start on a combining mark nor are followed by one.
std::uint64_t naive_count(const std::vector<char32_t>& text, const std::vector<char32_t>& needle);

FindReport find_oracle_check_file(const std::filesystem::path& root, std::string_view path);

// The report of a file whose check faulted or was refused: that one line.
FindReport find_report_with_line(std::string line);

}  // namespace viewer::oracles
