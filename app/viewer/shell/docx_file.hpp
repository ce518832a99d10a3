#pragma once
// A .docx file read for display without a window: the main document part,
// the parts layout reads beside it, and the media by relationship id.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>

#include "viewer/layout/hf_space.hpp"
#include "viewer/layout/layout_context.hpp"

namespace viewer::shell {

// A package file larger than this is refused before it is read.
inline constexpr std::uint64_t kMaxDocxFileBytes = 1ULL << 30;

struct DocxFile {
  // The package the parts came from (saving and recovery copies write
  // against it) and its main part's name.
  std::shared_ptr<const velm_opc::ZipArchive> package;
  std::string main_part_name;
  std::string document;  // the main document part
  std::optional<std::string> styles;
  std::optional<std::string> numbering;
  std::optional<std::string> settings;
  std::optional<std::string> theme;
  std::optional<std::string> footnotes;
  layout::LayoutParts parts;  // headers, footers and media

  layout::ContextPartBytes context_parts() const;
  std::optional<std::string_view> footnotes_view() const;
};

enum class DocxLoadErrorKind : std::uint8_t { Io, TooLarge, Package, NoMainPart };

struct DocxLoadError {
  DocxLoadErrorKind kind = DocxLoadErrorKind::Io;
  std::string path;
  std::string detail;
  // What the package reader refused, for `Package` and `NoMainPart`.
  std::optional<velm_opc::PackageErrorKind> package_kind;
};

// One sentence naming the file and what went wrong.
std::string display(const DocxLoadError& error);

std::expected<DocxFile, DocxLoadError> load_docx_file(const std::filesystem::path& path);

}  // namespace viewer::shell
