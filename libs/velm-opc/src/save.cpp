/*
 * Writes a new package from an opened archive, with some parts replaced and others added. All
 * edits are first checked and prepared in memory, then the archive is checked, then lay_out
 * computes every output position, and only then are the bytes written. Untouched entries and gaps
 * are copied as they stand, while central records and the end record are copied and patched with
 * the new positions. lay_out and the write functions must agree byte for byte, which save_package
 * tests at the end. Any failure returns an error instead of a partial package.
 */
#include "velm_opc/save.hpp"

#include "velm_opc/deflate_stream.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "byte_reader.hpp"
#include "codec.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/utf8.hpp"
#include "zip_format.hpp"

namespace velm_opc {
namespace {

using detail::ByteReader;
using detail::checked_add;
using detail::fail;

// 0xFFFFFFFF itself is the zip64 marker, so the largest plain value is one less.
constexpr std::uint64_t kMax32 = 0xFFFFFFFE;  // largest size or offset written without zip64
// One below 0xFFFF, which in the 16-bit entry count is likewise the zip64 marker.
constexpr std::uint64_t kMaxEntries = 0xFFFE;
// Bit 3: CRC and sizes follow the data in a descriptor. Replaced entries are written with this bit
// cleared.
constexpr std::uint16_t kStreamedFlag = 0x0008;
// Bit 11: the entry name is UTF-8.
constexpr std::uint16_t kUtf8NameFlag = 0x0800;
// 1980-01-01, the first date a DOS date can hold: added parts carry a valid
// date without making the save depend on the clock.
constexpr std::uint16_t kAddedPartDate = (0 << 9) | (1 << 5) | 1;

// Returns an unexpected, so functions whose result is an optional error take .error() from it.
std::unexpected<PackageError> save_refused(std::string_view entry_name, std::string_view reason) {
  return fail(PackageError::SaveRefused{entry_text(entry_name), reason});
}

// New content ready to be written: stored as given, or deflated.
struct Prepared {
  // This view and the next do not own their bytes; the caller's buffers must stay alive until
  // save_package returns.
  std::span<const std::uint8_t> stored;  // the caller's bytes when the method stores
  std::span<const std::uint8_t> given;   // the caller's bytes when it deflated them itself
  Bytes deflated;
  bool is_deflated = false;
  std::uint64_t uncompressed_size = 0;
  // Taken over the uncompressed content, also when the content is deflated.
  std::uint32_t crc = 0;

  // The bytes that go into the file. When the caller's own deflated data is empty, this falls
  // through to deflated, which is then empty too.
  std::span<const std::uint8_t> written() const noexcept {
    if (!given.empty()) return given;
    return is_deflated ? std::span<const std::uint8_t>(deflated) : stored;
  }
};

struct Addition {
  // A view into the caller's PartEdit with any leading slash dropped.
  std::string_view name;
  Prepared content;
};

// ASCII case folding: part names are equal when they differ only in ASCII case.
bool same_part_name(std::string_view a, std::string_view b) noexcept {
  return velm_base::ascii_iequals(a, b);
}

bool needs_utf8_flag(std::string_view name) noexcept {
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Builds the content for a method chosen by the caller: deflated into an owned buffer, or stored
// as a view of data.
std::expected<Prepared, PackageError> prepare(std::string_view name, std::span<const std::uint8_t> data,
                                              bool deflate) {
  if (data.size() > kMax32) return save_refused(name, save_refusal::kNewPartTooLarge);
  Prepared prepared;
  prepared.uncompressed_size = data.size();
  if (deflate) {
    prepared.deflated = detail::deflate_raw(data);
    prepared.is_deflated = true;
    // Checked a second time because data that does not compress grows slightly when deflated.
    if (prepared.deflated.size() > kMax32) return save_refused(name, save_refusal::kNewPartTooLarge);
  } else {
    prepared.stored = data;
  }
  prepared.crc = zip_crc32(data);
  return prepared;
}

// Phase 1 for one replacement: the entry's slot filled with its new content.
// A replacement as given: content to store or deflate, or already deflated.
struct Replacement {
  std::string_view name;
  std::span<const std::uint8_t> data;
  // When set, it supplies the content and data is ignored; when null, data is used, even if empty.
  const DeflatedPart* deflated = nullptr;
};

// Whether the replacement's content is the entry's own: the same size,
// CRC-32 and bytes.
bool same_as_stored(const ZipArchive& archive, const ZipEntry& entry, const Replacement& edit) {
  // The tests run from cheap to costly: the size first, then the CRC, and only when both agree is
  // the entry read and compared in full.
  const std::uint64_t size = edit.deflated != nullptr ? edit.deflated->uncompressed_size : edit.data.size();
  if (size != entry.uncompressed_size) return false;
  const std::uint32_t crc = edit.deflated != nullptr ? edit.deflated->crc : zip_crc32(edit.data);
  if (crc != entry.crc32) return false;
  const auto stored = read_part(archive, entry.name);
  // An entry that cannot be read counts as different, so a part with damaged content can still be
  // replaced.
  if (!stored) return false;
  if (edit.deflated == nullptr) return std::ranges::equal(*stored, edit.data);
  // Two deflate streams of the same content may differ, so the comparison is made on the inflated
  // bytes.
  const auto inflated = detail::inflate_raw(edit.deflated->data, size, size);
  return inflated && *inflated == *stored;
}

// Checks one replacement and fills its slot. A slot left empty with no error means the entry is
// copied unchanged.
std::optional<PackageError> prepare_replacement(const ZipArchive& archive, const Replacement& edit,
                                                std::vector<std::optional<Prepared>>& slots,
                                                std::vector<bool>& named) {
  const std::string_view name = strip_leading_slash(edit.name);
  const auto index = find_entry(archive, name);
  if (!index) return PackageError{PackageError::PartNotFound{std::string(edit.name)}};
  // named is shared by the plain and the deflated replacements, so a part given once in each list
  // is refused too.
  if (named[*index]) return save_refused(name, save_refusal::kReplacedTwice).error();
  // Marked before the test for unchanged content; otherwise a second edit of the same part would
  // slip through whenever the first one changed nothing.
  named[*index] = true;
  const auto same_name = std::count_if(archive.entries.begin(), archive.entries.end(),
                                       [&](const ZipEntry& entry) { return entry.name == name; });
  // With two entries of one name it would be unclear which to replace, as find_entry only sees the
  // first.
  if (same_name >= 2) return save_refused(name, save_refusal::kDuplicateEntryName).error();
  const ZipEntry& entry = archive.entries[*index];
  if (entry.method != 0 && entry.method != 8) {
    return PackageError{PackageError::UnsupportedMethod{std::string(edit.name), entry.method}};
  }
  // The kept headers keep their method field, so the content has to match the method already
  // there.
  if (edit.deflated != nullptr && entry.method != 8)
    velm_base::fatal("save_package: deflated content for a stored entry — lỗi ở người gọi");
  // An unchanged part is an untouched part: its stored bytes are copied, not
  // compressed again.
  if (same_as_stored(archive, entry, edit)) return std::nullopt;
  std::expected<Prepared, PackageError> prepared;
  if (edit.deflated != nullptr) {
    if (edit.deflated->data.size() > kMax32 || edit.deflated->uncompressed_size > kMax32) {
      return save_refused(name, save_refusal::kNewPartTooLarge).error();
    }
    // is_deflated is set although the deflated buffer is empty, because the bytes are in given.
    prepared =
        Prepared{{}, edit.deflated->data, {}, true, edit.deflated->uncompressed_size, edit.deflated->crc};
  } else {
    // Stored entries stay stored and deflated ones are deflated again, for the same reason.
    prepared = prepare(name, edit.data, entry.method == 8);
  }
  if (!prepared) return std::move(prepared.error());

  // A zip64 item in the kept local header would contradict the 32-bit sizes written.
  const ByteReader reader(archive.bytes);
  const std::uint64_t start = entry.local_header_offset;
  // Bytes 26 and 28 of the local header hold the name and extra lengths, and the extra field
  // starts after the 30 fixed bytes and the name.
  auto name_length = reader.u16(start + 26);
  if (!name_length) return std::move(name_length.error());
  auto extra_length = reader.u16(start + 28);
  if (!extra_length) return std::move(extra_length.error());
  auto extra = reader.range(start + 30 + *name_length, *extra_length);
  if (!extra) return std::move(extra.error());
  const ByteReader items(*extra);
  // The condition guarantees the 4 bytes of id and size. An item whose size runs past the field
  // ends the loop, since pos then lies beyond its end.
  for (std::uint64_t pos = 0; pos + 4 <= extra->size();) {
    const std::uint16_t id = *items.u16(pos);
    const std::uint16_t size = *items.u16(pos + 2);
    if (id == 1) return save_refused(name, save_refusal::kLocalHeaderZip64).error();
    pos += 4 + std::uint64_t{size};
  }
  // Set only after every check has passed, because a filled slot is what makes the writer replace
  // the entry.
  slots[*index] = std::move(*prepared);
  return std::nullopt;
}

// Checks one new part and appends it, deflated, to additions. The order of the list is the order
// in which the parts are written.
std::optional<PackageError> prepare_addition(const ZipArchive& archive, const PartEdit& edit,
                                             std::vector<Addition>& additions) {
  const std::string_view name = strip_leading_slash(edit.name);
  // Compared without regard to ASCII case, unlike the lookup for replacements: "Word/A.xml" cannot
  // be added beside "word/a.xml".
  const bool exists = std::any_of(archive.entries.begin(), archive.entries.end(),
                                  [&](const ZipEntry& entry) { return same_part_name(entry.name, name); });
  if (exists) return save_refused(name, save_refusal::kAlreadyInPackage).error();
  // Only the parts accepted so far are in the list, so it is the later of two equal names that is
  // refused.
  const bool repeated = std::any_of(additions.begin(), additions.end(),
                                    [&](const Addition& a) { return same_part_name(a.name, name); });
  if (repeated) return save_refused(name, save_refusal::kAddedTwice).error();
  if (!velm_base::is_valid_utf8(name)) return save_refused(name, save_refusal::kNameNotUtf8).error();
  auto prepared = prepare(name, edit.data, true);
  if (!prepared) return std::move(prepared.error());
  additions.push_back({name, std::move(*prepared)});
  return std::nullopt;
}

// Phase 2: entries the writer cannot carry over without zip64 or at all.
std::optional<PackageError> check_archive(const ZipArchive& archive) {
  const ByteReader reader(archive.bytes);
  for (const ZipEntry& entry : archive.entries) {
    if ((entry.flags & 0x0001) != 0) return save_refused(entry.name, save_refusal::kEncryptedEntry).error();
    if (entry.compressed_size > kMax32 || entry.uncompressed_size > kMax32) {
      return save_refused(entry.name, save_refusal::kEntryTooLarge).error();
    }
    const std::uint64_t record = entry.cd_offset;
    // The raw fields are read again because the entry holds values already resolved from the extra
    // field. A size marked 0xFFFFFFFF but resolved to 100 passes the test above and is refused
    // here; patching such a record would leave its zip64 item in disagreement.
    const auto csize = reader.u32(record + 20);
    const auto usize = reader.u32(record + 24);
    const auto disk = reader.u16(record + 34);
    const auto offset = reader.u32(record + 42);
    if (!csize || !usize || !disk || !offset) return PackageError{PackageError::Truncated{record, 46, 0}};
    if (*csize == 0xFFFFFFFF || *usize == 0xFFFFFFFF || *offset == 0xFFFFFFFF || *disk == 0xFFFF) {
      return save_refused(entry.name, save_refusal::kCentralDirectoryZip64).error();
    }
    // Both signatures are tested because the writer patches copies at fixed positions and must
    // know that they are such records.
    const auto central = reader.u32(record);
    if (!central || *central != kCentralSignature) {
      return save_refused(entry.name, save_refusal::kCentralSignature).error();
    }
    const auto local = reader.u32(entry.local_header_offset);
    if (!local || *local != kLocalSignature)
      return save_refused(entry.name, save_refusal::kLocalSignature).error();
  }
  return std::nullopt;
}

// Positions in the output, all known before the first byte is written. Central records and the end
// record take their offsets from here.
struct Layout {
  std::vector<std::uint64_t> entry_offsets;
  std::vector<std::uint64_t> addition_offsets;
  // Where the first central record starts, after the local entries of the added parts.
  std::uint64_t cd_offset = 0;
  // Covers the kept directory bytes and the added records, but not the added local entries.
  std::uint64_t cd_size = 0;
  std::uint64_t total = 0;
};

// The order segments are written in: the archive's, except that an empty
// central directory standing after the end records (an empty package whose
// directory offset is the file's end) moves before them when parts are added,
// so the added entries and records do not land after the end record.
std::vector<ZipSegment> write_order(const ZipArchive& archive, bool adding) {
  std::vector<ZipSegment> order = archive.segments;
  // Without additions the archive's own order is kept, whatever it is.
  if (!adding) return order;
  const auto end_records = std::find_if(order.begin(), order.end(), [](const ZipSegment& segment) {
    return segment.kind == SegmentKind::EndRecords;
  });
  const auto directory = std::find_if(order.begin(), order.end(), [](const ZipSegment& segment) {
    return segment.kind == SegmentKind::CentralDirectory;
  });
  if (end_records != order.end() && directory != order.end() && directory > end_records) {
    // Turns end records, directory into directory, end records; anything between the two moves
    // back by one place and keeps its order.
    std::rotate(end_records, directory, directory + 1);
  }
  return order;
}

// Walks the segments exactly as the write loop in save_package does, adding up lengths instead of
// copying. A change to what is written for a kind of segment needs the same change here.
std::expected<Layout, PackageError> lay_out(const ZipArchive& archive, std::span<const ZipSegment> order,
                                            const std::vector<std::optional<Prepared>>& slots,
                                            const std::vector<Addition>& additions) {
  Layout layout;
  layout.entry_offsets.assign(archive.entries.size(), 0);
  layout.addition_offsets.assign(additions.size(), 0);
  std::uint64_t running = 0;
  // Adds to the running position and reports false on overflow, leaving the position as it was.
  const auto grow = [&running](std::uint64_t by) {
    const auto next = checked_add(running, by);
    if (next) running = *next;
    return next.has_value();
  };
  for (const ZipSegment& segment : order) {
    const std::uint64_t length = segment.end - segment.start;
    switch (segment.kind) {
      case SegmentKind::Entry: {
        const ZipEntry& entry = archive.entries.at(segment.entry);
        layout.entry_offsets[segment.entry] = running;
        const auto& slot = slots[segment.entry];
        // A replaced entry keeps its local header with name and extra field, takes the new
        // content, and loses any data descriptor. With a 42-byte header, 100 bytes of data and a
        // 16-byte descriptor the old length is 158; new content of 60 bytes makes it 102.
        const std::uint64_t by =
            slot ? (entry.data_start - entry.local_header_offset) + slot->written().size() : length;
        if (!grow(by)) return fail(PackageError::Arithmetic{});
        break;
      }
      case SegmentKind::CentralDirectory: {
        // Added local entries go directly before the directory. At position 1000, a part with a
        // 10-byte name and 200 bytes of content takes 30 + 10 + 200 = 240 bytes, so the directory
        // starts at 1240 and grows by 46 + 10 = 56.
        std::uint64_t cd_size = length;
        for (std::size_t i = 0; i < additions.size(); ++i) {
          layout.addition_offsets[i] = running;
          if (!grow(30 + additions[i].name.size() + additions[i].content.written().size())) {
            return fail(PackageError::Arithmetic{});
          }
          cd_size += 46 + additions[i].name.size();
        }
        layout.cd_offset = running;
        layout.cd_size = cd_size;
        if (!grow(cd_size)) return fail(PackageError::Arithmetic{});
        break;
      }
      case SegmentKind::EndRecords:
      case SegmentKind::Gap:
        if (!grow(length)) return fail(PackageError::Arithmetic{});
        break;
    }
  }
  // Offsets are tested only after the walk, since a central record has 32 bits for them and growth
  // in one entry shifts those after it.
  for (const ZipEntry& entry : archive.entries) {
    if (layout.entry_offsets[entry.index] > kMax32)
      return save_refused(entry.name, save_refusal::kOffsetTooLarge);
  }
  for (std::size_t i = 0; i < additions.size(); ++i) {
    if (layout.addition_offsets[i] > kMax32)
      return save_refused(additions[i].name, save_refusal::kOffsetTooLarge);
  }
  layout.total = running;
  return layout;
}

// Append-only output buffer. Numbers are written byte by byte, low byte first as ZIP requires,
// whatever the byte order of the machine.
class Writer {
 public:
  // Reserves the size computed by lay_out, so a save that keeps to the layout does not reallocate.
  explicit Writer(std::uint64_t size) { out_.reserve(static_cast<std::size_t>(size)); }

  void append(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void u16(std::uint16_t value) {
    out_.push_back(static_cast<std::uint8_t>(value));
    out_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // Copies a kept structure; the returned span lets the caller patch fields in the copy.
  std::span<std::uint8_t> copy(std::span<const std::uint8_t> bytes) {
    // The span points into the buffer, and a later append that reallocates would leave it
    // dangling. Callers finish patching before they append again.
    const std::size_t at = out_.size();
    append(bytes);
    return std::span<std::uint8_t>(out_).subspan(at, bytes.size());
  }
  // Moves the buffer out, so it must be the last use of the writer.
  Bytes take() { return std::move(out_); }
  std::size_t size() const noexcept { return out_.size(); }

 private:
  Bytes out_;
};

std::uint16_t added_flags(std::string_view name) noexcept {
  return needs_utf8_flag(name) ? kUtf8NameFlag : 0;
}

// Writes 30 fixed bytes, the name and the data, the sum lay_out counts for an addition.
void write_added_local_entry(Writer& out, const Addition& addition) {
  const auto data = addition.content.written();
  out.u32(kLocalSignature);
  // Version needed to extract, 2.0, the level for deflate.
  out.u16(20);
  out.u16(added_flags(addition.name));
  // Deflate, matching prepare_addition, which deflates every added part.
  out.u16(8);
  out.u16(0);  // time
  out.u16(kAddedPartDate);
  out.u32(addition.content.crc);
  // The narrowing loses nothing, as prepare refuses content above kMax32 both before and after
  // deflating.
  out.u32(static_cast<std::uint32_t>(data.size()));
  out.u32(static_cast<std::uint32_t>(addition.content.uncompressed_size));
  out.u16(static_cast<std::uint16_t>(addition.name.size()));
  out.u16(0);
  out.append(as_bytes(addition.name));
  out.append(data);
}

// Writes 46 fixed bytes and the name. Flags, method, date, CRC and sizes repeat those of the local
// header, so the two functions have to change together.
void write_added_central_record(Writer& out, const Addition& addition, std::uint64_t local_offset) {
  out.u32(kCentralSignature);
  out.u16(20);  // made by
  out.u16(20);  // needed
  out.u16(added_flags(addition.name));
  out.u16(8);
  out.u16(0);  // time
  out.u16(kAddedPartDate);
  out.u32(addition.content.crc);
  out.u32(static_cast<std::uint32_t>(addition.content.written().size()));
  out.u32(static_cast<std::uint32_t>(addition.content.uncompressed_size));
  out.u16(static_cast<std::uint16_t>(addition.name.size()));
  out.u16(0);  // extra
  out.u16(0);  // comment
  out.u16(0);  // disk number start
  out.u16(0);  // internal attributes
  out.u32(0);  // external attributes
  // Fits in 32 bits because lay_out has refused larger offsets.
  out.u32(static_cast<std::uint32_t>(local_offset));
  out.append(as_bytes(addition.name));
}

// Writes the old local header, patched, followed by the new content. The method, name and extra
// field are kept from the original.
std::optional<PackageError> write_replaced_entry(Writer& out, const ZipArchive& archive,
                                                 const ZipEntry& entry, const Prepared& content) {
  const ByteReader reader(archive.bytes);
  // The range runs up to the data, so it takes in the name and extra field as well as the fixed
  // part.
  auto header = reader.range(entry.local_header_offset, entry.data_start - entry.local_header_offset);
  if (!header) return std::move(header.error());
  const auto data = content.written();
  const auto copy = out.copy(*header);
  // CRC and sizes now stand in the header and no descriptor follows, so the streamed bit must go:
  // 0x0808 becomes 0x0800.
  detail::put_u16(copy, 6, static_cast<std::uint16_t>(entry.flags & ~kStreamedFlag));
  detail::put_u32(copy, 14, content.crc);
  detail::put_u32(copy, 18, static_cast<std::uint32_t>(data.size()));
  detail::put_u32(copy, 22, static_cast<std::uint32_t>(content.uncompressed_size));
  // Comes after the patches, because appending may invalidate the span they are made through.
  out.append(data);
  return std::nullopt;
}

std::optional<PackageError> write_central_directory(Writer& out, const ZipArchive& archive,
                                                    const ZipSegment& segment,
                                                    const std::vector<std::optional<Prepared>>& slots,
                                                    const std::vector<Addition>& additions,
                                                    const Layout& layout) {
  // These come first, at the position lay_out gave them; the directory proper starts behind them.
  for (const Addition& addition : additions) write_added_local_entry(out, addition);
  const ByteReader reader(archive.bytes);
  std::uint64_t records_end = segment.start;
  for (const ZipEntry& entry : archive.entries) {
    // The whole record is copied with its name, extra field and comment; only the fields patched
    // below change.
    auto record = reader.range(entry.cd_offset, entry.cd_end - entry.cd_offset);
    if (!record) return std::move(record.error());
    const auto copy = out.copy(*record);
    // Patched for untouched entries too, since a replacement earlier in the file may have moved
    // them.
    detail::put_u32(copy, 42, static_cast<std::uint32_t>(layout.entry_offsets[entry.index]));
    if (const auto& slot = slots[entry.index]) {
      // These fields must say the same as the local header written by write_replaced_entry.
      detail::put_u16(copy, 8, static_cast<std::uint16_t>(entry.flags & ~kStreamedFlag));
      detail::put_u32(copy, 16, slot->crc);
      detail::put_u32(copy, 20, static_cast<std::uint32_t>(slot->written().size()));
      detail::put_u32(copy, 24, static_cast<std::uint32_t>(slot->uncompressed_size));
    }
    records_end = entry.cd_end;
  }
  // Added records follow the last kept record directly: a reader walks the
  // records back to back, so bytes the directory holds after its records
  // must come after the added ones too.
  for (std::size_t i = 0; i < additions.size(); ++i) {
    write_added_central_record(out, additions[i], layout.addition_offsets[i]);
  }
  // Whatever the directory segment holds after its last record is kept. For a directory without
  // entries records_end is still its start, so the whole segment is copied here.
  if (records_end < segment.end) {
    auto rest = reader.range(records_end, segment.end - records_end);
    if (!rest) return std::move(rest.error());
    out.append(*rest);
  }
  return std::nullopt;
}

std::optional<PackageError> write_end_record(Writer& out, const ZipArchive& archive,
                                             const ZipSegment& segment, std::size_t addition_count,
                                             const Layout& layout) {
  const ByteReader reader(archive.bytes);
  const auto signature = reader.u32(segment.start);
  // In a zip64 package the segment starts with the zip64 end record, whose signature differs, so
  // such packages are refused here.
  if (!signature || *signature != kEndSignature || segment.end - segment.start < 22) {
    return save_refused(kEndRecordEntryText, save_refusal::kZip64EndRecord).error();
  }
  if (layout.cd_size > kMax32 || layout.cd_offset > kMax32) {
    return save_refused(kEndRecordEntryText, save_refusal::kCentralDirectoryTooLarge).error();
  }
  auto bytes = reader.range(segment.start, segment.end - segment.start);
  if (!bytes) return std::move(bytes.error());
  // The copy runs to the end of the segment and so includes the archive comment and any bytes
  // after it.
  const auto copy = out.copy(*bytes);
  if (addition_count > 0) {
    // The count stands twice, at byte 8 for this disk and at byte 10 for the whole archive. Each
    // is raised from its own old value: 5 entries and 2 additions give 7.
    for (const std::size_t field : {std::size_t{8}, std::size_t{10}}) {
      const std::uint32_t count =
          static_cast<std::uint32_t>(copy[field] | (copy[field + 1] << 8)) + addition_count;
      if (count > 0xFFFF) return PackageError{PackageError::Arithmetic{}};
      detail::put_u16(copy, field, static_cast<std::uint16_t>(count));
    }
  }
  // Size and offset are patched in every save, as replacements alone can change the offset.
  detail::put_u32(copy, 12, static_cast<std::uint32_t>(layout.cd_size));
  detail::put_u32(copy, 16, static_cast<std::uint32_t>(layout.cd_offset));
  return std::nullopt;
}

// Segments of an archive built elsewhere than `open_zip` are checked before use.
bool segments_tile(const ZipArchive& archive) noexcept {
  // The segments must start at 0, follow each other without hole or overlap, and end at the last
  // byte.
  std::uint64_t previous = 0;
  for (const ZipSegment& segment : archive.segments) {
    if (segment.start != previous || segment.end < segment.start) return false;
    if (segment.kind == SegmentKind::Entry && segment.entry >= archive.entries.size()) return false;
    previous = segment.end;
  }
  for (const ZipEntry& entry : archive.entries) {
    // Central records need their 46 fixed bytes and local headers their 30, because the writer
    // patches at fixed positions inside the copies. The order tests come first so that the
    // unsigned differences cannot wrap.
    if (entry.cd_end < entry.cd_offset || entry.cd_end - entry.cd_offset < 46) return false;
    if (entry.data_start < entry.local_header_offset || entry.data_start - entry.local_header_offset < 30) {
      return false;
    }
  }
  return previous == archive.bytes.size();
}

}  // namespace

std::expected<Bytes, PackageError> save_package(const ZipArchive& archive,
                                                std::span<const PartEdit> replacements,
                                                std::span<const PartEdit> additions) {
  return save_package(archive, replacements, {}, additions);
}

std::expected<Bytes, PackageError> save_package(const ZipArchive& archive,
                                                std::span<const PartEdit> replacements,
                                                std::span<const DeflatedEdit> deflated_replacements,
                                                std::span<const PartEdit> additions) {
  // Comes before everything else, as the code below subtracts segment bounds and uses
  // segment.entry as an index.
  if (!segments_tile(archive)) return fail(PackageError::Arithmetic{});

  // One slot for each entry, at the same index; an empty one means the entry is copied.
  std::vector<std::optional<Prepared>> slots(archive.entries.size());
  std::vector<bool> named(archive.entries.size(), false);
  for (const PartEdit& edit : replacements) {
    if (auto error = prepare_replacement(archive, Replacement{edit.name, edit.data, nullptr}, slots, named)) {
      return std::unexpected(std::move(*error));
    }
  }
  // Both kinds of replacement go through the same checks and fill the same slots.
  for (const DeflatedEdit& edit : deflated_replacements) {
    if (edit.part == nullptr)
      velm_base::fatal("save_package: a deflated replacement without content — lỗi ở người gọi");
    if (auto error = prepare_replacement(archive, Replacement{edit.name, {}, edit.part}, slots, named)) {
      return std::unexpected(std::move(*error));
    }
  }
  std::vector<Addition> added;
  added.reserve(additions.size());
  for (const PartEdit& edit : additions) {
    if (auto error = prepare_addition(archive, edit, added)) return std::unexpected(std::move(*error));
  }

  // Counted after the edits are accepted; replacements do not change the number of entries.
  if (archive.entries.size() + added.size() > kMaxEntries) {
    return save_refused(kEndRecordEntryText, save_refusal::kTooManyEntries);
  }
  if (auto error = check_archive(archive)) return std::unexpected(std::move(*error));
  // Layout and writing use this same order; with two different ones the offsets would not match
  // the bytes.
  const std::vector<ZipSegment> order = write_order(archive, !added.empty());
  VELM_OPC_TRY(layout, lay_out(archive, order, slots, added));

  Writer out(layout.total);
  const ByteReader reader(archive.bytes);
  for (const ZipSegment& segment : order) {
    std::optional<PackageError> error;
    switch (segment.kind) {
      case SegmentKind::Entry:
        // The break leaves the switch. An entry without new content falls through and is copied as
        // it stands, with its header and any descriptor.
        if (const auto& slot = slots[segment.entry]) {
          error = write_replaced_entry(out, archive, archive.entries[segment.entry], *slot);
          break;
        }
        [[fallthrough]];
      case SegmentKind::Gap: {
        auto bytes = reader.range(segment.start, segment.end - segment.start);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        out.append(*bytes);
        break;
      }
      case SegmentKind::CentralDirectory:
        error = write_central_directory(out, archive, segment, slots, added, layout);
        break;
      case SegmentKind::EndRecords:
        error = write_end_record(out, archive, segment, added.size(), layout);
        break;
    }
    if (error) return std::unexpected(std::move(*error));
  }
  // If any step wrote more or fewer bytes than lay_out counted, the offsets already written would
  // be wrong, so an error is returned instead of the bytes.
  if (out.size() != layout.total) return fail(PackageError::Arithmetic{});
  return out.take();
}

}  // namespace velm_opc
