#pragma once
// Character-index helpers of the edit model. Indexes count Unicode scalar
// values (the UTF-8 bytes that are not continuation bytes) and are held as
// unsigned 32-bit numbers; indexes past the end count as the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dedi_rareravu {

// Ascending char indexes: 0, every boundary between two extended grapheme
// clusters, and the char count; the empty text gives {0}. Ill-formed UTF-8 is
// read as its lossy repair (one U+FFFD per maximal ill-formed subpart).
std::vector<std::uint32_t> grapheme_clusters(std::string_view text);

// Number of chars of the text.
std::uint32_t textline_char_count(std::string_view text) noexcept;

// Byte offset of char `index` (the byte length when it is past the end).
std::size_t textline_byte_offset(std::string_view text, std::uint32_t index) noexcept;

// The chars [start, end). A pair given the wrong way round is read in order.
std::string textline_char_range(std::string_view text, std::uint32_t start, std::uint32_t end);

// text[0, start) + insert + text[end, count). A pair given the wrong way round
// is read in order.
std::string textline_splice(std::string_view text, std::uint32_t start, std::uint32_t end,
                            std::string_view insert);

// The largest boundary at most `index`, in an ascending boundary list that
// starts at 0.
std::uint32_t snap_down(const std::vector<std::uint32_t>& boundaries, std::uint32_t index) noexcept;

// The smallest boundary at least `index` (the last one when none is).
std::uint32_t snap_up(const std::vector<std::uint32_t>& boundaries, std::uint32_t index) noexcept;

}  // namespace dedi_rareravu
