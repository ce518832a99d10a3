#pragma once
// One update check: fetch the manifest and its signature, verify, read.

#include <cstdint>
#include <functional>
#include <string_view>

#include "viewer/update/http.hpp"
#include "viewer/update/update_error.hpp"

namespace viewer::update {

// Queues a message for the event loop; false when the loop has ended (the
// message is then dropped).
using UpdateSender = std::function<bool(UpdateMsg)>;

// The built-in public key text (a build setting): a minisign key file.
std::string_view builtin_public_key_text() noexcept;

// The key text in force: VELM_UPDATE_PUBKEY when a manifest override is in
// force and the variable is set, valid UTF-8 and not empty; otherwise the
// built-in key.
std::string update_public_key_text();

// Fetches, verifies and reads the manifest in force and gives the result,
// writing the check's lines to "update.log".
CheckResult run_update_check(const HttpSettings& settings = {});

// The body of the thread "velm-update-check": `run_update_check`, then one
// `CheckedMsg` with `cycle` through `sender`.
void update_check_worker(const UpdateSender& sender, std::uint32_t cycle, const HttpSettings& settings = {});

}  // namespace viewer::update
