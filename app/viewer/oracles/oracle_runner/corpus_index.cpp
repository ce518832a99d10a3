/*
 * Reads the corpus index and decides which of its entries a run works on. `read_corpus_index`
 * loads the whole file, turns each line into an entry with `entry_of_line`, and keeps those that
 * pass both `only_selects` and `features_select`. Failing to read the file is an error, while a
 * line that gives no entry is passed over. Both comma-list options are split by the same helper,
 * so they treat blanks and empty pieces alike. The path helpers work on the text alone and do not
 * touch the disk.
 */
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

#include <fstream>
#include <iterator>

#include <unicode/uchar.h>
#include <nlohmann/json.hpp>
#include <velm_base/text_repair.hpp>
#include <velm_base/utf8.hpp>

namespace viewer::oracles {

namespace {

// Goes by Unicode properties rather than ASCII, so a name ending in an accented letter counts as
// ending in a letter.
bool is_letter_or_digit(char32_t c) {
  const auto ch = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(ch, UCHAR_ALPHABETIC)) return true;
  const auto type = static_cast<UCharCategory>(u_charType(ch));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Scalar values of valid UTF-8 text with their byte offsets.
struct Scalar {
  char32_t value;
  std::size_t start;
  std::size_t end;
};

// A byte that does not decode becomes U+FFFD with length 1, so the loop still moves forward.
std::vector<Scalar> scalars_of(std::string_view text) {
  std::vector<Scalar> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto decoded = velm_base::decode_utf8_at(text, at);
    const std::size_t length = decoded ? decoded->length : 1;
    out.push_back({decoded ? decoded->value : U'\uFFFD', at, at + length});
    at += length;
  }
  return out;
}

// Visits the trimmed pieces in order: "a, ,b" gives "a" and "b". The pieces are views into `value`
// and last no longer than it does.
template <class Visit>
void for_each_comma_piece(std::string_view value, Visit&& visit) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    const std::string_view piece = velm_base::trim_unicode_white_space(
        value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!piece.empty()) visit(piece);
    if (comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

// Only a string "path" is required. A "sha256" or "features" of another type counts as absent, and
// tags that are not strings are dropped one by one.
std::optional<CorpusEntry> entry_of_line(std::string_view line) {
  const nlohmann::json value = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto path = value.find("path");
  if (path == value.end() || !path->is_string()) return std::nullopt;
  CorpusEntry entry;
  entry.path = path->get<std::string>();
  if (const auto sha = value.find("sha256"); sha != value.end() && sha->is_string()) {
    entry.sha256 = sha->get<std::string>();
  }
  if (const auto features = value.find("features"); features != value.end() && features->is_array()) {
    for (const nlohmann::json& tag : *features) {
      if (tag.is_string()) entry.features.push_back(tag.get<std::string>());
    }
  }
  return entry;
}

}  // namespace

// Only the last dot of the last part cuts: "docx/a.b.docx" gives "a.b", and a dot in a folder name
// has no effect.
std::string_view path_stem(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// The last character of a piece decides how it matches. "report" selects "docx/report.docx" but
// not "docx/report2.docx", while "docx/" ends in a slash and selects both. One matching piece is
// enough, and a list with no usable piece selects nothing.
bool only_selects(std::string_view only, std::string_view path) {
  bool selected = false;
  for_each_comma_piece(only, [&](std::string_view piece) {
    if (selected) return;
    const std::vector<Scalar> chars = scalars_of(piece);
    // `back()` is valid because empty pieces are never visited.
    if (is_letter_or_digit(chars.back().value)) {
      selected = path_stem(path) == piece;
    } else {
      selected = path.find(piece) != std::string_view::npos;
    }
  });
  return selected;
}

bool features_select(const std::vector<std::string>& wanted, const std::vector<std::string>& tags) {
  if (wanted.empty()) return true;
  for (const std::string& tag : wanted) {
    for (const std::string& own : tags) {
      if (tag == own) return true;
    }
  }
  return false;
}

std::vector<std::string> split_feature_tags(std::string_view value) {
  std::vector<std::string> tags;
  for_each_comma_piece(value, [&](std::string_view piece) { tags.emplace_back(piece); });
  return tags;
}

// Only joins the parts. An absolute `entry_path` would replace the root under the rules of
// `operator/`, so `is_contained_corpus_path` has to be asked first.
std::filesystem::path corpus_file(const std::filesystem::path& root, std::string_view entry_path) {
  return root / "corpus" / std::filesystem::path(std::string(entry_path));
}

// Both slash kinds separate segments on every platform, so "a\..\b" is refused as "a/../b" is.
// Whole segments are compared, so a name such as "a..b" passes.
bool is_contained_corpus_path(std::string_view entry_path) {
  if (entry_path.empty() || entry_path.front() == '/' || entry_path.front() == '\\') return false;
  if (entry_path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = entry_path.find_first_of("/\\", start);
    const std::string_view segment =
        entry_path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::expected<std::vector<CorpusEntry>, IndexReadError> read_corpus_index(const std::filesystem::path& root,
                                                                          const CorpusFilter& filter) {
  const std::filesystem::path file = root / "corpus" / "index.jsonl";
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(IndexReadError{file, "cannot open"});
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(IndexReadError{file, "read error"});
  // Checked once for the whole text, before any line is parsed, so one bad byte rejects the index
  // instead of dropping a single entry.
  if (!velm_base::is_valid_utf8(text)) return std::unexpected(IndexReadError{file, "not UTF-8"});

  std::vector<CorpusEntry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    std::string_view line =
        std::string_view(text).substr(start, feed == std::string::npos ? feed : feed - start);
    if (feed != std::string::npos && line.ends_with('\r')) line.remove_suffix(1);
    // After a last line without a line feed, `start` moves to the end and stops the loop. A
    // closing line feed adds no extra empty line.
    start = feed == std::string::npos ? text.size() : feed + 1;
    std::optional<CorpusEntry> entry = entry_of_line(line);
    if (!entry) continue;
    if (filter.only && !only_selects(*filter.only, entry->path)) continue;
    if (!features_select(filter.features, entry->features)) continue;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace viewer::oracles
