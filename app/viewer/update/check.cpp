/*
 * Fetches the manifest, then its detached signature, and passes the manifest to `read_manifest`
 * after the signature has been verified. Network failures leave through `fail`, while signature
 * and content failures leave through `reject`, so both end up in the log and in the returned
 * `CheckResult`. A manifest override affects the URL, the key choice and the expected authority
 * together. The worker wraps the result with its caller's cycle number and hands it to the sender.
 */
#include "viewer/update/check.hpp"

#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "app_state/update_log.hpp"
#include "velm_base/env_switch.hpp"
#include "velm_base/utf8.hpp"
#include "viewer/update/manifest.hpp"
#include "viewer/update/minisign.hpp"

extern "C" const unsigned char velm_update_public_key[];
extern "C" const std::size_t velm_update_public_key_size;

namespace viewer::update {

namespace {

std::string expected_authority(const std::optional<std::string>& override_url) {
  if (override_url) {
    if (const auto authority = url_authority(*override_url)) return std::string(*authority);
  }
  return std::string(url_authority(builtin_manifest_url()).value_or(""));
}

CheckResult fail(UpdateError error) {
  app_state::update_log(fmt::format("check failed: {}", display(error)));
  return error;
}

// Leaves two log lines, its own and the one from `fail`.
CheckResult reject(UpdateError error) {
  app_state::update_log(fmt::format("manifest rejected: {}", display(error)));
  return fail(std::move(error));
}

}  // namespace

std::string_view builtin_public_key_text() noexcept {
  return {reinterpret_cast<const char*>(velm_update_public_key), velm_update_public_key_size};
}

std::string update_public_key_text() {
  // Setting the key variable alone changes nothing, because it is read only while a manifest
  // override is in force.
  if (update_manifest_url()) {
    const char* raw = velm_base::env_switch_value(velm_base::EnvSwitch::UpdatePublicKey);
    if (raw != nullptr && *raw != '\0' && velm_base::is_valid_utf8(raw)) return raw;
  }
  return std::string(builtin_public_key_text());
}

CheckResult run_update_check(const HttpSettings& settings) {
  const auto override_url = update_manifest_url();
  const std::string url = override_url.value_or(std::string(builtin_manifest_url()));
  app_state::update_log(fmt::format("check {}", url));

  auto manifest = http_get_limited(url, kManifestMaxBytes, settings);
  if (!manifest) return fail(std::move(manifest.error()));

  // A missing or non-UTF-8 signature does not return here; it stays empty and ends as a
  // `Signature` rejection below.
  std::optional<std::string> signature;
  if (auto fetched = http_get_limited(url + ".minisig", kSignatureMaxBytes, settings)) {
    if (velm_base::is_valid_utf8(*fetched)) signature = std::move(*fetched);
  } else {
    app_state::update_log(fmt::format("sig fetch failed: {}", display(fetched.error())));
  }

  // Nothing in the manifest is read before its signature holds.
  const auto key = parse_minisign_key(update_public_key_text());
  // The order matters: both optionals are tested before they are dereferenced.
  if (!signature || !key || !verify_minisign(*key, *signature, *manifest))
    return reject(UpdateError::of(UpdateErrorKind::Signature));

  CheckResult result = read_manifest(*manifest, expected_authority(override_url));
  if (std::holds_alternative<NoPlatformEntry>(result)) {
    app_state::update_log("manifest: no entry for this platform");
  } else if (auto* error = std::get_if<UpdateError>(&result)) {
    return reject(std::move(*error));
  } else {
    const auto& info = std::get<UpdateInfo>(result);
    app_state::update_log(
        fmt::format("manifest ok version={} size={}", version_text(info.version), info.size));
  }
  return result;
}

void update_check_worker(const UpdateSender& sender, std::uint32_t cycle, const HttpSettings& settings) {
  CheckedMsg message{cycle, run_update_check(settings)};
  if (sender) (void)sender(UpdateMsg(std::move(message)));
}

}  // namespace viewer::update
