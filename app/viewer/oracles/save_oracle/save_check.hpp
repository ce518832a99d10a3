#pragma once
// One corpus document's save round trip: the package re-serialises to its
// own bytes unedited; after typed text, new margins and (under sabotage) a
// table, the saved package keeps every other part's stored bytes, holds
// exactly the edited main part, and that part parses, declares its prefixes
// and reloads into the same paragraphs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <velm_opc/raw.hpp>

#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

// The paragraphs a save check probes for one that takes typed text.
inline constexpr std::size_t kProbeParagraphs = 64;

struct SaveReport {
  std::vector<std::string> failures;
  std::uint32_t files = 0;
  std::uint32_t skip = 0;
  std::uint32_t edited_saved = 0;
  std::uint32_t margins_applied = 0;
  std::uint32_t numbering_resave = 0;
  std::uint32_t namespace_checked = 0;
};

// A fault injected to show that the check catches it (`VELM_SAVE_SABOTAGE`).
enum class SaveSabotage : std::uint8_t { None, Margin, Insert, Noop, Part };

// The mode a switch value names; other values (other case, extra
// characters) name none.
SaveSabotage parse_save_sabotage(std::string_view value);
// The environment's switch, read at the call.
SaveSabotage save_sabotage_from_env();

// Appends "{path}: {message}".
void push_file_failure(std::vector<std::string>& failures, std::string_view path, std::string message);

// Complements the first stored byte of the first entry other than the main
// part whose stored data is not empty.
void sabotage_flip_part_byte(velm_opc::Bytes& bytes, std::span<const velm_opc::ZipEntry> entries);

SaveReport save_oracle_check_file(const CorpusEntry& entry, const std::filesystem::path& root,
                                  SaveSabotage sabotage);

// The report of a file whose check faulted or was refused: that one line.
SaveReport save_report_with_line(std::string line);

}  // namespace viewer::oracles
