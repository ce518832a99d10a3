/*
 * Checks that text deflated piece by piece comes out the same as text deflated whole. Generated
 * noise or markup is appended to a DeflateStream in pieces, and finish() returns a DeflatedPart
 * holding the data, checksum and uncompressed size. One test inflates that data with zlib
 * directly; the others pass the part by pointer in a DeflatedEdit to save_package, then compare
 * the package with a save of the whole text or read it back. The sizes are chosen around the
 * points where the stream changes how it gathers text. Each case builds its own stream, so no
 * state passes between them.
 */
#include "velm_opc/deflate_stream.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "velm_opc/save.hpp"
#include "zip_builder.hpp"

namespace velm_opc {
namespace {

// The negative window size tells zlib to expect a raw deflate stream, with no zlib header or
// trailer, as zip entries hold it.
std::string inflate_all(const Bytes& data, std::size_t size) {
  // The spare byte gives zlib somewhere to write even when the expected text is empty, and lets a
  // stream that yields too much show up as a longer result.
  std::string out(size + 1, '\0');
  z_stream stream{};
  inflateInit2(&stream, -MAX_WBITS);
  // Without ZLIB_CONST zlib declares its input pointer as non-const, though inflate only reads
  // from it.
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // Everything is inflated in one call, so any status but the end of the stream means it was cut
  // short, damaged or longer than the buffer.
  const int status = inflate(&stream, Z_FINISH);
  EXPECT_EQ(status, Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

// Text that compresses poorly, so the output crosses zlib's buffers too.
std::string noise(std::size_t size, unsigned seed) {
  // The text depends only on size and seed, so a failing case can be repeated exactly.
  std::string text(size, '\0');
  for (char& c : text) {
    // Unsigned arithmetic wraps by definition, which the generator relies on. From seed 1 the next
    // value is 1103527590, its upper half is 16838, the remainder by 90 is 8, and the first
    // character is ')'. The results stay between '!' and 'z'.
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
  // The sizes fall just below, on and just past each boundary: 32767 + 1 is 32768, and 262143 + 1
  // is eight times that. In the last case the second piece starts 10 bytes under the whole-text
  // limit and ends 10 bytes over it.
  const Case cases[] = {
      {"nothing", {}},
      {"one empty piece", {0}},
      {"a few small pieces", {1, 7, 0, 300}},
      {"small pieces past the gathering size", std::vector<std::size_t>(3000, 200)},
      {"one piece longer than the gathering size", {700000}},
      {"small, long, small", {10, 600000, 10, 300000, 5}},
      {"ending exactly at the gathering size", {32767, 1}},
      {"ending at eight times the gathering size", {262143, 1}},
      {"ending exactly at the whole-text limit", {kWholeDeflateLimit - 1, 1}},
      {"one byte past the whole-text limit", {kWholeDeflateLimit, 1}},
      {"pieces across the whole-text limit", {kWholeDeflateLimit - 10, 20, 40000, 3}},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeflateStream stream;
    std::string whole;
    for (const std::size_t size : c.pieces) {
      // A new seed for each piece keeps equal-sized pieces from repeating one another, which would
      // make the text easy to compress.
      const std::string piece = noise(size, seed++);
      stream.append(piece);
      whole += piece;
    }
    const DeflatedPart part = stream.finish();
    EXPECT_EQ(part.uncompressed_size, whole.size());
    // The checksum must cover the uncompressed text across all pieces, as a zip entry records it.
    EXPECT_EQ(part.crc, zip_crc32(as_bytes(whole)));
    EXPECT_EQ(inflate_all(part.data, whole.size()), whole);
  }
}

// Text that compresses well, with matches that reach back across pieces.
std::string markup(std::size_t paragraphs) {
  // The numbers run 0, 919, 838 and so on, and pass through all 1000 values before repeating, so
  // paragraphs are alike but not identical.
  std::string text = "<w:body>";
  for (std::size_t p = 0; p < paragraphs; ++p) {
    text += "<w:p><w:r><w:t>The quick brown fox number " + std::to_string(p * 7919 % 1000) +
            " jumps over the lazy dog.</w:t></w:r></w:p>";
  }
  return text + "</w:body>";
}

// A save that deflates a part while it is written must give the very bytes
// the save of the whole text gives: however the text was cut, the stream at
// the default level is the one `save_package` writes.
TEST(DeflateStream, PiecesAtTheDefaultLevelSaveAsTheWholeText) {
  struct Case {
    const char* what;
    std::string text;
    // The list must not be empty, because the index is taken modulo its length, and must hold a
    // nonzero size, or the cutting loop would never end.
    std::vector<std::size_t> cuts;  // piece sizes, repeated until the text is used up
  };
  // A cut of 1u << 30 is larger than any text here, so it gives the text in one piece. For the
  // empty text the loop does not run, and the stream is finished without a single append.
  const Case cases[] = {
      {"markup in one piece", markup(4000), {1u << 30}},
      {"markup in tag-sized pieces", markup(4000), {1, 7, 64, 3, 250}},
      {"markup in pieces around the gathering size", markup(6000), {32767, 1, 40000, 20}},
      {"markup past zlib's window in long pieces", markup(9000), {70000, 300000}},
      {"noise in small pieces", noise(200000, 7), {1000, 13}},
      {"nothing", "", {1}},
      // Past the size gathered whole, the text is deflated a piece at a time.
      {"markup past the whole-text limit", markup(60000), {1u << 30}},
      {"markup past the whole-text limit in pieces", markup(60000), {5000, 70000, 17}},
  };
  const Bytes package = testing::to_bytes(testing::build_zip(
      {{.name = "word/document.xml", .content = "<old/>"}, {.name = "kept.xml", .content = "k"}}));
  const auto archive = open_zip(package);
  ASSERT_TRUE(archive.has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PartEdit whole{"word/document.xml", as_bytes(c.text)};
    const auto expected = save_package(*archive, std::span(&whole, 1), {});
    ASSERT_TRUE(expected.has_value());

    // The level is given because equal bytes need equal settings on both sides, not just equal
    // content.
    DeflateStream stream(kDefaultLevel);
    std::string_view rest = c.text;
    for (std::size_t k = 0; !rest.empty(); ++k) {
      // With cuts of 1, 7, 64, 3 and 250 the sixth piece is 1 byte again; the last piece is
      // whatever remains.
      const std::size_t size = std::min(rest.size(), c.cuts[k % c.cuts.size()]);
      stream.append(rest.substr(0, size));
      rest.remove_prefix(size);
    }
    const DeflatedPart part = stream.finish();
    // The edit holds only a pointer, so the part must outlive the save.
    const DeflatedEdit edit{"word/document.xml", &part};
    // The replacement goes in through the list of deflated edits, and the lists on either side of
    // it stay empty.
    const auto streamed = save_package(*archive, {}, std::span(&edit, 1), {});
    ASSERT_TRUE(streamed.has_value());
    EXPECT_TRUE(*streamed == *expected)
        << "streamed " << streamed->size() << " bytes, whole " << expected->size();
  }
}

// This one compares content, not compressed bytes. The part grows from 10 to 5,007 bytes, and the
// entry after it must still be found and read.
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

// The size a stream is told to expect only makes room: too small, exact,
// too large or past the whole-text limit, the part saves as the whole text.
TEST(DeflateStream, TheExpectedSizeChangesNoByteSaved) {
  const std::string small = markup(3000);
  const std::string large = markup(60000);
  struct Case {
    const char* what;
    // A pointer lets the cases share two long texts without copying them.
    const std::string* text;
    std::size_t expected;
  };
  const Case cases[] = {
      {"nothing expected", &small, 0},
      {"less than comes", &small, small.size() / 3},
      {"exactly what comes", &small, small.size()},
      {"more than comes", &small, small.size() * 4},
      {"more than the whole-text limit", &small, kWholeDeflateLimit * 2},
      {"a text past the limit, expected under it", &large, kWholeDeflateLimit / 2},
      {"a text past the limit, expected past it", &large, large.size()},
  };
  const Bytes package =
      testing::to_bytes(testing::build_zip({{.name = "word/document.xml", .content = "<old/>"}}));
  const auto archive = open_zip(package);
  ASSERT_TRUE(archive.has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PartEdit whole{"word/document.xml", as_bytes(*c.text)};
    const auto expected = save_package(*archive, std::span(&whole, 1), {});
    ASSERT_TRUE(expected.has_value());
    DeflateStream stream(kDefaultLevel);
    // The size is announced before the first append, while there is still nothing gathered.
    stream.expect(c.expected);
    std::string_view rest = *c.text;
    while (!rest.empty()) {
      // The type is spelled out because the literal is an int and std::min needs both arguments to
      // have one type.
      const std::size_t size = std::min<std::size_t>(rest.size(), 333);
      stream.append(rest.substr(0, size));
      rest.remove_prefix(size);
    }
    const DeflatedPart part = stream.finish();
    // The part must report what was appended, even where the announced size was something else.
    EXPECT_EQ(part.uncompressed_size, c.text->size());
    const DeflatedEdit edit{"word/document.xml", &part};
    const auto streamed = save_package(*archive, {}, std::span(&edit, 1), {});
    ASSERT_TRUE(streamed.has_value());
    EXPECT_TRUE(*streamed == *expected);
  }
}

}  // namespace
}  // namespace velm_opc
