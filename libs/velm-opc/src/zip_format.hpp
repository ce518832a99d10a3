#pragma once
// Record signatures and fixed sizes of the zip format, shared by the reader
// and the writer.

#include <cstdint>

namespace velm_opc {

inline constexpr std::uint32_t kLocalSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kDescriptorSignature = 0x08074b50;

inline constexpr std::uint64_t kEndRecordSize = 22;
inline constexpr std::uint64_t kCentralRecordSize = 46;
inline constexpr std::uint64_t kLocalHeaderSize = 30;

}  // namespace velm_opc
