/*
 * Opens a ZIP package held in memory and hands out the content of its entries. open_zip works
 * backwards: it finds the end record near the end of the buffer, walks the central directory it
 * points to, visits the local header of every entry, and finally cuts the buffer into segments
 * that may not overlap. The resulting ZipArchive owns the bytes, and its entries and segments
 * refer to them by offset. Later reads slice those bytes again through the recorded offsets and
 * check size and CRC-32. Bad input comes back as a PackageError, while an entry index out of range
 * is a caller's mistake and ends in velm_base::fatal.
 */
#include "velm_opc/raw.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "byte_reader.hpp"
#include "codec.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/utf8.hpp"
#include "zip_format.hpp"

namespace velm_opc {
namespace {

using detail::ByteReader;
using detail::checked_add;
using detail::fail;

// The comment length is a 16-bit field, so this bounds how far before the end of the file an end
// record can start.
constexpr std::uint64_t kMaxCommentLength = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 1;

// Where the end record stands and what it says.
struct EndRecord {
  std::uint64_t position = 0;
  std::uint64_t records_start = 0;  // the zip64 end record when zip64 is in force
  // Number of entries the record claims; open_checked tests it against cd_size before any memory
  // is reserved for it.
  std::uint64_t total = 0;
  std::uint64_t cd_size = 0;
  std::uint64_t cd_offset = 0;
};

// A fallback end record followed by trailing bytes must look like a real one.
bool plausible_end_record(const ByteReader& reader, std::uint64_t pos) {
  const auto disk = reader.u16(pos + 4);
  const auto cd_disk = reader.u16(pos + 6);
  const auto total = reader.u16(pos + 10);
  const auto size = reader.u32(pos + 12);
  const auto offset = reader.u32(pos + 16);
  if (!disk || !cd_disk || !total || !size || !offset) return false;
  if (*disk != 0 || *cd_disk != 0) return false;
  const bool zip64 = *total == 0xFFFF || *size == 0xFFFFFFFF || *offset == 0xFFFFFFFF;
  // The directory must end at or before the end record: offset 100 and size 50 pass at position
  // 150 but not at 149. The sum is taken in 64 bits so that two large 32-bit values cannot wrap.
  if (!zip64) return std::uint64_t{*offset} + *size <= pos;
  // The zip64 locator is 20 bytes long and stands directly before the end record; without room for
  // it the subtraction below would wrap.
  if (pos < 20) return false;
  const auto locator = reader.u32(pos - 20);
  return locator && *locator == kZip64LocatorSignature;
}

// Why bytes without an end record are no package: a compound file (whose
// directory names an encrypted package's streams when the document has a
// password) is said to be one; anything else has no end record.
std::unexpected<PackageError> no_end_record(const ByteReader& reader) {
  constexpr std::array<std::uint8_t, 8> kCompoundSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  const auto head = reader.range(0, kCompoundSignature.size());
  if (!head || !std::equal(head->begin(), head->end(), kCompoundSignature.begin()))
    return fail(PackageError::NoEocd{});
  // Directory entry names are UTF-16LE.
  constexpr std::string_view kEncryptedStream = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";
  const auto all = reader.range(0, reader.size());
  const std::string_view text(reinterpret_cast<const char*>(all->data()), all->size());
  const bool encrypted = text.find(kEncryptedStream) != std::string_view::npos;
  return fail(PackageError::NotAPackage{encrypted ? not_a_package_reason::kEncrypted
                                                  : not_a_package_reason::kCompoundFile});
}

std::expected<std::uint64_t, PackageError> find_end_record(const ByteReader& reader) {
  const std::uint64_t length = reader.size();
  // Even input too short for an end record goes through the compound-file test, so the error is
  // picked in one place.
  if (length < kEndRecordSize) return no_end_record(reader);
  const std::uint64_t last = length - kEndRecordSize;
  const std::uint64_t window = kEndRecordSize + kMaxCommentLength;
  // Lowest position at which a record with the longest comment could start, or 0 for short input.
  // With a 22-byte record, 70000 bytes give a window of 65557 and a first position of 4443.
  const std::uint64_t first = length >= window ? length - window : 0;
  std::optional<std::uint64_t> fallback;
  // The test compares before it decrements, so the body sees last down to first inclusive, and the
  // unsigned counter still stops correctly when first is 0.
  for (std::uint64_t pos = last + 1; pos-- > first;) {
    const auto signature = reader.u32(pos);
    if (!signature || *signature != kEndSignature) continue;
    const auto comment_length = reader.u16(pos + 20);
    if (!comment_length) continue;
    const std::uint64_t end = pos + kEndRecordSize + *comment_length;
    // A record whose comment ends exactly at the end of the input wins at once, even over a
    // fallback noted earlier at a higher position.
    if (end == length) return pos;
    // The comment would run past the input, so these four bytes are not taken for an end record.
    if (end > length) continue;
    // Only the first plausible candidate is kept, which is the one nearest the end because the
    // scan runs backwards.
    if (!fallback && plausible_end_record(reader, pos)) fallback = pos;
  }
  if (fallback) return *fallback;
  return no_end_record(reader);
}

std::expected<EndRecord, PackageError> read_end_record(const ByteReader& reader) {
  VELM_OPC_TRY(pos, find_end_record(reader));
  VELM_OPC_TRY(disk, reader.u16(pos + 4));
  VELM_OPC_TRY(cd_disk, reader.u16(pos + 6));
  if (disk != 0 || cd_disk != 0) return fail(PackageError::MultiDisk{});
  VELM_OPC_TRY(total, reader.u16(pos + 10));
  VELM_OPC_TRY(cd_size, reader.u32(pos + 12));
  VELM_OPC_TRY(cd_offset, reader.u32(pos + 16));
  EndRecord record{pos, pos, total, cd_size, cd_offset};
  // A field at its maximum is the zip64 marker. One marked field is enough to need the zip64
  // record, and then all three values are taken from there.
  if (total != 0xFFFF && cd_size != 0xFFFFFFFF && cd_offset != 0xFFFFFFFF) return record;

  if (pos < 20) return fail(PackageError::Zip64{zip64_reason::kLocatorMissing});
  const std::uint64_t locator = pos - 20;
  VELM_OPC_TRY(locator_signature, reader.u32(locator));
  if (locator_signature != kZip64LocatorSignature) {
    return fail(PackageError::Zip64{zip64_reason::kLocatorSignatureNotFound});
  }
  // The locator holds the absolute offset of the zip64 end record. It comes from the input, so the
  // signature read below also tests that it lies within the buffer.
  VELM_OPC_TRY(zip64_end, reader.u64(locator + 8));
  VELM_OPC_TRY(zip64_signature, reader.u32(zip64_end));
  if (zip64_signature != kZip64EndSignature) {
    return fail(PackageError::Zip64{zip64_reason::kEocd64SignatureNotFound});
  }
  VELM_OPC_TRY(total64, reader.u64(zip64_end + 32));
  VELM_OPC_TRY(size64, reader.u64(zip64_end + 40));
  VELM_OPC_TRY(offset64, reader.u64(zip64_end + 48));
  // The end segment now begins at the zip64 record, so that record, the locator and the classic
  // end record stay together in one segment.
  record.records_start = zip64_end;
  record.total = total64;
  record.cd_size = size64;
  record.cd_offset = offset64;
  return record;
}

// Replaces 0xFFFFFFFF sizes and offset by the zip64 extended information.
void apply_zip64_extra(std::span<const std::uint8_t> extra, ZipEntry& entry, bool usize_marked,
                       bool csize_marked, bool offset_marked) {
  if (extra.size() < 4) return;
  const ByteReader reader(extra);
  std::uint64_t pos = 0;
  while (pos + 4 <= extra.size()) {
    const std::uint16_t id = *reader.u16(pos);
    const std::uint16_t size = *reader.u16(pos + 2);
    const std::uint64_t payload = pos + 4;
    // An item that claims more bytes than remain ends the walk; the entry keeps whatever it held
    // up to then.
    if (payload + size > extra.size()) return;
    if (id == kZip64ExtraId) {
      std::uint64_t at = payload;
      const std::uint64_t end = payload + size;
      // The item holds only the values whose 32-bit field was marked, packed without holes, so the
      // cursor moves only when a value is taken. A marked field with fewer than 8 bytes left keeps
      // 0xFFFFFFFF.
      const auto take = [&](bool marked, std::uint64_t& field) {
        if (!marked || at + 8 > end) return;
        field = *reader.u64(at);
        at += 8;
      };
      // The order is fixed by the format: uncompressed size, compressed size, offset. If only the
      // first and last are marked, they stand at bytes 0 and 8 of the payload.
      take(usize_marked, entry.uncompressed_size);
      take(csize_marked, entry.compressed_size);
      take(offset_marked, entry.local_header_offset);
    }
    pos = payload + size;
  }
}

// Parses the record at start. The index given must be the entry's place in the archive's vector,
// because find_entry returns it for use as a subscript.
std::expected<ZipEntry, PackageError> read_central_record(const ByteReader& reader, std::uint64_t start,
                                                          std::uint64_t cd_end, std::size_t index) {
  VELM_OPC_TRY(signature, reader.u32(start));
  if (signature != kCentralSignature) {
    return fail(PackageError::BadSignature{start, kCentralSignature, signature});
  }
  // One check for the whole fixed part lets the reads below be dereferenced without testing each.
  if (auto error = reader.check(start, kCentralRecordSize)) return std::unexpected(std::move(*error));
  ZipEntry entry;
  entry.index = index;
  entry.cd_offset = start;
  entry.flags = *reader.u16(start + 8);
  entry.method = *reader.u16(start + 10);
  entry.crc32 = *reader.u32(start + 16);
  const std::uint32_t csize = *reader.u32(start + 20);
  const std::uint32_t usize = *reader.u32(start + 24);
  const std::uint16_t name_length = *reader.u16(start + 28);
  const std::uint16_t extra_length = *reader.u16(start + 30);
  const std::uint16_t comment_length = *reader.u16(start + 32);
  const std::uint16_t disk_start = *reader.u16(start + 34);
  const std::uint32_t local_offset = *reader.u32(start + 42);
  // 0 is the first disk and 0xFFFF the zip64 marker; every value between them names another disk.
  if (disk_start >= 1 && disk_start <= 0xFFFE) return fail(PackageError::MultiDisk{});
  entry.compressed_size = csize;
  entry.uncompressed_size = usize;
  entry.local_header_offset = local_offset;

  VELM_OPC_TRY(name, reader.range(start + kCentralRecordSize, name_length));
  entry.name.assign(as_text(name));
  const std::uint64_t extra_start = start + kCentralRecordSize + name_length;
  VELM_OPC_TRY(extra, reader.range(extra_start, extra_length));
  if (extra_length >= 4) {
    // Markers are judged on the raw 32-bit fields, so a value the extra field does not supply
    // stays as read.
    apply_zip64_extra(extra, entry, usize == 0xFFFFFFFF, csize == 0xFFFFFFFF, local_offset == 0xFFFFFFFF);
  }
  const std::uint64_t comment_start = extra_start + extra_length;
  if (auto error = reader.check(comment_start, comment_length)) return std::unexpected(std::move(*error));
  // Also the start of the next record, which is how open_checked steps through the directory.
  entry.cd_end = comment_start + comment_length;
  // A record may not leave the declared directory even if the buffer goes on. With the directory
  // ending at 500 and the record at 510, the error reports 10 bytes missing at 500.
  if (entry.cd_end > cd_end) return fail(PackageError::Truncated{cd_end, entry.cd_end - cd_end, 0});
  return entry;
}

// Completes an entry with the positions only its local header can give. Must run after
// read_central_record, which supplies the header offset and the compressed size.
std::optional<PackageError> read_local_header(const ByteReader& reader, ZipEntry& entry) {
  const std::uint64_t start = entry.local_header_offset;
  const auto signature = reader.u32(start);
  if (!signature) return signature.error();
  if (*signature != kLocalSignature) {
    return PackageError{PackageError::BadSignature{start, kLocalSignature, *signature}};
  }
  if (auto error = reader.check(start, kLocalHeaderSize)) return error;
  // Name and extra lengths are read again here because the local header may carry a different
  // extra field than the central record. A 30-byte header with an 8-byte name and 4 extra bytes
  // puts the data at start + 42.
  const std::uint16_t name_length = *reader.u16(start + 26);
  const std::uint16_t extra_length = *reader.u16(start + 28);
  const auto data_start = checked_add(start + kLocalHeaderSize, std::uint64_t{name_length} + extra_length);
  if (!data_start) return PackageError{PackageError::Arithmetic{}};
  // The size comes from the central directory, since a streamed entry may have zeros in its local
  // header.
  if (auto error = reader.check(*data_start, entry.compressed_size)) return error;
  entry.data_start = *data_start;
  entry.data_end = *data_start + entry.compressed_size;
  // The entry ends with its data unless recognise_data_descriptor moves this further.
  entry.entry_end = entry.data_end;
  return std::nullopt;
}

// A streamed entry's data descriptor, recognised only when its CRC and
// compressed size agree with the central directory.
void recognise_data_descriptor(const ByteReader& reader, ZipEntry& entry) {
  struct Layout {
    bool signature;
    std::uint64_t size;
    bool wide;
  };
  // A descriptor is an optional 4-byte signature, a 4-byte CRC and two sizes of 4 or 8 bytes each:
  // 4+4+4+4 = 16, or 12 unsigned; 4+4+8+8 = 24, or 20 unsigned. The first layout that agrees is
  // taken.
  constexpr Layout kLayouts[] = {{true, 16, false}, {false, 12, false}, {true, 24, true}, {false, 20, true}};
  const std::uint64_t at = entry.data_end;
  for (const Layout& layout : kLayouts) {
    // A returned error means the layout does not fit in the remaining bytes, so a shorter one may
    // still be tried.
    if (reader.check(at, layout.size)) continue;
    std::uint64_t pos = at;
    if (layout.signature) {
      if (*reader.u32(pos) != kDescriptorSignature) continue;
      pos += 4;
    }
    const std::uint32_t crc = *reader.u32(pos);
    const std::uint64_t csize = layout.wide ? *reader.u64(pos + 4) : *reader.u32(pos + 4);
    // If no layout agrees, entry_end stays at data_end and tile_segments shows the bytes after it
    // as a gap, provided nothing else covers them.
    if (crc == entry.crc32 && csize == entry.compressed_size) {
      entry.entry_end = at + layout.size;
      return;
    }
  }
}

// Turns entries, directory and end records into an ordered list that covers the input from 0 to
// length, with gaps made explicit. Saving relies on this cover to carry over bytes that belong to
// no structure.
std::expected<std::vector<ZipSegment>, PackageError> tile_segments(const std::vector<ZipEntry>& entries,
                                                                   const EndRecord& end,
                                                                   std::uint64_t length) {
  std::vector<ZipSegment> pieces;
  pieces.reserve(entries.size() + 2);
  for (const ZipEntry& entry : entries) {
    pieces.push_back({SegmentKind::Entry, entry.index, entry.local_header_offset, entry.entry_end});
  }
  pieces.push_back({SegmentKind::CentralDirectory, 0, end.cd_offset, end.cd_offset + end.cd_size});
  pieces.push_back({SegmentKind::EndRecords, 0, end.records_start, length});
  // The sort must be stable. In an empty package the directory [0, 0) and the end records [0, 22)
  // both start at 0; in the other order the directory would start before the previous end and be
  // refused as an overlap.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const ZipSegment& a, const ZipSegment& b) { return a.start < b.start; });

  std::vector<ZipSegment> segments;
  // Room for a gap before every piece and one after the last.
  segments.reserve(pieces.size() * 2 + 1);
  std::uint64_t previous_end = 0;
  for (const ZipSegment& piece : pieces) {
    if (piece.start < previous_end) {
      // There is always a previous segment here, because previous_end is above 0 only after a
      // piece was pushed.
      const ZipSegment& previous = segments.back();
      return fail(PackageError::Overlap{{previous.start, previous.end}, {piece.start, piece.end}});
    }
    // Pieces [0, 100) and [120, 200) get a gap [100, 120) between them.
    if (piece.start > previous_end) segments.push_back({SegmentKind::Gap, 0, previous_end, piece.start});
    segments.push_back(piece);
    previous_end = piece.end;
  }
  if (previous_end < length) segments.push_back({SegmentKind::Gap, 0, previous_end, length});
  return segments;
}

// Takes the buffer by reference and moves it out only in the final return, after the last read
// through reader.
std::expected<ZipArchive, PackageError> open_checked(Bytes& bytes) {
  const ByteReader reader(bytes);
  VELM_OPC_TRY(end, read_end_record(reader));
  // Both values may be 64-bit ones from the zip64 record, so their sum can overflow.
  const auto cd_end = checked_add(end.cd_offset, end.cd_size);
  if (!cd_end) return fail(PackageError::Arithmetic{});
  if (auto error = reader.check(end.cd_offset, end.cd_size)) return std::unexpected(std::move(*error));
  // The declared count must fit the declared directory before anything is
  // reserved for it: every record takes at least 46 bytes.
  const std::uint64_t records_that_fit = end.cd_size / kCentralRecordSize;
  // A 100-byte directory holds at most 2 records. A claim of 3 needs 138 bytes and is reported as
  // 38 missing.
  if (end.total > records_that_fit) {
    std::uint64_t needed = 0;
    if (__builtin_mul_overflow(end.total, kCentralRecordSize, &needed)) needed = UINT64_MAX;
    return fail(PackageError::Truncated{*cd_end, needed - end.cd_size, 0});
  }

  std::vector<ZipEntry> entries;
  entries.reserve(static_cast<std::size_t>(end.total));
  std::uint64_t record = end.cd_offset;
  // Records stand back to back, so each one starts where the one before it ended.
  for (std::uint64_t i = 0; i < end.total; ++i) {
    VELM_OPC_TRY(entry, read_central_record(reader, record, *cd_end, static_cast<std::size_t>(i)));
    record = entry.cd_end;
    entries.push_back(std::move(entry));
  }

  std::uint64_t declared_total = 0;
  for (ZipEntry& entry : entries) {
    if (auto error = read_local_header(reader, entry)) return std::unexpected(std::move(*error));
    // Bit 3 marks an entry written as a stream, whose CRC and sizes may follow the data.
    if ((entry.flags & 0x0008) != 0) recognise_data_descriptor(reader, entry);
    // On overflow the sum sticks at the maximum, so the limit test below still refuses the
    // package.
    declared_total = checked_add(declared_total, entry.uncompressed_size).value_or(UINT64_MAX);
  }
  // What all successful reads together may hand out; a package of a few
  // megabytes must not promise gigabytes.
  if (declared_total > kPackageUncompressedLimit) {
    return fail(
        PackageError::TooLarge{"package uncompressed bytes", kPackageUncompressedLimit, declared_total});
  }

  VELM_OPC_TRY(segments, tile_segments(entries, end, reader.size()));
  return ZipArchive{std::move(bytes), std::move(entries), std::move(segments)};
}

// Output limit for inflating: twice the declared size, but not below the floor, and the ceiling
// wins over both. From 2^63 on, doubling would wrap, so the maximum stands in for it.
std::uint64_t inflate_cap(std::uint64_t declared) noexcept {
  const std::uint64_t doubled = declared >= (std::uint64_t{1} << 63) ? UINT64_MAX : declared * 2;
  return std::min(std::max(doubled, kInflateFloor), kInflateCeiling);
}

}  // namespace

std::expected<ZipArchive, PackageError> open_zip(Bytes bytes) { return open_checked(bytes); }

namespace {

// The content of an entry in `Content` (bytes or text), inflated by `inflate`
// straight into it; size and CRC-32 checked.
template <typename Content, typename Inflate>
std::expected<Content, PackageError> read_entry_as(const ZipArchive& archive, std::size_t index,
                                                   Inflate inflate) {
  if (index >= archive.entries.size()) {
    velm_base::fatal(
        fmt::format("read_entry: entry {} of {} — lỗi ở người gọi", index, archive.entries.size()));
  }
  const ZipEntry& entry = archive.entries[index];
  const ByteReader reader(archive.bytes);
  // The range is checked again because nothing ties a ZipArchive passed in here to open_zip.
  VELM_OPC_TRY(stored, reader.range(entry.data_start, entry.compressed_size));
  Content content;
  if (entry.method == 0) {
    const auto* first = reinterpret_cast<const typename Content::value_type*>(stored.data());
    content.assign(first, first + stored.size());
  } else if (entry.method == 8) {
    auto inflated = inflate(stored, entry.uncompressed_size, inflate_cap(entry.uncompressed_size));
    if (!inflated) return fail(PackageError::Inflate{entry_text(entry.name)});
    content = std::move(*inflated);
  } else {
    return fail(PackageError::UnsupportedMethod{entry_text(entry.name), entry.method});
  }
  // Stored entries are tested as well: their compressed and uncompressed sizes must then be equal.
  if (content.size() != entry.uncompressed_size) {
    return fail(PackageError::SizeMismatch{entry_text(entry.name), entry.uncompressed_size, content.size()});
  }
  const std::uint32_t crc =
      zip_crc32(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
  if (crc != entry.crc32) return fail(PackageError::CrcMismatch{entry_text(entry.name), entry.crc32, crc});
  return content;
}

}  // namespace

std::expected<Bytes, PackageError> read_entry(const ZipArchive& archive, std::size_t index) {
  return read_entry_as<Bytes>(archive, index, detail::inflate_raw);
}

// Nothing here tests that the content is valid UTF-8; the string holds the bytes as they are.
std::expected<std::string, PackageError> read_entry_text(const ZipArchive& archive, std::size_t index) {
  return read_entry_as<std::string>(archive, index, detail::inflate_raw_text);
}

// Gives a view into archive.bytes without copying, so it is good only while those bytes stay in
// place. A deflated entry yields nullopt and must be read through read_entry_text. Sizes are
// compared here; the CRC is left to stored_entry_text.
std::optional<std::string_view> checked_stored_entry_text(const ZipArchive& archive, std::size_t index) {
  if (index >= archive.entries.size()) velm_base::fatal("stored_entry_text: no such entry");
  const ZipEntry& entry = archive.entries[index];
  if (entry.method != 0) return std::nullopt;
  const ByteReader reader(archive.bytes);
  const auto stored = reader.range(entry.data_start, entry.compressed_size);
  if (!stored || stored->size() != entry.uncompressed_size) return std::nullopt;
  return as_text(*stored);
}

std::optional<std::string_view> stored_entry_text(const ZipArchive& archive, std::size_t index) {
  const auto text = checked_stored_entry_text(archive, index);
  if (!text || zip_crc32(as_bytes(*text)) != archive.entries[index].crc32) return std::nullopt;
  return text;
}

// Removes one slash only: "/a.xml" becomes "a.xml", and "//a.xml" becomes "/a.xml".
std::string_view strip_leading_slash(std::string_view name) noexcept {
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return name;
}

// Compares byte by byte, case included, and returns the first match when a name occurs more than
// once.
std::optional<std::size_t> find_entry(const ZipArchive& archive, std::string_view name) noexcept {
  const std::string_view wanted = strip_leading_slash(name);
  for (const ZipEntry& entry : archive.entries) {
    if (entry.name == wanted) return entry.index;
  }
  return std::nullopt;
}

std::expected<Bytes, PackageError> read_part(const ZipArchive& archive, std::string_view name) {
  const auto index = find_entry(archive, name);
  if (!index) return fail(PackageError::PartNotFound{std::string(name)});
  return read_entry(archive, *index);
}

std::expected<std::string, PackageError> read_part_text(const ZipArchive& archive, std::string_view name) {
  const auto index = find_entry(archive, name);
  if (!index) return fail(PackageError::PartNotFound{std::string(name)});
  return read_entry_text(archive, *index);
}

bool has_part(const ZipArchive& archive, std::string_view name) noexcept {
  return find_entry(archive, name).has_value();
}

// For an archive from open_zip the segments cover everything in order, so the result equals the
// bytes that were opened.
Bytes concat_segments(const ZipArchive& archive) {
  Bytes out;
  std::uint64_t total = 0;
  for (const ZipSegment& segment : archive.segments) total += segment.end - segment.start;
  out.reserve(static_cast<std::size_t>(total));
  for (const ZipSegment& segment : archive.segments) {
    if (segment.start > segment.end || segment.end > archive.bytes.size()) {
      velm_base::fatal("concat_segments: segment outside the archive's bytes");
    }
    out.insert(out.end(), archive.bytes.begin() + static_cast<std::ptrdiff_t>(segment.start),
               archive.bytes.begin() + static_cast<std::ptrdiff_t>(segment.end));
  }
  return out;
}

std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes) noexcept {
  return libdeflate_crc32(0, bytes.data(), bytes.size());
}

// Makes a raw entry name fit for error messages: well-formed UTF-8 passes unchanged, and malformed
// bytes are replaced. Every round consumes at least one byte, so the loop ends.
std::string entry_text(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const unsigned char lead = static_cast<unsigned char>(name[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    if (const auto decoded = velm_base::decode_utf8_at(name, i)) {
      out.append(name.substr(i, decoded->length));
      i += decoded->length;
      continue;
    }
    // One U+FFFD for the longest prefix of a well-formed sequence.
    std::size_t length = 1;
    // Bounds for the next continuation byte. Some lead bytes narrow them for the first one: E0 and
    // F0 to exclude overlong forms, ED to exclude surrogates, F4 to stay within U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t continuation = 0;
    // Bytes that can start no sequence, 80 to C1 and F5 to FF, match no branch and are replaced
    // singly.
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // For E2 82 41 the prefix E2 82 becomes one U+FFFD, and 41 is then read as the letter A.
    for (std::size_t k = 0; k < continuation && i + length < name.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(name[i + length]);
      if (c < low || c > high) break;
      ++length;
      // The narrowed bounds hold for the first continuation byte only.
      low = 0x80;
      high = 0xBF;
    }
    velm_base::append_utf8(out, 0xFFFD);
    i += length;
  }
  return out;
}

}  // namespace velm_opc
