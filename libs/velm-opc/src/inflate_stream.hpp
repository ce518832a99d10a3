#pragma once
// A raw deflate stream held whole in memory, decoded a piece at a time into
// the caller's buffers: zlib's streaming decoder copies a match a byte at a
// time, and a large worksheet part spent a sixth of its load there. This
// decoder copies matches eight bytes at a time from its own 32 KiB history.
//
// It is the fast path only: it stops at anything out of the ordinary, and
// the caller then reads the stream again with zlib, which alone decides
// what is broken. It never accepts what zlib refuses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velm_opc::detail {

class InflateStream {
 public:
  explicit InflateStream(std::span<const std::uint8_t> input);

  // Fills `out` with the next bytes: how many were written, short only at
  // the end of the stream. None once the stream could not be decoded
  // (broken, truncated, or out of the ordinary); it stays so.
  std::optional<std::size_t> read(std::span<std::uint8_t> out);
  [[nodiscard]] bool finished() const noexcept { return state_ == State::Done && delivered_ == decoded_; }

  // One decoding table entry: a symbol's value and how many bits to take.
  struct TableEntry {
    std::uint16_t value = 0;
    std::uint8_t bits = 0;
    std::uint8_t op = 0;  // kind in the low nibble, extra bits in the high one
  };

 private:
  enum class State : std::uint8_t { BlockHeader, Codes, Stored, Done, Failed };

  bool decode_more();
  bool read_block_header();
  bool read_dynamic_tables();
  bool decode_codes();
  bool copy_stored();
  void refill() noexcept;
  // The next `bits` bits as a number, taken.
  unsigned take_bits(unsigned bits) noexcept;
  // The entry of the next code in `table`, its bits taken.
  TableEntry take_symbol(const TableEntry* table, unsigned root_bits) noexcept;
  [[nodiscard]] bool overran() const noexcept;

  std::span<const std::uint8_t> input_;
  std::size_t next_byte_ = 0;  // of `input_` (past its end: zeros, counted as an overrun)
  std::uint64_t bit_buffer_ = 0;
  unsigned bit_count_ = 0;

  State state_ = State::BlockHeader;
  bool final_block_ = false;
  std::uint32_t stored_left_ = 0;

  // Decoded bytes: the history a match may reach back into, then what was
  // decoded and not yet handed out.
  std::vector<std::uint8_t> window_;
  std::size_t decoded_ = 0;    // end of decoded bytes in `window_`
  std::size_t delivered_ = 0;  // end of bytes handed out
  std::uint64_t total_ = 0;    // bytes decoded since the stream's start

  std::vector<TableEntry> literals_;
  std::vector<TableEntry> distances_;
};

}  // namespace velm_opc::detail
