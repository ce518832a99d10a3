#pragma once
// Opening a zip package held whole in memory: strict structure checks, the
// entry list, checked reads of one entry, and an account of every byte of the
// file as segments so that a save can copy what it does not touch.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velm_opc/error.hpp"

namespace velm_opc {

using Bytes = std::vector<std::uint8_t>;

// Bytes seen as characters, for parsers that take text.
inline std::string_view as_text(std::span<const std::uint8_t> bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline std::span<const std::uint8_t> as_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Output cap of one inflated entry: twice its declared size, never below
// 16 MiB nor above 256 MiB.
inline constexpr std::uint64_t kInflateFloor = 16777216;
inline constexpr std::uint64_t kInflateCeiling = 268435456;
// The declared uncompressed sizes of all entries of one package together; what
// every successful read of the package can hand out at most.
inline constexpr std::uint64_t kPackageUncompressedLimit = 1073741824;

// One central-directory record. Offsets are byte positions in the archive's bytes.
struct ZipEntry {
  std::string name;  // raw name bytes: no character-set check, no normalisation
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
  std::uint64_t entry_end = 0;   // data_end, or the end of a recognised data descriptor
  std::uint64_t data_start = 0;  // after the local header, its name and extra field
  std::uint64_t data_end = 0;    // data_start + compressed_size
  std::uint64_t cd_offset = 0;   // this record in the central directory
  std::uint64_t cd_end = 0;      // after its name, extra field and comment
  std::size_t index = 0;         // position in `ZipArchive::entries`
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
};

enum class SegmentKind : std::uint8_t { Entry, CentralDirectory, EndRecords, Gap };

struct ZipSegment {
  SegmentKind kind = SegmentKind::Gap;
  std::size_t entry = 0;  // the entry's index when `kind` is Entry
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // exclusive
  bool operator==(const ZipSegment&) const = default;
};

// An opened package. Built once by `open_zip`, read-only afterwards.
struct ZipArchive {
  Bytes bytes;                       // the whole file, as passed to `open_zip`
  std::vector<ZipEntry> entries;     // central-directory order
  std::vector<ZipSegment> segments;  // sorted, contiguous, covering 0..bytes.size()
};

// Takes the file's bytes over; on failure they are released.
std::expected<ZipArchive, PackageError> open_zip(Bytes bytes);

// The uncompressed content of entry `index` (stored or deflated), its size and
// CRC-32 checked. An index past the entries stops the program.
std::expected<Bytes, PackageError> read_entry(const ZipArchive& archive, std::size_t index);

// The same content as text, inflated straight into its final buffer.
std::expected<std::string, PackageError> read_entry_text(const ZipArchive& archive, std::size_t index);

// The content of a stored (not deflated) entry where it lies in the file's
// bytes, its size and CRC-32 checked; none for a deflated entry or one that
// fails a check (`read_entry` names what is wrong). Valid while the archive
// lives.
std::optional<std::string_view> stored_entry_text(const ZipArchive& archive, std::size_t index);
// The same without the CRC-32, for an entry read and checked before (the
// archive's bytes never change).
std::optional<std::string_view> checked_stored_entry_text(const ZipArchive& archive, std::size_t index);

// One entry's content a piece at a time, for a reader that never holds it
// whole. Any failure (an unknown method, a broken stream, more or fewer bytes
// than declared, another CRC-32) is only reported as such: `read_entry`
// names it.
class EntryStream {
 public:
  // None when the entry's method is neither stored nor deflate, or its data
  // lies outside the file. An index past the entries stops the program.
  static std::optional<EntryStream> open(const ZipArchive& archive, std::size_t index);
  EntryStream(EntryStream&&) noexcept;
  EntryStream& operator=(EntryStream&&) noexcept;
  ~EntryStream();

  // Fills `out` with the next bytes; how many were written, short only at
  // the end (0 once everything was read). None on any failure; the size and
  // checksum are checked when the end is reached.
  std::optional<std::size_t> read(std::span<char> out);
  [[nodiscard]] bool finished() const noexcept;
  [[nodiscard]] std::uint64_t declared_size() const noexcept;

 private:
  struct State;
  explicit EntryStream(std::unique_ptr<State> state) noexcept;
  std::unique_ptr<State> state_;
};

// The first entry whose name equals `name` (one leading "/" ignored) byte for byte.
std::optional<std::size_t> find_entry(const ZipArchive& archive, std::string_view name) noexcept;

// `read_entry` of `find_entry`; `PartNotFound` carries the name exactly as passed.
std::expected<Bytes, PackageError> read_part(const ZipArchive& archive, std::string_view name);
// The same as text, inflated straight into its final buffer.
std::expected<std::string, PackageError> read_part_text(const ZipArchive& archive, std::string_view name);

bool has_part(const ZipArchive& archive, std::string_view name) noexcept;

// The bytes of every segment in order: for an opened archive, the file itself.
Bytes concat_segments(const ZipArchive& archive);

// The zip format's CRC-32 (reflected 0xEDB88320, initial and final inversion).
std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes) noexcept;

// Entry names as text: UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string entry_text(std::string_view name);

// The name with one leading "/" removed.
std::string_view strip_leading_slash(std::string_view name) noexcept;

}  // namespace velm_opc
