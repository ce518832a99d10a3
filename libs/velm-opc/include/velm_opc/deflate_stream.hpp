#pragma once
// A part's new content deflated while it is written: gathered and deflated
// in one call when it is small enough, a piece at a time past that, so a
// large part is never held whole as text before it is compressed.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "velm_opc/error.hpp"
#include "velm_opc/raw.hpp"
#include "velm_opc/save.hpp"

namespace velm_opc {

// A raw deflate stream with the size and CRC-32 of what went in: the content
// of a zip entry written with method 8.
struct DeflatedPart {
  Bytes data;
  std::uint64_t uncompressed_size = 0;
  std::uint32_t crc = 0;
};

// zlib's default level, the one `save_package` deflates a whole text with:
// the same text given in pieces at this level deflates to the same bytes.
inline constexpr int kDefaultLevel = 6;

// A text of at most this size is gathered whole and deflated in one call,
// which is more than twice as fast as zlib's stream; a longer one goes
// through zlib a piece at a time, so it is never held whole. A document's
// main part of a thousand pages stays under it.
inline constexpr std::size_t kWholeDeflateLimit = std::size_t{4} << 20;

class DeflateStream {
 public:
  // zlib's levels; 1 trades a slightly larger entry for a much faster save of
  // a large part.
  explicit DeflateStream(int level = 1);
  ~DeflateStream();
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;

  // The text is expected to come to about `size` bytes (the part it
  // replaces, say): room for that much is made at once when it would be
  // gathered whole, instead of the gathered text being copied each time it
  // outgrows its room. The bytes written are the same either way.
  void expect(std::size_t size);
  // Pieces are gathered; past `kWholeDeflateLimit` they are compressed a
  // few hundred kilobytes at a time.
  void append(std::string_view text);
  // Ends the stream; the object takes no more text afterwards.
  [[nodiscard]] DeflatedPart finish();

 private:
  struct State;
  void compress(bool last);
  std::unique_ptr<State> state_;
};

// A replacement whose new content was deflated while it was written; the
// entry it replaces must be one the archive holds deflated.
struct DeflatedEdit {
  std::string_view name;
  const DeflatedPart* part = nullptr;
};

// `save_package` with some replacements given already deflated.
std::expected<Bytes, PackageError> save_package(const ZipArchive& archive,
                                                std::span<const PartEdit> replacements,
                                                std::span<const DeflatedEdit> deflated_replacements,
                                                std::span<const PartEdit> additions);

}  // namespace velm_opc
