/*
 * Decodes raw deflate data into a sliding window and hands it out in the sizes the caller asks
 * for. Each `read` first drains what the window holds, then calls `decode_more`, which steps a
 * state machine from block header to stored copy or code decoding and back until bytes appear. A
 * compressed block's header fills the two tables that `decode_codes` then uses across as many
 * calls as the block needs. Headers and codes pass through one 64-bit buffer, which must be
 * refilled before bits are taken. A failure is final for the stream.
 */
#include "inflate_stream.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velm_opc::detail {
namespace {

// What a table entry means, in the low nibble of its `op`.
enum class InflateKind : std::uint8_t { Literal, Length, EndOfBlock, Subtable, Invalid };

// The farthest a match can reach back: the last distance symbol has base 24577 and 13 extra bits,
// so 24577 + 8191 = 32768.
constexpr std::size_t kHistoryBytes = std::size_t{32} << 10;
// Decoded between two slides of the history; with it the window stays in
// the processor's cache.
constexpr std::size_t kRoomBytes = std::size_t{128} << 10;
// Past the room: one longest match and the sixteen-byte copy's overshoot.
constexpr std::size_t kSlackBytes = 258 + 16;

// Width of each table's first look-up. `build_inflate_table` and `take_symbol` must be given the
// same one. Code length codes have three-bit lengths, so at most 7, and never need a subtable.
constexpr unsigned kLiteralRootBits = 10;
constexpr unsigned kDistanceRootBits = 8;
constexpr unsigned kCodeLengthRootBits = 7;
constexpr unsigned kLongestCode = 15;

// Indexed by symbol minus 257. Symbol 265 is index 8: base 11 and one extra bit, so length 11 or
// 12.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code length code's lengths are written in.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

using Entry = InflateStream::TableEntry;

// `extra` shares `op` with the kind, so it must stay below 16; the largest used is 13.
constexpr Entry inflate_entry(InflateKind kind, std::uint16_t value, unsigned bits, unsigned extra = 0) {
  return Entry{value, static_cast<std::uint8_t>(bits),
               static_cast<std::uint8_t>(static_cast<unsigned>(kind) | (extra << 4))};
}

constexpr InflateKind kind_of(Entry entry) { return static_cast<InflateKind>(entry.op & 0x0F); }
constexpr unsigned extra_of(Entry entry) { return entry.op >> 4; }

// The meaning of each symbol of the three alphabets, with no code length yet.
Entry literal_meaning(unsigned symbol) {
  if (symbol < 256) return inflate_entry(InflateKind::Literal, static_cast<std::uint16_t>(symbol), 0);
  if (symbol == 256) return inflate_entry(InflateKind::EndOfBlock, 0, 0);
  // Symbols 286 and 287 get codes in the fixed table but mean nothing, so they become Invalid and
  // stop decoding when met.
  if (symbol < 286) {
    return inflate_entry(InflateKind::Length, kLengthBase[symbol - 257], 0, kLengthExtra[symbol - 257]);
  }
  return inflate_entry(InflateKind::Invalid, 0, 0);
}

Entry distance_meaning(unsigned symbol) {
  if (symbol < 30)
    return inflate_entry(InflateKind::Length, kDistanceBase[symbol], 0, kDistanceExtra[symbol]);
  return inflate_entry(InflateKind::Invalid, 0, 0);
}

Entry code_length_meaning(unsigned symbol) {
  return inflate_entry(InflateKind::Literal, static_cast<std::uint16_t>(symbol), 0);
}

// Canonical codes have their first bit highest, while the bit buffer yields the first bit lowest.
// Code 110 of length 3 is therefore looked up as 011.
unsigned reverse_bits(unsigned code, unsigned length) {
  unsigned reversed = 0;
  for (unsigned i = 0; i < length; ++i) {
    reversed = (reversed << 1) | (code & 1);
    code >>= 1;
  }
  return reversed;
}

// The decoding table of a canonical code given by its lengths: codes up to
// `root_bits` long are looked up at once, longer ones through a subtable.
// False for a set of lengths zlib refuses: too many codes of some length,
// or too few, which only a single one-bit code may be (`allow_single`).
template <typename Meaning>
bool build_inflate_table(std::span<const std::uint8_t> lengths, unsigned root_bits, bool allow_single,
                         Meaning meaning, std::vector<Entry>& table) {
  std::array<std::uint16_t, kLongestCode + 1> count{};
  for (const std::uint8_t length : lengths) ++count[length];
  count[0] = 0;
  unsigned longest = kLongestCode;
  while (longest > 0 && count[longest] == 0) --longest;
  const std::size_t root_size = std::size_t{1} << root_bits;
  table.assign(root_size, inflate_entry(InflateKind::Invalid, 0, 0));
  // No codes at all: every look-up meets an invalid entry.
  if (longest == 0) return true;
  // `left` is how many codes of the current length are still free, doubling with each bit. Lengths
  // 1, 2, 2 give 2 - 1 = 1, then 2 - 2 = 0: a complete code.
  int left = 1;
  for (unsigned length = 1; length <= kLongestCode; ++length) {
    left = left * 2 - count[length];
    if (left < 0) return false;
  }
  if (left > 0 && !(allow_single && longest == 1)) return false;

  // Where each length's symbols begin in `sorted`; symbols of equal length stay ascending, the
  // order canonical codes are dealt out in.
  std::array<std::uint16_t, kLongestCode + 2> offsets{};
  for (unsigned length = 1; length <= kLongestCode; ++length)
    offsets[length + 1] = offsets[length] + count[length];
  std::array<std::uint16_t, 320> sorted{};
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) sorted[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
  }

  const unsigned sub_bits = longest > root_bits ? longest - root_bits : 0;
  unsigned code = 0;
  std::size_t next = 0;
  // Codes count up within a length and gain a zero bit on moving to the next, even past a length
  // without codes: lengths 1, 2, 2 get 0, 10, 11.
  for (unsigned length = 1; length <= longest; ++length, code <<= 1) {
    for (unsigned k = 0; k < count[length]; ++k, ++code) {
      Entry entry = meaning(sorted[next++]);
      const unsigned reversed = reverse_bits(code, length);
      if (length <= root_bits) {
        entry.bits = static_cast<std::uint8_t>(length);
        // The bits above a short code belong to what follows it, so the entry is repeated for each
        // value they may have. A 3-bit code in a 10-bit root fills 128 slots, 8 apart.
        for (std::size_t at = reversed; at < root_size; at += std::size_t{1} << length) table[at] = entry;
        continue;
      }
      const std::size_t prefix = reversed & (root_size - 1);
      // The first long code with this prefix adds the subtable and later ones find it. Its place
      // is kept as an index, since growing `table` may move the entries.
      if (kind_of(table[prefix]) != InflateKind::Subtable) {
        const std::size_t start = table.size();
        table.resize(start + (std::size_t{1} << sub_bits), inflate_entry(InflateKind::Invalid, 0, 0));
        // In a Subtable entry `bits` is the width of the second index, not a number of bits to
        // take.
        table[prefix] = inflate_entry(InflateKind::Subtable, static_cast<std::uint16_t>(start), sub_bits);
      }
      const std::size_t start = table[prefix].value;
      entry.bits = static_cast<std::uint8_t>(length - root_bits);
      for (std::size_t at = reversed >> root_bits; at < (std::size_t{1} << sub_bits);
           at += std::size_t{1} << (length - root_bits)) {
        table[start + at] = entry;
      }
    }
  }
  return true;
}

// A match copied `kStep` bytes at a time, each step read from bytes already
// in place (the distance is at least a step); up to a step less one past
// the match is written too, and overwritten later.
template <std::size_t kStep>
void copy_match_in_steps(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
  std::uint8_t* const end = to + length;
  // A match of 20 with a step of 16 writes 32 bytes, 12 past its end, so the buffer needs that
  // slack.
  do {
    std::memcpy(to, from, kStep);
    to += kStep;
    from += kStep;
  } while (to < end);
}

}  // namespace

InflateStream::InflateStream(std::span<const std::uint8_t> input)
    : input_(input), window_(kHistoryBytes + kRoomBytes + kSlackBytes) {}

void InflateStream::refill() noexcept {
  // After a refill at least 56 bits are held, and callers rely on that: `take_bits` and
  // `take_symbol` do not check, and `bit_count_` would wrap below zero.
  if (bit_count_ > 56) return;
  if constexpr (std::endian::native == std::endian::little) {
    if (input_.size() - std::min(next_byte_, input_.size()) >= 8) {
      // Eight bytes at once: the whole bytes that fit are counted, the
      // rest are read again (the same bits) next time.
      std::uint64_t word = 0;
      std::memcpy(&word, input_.data() + next_byte_, 8);
      bit_buffer_ |= word << bit_count_;
      // With 10 bits held, (63 - 10) >> 3 = 6 bytes are counted, and 10 | 56 gives the matching 58
      // bits.
      next_byte_ += (63 - bit_count_) >> 3;
      bit_count_ |= 56;
      return;
    }
  }
  // `next_byte_` keeps counting past the input's end, so that `overran` can tell padding zeros
  // from real data.
  while (bit_count_ <= 56) {
    const std::uint64_t byte = next_byte_ < input_.size() ? input_[next_byte_] : 0;
    bit_buffer_ |= byte << bit_count_;
    ++next_byte_;
    bit_count_ += 8;
  }
}

unsigned InflateStream::take_bits(unsigned bits) noexcept {
  const auto value = static_cast<unsigned>(bit_buffer_ & ((std::uint64_t{1} << bits) - 1));
  bit_buffer_ >>= bits;
  bit_count_ -= bits;
  return value;
}

// A 12-bit literal code takes 10 bits for the root, then the 2 its subtable entry names, even if
// the second look-up peeked at more. An Invalid entry takes no further bits, so callers must check
// the kind.
Entry InflateStream::take_symbol(const Entry* table, unsigned root_bits) noexcept {
  Entry entry = table[bit_buffer_ & ((1u << root_bits) - 1)];
  if (kind_of(entry) == InflateKind::Subtable) {
    bit_buffer_ >>= root_bits;
    bit_count_ -= root_bits;
    entry = table[entry.value + (bit_buffer_ & ((1u << entry.bits) - 1))];
  }
  bit_buffer_ >>= entry.bits;
  bit_count_ -= entry.bits;
  return entry;
}

bool InflateStream::overran() const noexcept {
  // Bits loaded less bits still held are the bits used. Loading past the end is normal; using such
  // bits is an overrun.
  return static_cast<std::uint64_t>(next_byte_) * 8 - bit_count_ >
         static_cast<std::uint64_t>(input_.size()) * 8;
}

std::optional<std::size_t> InflateStream::read(std::span<std::uint8_t> out) {
  // Once a decoding step fails the result is none, even if this call had already copied bytes to
  // `out`.
  if (state_ == State::Failed) return std::nullopt;
  std::size_t written = 0;
  while (written < out.size()) {
    if (delivered_ < decoded_) {
      const std::size_t n = std::min(out.size() - written, decoded_ - delivered_);
      std::memcpy(out.data() + written, window_.data() + delivered_, n);
      delivered_ += n;
      written += n;
      continue;
    }
    if (state_ == State::Done) break;
    if (decoded_ >= kHistoryBytes + kRoomBytes) {
      // Everything decoded was handed out: the last 32 KiB stay as history.
      std::memmove(window_.data(), window_.data() + decoded_ - kHistoryBytes, kHistoryBytes);
      decoded_ = delivered_ = kHistoryBytes;
    }
    if (!decode_more()) {
      state_ = State::Failed;
      return std::nullopt;
    }
  }
  return written;
}

bool InflateStream::decode_more() {
  // A block may yield nothing, such as a stored one of length 0, so the loop goes on until there
  // is output or the stream is done.
  const std::size_t before = decoded_;
  while (decoded_ == before && state_ != State::Done) {
    bool ok = false;
    switch (state_) {
      case State::BlockHeader:
        ok = read_block_header();
        break;
      case State::Codes:
        ok = decode_codes();
        break;
      case State::Stored:
        ok = copy_stored();
        break;
      case State::Done:
      case State::Failed:
        break;
    }
    if (!ok) return false;
  }
  // Bits past the input's end read as zeros; what they decoded to is never
  // handed out.
  return !overran();
}

bool InflateStream::read_block_header() {
  // Keeps a run of empty blocks from carrying on into the padding zeros.
  if (overran()) return false;
  refill();
  final_block_ = take_bits(1) != 0;
  const unsigned type = take_bits(2);
  switch (type) {
    case 0: {
      // Stored: from the next byte boundary, the whole bytes still in the
      // bit buffer given back to the input.
      bit_buffer_ = 0;
      // Seven bytes loaded less three header bits leave 53: six whole bytes go back, and the 5 odd
      // bits are the padding up to the boundary.
      const unsigned whole_bytes = bit_count_ / 8;
      bit_count_ = 0;
      next_byte_ -= whole_bytes;
      if (next_byte_ > input_.size() || input_.size() - next_byte_ < 4) return false;
      const std::uint8_t* at = input_.data() + next_byte_;
      const auto length = static_cast<std::uint16_t>(at[0] | (at[1] << 8));
      const auto complement = static_cast<std::uint16_t>(at[2] | (at[3] << 8));
      // The length is written again with its bits flipped: 5 comes with 0xFFFA. The cast is needed
      // because `~` works on an int.
      if (length != static_cast<std::uint16_t>(~complement)) return false;
      next_byte_ += 4;
      stored_left_ = length;
      state_ = State::Stored;
      return true;
    }
    case 1: {
      // The symbols without meaning need their lengths too: without them the fixed codes would be
      // incomplete and `build_inflate_table` would refuse them.
      std::array<std::uint8_t, 288> literal_lengths{};
      std::fill_n(literal_lengths.begin(), 144, 8);
      std::fill(literal_lengths.begin() + 144, literal_lengths.begin() + 256, 9);
      std::fill(literal_lengths.begin() + 256, literal_lengths.begin() + 280, 7);
      std::fill(literal_lengths.begin() + 280, literal_lengths.end(), 8);
      std::array<std::uint8_t, 32> distance_lengths{};
      distance_lengths.fill(5);
      if (!build_inflate_table(literal_lengths, kLiteralRootBits, true, literal_meaning, literals_) ||
          !build_inflate_table(distance_lengths, kDistanceRootBits, true, distance_meaning, distances_)) {
        return false;
      }
      state_ = State::Codes;
      return true;
    }
    case 2:
      if (!read_dynamic_tables()) return false;
      state_ = State::Codes;
      return true;
    default:
      return false;
  }
}

bool InflateStream::read_dynamic_tables() {
  refill();
  const unsigned literal_count = take_bits(5) + 257;
  const unsigned distance_count = take_bits(5) + 1;
  const unsigned code_length_count = take_bits(4) + 4;
  // Five bits could say up to 288 and 32; the limits also keep the writes to `lengths` within its
  // 286 + 30 places.
  if (literal_count > 286 || distance_count > 30) return false;
  std::array<std::uint8_t, 19> code_length_lengths{};
  for (unsigned i = 0; i < code_length_count; ++i) {
    refill();
    code_length_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(take_bits(3));
  }
  std::vector<Entry> code_lengths;
  if (!build_inflate_table(code_length_lengths, kCodeLengthRootBits, false, code_length_meaning,
                           code_lengths)) {
    return false;
  }
  std::array<std::uint8_t, 286 + 30> lengths{};
  const unsigned total = literal_count + distance_count;
  unsigned filled = 0;
  // Literal and distance lengths form one run, so a repeat may cross from the first alphabet into
  // the second; they are split only afterwards.
  while (filled < total) {
    refill();
    if (overran()) return false;
    const Entry entry = take_symbol(code_lengths.data(), kCodeLengthRootBits);
    if (kind_of(entry) != InflateKind::Literal) return false;
    const unsigned symbol = entry.value;
    if (symbol < 16) {
      lengths[filled++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    unsigned times = 0;
    // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, and 18 writes 11 to
    // 138.
    if (symbol == 16) {
      if (filled == 0) return false;
      repeated = lengths[filled - 1];
      times = 3 + take_bits(2);
    } else if (symbol == 17) {
      times = 3 + take_bits(3);
    } else {
      times = 11 + take_bits(7);
    }
    if (times > total - filled) return false;
    std::fill_n(lengths.begin() + filled, times, repeated);
    filled += times;
  }
  // Without a code for symbol 256 the block could not end.
  if (lengths[256] == 0) return false;
  const std::span<const std::uint8_t> all(lengths.data(), total);
  // Distances may have no code at all: a block of literals still decodes, and a match would meet
  // an Invalid entry.
  return build_inflate_table(all.first(literal_count), kLiteralRootBits, true, literal_meaning, literals_) &&
         build_inflate_table(all.subspan(literal_count), kDistanceRootBits, true, distance_meaning,
                             distances_);
}

bool InflateStream::copy_stored() {
  // A block larger than the room left is copied over several calls, with `stored_left_` and the
  // state carrying it on.
  const std::size_t room = kHistoryBytes + kRoomBytes - std::min(decoded_, kHistoryBytes + kRoomBytes);
  const std::size_t n = std::min<std::size_t>(stored_left_, std::max<std::size_t>(room, 1));
  if (next_byte_ > input_.size() || input_.size() - next_byte_ < n) return false;
  std::memcpy(window_.data() + decoded_, input_.data() + next_byte_, n);
  next_byte_ += n;
  decoded_ += n;
  total_ += n;
  stored_left_ -= static_cast<std::uint32_t>(n);
  if (stored_left_ == 0) state_ = final_block_ ? State::Done : State::BlockHeader;
  return true;
}

bool InflateStream::decode_codes() {
  std::uint8_t* const base = window_.data();
  const std::size_t limit = kHistoryBytes + kRoomBytes;
  const Entry* const literals = literals_.data();
  const Entry* const distances = distances_.data();
  const std::size_t start = decoded_;
  std::size_t at = decoded_;
  bool ok = true;
  // Stops at `limit` even in mid-block; the state stays Codes and the next call goes on. A match
  // starting at `limit - 1` ends at most 257 bytes past the limit and its copy 15 more, within the
  // slack.
  while (at < limit) {
    // One refill covers a whole match: at most 15 + 5 bits for the length and 15 + 13 for the
    // distance, 48 in all.
    refill();
    const Entry entry = take_symbol(literals, kLiteralRootBits);
    const InflateKind kind = kind_of(entry);
    if (kind == InflateKind::Literal) {
      base[at++] = static_cast<std::uint8_t>(entry.value);
      continue;
    }
    if (kind == InflateKind::EndOfBlock) {
      state_ = final_block_ ? State::Done : State::BlockHeader;
      break;
    }
    if (kind != InflateKind::Length) {
      ok = false;
      break;
    }
    const std::size_t length = entry.value + take_bits(extra_of(entry));
    const Entry distance_entry = take_symbol(distances, kDistanceRootBits);
    if (kind_of(distance_entry) != InflateKind::Length) {
      ok = false;
      break;
    }
    const std::size_t distance = distance_entry.value + take_bits(extra_of(distance_entry));
    // Never before the stream's start (the history holds the last 32 KiB,
    // as far as any distance reaches).
    if (distance > total_ + (at - start)) {
      ok = false;
      break;
    }
    std::uint8_t* to = base + at;
    const std::uint8_t* from = to - distance;
    // A step longer than the distance would read bytes not yet written. Distances 2 to 7 go byte
    // by byte so that copied bytes can be reused: after "abc", distance 3 and length 7 append
    // "abcabca".
    if (distance >= 16) {
      copy_match_in_steps<16>(to, from, length);
    } else if (distance >= 8) {
      copy_match_in_steps<8>(to, from, length);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
    }
    at += length;
  }
  total_ += at - start;
  decoded_ = at;
  return ok;
}

}  // namespace velm_opc::detail
