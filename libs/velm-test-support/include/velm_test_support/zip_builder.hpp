/*
 * Serialises a list of entries into a complete zip archive held in one string. Each entry's local
 * header, data and optional descriptor are written first, and the offset, CRC and sizes put there
 * are remembered. The central directory is then written from those remembered values, followed by
 * the end records, whose directory offset and size are measured from the bytes already written.
 * Overrides in the entry and option structs replace single declared values, so an archive can be
 * well formed except for the one field under test.
 */
#pragma once
// Builds zip archives byte by byte for tests, including the unusual and broken
// forms real files come in: stubs, comments, trailing bytes, data descriptors,
// zip64 records, wrong sizes and unknown methods. The package library's tests
// and the tests of every reader above it build their packages with it.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm_test_support {

// The number is the descriptor's length in bytes: CRC and two 4-byte sizes make 12, CRC and two
// 8-byte sizes make 20, and a leading signature adds 4 to either.
enum class Descriptor { None, Signed16, Unsigned12, Signed24, Unsigned20 };

// Fields are written as given and not checked against each other. Choosing a `descriptor`, for
// instance, leaves `flags` alone, so a caller who wants the matching flag bit sets it there.
struct BuildEntry {
  std::string name;
  std::string content;  // uncompressed
  // Only 8 compresses `content`; with another number the content is stored as it is under that
  // number.
  std::uint16_t method = 8;
  std::uint16_t flags = 0;
  Descriptor descriptor = Descriptor::None;
  // The CRC and uncompressed size still come from `content` unless they are overridden too.
  std::optional<std::string> stored_bytes;  // written as the entry's data instead of the encoded content
  std::optional<std::uint32_t> crc;         // declared CRC instead of the real one
  std::optional<std::uint64_t> declared_size;
  bool zip64_central = false;  // 0xFFFFFFFF in the central record and a zip64 extra field
  std::string local_extra;
  std::string central_extra;
  std::string comment;
  std::optional<std::uint32_t> local_offset;  // central record points elsewhere
  std::uint16_t disk_start = 0;
};

// `prefix` shifts the recorded offsets: after a 100-byte stub the first entry is recorded at
// offset 100.
struct BuildOptions {
  std::string prefix;    // self-extractor stub before the first entry
  std::string comment;   // archive comment
  std::string trailing;  // bytes after the end record's comment
  bool zip64_end = false;
  std::optional<std::uint16_t> end_disk;
  // The plain end record keeps only the low 16 bits: 70000 is written there as 4464.
  std::optional<std::uint64_t> declared_total;  // entry count in the end records
  // Counted in the directory's declared size but not in its entry count.
  std::string directory_tail;                   // bytes inside the central directory after its records
};

// The negated window size makes zlib emit bare deflate data without its header and checksum, which
// is the form zip entries hold.
inline std::string raw_deflate(std::string_view data, int level = 6, int strategy = Z_DEFAULT_STRATEGY,
                               int window_bits = MAX_WBITS) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, -window_bits, 8, strategy);
  // Room for the worst case lets a single `deflate` call with Z_FINISH take the whole input; the
  // string is cut to the real length afterwards.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::uint32_t crc_of(std::string_view data) {
  return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// Appends integers low byte first, as zip stores them: u32(0x04034b50) gives 50 4b 03 04. Higher
// bits that do not fit are dropped. Since bytes are only appended, size() is also the offset of
// whatever is written next.
class ByteSink {
 public:
  void u16(std::uint64_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  }
  void u32(std::uint64_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  }
  void text(std::string_view t) { bytes.append(t); }
  std::size_t size() const { return bytes.size(); }
  std::string bytes;
};

inline std::string build_zip(const std::vector<BuildEntry>& entries, const BuildOptions& options = {}) {
  ByteSink out;
  out.text(options.prefix);
  struct Written {
    std::uint64_t offset;
    std::uint32_t crc;
    std::uint64_t csize;
    std::uint64_t usize;
  };
  // One element per entry in the same order, because the directory loop pairs the two lists by
  // index.
  std::vector<Written> written;
  for (const BuildEntry& e : entries) {
    std::string data =
        e.stored_bytes ? *e.stored_bytes : (e.method == 8 ? raw_deflate(e.content) : e.content);
    const std::uint32_t crc = e.crc ? *e.crc : crc_of(e.content);
    const std::uint64_t usize = e.declared_size ? *e.declared_size : e.content.size();
    // With a descriptor the local header carries zeros for CRC and sizes, and the values follow
    // the data; the central record has them in either case.
    const bool streamed = e.descriptor != Descriptor::None;
    written.push_back({out.size(), crc, data.size(), usize});
    out.u32(0x04034b50);
    out.u16(20);
    out.u16(e.flags);
    out.u16(e.method);
    out.u16(0x6000);  // 12:00
    out.u16(0x5921);  // 2024-09-01
    out.u32(streamed ? 0 : crc);
    out.u32(streamed ? 0 : data.size());
    out.u32(streamed ? 0 : usize);
    out.u16(e.name.size());
    out.u16(e.local_extra.size());
    out.text(e.name);
    out.text(e.local_extra);
    out.text(data);
    switch (e.descriptor) {
      case Descriptor::None:
        break;
      case Descriptor::Signed16:
        out.u32(0x08074b50);
        [[fallthrough]];
      case Descriptor::Unsigned12:
        out.u32(crc);
        out.u32(data.size());
        out.u32(usize);
        break;
      case Descriptor::Signed24:
        out.u32(0x08074b50);
        [[fallthrough]];
      case Descriptor::Unsigned20:
        out.u32(crc);
        out.u64(data.size());
        out.u64(usize);
        break;
    }
  }
  const std::uint64_t cd_offset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BuildEntry& e = entries[i];
    const Written& w = written[i];
    const std::uint64_t local = e.local_offset ? *e.local_offset : w.offset;
    std::string extra = e.central_extra;
    // The zip64 field has id 1 and 24 bytes of content, three 8-byte values in fixed order:
    // uncompressed size, compressed size, local offset. It stands in for the three 0xFFFFFFFF
    // fields below, and an overridden offset goes into it as well.
    if (e.zip64_central) {
      ByteSink z;
      z.u16(1);
      z.u16(24);
      z.u64(w.usize);
      z.u64(w.csize);
      z.u64(local);
      extra = z.bytes + extra;
    }
    out.u32(0x02014b50);
    out.u16(20);
    out.u16(20);
    out.u16(e.flags);
    out.u16(e.method);
    out.u16(0x6000);
    out.u16(0x5921);
    out.u32(w.crc);
    out.u32(e.zip64_central ? 0xFFFFFFFF : w.csize);
    out.u32(e.zip64_central ? 0xFFFFFFFF : w.usize);
    out.u16(e.name.size());
    out.u16(extra.size());
    out.u16(e.comment.size());
    out.u16(e.disk_start);
    out.u16(0);
    out.u32(0);
    out.u32(e.zip64_central ? 0xFFFFFFFF : local);
    out.text(e.name);
    out.text(extra);
    out.text(e.comment);
  }
  out.text(options.directory_tail);
  const std::uint64_t cd_size = out.size() - cd_offset;
  const std::uint64_t total = options.declared_total ? *options.declared_total : entries.size();
  if (options.zip64_end) {
    const std::uint64_t zip64_end = out.size();
    out.u32(0x06064b50);
    // The length counts what follows this field: 2 + 2 + 4 + 4 + 4 × 8 = 44.
    out.u64(44);
    out.u16(45);
    out.u16(45);
    out.u32(0);
    out.u32(0);
    out.u64(total);
    out.u64(total);
    out.u64(cd_size);
    out.u64(cd_offset);
    // The locator gives the zip64 record's offset, so a reader that found the plain end record can
    // step back to it.
    out.u32(0x07064b50);
    out.u32(0);
    out.u64(zip64_end);
    out.u32(1);
  }
  out.u32(0x06054b50);
  out.u16(options.end_disk.value_or(0));
  out.u16(0);
  // All ones in the counts, size and offset send the reader to the zip64 record for the real
  // values.
  out.u16(options.zip64_end ? 0xFFFF : total);
  out.u16(options.zip64_end ? 0xFFFF : total);
  out.u32(options.zip64_end ? 0xFFFFFFFF : cd_size);
  out.u32(options.zip64_end ? 0xFFFFFFFF : cd_offset);
  // `trailing` is left out of this length, so its bytes lie beyond the declared end of the
  // archive.
  out.u16(options.comment.size());
  out.text(options.comment);
  out.text(options.trailing);
  return out.bytes;
}

}  // namespace velm_test_support
