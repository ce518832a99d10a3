#pragma once
// The package library's view of the shared zip builder: its entries and
// options, and the byte helpers its tests read archives back with.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <velm_test_support/zip_builder.hpp>

#include "velm_opc/raw.hpp"

namespace velm_opc {
// Failed expectations show the error's debug form.
inline void PrintTo(const PackageError& error, std::ostream* os) { *os << debug_text(error); }
}  // namespace velm_opc

namespace velm_opc::testing {

using velm_test_support::build_zip;
using velm_test_support::BuildEntry;
using velm_test_support::BuildOptions;
using velm_test_support::ByteSink;
using velm_test_support::crc_of;
using velm_test_support::Descriptor;
using velm_test_support::raw_deflate;

inline Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string to_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline std::uint16_t le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace velm_opc::testing
