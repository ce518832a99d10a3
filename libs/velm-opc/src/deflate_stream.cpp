#include "velm_opc/deflate_stream.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>

#include "codec.hpp"
#include "velm_base/fatal.hpp"

namespace velm_opc {
namespace {

// Gathered text is compressed once it passes this size: enough to make
// zlib's per-call cost vanish for writers that give small pieces, small
// enough to come from memory the heap already holds rather than fresh pages.
constexpr std::size_t kPending = std::size_t{32} << 10;
// Compressed output leaves zlib through a buffer of this size.
constexpr std::size_t kChunk = std::size_t{16} << 10;

}  // namespace

struct DeflateStream::State {
  int level = kDefaultLevel;
  z_stream stream{};
  // zlib's stream starts only once the text passes `kWholeDeflateLimit`.
  bool streaming = false;
  std::string pending;
  // Only what zlib wrote is read back, so the buffer is left unfilled.
  std::unique_ptr<Bytef[]> chunk = std::make_unique_for_overwrite<Bytef[]>(kChunk);
  DeflatedPart part;
  bool finished = false;

  // Compresses `text` (all of it, or up to the stream's end with `last`).
  void feed(std::string_view text, bool last) {
    // libdeflate's CRC-32, the one `zip_crc32` uses: about ten times zlib's speed.
    part.crc = libdeflate_crc32(part.crc, text.data(), text.size());
    part.uncompressed_size += text.size();
    do {
      const std::size_t slice = std::min<std::size_t>(text.size(), std::size_t{1} << 30);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
      stream.avail_in = static_cast<uInt>(slice);
      text.remove_prefix(slice);
      const int flush = last && text.empty() ? Z_FINISH : Z_NO_FLUSH;
      while (true) {
        stream.next_out = chunk.get();
        stream.avail_out = static_cast<uInt>(kChunk);
        const int status = deflate(&stream, flush);
        if (status == Z_STREAM_ERROR) velm_base::fatal("deflate refused its stream");
        part.data.insert(part.data.end(), chunk.get(), chunk.get() + (kChunk - stream.avail_out));
        if (flush == Z_FINISH ? status == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0) break;
      }
    } while (!text.empty());
  }
};

DeflateStream::DeflateStream(int level) : state_(std::make_unique<State>()) {
  state_->level = level;
  state_->pending.reserve(kPending);
}

DeflateStream::~DeflateStream() {
  if (state_->streaming) deflateEnd(&state_->stream);
}

void DeflateStream::expect(std::size_t size) {
  if (state_->finished || state_->streaming) return;
  state_->pending.reserve(std::min(size, kWholeDeflateLimit));
}

void DeflateStream::append(std::string_view text) {
  if (state_->finished) velm_base::fatal("DeflateStream::append after finish");
  if (!state_->streaming) {
    if (state_->pending.size() + text.size() <= kWholeDeflateLimit) {
      state_->pending.append(text);
      return;
    }
    if (deflateInit2(&state_->stream, state_->level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      velm_base::fatal("deflateInit2 failed: zlib cannot start a raw stream");
    }
    state_->streaming = true;
  } else if (state_->pending.size() + text.size() < kPending) {
    state_->pending.append(text);
    return;
  }
  compress(false);
  // A long piece goes straight in, without a copy.
  if (text.size() >= kPending) {
    state_->feed(text, false);
  } else {
    state_->pending.append(text);
  }
}

void DeflateStream::compress(bool last) {
  state_->feed(state_->pending, last);
  state_->pending.clear();
}

DeflatedPart DeflateStream::finish() {
  if (state_->finished) velm_base::fatal("DeflateStream::finish called twice");
  state_->finished = true;
  if (!state_->streaming) {
    DeflatedPart& part = state_->part;
    const std::string& text = state_->pending;
    part.crc = libdeflate_crc32(0, text.data(), text.size());
    part.uncompressed_size = text.size();
    part.data = detail::deflate_whole(as_bytes(text), state_->level);
    return std::move(part);
  }
  compress(true);
  state_->part.data.shrink_to_fit();
  return std::move(state_->part);
}

}  // namespace velm_opc
