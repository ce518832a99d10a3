#pragma once
// The raw deflate codec (no zlib or gzip wrapper) and the zip CRC-32.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "velm_opc/raw.hpp"

namespace velm_opc::detail {

// Inflates a raw deflate stream. None when the stream is broken, ends early,
// or would produce more than `cap` bytes; output is never truncated silently.
// `expected_size` only sizes the first allocation.
std::optional<Bytes> inflate_raw(std::span<const std::uint8_t> input, std::uint64_t expected_size,
                                 std::uint64_t cap);

// The same, inflated straight into text: no zero-filled buffer, no copy.
std::optional<std::string> inflate_raw_text(std::span<const std::uint8_t> input, std::uint64_t expected_size,
                                            std::uint64_t cap);

// Deflates at level 6 into a raw deflate stream.
Bytes deflate_raw(std::span<const std::uint8_t> input);

}  // namespace velm_opc::detail
