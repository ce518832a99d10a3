#pragma once
// Finding a needle in texts the way the find panel's toggles promise, with
// every match reported in chars of the unfolded text.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velm_find {

struct FindQuery {
  std::string needle;
  bool match_case = false;
  bool whole_word = false;
  bool ignore_marks = false;
};

// Built once per search, read-only afterwards, so threads may share it.
struct FindMatcher {
  std::vector<char32_t> needle_chars;
  std::unordered_map<char32_t, std::uint32_t> shift;
  bool whole_word = false;
  bool match_case = false;
  bool ignore_marks = false;
};

inline constexpr std::uint32_t kMaxNeedleChars = 255;

struct NeedleTooLong {
  std::uint32_t chars;
  std::uint32_t max;
  friend bool operator==(const NeedleTooLong&, const NeedleTooLong&) = default;
};

// One kind today; a struct keeps callers' code unchanged if another arrives.
struct FindError {
  NeedleTooLong too_long;
  friend bool operator==(const FindError&, const FindError&) = default;
};

std::string display(const FindError& error);

struct TextMatch {
  std::uint32_t start;
  std::uint32_t end;
  friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// "^t" is a tab and "^^" a caret; every other caret stays as typed.
std::string expand_caret_escapes(std::string_view text);

std::expected<FindMatcher, FindError> build_matcher(const FindQuery& query);

// Matches in increasing order, never overlapping, each covering whole source
// clusters (a letter with its marks).
std::vector<TextMatch> find_matches(const FindMatcher& matcher, std::string_view text);

std::expected<std::vector<TextMatch>, FindError> find_in_text(std::string_view text, const FindQuery& query);

// The replacement in the case of what it replaces: all capitals stay all
// capitals, a leading capital stays a leading capital.
std::string apply_keep_case(std::string_view matched, std::string_view replacement);

}  // namespace velm_find
