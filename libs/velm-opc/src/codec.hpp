#pragma once
// The raw deflate codec (no zlib or gzip wrapper) and the zip CRC-32.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "velm_opc/raw.hpp"

namespace velm_opc::detail {

// A package failure as the error value of an expected.
inline std::unexpected<PackageError> fail(PackageError::Detail detail) {
  return std::unexpected(PackageError{std::move(detail)});
}

// Inflates a raw deflate stream. None when the stream is broken, ends early,
// or would produce more than `cap` bytes; output is never truncated silently.
// `expected_size` only sizes the first allocation.
std::optional<Bytes> inflate_raw(std::span<const std::uint8_t> input, std::uint64_t expected_size,
                                 std::uint64_t cap);

// The same, inflated straight into text: no zero-filled buffer, no copy.
std::optional<std::string> inflate_raw_text(std::span<const std::uint8_t> input, std::uint64_t expected_size,
                                            std::uint64_t cap);

// Deflates at `kDefaultLevel` into a raw deflate stream: a text of at most
// `kWholeDeflateLimit` bytes through `deflate_whole`, a longer one through
// zlib. `DeflateStream` keeps the same rule, so a text gives the same bytes
// whether it was written in pieces or given whole.
Bytes deflate_raw(std::span<const std::uint8_t> input);

// Deflates a whole text in one call with libdeflate, at the level that
// compresses markup to about the size zlib's `zlib_level` gives, in less
// than half of zlib's time.
Bytes deflate_whole(std::span<const std::uint8_t> input, int zlib_level);

}  // namespace velm_opc::detail
