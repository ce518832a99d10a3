#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "velm_opc/raw.hpp"
#include "zip_builder.hpp"

namespace velm_opc {
namespace {

using testing::build_zip;
using testing::BuildEntry;
using testing::to_bytes;

// The entry read through the stream in pieces of `piece` bytes; none when
// the stream refuses it somewhere.
std::optional<std::string> read_in_pieces(const ZipArchive& archive, std::size_t index, std::size_t piece) {
  auto stream = EntryStream::open(archive, index);
  if (!stream) return std::nullopt;
  std::string out;
  std::string buffer(piece, '\0');
  while (!stream->finished()) {
    const auto got = stream->read(buffer);
    if (!got) return std::nullopt;
    out.append(buffer, 0, *got);
    if (*got == 0 && !stream->finished()) return std::nullopt;  // no progress
  }
  return out;
}

std::string varied_text(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i)
    text += "<c r=\"A" + std::to_string(i * 7919 % 100003) + "\"/>";
  text.resize(size);
  return text;
}

TEST(EntryStream, PiecesJoinToWhatTheWholeReadGives) {
  const std::string big = varied_text(300000);
  const std::vector<BuildEntry> entries = {
      {.name = "stored.xml", .content = big, .method = 0},
      {.name = "deflated.xml", .content = big},
      {.name = "empty-stored.xml", .content = "", .method = 0},
      {.name = "empty-deflated.xml", .content = ""},
  };
  const auto archive = open_zip(to_bytes(build_zip(entries)));
  ASSERT_TRUE(archive.has_value());
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const auto whole = read_entry_text(*archive, index);
    ASSERT_TRUE(whole.has_value()) << entries[index].name;
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
      if (piece == 1 && whole->size() > 100000) continue;  // a byte at a time is slow under the sanitizers
      const auto pieces = read_in_pieces(*archive, index, piece);
      ASSERT_TRUE(pieces.has_value()) << entries[index].name << " in pieces of " << piece;
      EXPECT_EQ(*pieces, *whole) << entries[index].name << " in pieces of " << piece;
    }
  }
}

TEST(EntryStream, RefusesWhatTheWholeReadRefuses) {
  const std::string text = varied_text(5000);
  struct Case {
    const char* what;
    BuildEntry entry;
  };
  const std::vector<Case> cases = {
      {"wrong checksum, deflated", {.name = "a.xml", .content = text, .crc = 1234}},
      {"wrong checksum, stored", {.name = "a.xml", .content = text, .method = 0, .crc = 1234}},
      {"declared one byte longer", {.name = "a.xml", .content = text, .declared_size = text.size() + 1}},
      {"declared one byte shorter", {.name = "a.xml", .content = text, .declared_size = text.size() - 1}},
      {"stream cut short",
       {.name = "a.xml", .content = text, .stored_bytes = testing::raw_deflate(text).substr(0, 100)}},
      {"not deflate at all", {.name = "a.xml", .content = text, .stored_bytes = std::string(64, '\xff')}},
      {"unknown method", {.name = "a.xml", .content = text, .method = 12}},
  };
  for (const Case& c : cases) {
    const auto archive = open_zip(to_bytes(build_zip({c.entry})));
    ASSERT_TRUE(archive.has_value()) << c.what;
    EXPECT_FALSE(read_entry_text(*archive, 0).has_value()) << c.what;
    for (const std::size_t piece : {std::size_t{7}, std::size_t{1} << 16})
      EXPECT_FALSE(read_in_pieces(*archive, 0, piece).has_value()) << c.what << " in pieces of " << piece;
  }
}

// zlib's own reading of a raw deflate stream, whole: none when it refuses.
std::optional<std::string> zlib_inflated(std::string_view stream_bytes) {
  z_stream stream{};
  inflateInit2(&stream, -MAX_WBITS);
  std::string out;
  std::string buffer(1 << 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream_bytes.data()));
  stream.avail_in = static_cast<uInt>(stream_bytes.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, 0, buffer.size() - stream.avail_out);
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// Texts whose streams use every part of the format: stored blocks, fixed
// and dynamic codes, matches one to seven bytes back and as far back as a
// window reaches, long codes, and literals of every byte value.
std::vector<std::pair<std::string, std::string>> inflate_texts() {
  std::mt19937 random(81);
  std::string noise(200000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string short_periods;
  for (std::size_t period = 1; period <= 9; ++period) {
    for (std::size_t i = 0; i < 5000; ++i) short_periods.push_back(static_cast<char>('a' + i % period));
  }
  std::string skewed;  // letters of very different frequencies: codes up to fifteen bits
  for (std::size_t i = 0; i < 300000; ++i) {
    const auto r = random();
    skewed.push_back(static_cast<char>(std::countr_zero(r | 0x10000u) + ((r >> 20) % 3 == 0 ? 'A' : 'a')));
  }
  std::string far_repeats = noise.substr(0, 40000);
  far_repeats += noise.substr(0, 40000);  // a match 40,000 bytes back: out of reach, then in reach in pieces
  far_repeats += noise.substr(8000, 32768);
  far_repeats += noise.substr(8000, 32768);
  return {{"empty", ""},
          {"one byte", "x"},
          {"markup", varied_text(400000)},
          {"noise", noise},
          {"short periods", short_periods},
          {"skewed letters", skewed},
          {"far repeats", far_repeats},
          {"one long run", std::string(100000, 'z')}};
}

TEST(EntryStream, EveryKindOfBlockReadsAsZlibWroteIt) {
  struct Settings {
    const char* what;
    int level;
    int strategy;
    int window_bits;
  };
  const Settings settings[] = {
      {"stored", 0, Z_DEFAULT_STRATEGY, MAX_WBITS},
      {"fastest", 1, Z_DEFAULT_STRATEGY, MAX_WBITS},
      {"default", 6, Z_DEFAULT_STRATEGY, MAX_WBITS},
      {"best", 9, Z_DEFAULT_STRATEGY, MAX_WBITS},
      {"fixed codes", 6, Z_FIXED, MAX_WBITS},
      {"codes only", 6, Z_HUFFMAN_ONLY, MAX_WBITS},
      {"runs", 6, Z_RLE, MAX_WBITS},
      {"small window", 9, Z_DEFAULT_STRATEGY, 9},
  };
  for (const auto& [name, text] : inflate_texts()) {
    for (const Settings& s : settings) {
      const std::string stream = testing::raw_deflate(text, s.level, s.strategy, s.window_bits);
      const auto archive =
          open_zip(to_bytes(build_zip({{.name = "a.xml", .content = text, .stored_bytes = stream}})));
      ASSERT_TRUE(archive.has_value());
      for (const std::size_t piece : {std::size_t{7}, std::size_t{4093}, std::size_t{1} << 20}) {
        const auto pieces = read_in_pieces(*archive, 0, piece);
        ASSERT_TRUE(pieces.has_value()) << name << ", " << s.what << ", pieces of " << piece;
        EXPECT_TRUE(*pieces == text) << name << ", " << s.what << ", pieces of " << piece;
      }
    }
  }
}

// A damaged stream reads as zlib reads it: the same bytes when zlib takes
// it, a refusal when zlib refuses it, whatever the damage and wherever the
// reading pieces end.
TEST(EntryStream, DamagedStreamsReadAsZlibReadsThem) {
  const std::string text = varied_text(30000) + std::string(3000, ' ') + varied_text(2000);
  std::vector<std::string> streams;
  for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
    const std::string good = testing::raw_deflate(text, 6, strategy);
    for (std::size_t at = 0; at < good.size(); at += 1 + at / 5) {
      for (const unsigned char flip : {0x01, 0x10, 0x80, 0xFF}) {
        std::string damaged = good;
        damaged[at] = static_cast<char>(damaged[at] ^ flip);
        streams.push_back(std::move(damaged));
      }
    }
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, good.size() / 2, good.size() - 1})
      streams.push_back(good.substr(0, cut));
  }
  // Blocks of a reserved type, and a stored block whose length check fails.
  streams.push_back(std::string("\x07\x00", 2));
  streams.push_back(std::string("\x01\x05\x00\xfa\xfe", 5) + "hello");
  streams.push_back(std::string("\x01\x05\x00\xfa\xff", 5) + "hello");
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const std::string& stream = streams[i];
    const auto expected = zlib_inflated(stream);
    // The declared size and checksum are those of zlib's bytes, so only a
    // difference in decoding can make the two disagree.
    const auto archive = open_zip(
        to_bytes(build_zip({{.name = "a.xml", .content = expected.value_or(text), .stored_bytes = stream}})));
    ASSERT_TRUE(archive.has_value());
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{1} << 20}) {
      const auto pieces = read_in_pieces(*archive, 0, piece);
      ASSERT_EQ(pieces.has_value(), expected.has_value()) << "stream " << i << " in pieces of " << piece;
      if (expected) {
        EXPECT_TRUE(*pieces == *expected) << "stream " << i << " in pieces of " << piece;
      }
    }
  }
}

}  // namespace
}  // namespace velm_opc
