#pragma once
// The event journal "events.jsonl": one compact JSON object per line, keys in
// byte order, appended and never read back.

#include <cstdint>
#include <string>
#include <string_view>

// Callers build payloads with <nlohmann/json.hpp>; the forward declaration
// keeps the full library out of everything else that includes this header.
#include <nlohmann/json_fwd.hpp>

namespace app_state {

// Appends one line for the event `name`. An object payload gives the line's
// fields; any other payload is kept whole under `data`. The journal adds `ev`
// and `ts` (replacing fields of those names). Every failure is ignored.
void log_event(std::string_view name, nlohmann::json payload);

// The exact line (with its final line feed) that `log_event` writes for the
// event at time `ts`.
std::string journal_line(std::string_view name, nlohmann::json payload, std::uint64_t ts);

// Compact JSON text: no whitespace, object keys sorted by their UTF-8 bytes,
// floating-point numbers in their shortest round-trip form (integral values
// keep ".0", non-finite values are null), text that is not UTF-8 repaired
// with U+FFFD.
std::string compact_json(const nlohmann::json& value);

}  // namespace app_state
