/*
 * Performs the updater's GET requests through libcurl and decides which URLs they may use.
 * `http_get` applies the scheme rule, configures a fresh handle and streams the body through
 * `on_body` into the caller's sink; `http_get_limited` is built on it with a sink that collects
 * into a string. The override variable is read again on each request, and it loosens both the
 * scheme rule and the protocols allowed for redirects. Failures come back as `UpdateError` values.
 */
#include "viewer/update/http.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "velm_base/env_switch.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"
#include "viewer/update/version.hpp"

#ifndef VELM_UPDATE_ENDPOINT
// Used when the build does not define its own endpoint.
#define VELM_UPDATE_ENDPOINT "https://update.velm-zovuze.invalid/update/manifest.json"
#endif

namespace viewer::update {

namespace {

constexpr long kMaxRedirects = 3;
// Covers the entire request, connecting and redirects included: 900 seconds are 15 minutes.
constexpr long kWholeExchangeSecs = 900;
constexpr long kConnectSecs = 15;
// No byte for this long, while waiting for the head or the body, ends the request.
constexpr long kSilenceSecs = 30;

struct EasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};

// Plain HTTP is allowed only under an override and only to 127.0.0.1.
bool scheme_allowed(std::string_view url, bool override_in_force) noexcept {
  if (url.starts_with("https://")) return true;
  if (!override_in_force || !url.starts_with("http://")) return false;
  const auto authority = url_authority(url);
  if (!authority) return false;
  return authority->substr(0, authority->find(':')) == "127.0.0.1";
}

// Carries state through libcurl's untyped user pointer. It borrows the sink, which must outlive
// the transfer.
struct Transfer {
  const BodySink* sink = nullptr;
  bool stopped = false;
};

// Exceptions from the sink must not pass through libcurl's C frames, so they are swallowed here
// and treated like a refusal. The error return makes libcurl abort, and `stopped` records that the
// receiver was the cause.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  try {
    if ((*transfer->sink)(std::span<const char>(data, length))) return length;
  } catch (...) {
  }
  transfer->stopped = true;
  return CURL_WRITEFUNC_ERROR;
}

}  // namespace

std::optional<std::string> update_manifest_url() {
  const char* raw = velm_base::env_switch_value(velm_base::EnvSwitch::UpdateUrl);
  if (raw == nullptr) return std::nullopt;
  const std::string_view value(raw);
  if (!velm_base::is_valid_utf8(value)) return std::nullopt;
  const auto trimmed = velm_base::trim_unicode_white_space(value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string_view builtin_manifest_url() noexcept { return VELM_UPDATE_ENDPOINT; }

std::string manifest_url() {
  if (auto override_url = update_manifest_url()) return std::move(*override_url);
  return std::string(builtin_manifest_url());
}

std::optional<std::string_view> url_authority(std::string_view url) noexcept {
  const auto marker = url.find("://");
  if (marker == std::string_view::npos) return std::nullopt;
  const auto rest = url.substr(marker + 3);
  return rest.substr(0, rest.find_first_of("/?#"));
}

void prepare_http_client() {
  static std::once_flag once;
  // `call_once` makes later and simultaneous callers wait for the one set-up instead of repeating
  // it.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::expected<void, UpdateError> http_get(std::string_view url, const BodySink& sink,
                                          const HttpSettings& settings) {
  const bool override_in_force = update_manifest_url().has_value();
  if (!scheme_allowed(url, override_in_force)) return std::unexpected(UpdateError::of(UpdateErrorKind::Url));

  prepare_http_client();
  const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return std::unexpected(UpdateError::network("cannot create an HTTP client"));
  CURL* curl = handle.get();

  // libcurl needs a terminated string, which a `string_view` does not promise.
  const std::string url_text(url);
  const std::string agent = fmt::format("VELM-Zovuze/{} ({})", running_version_text(), "linux");
  const char* protocols = override_in_force ? "http,https" : "https";
  // Starts empty so that the code after the transfer can tell whether libcurl wrote a message.
  // Like `transfer`, it must stay alive until the request is done.
  char error_text[CURL_ERROR_SIZE] = {};
  Transfer transfer{&sink, false};

  curl_easy_setopt(curl, CURLOPT_URL, url_text.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  // Without an override, a redirect from HTTPS to plain HTTP is refused.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kWholeExchangeSecs);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSecs);
  // Together with the next option: an average below 1 byte per second for 30 seconds ends the
  // request.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kSilenceSecs);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to match the host name.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for timeouts, which matters because requests run on worker
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Turns a status of 400 or more into an error, so an error page does not reach the sink as if it
  // were the requested body.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  std::string ca_file;
  if (settings.ca_file) {
    ca_file = settings.ca_file->string();
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
    // Clears the default certificate folder too, so that it cannot add authorities beside the
    // given file.
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) return {};
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
      return std::unexpected(UpdateError::http(static_cast<std::uint16_t>(status > 65535 ? 65535 : status)));
  }
  // The flag separates a sink's refusal from a write error raised elsewhere.
  if (code == CURLE_WRITE_ERROR && transfer.stopped)
    return std::unexpected(UpdateError::network("body refused by the receiver"));
  // Prefers the detailed text in the buffer and falls back to the general description of the code.
  std::string message =
      error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(code));
  return std::unexpected(UpdateError::network(velm_base::to_utf8_lossy(message)));
}

std::expected<std::string, UpdateError> http_get_limited(std::string_view url, std::size_t limit,
                                                         const HttpSettings& settings) {
  std::string body;
  bool too_large = false;
  const BodySink sink = [&](std::span<const char> piece) {
    // The body never exceeds `limit`, so the subtraction cannot wrap, whereas adding the sizes
    // could. With a limit of 10 and 8 bytes held, a piece of 3 exceeds the remaining 2 and is
    // refused whole.
    if (piece.size() > limit - body.size()) {
      too_large = true;
      return false;
    }
    body.append(piece.data(), piece.size());
    return true;
  };
  auto fetched = http_get(url, sink, settings);
  // Checked first, because the stopped transfer also appears in `fetched` as a network error.
  if (too_large) return std::unexpected(UpdateError::of(UpdateErrorKind::TooLarge));
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  return body;
}

}  // namespace viewer::update
