#pragma once
// The updater's HTTPS client: the endpoint choice, one GET with the updater's
// settings, and the size-limited body read.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "viewer/update/update_error.hpp"

namespace viewer::update {

// Client settings that differ from the updater's defaults. Only tests set a
// certificate authority file: it replaces the system trust store for the
// requests made with these settings.
struct HttpSettings {
  std::optional<std::filesystem::path> ca_file;
};

// VELM_UPDATE_URL trimmed; none when unset, not valid UTF-8 or blank. Read
// afresh at every call; a value means an override is in force.
std::optional<std::string> update_manifest_url();

// The built-in manifest endpoint (a build setting).
std::string_view builtin_manifest_url() noexcept;

// The manifest URL in force: the override, else the built-in endpoint.
std::string manifest_url();

// The authority of a URL: the text after the first "://" up to the first
// "/", "?" or "#"; none without "://".
std::optional<std::string_view> url_authority(std::string_view url) noexcept;

// Receives the body in pieces; false stops the transfer (the caller keeps
// its own reason).
using BodySink = std::function<bool(std::span<const char>)>;

// Sets up the HTTP client library for the whole process. Its set-up is not
// safe to run beside other threads, so the threads that make requests are
// started only after it ran on the starting thread; `http_get` still calls it
// itself for callers without a thread of their own.
void prepare_http_client();

// One GET with the updater's client settings, the body streamed to `sink`.
// A URL refused by the scheme rule fails with `Url` before any connection; a
// status of 400 or more with `Http`; any other client failure (a stopped sink
// included) with `Network`.
std::expected<void, UpdateError> http_get(std::string_view url, const BodySink& sink,
                                          const HttpSettings& settings = {});

// The whole body, at most `limit` bytes; a longer body fails with `TooLarge`
// as soon as the limit is passed.
std::expected<std::string, UpdateError> http_get_limited(std::string_view url, std::size_t limit,
                                                         const HttpSettings& settings = {});

}  // namespace viewer::update
