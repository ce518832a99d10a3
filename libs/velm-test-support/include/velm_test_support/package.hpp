#pragma once
// Packages opened through the package library, for the tests of the
// libraries above it. Header-only, so the support library itself stays apart
// from the package library (the tree's tests read zip entries with
// libarchive); a test that includes it links velm-opc.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <velm_opc/raw.hpp>

#include "velm_test_support/files.hpp"

namespace velm_test_support {

// The package of a file, or none when it does not open as one.
inline std::optional<velm_opc::ZipArchive> open_package(const std::filesystem::path& file) {
  const std::string bytes = read_file(file);
  auto archive = velm_opc::open_zip(velm_opc::Bytes(bytes.begin(), bytes.end()));
  if (!archive) return std::nullopt;
  return std::move(*archive);
}

// A part's text, or none when the package lacks it or it does not read.
inline std::optional<std::string> package_part_text(const velm_opc::ZipArchive& archive,
                                                    std::string_view name) {
  const auto part = velm_opc::read_part(archive, name);
  if (!part) return std::nullopt;
  return std::string(velm_opc::as_text(*part));
}

}  // namespace velm_test_support
