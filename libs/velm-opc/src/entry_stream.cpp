/*
 * Reads one zip entry piece by piece into the caller's buffers, so a large part need not be held
 * whole. `open` picks the entry and borrows its stored bytes; `read` then copies them or inflates
 * them, first with the fast decoder and, once that declines, with zlib. Both decoders share one
 * running count and CRC-32 in `State`, so the output carries on across a switch. The final size
 * and CRC can only be judged at the end, so earlier pieces stay unproven until then.
 */
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "byte_reader.hpp"
#include "inflate_stream.hpp"
#include "velm_base/fatal.hpp"
#include "velm_opc/raw.hpp"

namespace velm_opc {

struct EntryStream::State {
  // A view into the archive's bytes, not a copy, so those bytes must outlive the stream.
  std::span<const std::uint8_t> input;
  std::uint64_t consumed = 0;  // of `input`, handed to zlib
  // Bytes handed out by earlier reads. `switch_to_zlib` takes it as the position to return to, so
  // it must not yet count the read in progress.
  std::uint64_t produced = 0;
  std::uint64_t declared = 0;
  std::uint32_t expected_crc = 0;
  std::uint32_t crc = 0;
  bool deflated = false;
  bool ended = false;   // the whole content was read and checked
  bool failed = false;  // stays failed
  // The fast decoder first; on anything it does not take, zlib from the
  // start, past the bytes handed out already.
  std::optional<detail::InflateStream> fast;
  z_stream stream{};
  bool stream_open = false;

  ~State() {
    if (stream_open) inflateEnd(&stream);
  }

  // zlib from the stream's start, brought to where the fast decoder
  // stopped: the bytes it handed out are decoded again and dropped.
  bool switch_to_zlib() {
    fast.reset();
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream_open = true;
    consumed = 0;
    std::vector<Bytef> scratch(std::size_t{64} << 10);
    std::uint64_t skipped = 0;
    while (skipped < produced) {
      if (stream.avail_in == 0 && consumed < input.size()) {
        const std::uint64_t slice = std::min<std::uint64_t>(UINT_MAX, input.size() - consumed);
        stream.next_in = const_cast<Bytef*>(input.data() + consumed);
        stream.avail_in = static_cast<uInt>(slice);
        consumed += slice;
      }
      // Asking for no more than the remainder stops zlib exactly at the old position: with 150000
      // bytes produced, the passes ask for 65536, 65536 and 18928.
      const std::uint64_t room = std::min<std::uint64_t>(scratch.size(), produced - skipped);
      stream.next_out = scratch.data();
      stream.avail_out = static_cast<uInt>(room);
      const int status = inflate(&stream, Z_NO_FLUSH);
      skipped += room - stream.avail_out;
      if (status == Z_STREAM_END && skipped < produced) return false;
      if (status != Z_OK && status != Z_STREAM_END) return false;
    }
    return true;
  }
};

// The state stays at one heap address because zlib's inflate state points back at its `z_stream`;
// moving an `EntryStream` moves only the pointer.
EntryStream::EntryStream(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
EntryStream::EntryStream(EntryStream&&) noexcept = default;
EntryStream& EntryStream::operator=(EntryStream&&) noexcept = default;
EntryStream::~EntryStream() = default;

std::optional<EntryStream> EntryStream::open(const ZipArchive& archive, std::size_t index) {
  if (index >= archive.entries.size()) velm_base::fatal("EntryStream::open: no such entry");
  const ZipEntry& entry = archive.entries[index];
  if (entry.method != 0 && entry.method != 8) return std::nullopt;
  const detail::ByteReader reader(archive.bytes);
  const auto stored = reader.range(entry.data_start, entry.compressed_size);
  if (!stored) return std::nullopt;
  auto state = std::make_unique<State>();
  state->input = *stored;
  state->declared = entry.uncompressed_size;
  state->expected_crc = entry.crc32;
  state->deflated = entry.method == 8;
  if (state->deflated) state->fast.emplace(state->input);
  return EntryStream(std::move(state));
}

std::optional<std::size_t> EntryStream::read(std::span<char> out) {
  State& s = *state_;
  // Tested before `ended`, since a mismatch at the very end sets both and must keep giving none,
  // not 0.
  if (s.failed) return std::nullopt;
  if (s.ended || out.empty()) return 0;
  std::size_t written = 0;
  if (!s.deflated) {
    written = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), s.input.size() - s.consumed));
    std::copy_n(s.input.data() + s.consumed, written, reinterpret_cast<std::uint8_t*>(out.data()));
    s.consumed += written;
    // An empty stored entry ends on its first read with a non-empty buffer, which returns 0.
    s.ended = s.consumed == s.input.size();
  } else if (s.fast) {
    const auto got = s.fast->read(std::span(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    if (got) {
      written = *got;
      s.ended = s.fast->finished();
    } else if (!s.switch_to_zlib()) {
      s.failed = true;
      return std::nullopt;
    }
  }
  // Not an else branch: after a switch the same call goes on here and fills `out` from its start.
  if (s.deflated && !s.fast) {
    // zlib counts in `uInt`: larger pieces are asked for in slices.
    const std::size_t room = std::min<std::size_t>(out.size(), UINT_MAX);
    s.stream.next_out = reinterpret_cast<Bytef*>(out.data());
    s.stream.avail_out = static_cast<uInt>(room);
    // When `out` fills just as the content ends, the stream's end mark may still be unread; the
    // next read then returns 0 and makes the final check.
    while (s.stream.avail_out != 0) {
      if (s.stream.avail_in == 0 && s.consumed < s.input.size()) {
        const std::uint64_t slice = std::min<std::uint64_t>(UINT_MAX, s.input.size() - s.consumed);
        s.stream.next_in = const_cast<Bytef*>(s.input.data() + s.consumed);
        s.stream.avail_in = static_cast<uInt>(slice);
        s.consumed += slice;
      }
      const int status = inflate(&s.stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        s.ended = true;
        break;
      }
      // Z_BUF_ERROR lands here too: with room left in the output, it means the input ran out
      // before the stream's end.
      if (status != Z_OK) {
        s.failed = true;
        return std::nullopt;
      }
    }
    written = room - s.stream.avail_out;
  }
  s.produced += written;
  s.crc = libdeflate_crc32(s.crc, out.data(), written);
  // Too much output is caught at once, too little only at the end. With 100 bytes declared, a
  // total of 101 fails on the read that reaches it, while 99 fails when the stream ends.
  if (s.produced > s.declared || (s.ended && (s.produced != s.declared || s.crc != s.expected_crc))) {
    s.failed = true;
    return std::nullopt;
  }
  return written;
}

bool EntryStream::finished() const noexcept { return state_->ended; }

std::uint64_t EntryStream::declared_size() const noexcept { return state_->declared; }

}  // namespace velm_opc
