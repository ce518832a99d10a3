#pragma once
// The workbook corpus the spreadsheet modes walk: which folder entries count
// as workbooks, the two packages known to be damaged, and the listing with
// its refusal messages.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::oracles {

// Packages of the corpus whose worksheet parts are known to be damaged.
inline constexpr std::array<std::string_view, 2> kKnownRefusedWorkbooks{"vb_57.xlsx", "vb_58.xlsx"};
inline constexpr std::uint64_t kRefusalCeiling = 2;

bool known_refused_workbook(std::string_view name) noexcept;
// ["vb_57.xlsx", "vb_58.xlsx"]
std::string known_refused_text();

// Not a lock file ("~$"), and an extension of exactly "xlsx" or "xlsm" in any
// case after a last dot that is not the first character.
bool is_workbook_name(std::string_view name) noexcept;

// The last component of a path as text (invalid UTF-8 replaced).
std::string file_name_text(const std::filesystem::path& path);

// The workbooks of ROOT/corpus/xlsx sorted by path; on failure the message
// already written to standard error (status 2 for the caller).
struct CorpusListError {
  std::string message;
};
std::expected<std::vector<std::filesystem::path>, CorpusListError> list_corpus_workbooks(
    const std::string& root);

// The elapsed milliseconds since `start` in whole milliseconds.
std::uint64_t whole_ms_since(std::chrono::steady_clock::time_point start);

}  // namespace viewer::oracles
