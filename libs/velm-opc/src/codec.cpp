#include "codec.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "velm_base/fatal.hpp"
#include "velm_base/huge_pages.hpp"
#include "velm_base/prefault.hpp"
#include "velm_opc/deflate_stream.hpp"

namespace velm_opc::detail {
namespace {

// zlib counts in `uInt`; larger buffers are fed in slices of this size.
constexpr std::uint64_t kSlice = UINT_MAX;

// Deflate can expand by at most about 1032 to 1: a first allocation larger than
// that bound for the input at hand would only be wasted memory.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Hands zlib the next slice of `input` once it has taken all of the last one;
// `consumed` counts what has been handed over.
void feed_next_slice(z_stream& stream, std::span<const std::uint8_t> input, std::uint64_t& consumed) {
  if (stream.avail_in != 0 || consumed >= input.size()) return;
  const std::uint64_t slice = std::min<std::uint64_t>(kSlice, input.size() - consumed);
  stream.next_in = const_cast<Bytef*>(input.data() + consumed);
  stream.avail_in = static_cast<uInt>(slice);
  consumed += slice;
}

// The inflate loop over any growable byte buffer; `grow` resizes it keeping
// what it holds.
template <typename Buffer, typename Grow>
bool inflate_into(std::span<const std::uint8_t> input, std::uint64_t expected_size, std::uint64_t cap,
                  Buffer& out, Grow grow) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  struct Guard {
    z_stream* stream;
    ~Guard() { inflateEnd(stream); }
  } guard{&stream};

  // One byte past the cap tells "exactly at the cap" from "beyond it".
  const std::uint64_t limit = cap + 1;
  const std::uint64_t plausible = input.size() * kMaxDeflateRatio + 1024;
  std::uint64_t capacity = std::max<std::uint64_t>(std::min({expected_size, plausible, limit}), 64);
  capacity = std::min(capacity, limit);
  grow(out, static_cast<std::size_t>(capacity));

  // The declared size is nearly always right: the whole stream in one call,
  // at about twice zlib's speed. A stream larger than the room, or one this
  // decoder refuses, goes through zlib from the start, which alone decides
  // what is broken, so results never depend on which decoder ran.
  {
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> whole(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    std::size_t written = 0;
    if (whole != nullptr &&
        libdeflate_deflate_decompress_ex(whole.get(), input.data(), input.size(), out.data(), out.size(),
                                         nullptr, &written) == LIBDEFLATE_SUCCESS) {
      if (written > cap) return false;
      grow(out, written);
      return true;
    }
  }

  std::uint64_t consumed = 0;
  std::uint64_t produced = 0;
  for (;;) {
    feed_next_slice(stream, input, consumed);
    if (produced == out.size()) {
      if (out.size() >= limit) return false;  // more output than the cap allows
      const std::uint64_t grown =
          std::min<std::uint64_t>(limit, std::max<std::uint64_t>(out.size() * 2, 4096));
      grow(out, static_cast<std::size_t>(grown));
    }
    const std::uint64_t room = std::min<std::uint64_t>(kSlice, out.size() - produced);
    stream.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
    stream.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status == Z_BUF_ERROR) {
      // No progress possible: either the input ran out before the stream's
      // end, or the output is full (handled at the top of the loop).
      if (stream.avail_in == 0 && consumed == input.size()) return false;
      if (stream.avail_out != 0) return false;
      continue;
    }
    if (status != Z_OK) return false;
  }
  if (produced > cap) return false;
  grow(out, static_cast<std::size_t>(produced));
  return true;
}

}  // namespace

std::optional<Bytes> inflate_raw(std::span<const std::uint8_t> input, std::uint64_t expected_size,
                                 std::uint64_t cap) {
  Bytes out;
  const auto grow = [](Bytes& buffer, std::size_t size) { buffer.resize(size); };
  if (!inflate_into(input, expected_size, cap, out, grow)) return std::nullopt;
  return out;
}

std::optional<std::string> inflate_raw_text(std::span<const std::uint8_t> input, std::uint64_t expected_size,
                                            std::uint64_t cap) {
  std::string out;
  std::optional<velm_base::PrefaultAhead> prefault;
  // Growing keeps the bytes inflated so far and leaves the new room as it is:
  // inflate writes every byte of it that survives.
  const auto grow = [&prefault](std::string& buffer, std::size_t size) {
    const bool larger = size > buffer.capacity();
    const std::size_t kept = buffer.size();
    if (larger) prefault.reset();  // the helper never outlives the buffer it maps
    buffer.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
    if (larger) {
      // A large part is written once, start to end, right after this.
      velm_base::advise_huge_pages(buffer.data(), buffer.capacity());
      prefault.emplace(buffer.data() + kept, buffer.size() - kept);
    }
  };
  if (!inflate_into(input, expected_size, cap, out, grow)) return std::nullopt;
  return out;
}

Bytes deflate_whole(std::span<const std::uint8_t> input, int zlib_level) {
  // libdeflate's levels search harder than zlib's of the same number: one
  // or two above zlib's gives about its size on document markup, and from
  // 10 on it parses optimally at ten times the cost.
  const int level = zlib_level <= 0 ? 0 : std::min(9, zlib_level + (zlib_level <= 3 ? 2 : 1));
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
  if (compressor == nullptr) velm_base::fatal("libdeflate cannot start a compressor");
  const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), input.size());
  // Only what libdeflate wrote is copied out, so the bound is left unfilled.
  const auto room = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
  const std::size_t written =
      libdeflate_deflate_compress(compressor.get(), input.data(), input.size(), room.get(), bound);
  if (written == 0) velm_base::fatal("libdeflate found no room within its own bound");
  return Bytes(room.get(), room.get() + written);
}

Bytes deflate_raw(std::span<const std::uint8_t> input) {
  if (input.size() <= kWholeDeflateLimit) return deflate_whole(input, kDefaultLevel);
  z_stream stream{};
  if (deflateInit2(&stream, kDefaultLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    velm_base::fatal("deflateInit2 failed: zlib cannot start a level-6 raw stream");
  }
  struct Guard {
    z_stream* stream;
    ~Guard() { deflateEnd(stream); }
  } guard{&stream};

  Bytes out(static_cast<std::size_t>(deflateBound(&stream, static_cast<uLong>(input.size())) + 16));
  std::uint64_t consumed = 0;
  std::uint64_t produced = 0;
  for (;;) {
    feed_next_slice(stream, input, consumed);
    if (produced == out.size()) out.resize(out.size() * 2 + 64);
    const std::uint64_t room = std::min<std::uint64_t>(kSlice, out.size() - produced);
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(room);
    const int flush = consumed == input.size() ? Z_FINISH : Z_NO_FLUSH;
    const int status = deflate(&stream, flush);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status != Z_OK && status != Z_BUF_ERROR) velm_base::fatal("deflate failed on in-memory input");
  }
  out.resize(static_cast<std::size_t>(produced));
  return out;
}

}  // namespace velm_opc::detail
