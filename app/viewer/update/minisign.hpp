#pragma once
// Minisign public keys and signatures (Ed25519), prehashed form only.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace viewer::update {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// The key of a public key text: the first line that neither starts with the
// comment prefix "untrusted comment" nor is blank, trimmed, as the base64 of
// the algorithm mark "Ed", the key id and the key. So a whole key file and
// its bare key line both work. None when that line does not decode.
std::optional<MinisignKey> parse_minisign_key(std::string_view text);

// Whether `signature_text` (comment line, signature line, trusted comment,
// global signature) is a valid prehashed signature of `message` by `key`:
// equal key ids, the Ed25519 signature over the BLAKE2b-512 digest of the
// message, and the global signature over the signature and the trusted
// comment. Legacy (not prehashed) signatures are refused.
bool verify_minisign(const MinisignKey& key, std::string_view signature_text, std::string_view message);

}  // namespace viewer::update
