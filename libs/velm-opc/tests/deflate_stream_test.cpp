#include "velm_opc/deflate_stream.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "velm_opc/save.hpp"
#include "zip_builder.hpp"

namespace velm_opc {
namespace {

std::string inflate_all(const Bytes& data, std::size_t size) {
  std::string out(size + 1, '\0');
  z_stream stream{};
  inflateInit2(&stream, -MAX_WBITS);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  EXPECT_EQ(status, Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

// Text that compresses poorly, so the output crosses zlib's buffers too.
std::string noise(std::size_t size, unsigned seed) {
  std::string text(size, '\0');
  for (char& c : text) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>('!' + (seed >> 16) % 90);
  }
  return text;
}

TEST(DeflateStream, PiecesOfAnySizeMakeTheirConcatenation) {
  struct Case {
    const char* what;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one empty piece", {0}},
      {"a few small pieces", {1, 7, 0, 300}},
      {"small pieces past the gathering size", std::vector<std::size_t>(3000, 200)},
      {"one piece longer than the gathering size", {700000}},
      {"small, long, small", {10, 600000, 10, 300000, 5}},
      {"ending exactly at the gathering size", {262143, 1}},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeflateStream stream;
    std::string whole;
    for (const std::size_t size : c.pieces) {
      const std::string piece = noise(size, seed++);
      stream.append(piece);
      whole += piece;
    }
    const DeflatedPart part = stream.finish();
    EXPECT_EQ(part.uncompressed_size, whole.size());
    EXPECT_EQ(part.crc, zip_crc32(as_bytes(whole)));
    EXPECT_EQ(inflate_all(part.data, whole.size()), whole);
  }
}

TEST(DeflateStream, AReplacementGivenDeflatedReadsBack) {
  const std::string original = "<a>old</a>";
  const std::string replaced = std::string("<a>") + std::string(5000, 'n') + "</a>";
  const Bytes package = testing::to_bytes(
      testing::build_zip({{.name = "x.xml", .content = original}, {.name = "y.xml", .content = "kept"}}));
  const auto archive = open_zip(package);
  ASSERT_TRUE(archive.has_value());
  DeflateStream stream;
  stream.append(replaced);
  const DeflatedPart part = stream.finish();
  const DeflatedEdit edit{"x.xml", &part};
  const auto saved = save_package(*archive, {}, std::span(&edit, 1), {});
  ASSERT_TRUE(saved.has_value());
  const auto again = open_zip(*saved);
  ASSERT_TRUE(again.has_value());
  const auto x = read_part(*again, "x.xml");
  ASSERT_TRUE(x.has_value());
  EXPECT_EQ(as_text(*x), replaced);
  const auto y = read_part(*again, "y.xml");
  ASSERT_TRUE(y.has_value());
  EXPECT_EQ(as_text(*y), "kept");
}

}  // namespace
}  // namespace velm_opc
