#pragma once
// Deleting an entry of the start screen's lists once its confirmation was
// accepted: a recent file goes to the desktop trash and leaves the list, a
// draft (recovery copy) is deleted for good, a user theme's file goes to the
// trash and the first theme of the registry takes its place.

#include <cstdint>
#include <string>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

struct PendingDelete {
  enum class Kind : std::uint8_t { Recent, Recovered, Theme };
  Kind kind = Kind::Recent;
  std::string path;
  std::string name;  // as the list shows it
};

// Carries the deletion out; a failure is journalled ("recent_delete_failed"
// "recovered_delete_failed" or "theme_delete_failed") and shown as an error notice naming the
// entry, and leaves the lists as they were.
void carry_out_delete(AppState& app, const PendingDelete& pending, Instant now);

}  // namespace viewer::shell
