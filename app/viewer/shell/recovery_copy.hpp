#pragma once
// Recovery copies of the open document or workbook: written a while after
// the latest unsaved edit, and at once before the file goes away (closing,
// quitting, opening another, installing an update), each with the path of
// the file it came from kept beside it; and a copy opened again from the
// start screen.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

// A timed recovery copy is due this long after the first unsaved edit or
// this long after the latest one, whichever comes first.
inline constexpr std::uint64_t kRecoveryAfterFirstMs = 120000;
inline constexpr std::uint64_t kRecoveryAfterLatestMs = 30000;

// Whether the open document or workbook holds edits no save has written.
bool unsaved_work_open(const DocSession& session);

// Notes a new unsaved edit of the open document or workbook in the recovery
// timer (the idle turn calls it every turn).
void track_unsaved_edits(DocSession& session, Timers& timers, Instant now);

// The wait after the latest unsaved edit before a timed copy: 30 s, or the
// shorter one a test asks for with VELM_RECOVERY_AFTER_MS (1 to 30000).
std::uint64_t recovery_after_latest_ms();

// Writes the recovery copy of the open document or workbook when it holds
// unsaved edits; the path written, or none.
std::optional<std::filesystem::path> write_recovery_copy(AppState& app);

// True when nothing unsaved is open or its recovery copy was written: what
// an install needs before it restarts the program.
bool keep_recovery_copies(AppState& app);

// Before the open document or workbook goes away: its unsaved edits go to a
// recovery copy and a notice says where. The copy stays for the next start;
// the file opened next gets a copy of its own.
void keep_unsaved_before_leaving(AppState& app, Instant now);

// Opens a recovery copy from the start screen: a document or a workbook by
// its extension, with the path of the file it came from when one is kept
// beside it (a save then goes there), otherwise with none. Later copies
// overwrite this one and a save deletes it.
void open_recovery_copy(AppState& app, const std::filesystem::path& copy, std::string_view name, Instant now);

}  // namespace viewer::shell
