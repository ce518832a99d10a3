#pragma once
// The corpus every verification mode runs over: "corpus/index.jsonl" under a
// root folder, one JSON object per line, and the two selections (`--only`,
// `--features`) that cut it down for one run.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::oracles {

// One usable line of the index.
struct CorpusEntry {
  std::string path;  // relative to the root's "corpus" folder, "/" between folders
  std::optional<std::string> sha256;
  std::vector<std::string> features;
  friend bool operator==(const CorpusEntry&, const CorpusEntry&) = default;
};

// The selection of one run: the `--only` value and the `--features` tags.
struct CorpusFilter {
  std::optional<std::string> only;
  std::vector<std::string> features;
  // Whether the run is cut down at all (some guards apply only to a whole corpus).
  bool restricts() const { return only.has_value() || !features.empty(); }
};

// Why the index could not be read as text.
struct IndexReadError {
  std::filesystem::path file;
  std::string reason;
};

inline constexpr std::string_view kIndexUnreadableLine = "không đọc được corpus/index.jsonl";

// The entries that pass the filter, in file order; lines that are not an
// object with a string "path" are skipped silently.
std::expected<std::vector<CorpusEntry>, IndexReadError> read_corpus_index(const std::filesystem::path& root,
                                                                          const CorpusFilter& filter);

// The `--only` test of one path: a comma list of document names (matched
// against the stem) and fragments (pieces ending in neither a letter nor a
// digit, matched anywhere in the path).
bool only_selects(std::string_view only, std::string_view path);

// The `--features` test: no tags selects everything, else one shared tag.
bool features_select(const std::vector<std::string>& wanted, const std::vector<std::string>& tags);

// The stem of a path: after its last "/", before the last "." of that part.
std::string_view path_stem(std::string_view path);

// A feature list value split at commas, each piece trimmed of Unicode white
// space, empty pieces dropped.
std::vector<std::string> split_feature_tags(std::string_view value);

// The file a corpus entry names under the root.
std::filesystem::path corpus_file(const std::filesystem::path& root, std::string_view entry_path);

// Whether an index path stays inside the corpus folder: relative, no ".."
// segment, no NUL.
bool is_contained_corpus_path(std::string_view entry_path);

}  // namespace viewer::oracles
