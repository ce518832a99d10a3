#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velm_opc
