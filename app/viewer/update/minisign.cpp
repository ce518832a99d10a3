/*
 * Checks minisign signatures with libsodium. A key text is reduced to a key id and an Ed25519 key,
 * and a signature text is then checked against that key in two stages, first the message and then
 * the trusted comment. Both texts pass through the same line splitter and strict base64 decoder.
 * Anything malformed gives none or false, as does a libsodium that fails to initialise.
 */
#include "viewer/update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <velm_base/ascii_space.hpp>

namespace viewer::update {

namespace {

constexpr std::string_view kCommentPrefix = "untrusted comment";
// Colon and space belong to the prefix, because exactly the text after them is what the global
// signature covers.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Algorithm mark, key id and key: 2 + 8 + 32 = 42 bytes. A signature is laid out alike with 64
// bytes at the end, 74 in all, so the payload starts at offset 10 in both.
constexpr std::size_t kKeyBytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureBytes = 2 + 8 + crypto_sign_BYTES;

bool sodium_ready() {
  static std::once_flag once;
  static bool ready = false;
  // sodium_init gives 1 when the library was already initialised, so only a negative result is a
  // failure.
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

// Lines split at line feeds, a carriage return before it dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into `text`, which must outlive them. A final line feed yields one more, empty
  // line: "a\n" gives "a" and "".
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Strict base64 of exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be ignored, so blanks inside the text end the decoding.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // When given an end pointer, libsodium accepts trailing characters and only reports where it
  // stopped, so the end has to be compared here.
  if (end != text.data() + text.size() || length != size) return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace

std::optional<MinisignKey> parse_minisign_key(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  for (const auto line : split_lines(text)) {
    if (line.starts_with(kCommentPrefix)) continue;
    const auto trimmed = velm_base::trim_ascii_space(line);
    if (trimmed.empty()) continue;
    // The first line that is neither comment nor blank decides; later lines are not tried when it
    // fails.
    const auto bytes = decode_base64(trimmed, kKeyBytes);
    if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
    MinisignKey key;
    std::memcpy(key.key_id.data(), bytes->data() + 2, key.key_id.size());
    std::memcpy(key.public_key.data(), bytes->data() + 10, key.public_key.size());
    return key;
  }
  return std::nullopt;
}

bool verify_minisign(const MinisignKey& key, std::string_view signature_text, std::string_view message) {
  if (!sodium_ready()) return false;
  const auto lines = split_lines(signature_text);
  // Lines beyond the fourth are ignored, which lets the text end in a line feed.
  if (lines.size() < 4 || !lines[0].starts_with(kCommentPrefix) || !lines[2].starts_with(kTrustedPrefix))
    return false;
  const auto signature = decode_base64(velm_base::trim_ascii_space(lines[1]), kSignatureBytes);
  const auto global = decode_base64(velm_base::trim_ascii_space(lines[3]), crypto_sign_BYTES);
  if (!signature || !global) return false;
  // "ED" marks the prehashed form; the legacy "Ed" signs the raw bytes.
  if ((*signature)[0] != 'E' || (*signature)[1] != 'D') return false;
  // The id only tells which key was meant and proves nothing by itself; it refuses a signature by
  // another key before any cryptography runs.
  if (std::memcmp(signature->data() + 2, key.key_id.data(), key.key_id.size()) != 0) return false;
  const std::uint8_t* ed25519 = signature->data() + 10;

  std::uint8_t digest[crypto_generichash_BYTES_MAX];
  if (crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), nullptr, 0) != 0)
    return false;
  if (crypto_sign_verify_detached(ed25519, digest, sizeof digest, key.public_key.data()) != 0) return false;

  // Not trimmed, unlike the base64 lines: trailing blanks are part of the signed text, and
  // removing them would break the check.
  const std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
  // The global signature covers the 64 raw signature bytes, without mark and key id, followed by
  // the comment. This binds the comment to this one signature.
  std::vector<std::uint8_t> signed_part(ed25519, ed25519 + crypto_sign_BYTES);
  signed_part.insert(signed_part.end(), trusted.begin(), trusted.end());
  return crypto_sign_verify_detached(global->data(), signed_part.data(), signed_part.size(),
                                     key.public_key.data()) == 0;
}

}  // namespace viewer::update
