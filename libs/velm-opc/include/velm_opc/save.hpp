#pragma once
// One save pass: new package bytes from an opened archive with some parts
// replaced and some added. Everything untouched is copied byte for byte; what
// would need zip64 structures is refused, never written.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "velm_opc/error.hpp"
#include "velm_opc/raw.hpp"

namespace velm_opc {

// One named part with its new content, borrowed for the call. One leading "/"
// of the name is ignored; the list it is passed in decides replace or add.
struct PartEdit {
  std::string_view name;
  std::span<const std::uint8_t> data;
};

// Reason texts of `PackageError::SaveRefused`.
namespace save_refusal {
inline constexpr std::string_view kReplacedTwice = "part được nêu hai lần trong một lượt lưu";
inline constexpr std::string_view kDuplicateEntryName = "zip_of có HAI entry trùng tên";
inline constexpr std::string_view kNewPartTooLarge = "part mới vượt 4 GiB — cần zip64";
inline constexpr std::string_view kLocalHeaderZip64 = "local header có extra field zip64";
inline constexpr std::string_view kAlreadyInPackage = "part đã có trong gói — dùng repl để thay, không add";
inline constexpr std::string_view kAddedTwice = "part mới được nêu hai lần trong một lượt lưu";
inline constexpr std::string_view kTooManyEntries = "tong so entry vuot gioi han khong-zip64";
inline constexpr std::string_view kEncryptedEntry = "entry mã hoá";
inline constexpr std::string_view kEntryTooLarge = "entry ≥ 4 GiB — cần zip64";
inline constexpr std::string_view kCentralDirectoryZip64 = "central directory dùng zip64";
inline constexpr std::string_view kCentralSignature = "chữ ký central directory sai";
inline constexpr std::string_view kLocalSignature = "chữ ký local header sai";
inline constexpr std::string_view kOffsetTooLarge = "offset mới vượt 4 GiB";
inline constexpr std::string_view kZip64EndRecord = "zip_of dùng zip64 EOCD";
inline constexpr std::string_view kCentralDirectoryTooLarge = "central directory vượt 4 GiB";
// A new part's name must be text: it is written with the UTF-8 flag.
inline constexpr std::string_view kNameNotUtf8 = "tên part mới không phải UTF-8 hợp lệ";
}  // namespace save_refusal

// Entry text of refusals that concern the whole archive.
inline constexpr std::string_view kEndRecordEntryText = "[EOCD]";

// New package bytes, or the first refusal; the archive is never changed.
// With no edits the result equals the archive's bytes. A replacement whose
// content equals the part's (size, CRC-32 and bytes) leaves the part
// untouched: its stored bytes are copied as they are.
std::expected<Bytes, PackageError> save_package(const ZipArchive& archive,
                                                std::span<const PartEdit> replacements,
                                                std::span<const PartEdit> additions);

}  // namespace velm_opc
