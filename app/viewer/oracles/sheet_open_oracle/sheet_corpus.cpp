/*
 * Decides which entries of the corpus folder are workbooks and lists them in a fixed order, with
 * small helpers for names and timing shared by the spreadsheet checks.
 */
#include "viewer/oracles/sheet_open_oracle/sheet_corpus.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include <velm_base/text_repair.hpp>

namespace viewer::oracles {

bool known_refused_workbook(std::string_view name) noexcept {
  return std::ranges::find(kKnownRefusedWorkbooks, name) != kKnownRefusedWorkbooks.end();
}

std::string known_refused_text() {
  std::string out = "[";
  for (std::size_t i = 0; i < kKnownRefusedWorkbooks.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("\"{}\"", kKnownRefusedWorkbooks[i]);
  }
  return out + "]";
}

bool is_workbook_name(std::string_view name) noexcept {
  if (name.starts_with("~$") || name == "..") return false;
  // The last dot decides: "a.b.XLSM" passes, while ".xlsx" has its dot at 0 and is refused.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 4) return false;
  std::string lower(ext);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
  return lower == "xlsx" || lower == "xlsm";
}

std::string file_name_text(const std::filesystem::path& path) {
  return velm_base::to_utf8_lossy(path.filename().native());
}

// Prints nothing itself: the caller gets the finished message, newline included. Packages known to
// be damaged stay in the list, so a caller that cannot use them has to filter with
// known_refused_workbook.
std::expected<std::vector<std::filesystem::path>, CorpusListError> list_corpus_workbooks(
    const std::string& root) {
  const std::filesystem::path folder = std::filesystem::path(root) / "corpus" / "xlsx";
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error)
    return std::unexpected(
        CorpusListError{fmt::format("FAIL: không đọc được {}: {}\n", folder.string(), error.message())});
  std::vector<std::filesystem::path> files;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (is_workbook_name(it->path().filename().native())) files.push_back(it->path());
  }
  // A failed increment turns the iterator into the end iterator, so the loop can finish without
  // reaching its own test; this one catches that case.
  if (error)
    return std::unexpected(
        CorpusListError{fmt::format("FAIL: không đọc được {}: {}\n", folder.string(), error.message())});
  if (files.empty())
    return std::unexpected(
        CorpusListError{fmt::format("FAIL: 0 file xlsx trong {} — thước hỏng\n", folder.string())});
  // Directory order is unspecified; sorting makes runs repeatable.
  std::ranges::sort(files);
  return files;
}

// Fractions are cut off, not rounded: 1.9 ms gives 1.
std::uint64_t whole_ms_since(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
          .count());
}

}  // namespace viewer::oracles
