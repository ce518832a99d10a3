// The PNG writer of rendered pages. A page is almost always opaque, so it
// goes out as RGB: a quarter fewer bytes to filter and compress than RGBA.
// Rows use the Up filter (a page repeats its rows: white margins, the same
// text line's background) and deflate runs at a fast level with run-length
// matching, which keeps writing a page a small part of drawing it while the
// files stay near the size a default deflate gives on such images.

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "viewer/render/image_decode.hpp"

namespace viewer::render {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kFilterUp = 2;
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

bool every_pixel_opaque(const Pixmap& pixmap) {
  for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
    const std::uint32_t* row = pixmap.row(y);
    for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
      if ((row[x] >> 24) != 255) return false;
    }
  }
  return true;
}

// Row `y` as straight R, G, B (and A) bytes.
void straight_row(const Pixmap& pixmap, std::uint32_t y, bool alpha, std::uint8_t* out) {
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
    if (alpha) *out++ = a;
  }
}

// The zlib stream of the filtered rows, or the deflate error (without the
// file, which the caller fills in).
std::expected<std::vector<std::uint8_t>, RenderError> compressed_rows(const Pixmap& pixmap, bool alpha) {
  const std::size_t channels = alpha ? 4 : 3;
  const std::size_t stride = std::size_t{pixmap.width()} * channels;
  std::vector<std::uint8_t> previous(stride, 0);
  std::vector<std::uint8_t> current(stride);
  std::vector<std::uint8_t> filtered(stride + 1);
  filtered[0] = kFilterUp;

  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
    return std::unexpected(RenderError{.kind = RenderErrorKind::DeflateMemory});
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>((stride + 1) * pixmap.height())));
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int status = Z_OK;
  for (std::uint32_t y = 0; y < pixmap.height() && status == Z_OK; ++y) {
    straight_row(pixmap, y, alpha, current.data());
    for (std::size_t i = 0; i < stride; ++i)
      filtered[i + 1] = static_cast<std::uint8_t>(current[i] - previous[i]);
    std::swap(previous, current);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    const bool last = y + 1 == pixmap.height();
    status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    if (!last && status == Z_OK && z.avail_in != 0) status = Z_BUF_ERROR;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END)
    return std::unexpected(RenderError{.kind = RenderErrorKind::DeflateFailed, .code = status});
  return out;
}

}  // namespace

std::expected<void, RenderError> write_png(const std::string& path, const Pixmap& pixmap) {
  const bool alpha = !every_pixel_opaque(pixmap);
  auto rows = compressed_rows(pixmap, alpha);
  if (!rows) {
    rows.error().text = path;
    return std::unexpected(std::move(rows.error()));
  }

  std::vector<std::uint8_t> file(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> header;
  put_u32(header, pixmap.width());
  put_u32(header, pixmap.height());
  header.insert(header.end(), {8, alpha ? kColourRgba : kColourRgb, 0, 0, 0});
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
