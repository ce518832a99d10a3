// The PNG writer of rendered pages. A page is almost always opaque, so it
// goes out as RGB: a quarter fewer bytes to filter and compress than RGBA;
// and a page of black text on white paper as grey, a third of RGB's bytes.
// Rows use the Up filter (a page repeats its rows: white margins, the same
// text line's background) and deflate runs at a fast level with run-length
// matching, which keeps writing a page a small part of drawing it while the
// files stay near the size a default deflate gives on such images. Opaque
// rows are filtered straight from the pixel words, and the stream's
// checksum is kept here, so that rows repeating the one above cost neither
// a conversion nor a checksum pass.

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "viewer/render/image_decode.hpp"

namespace viewer::render {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kFilterUp = 2;
constexpr std::uint8_t kColourGrey = 0;
constexpr std::uint8_t kColourRgb = 2;
constexpr std::uint8_t kColourRgba = 6;
constexpr std::size_t kIdatChunk = std::size_t{1} << 20;

struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// Appends one chunk: length, type, data and the CRC over type and data.
void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const auto* crc_from = out.data() + type_at;
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), crc_from, static_cast<uInt>(out.size() - type_at));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

// Row `y` as straight R, G, B and A bytes.
void straight_row(const Pixmap& pixmap, std::uint32_t y, std::uint8_t* out) {
  const std::uint32_t* row = pixmap.row(y);
  for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
    const std::uint32_t word = row[x];
    const auto a = static_cast<std::uint8_t>(word >> 24);
    auto r = static_cast<std::uint8_t>(word >> 16);
    auto g = static_cast<std::uint8_t>(word >> 8);
    auto b = static_cast<std::uint8_t>(word);
    if (a != 255) {
      r = unpremultiply(r, a);
      g = unpremultiply(g, a);
      b = unpremultiply(b, a);
    }
    *out++ = r;
    *out++ = g;
    *out++ = b;
    *out++ = a;
  }
}

// The four bytes of `a` less those of `b`, each modulo 256 on its own.
constexpr std::uint32_t bytewise_difference(std::uint32_t a, std::uint32_t b) {
  constexpr std::uint32_t kHigh = 0x80808080u;
  return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
}
static_assert(bytewise_difference(0x00FF0102u, 0x01010203u) == 0xFFFEFFFFu);

// The Up-filtered R, G, B bytes of an opaque row against the row above
// (`above` null for the first row, which the filter takes against zeros),
// straight from the pixel words: opaque words are already straight. Each
// pixel is stored as four bytes of which the next pixel overwrites the
// last, so `out` has one byte to spare. False when some pixel of the row
// is not opaque.
bool up_filtered_opaque_row(const std::uint32_t* row, const std::uint32_t* above, std::uint32_t width,
                            std::uint8_t* out) {
  std::uint32_t every = 0xFFFFFFFFu;
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t word = row[x];
    every &= word;
    const std::uint32_t up = above == nullptr ? word : bytewise_difference(word, above[x]);
    // R, G, B from the high bytes down, in memory order.
    const std::uint32_t bytes = __builtin_bswap32(up << 8);
    std::memcpy(out, &bytes, 4);
    out += 3;
  }
  return (every >> 24) == 0xFF;
}

// The Up-filtered grey bytes of a row whose every pixel is opaque grey,
// against the row above (null for the first row).
void up_filtered_grey_row(const std::uint32_t* row, const std::uint32_t* above, std::uint32_t width,
                          std::uint8_t* out) {
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t up = above == nullptr ? row[x] : row[x] - above[x];
    out[x] = static_cast<std::uint8_t>(up);
  }
}

// Whether every pixel is opaque grey (red, green and blue alike): text in
// black on white paper, which a grey file holds in a third of the bytes.
bool every_pixel_opaque_grey(const Pixmap& pixmap) {
  for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
    const std::uint32_t* row = pixmap.row(y);
    std::uint32_t differs = 0;
    for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
      const std::uint32_t word = row[x];
      const std::uint32_t blue = word & 0xFFu;
      differs |= (word ^ (0xFF000000u | blue << 16 | blue << 8 | blue));
    }
    if (differs != 0) return false;
  }
  return true;
}

// The deflate body of the rows' zlib stream and the Adler-32 of what went
// in: rows handed over as they are made, collected into blocks so that
// deflate is called a few times per page rather than once per row.
class RowDeflater {
 public:
  explicit RowDeflater(std::size_t row_bytes, std::size_t rows) : block_(kBlock + row_bytes) {
    ok_ = deflateInit2(&z_, kLevel, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK;
    if (!ok_) return;
    out_.resize(deflateBound(&z_, static_cast<uLong>(row_bytes * rows)) + 6);
    // The zlib header of a fast-level stream with a 32 KiB window.
    out_[0] = 0x78;
    out_[1] = 0x01;
    z_.next_out = out_.data() + 2;
    z_.avail_out = static_cast<uInt>(out_.size() - 6);
  }
  RowDeflater(const RowDeflater&) = delete;
  RowDeflater& operator=(const RowDeflater&) = delete;
  ~RowDeflater() {
    if (ok_) deflateEnd(&z_);
  }
  bool ok() const noexcept { return ok_; }

  // Where the next row of `row_bytes` is to be written.
  std::uint8_t* next_row() noexcept { return block_.data() + filled_; }
  // The row written at `next_row()` is complete; `adler` is its checksum
  // when the caller knows it, else it is computed here.
  void add_row(std::size_t row_bytes, std::optional<uLong> adler = std::nullopt) {
    adler_ = adler ? adler32_combine(adler_, *adler, static_cast<z_off_t>(row_bytes))
                   : adler32(adler_, block_.data() + filled_, static_cast<uInt>(row_bytes));
    filled_ += row_bytes;
    if (filled_ >= kBlock) status_ = feed(Z_NO_FLUSH);
  }
  // The whole stream: header, body and checksum; or the deflate error.
  std::expected<std::vector<std::uint8_t>, RenderError> finish() {
    if (status_ == Z_OK) status_ = feed(Z_FINISH);
    if (status_ != Z_STREAM_END)
      return std::unexpected(RenderError{.kind = RenderErrorKind::DeflateFailed, .code = status_});
    std::size_t size = 2 + z_.total_out;
    for (int shift = 24; shift >= 0; shift -= 8) out_[size++] = static_cast<std::uint8_t>(adler_ >> shift);
    out_.resize(size);
    return std::move(out_);
  }

 private:
  static constexpr int kLevel = 1;
  static constexpr std::size_t kBlock = std::size_t{64} << 10;

  int feed(int flush) {
    if (status_ != Z_OK) return status_;
    z_.next_in = block_.data();
    z_.avail_in = static_cast<uInt>(filled_);
    const int status = deflate(&z_, flush);
    filled_ = 0;
    if (flush == Z_NO_FLUSH && status == Z_OK && z_.avail_in != 0) return Z_BUF_ERROR;
    return status;
  }

  z_stream z_{};
  bool ok_ = false;
  int status_ = Z_OK;
  std::vector<std::uint8_t> block_;
  std::size_t filled_ = 0;
  std::vector<std::uint8_t> out_;
  uLong adler_ = adler32(0L, Z_NULL, 0);
};

// The zlib stream of an opaque pixmap's Up-filtered rows, grey (one byte
// a pixel, every pixel known grey) or RGB; nothing when some pixel is not
// opaque. A row equal to the one above filters to zeros, whose checksum is
// known without reading them.
std::optional<std::expected<std::vector<std::uint8_t>, RenderError>> compressed_opaque_rows(
    const Pixmap& pixmap, bool grey) {
  const std::uint32_t width = pixmap.width();
  const std::size_t row_bytes = std::size_t{width} * (grey ? 1 : 3) + 1;
  RowDeflater deflater(row_bytes + 1, pixmap.height());
  if (!deflater.ok()) return std::unexpected(RenderError{.kind = RenderErrorKind::DeflateMemory});
  std::vector<std::uint8_t> zero_row(row_bytes, 0);
  zero_row[0] = kFilterUp;
  const uLong zero_adler = adler32(adler32(0L, Z_NULL, 0), zero_row.data(), static_cast<uInt>(row_bytes));
  const std::size_t word_bytes = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
    const std::uint32_t* row = pixmap.row(y);
    const std::uint32_t* above = y == 0 ? nullptr : pixmap.row(y - 1);
    std::uint8_t* out = deflater.next_row();
    if (above != nullptr && std::memcmp(row, above, word_bytes) == 0) {
      std::memcpy(out, zero_row.data(), row_bytes);
      deflater.add_row(row_bytes, zero_adler);
      continue;
    }
    out[0] = kFilterUp;
    if (grey) {
      up_filtered_grey_row(row, above, width, out + 1);
    } else if (!up_filtered_opaque_row(row, above, width, out + 1)) {
      return std::nullopt;
    }
    deflater.add_row(row_bytes);
  }
  return deflater.finish();
}

// The zlib stream of the Up-filtered RGBA rows of a pixmap with
// translucent pixels.
std::expected<std::vector<std::uint8_t>, RenderError> compressed_rgba_rows(const Pixmap& pixmap) {
  const std::size_t stride = std::size_t{pixmap.width()} * 4;
  std::vector<std::uint8_t> previous(stride, 0);
  std::vector<std::uint8_t> current(stride);
  RowDeflater deflater(stride + 1, pixmap.height());
  if (!deflater.ok()) return std::unexpected(RenderError{.kind = RenderErrorKind::DeflateMemory});
  for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
    straight_row(pixmap, y, current.data());
    std::uint8_t* out = deflater.next_row();
    out[0] = kFilterUp;
    for (std::size_t i = 0; i < stride; ++i) out[i + 1] = static_cast<std::uint8_t>(current[i] - previous[i]);
    std::swap(previous, current);
    deflater.add_row(stride + 1);
  }
  return deflater.finish();
}

}  // namespace

std::expected<void, RenderError> write_png(const std::string& path, const Pixmap& pixmap) {
  const bool grey = every_pixel_opaque_grey(pixmap);
  auto opaque_rows = compressed_opaque_rows(pixmap, grey);
  const bool alpha = !opaque_rows.has_value();
  auto rows = alpha ? compressed_rgba_rows(pixmap) : std::move(*opaque_rows);
  if (!rows) {
    rows.error().text = path;
    return std::unexpected(std::move(rows.error()));
  }

  std::vector<std::uint8_t> file(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> header;
  put_u32(header, pixmap.width());
  put_u32(header, pixmap.height());
  const std::uint8_t colour = grey ? kColourGrey : alpha ? kColourRgba : kColourRgb;
  header.insert(header.end(), {8, colour, 0, 0, 0});
  put_chunk(file, "IHDR", header);
  const std::span<const std::uint8_t> data(*rows);
  for (std::size_t at = 0; at < data.size(); at += kIdatChunk) {
    put_chunk(file, "IDAT", data.subspan(at, std::min(kIdatChunk, data.size() - at)));
  }
  put_chunk(file, "IEND", {});

  std::unique_ptr<std::FILE, FileClose> out(std::fopen(path.c_str(), "wb"));
  if (!out)
    return std::unexpected(RenderError{.kind = RenderErrorKind::WriteFailed, .text = path, .code = errno});
  const bool written = std::fwrite(file.data(), 1, file.size(), out.get()) == file.size();
  const int write_error = errno;
  const bool closed = std::fclose(out.release()) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());
    return std::unexpected(RenderError{
        .kind = RenderErrorKind::WriteFailed, .text = path, .code = written ? errno : write_error});
  }
  return {};
}

}  // namespace viewer::render
