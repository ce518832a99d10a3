#pragma once
// A .docx file read for display without a window: the main document part,
// the parts layout reads beside it, and the media by relationship id.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "viewer/layout/hf_space.hpp"
#include "viewer/layout/layout_context.hpp"

namespace viewer::lib {

// A package file larger than this is refused before it is read.
inline constexpr std::uint64_t kMaxDocxFileBytes = 1ULL << 30;

struct DocxFile {
  std::string document;  // the main document part
  std::optional<std::string> styles;
  std::optional<std::string> numbering;
  std::optional<std::string> settings;
  std::optional<std::string> theme;
  std::optional<std::string> footnotes;
  std::optional<std::string> font_table;
  layout::LayoutParts parts;  // headers, footers and media

  layout::ContextPartBytes context_parts() const;
  std::optional<std::string_view> footnotes_view() const;
};

enum class DocxLoadErrorKind : std::uint8_t { Io, TooLarge, Package, NoMainPart };

struct DocxLoadError {
  DocxLoadErrorKind kind = DocxLoadErrorKind::Io;
  std::string path;
  std::string detail;
};

// One sentence naming the file and what went wrong.
std::string display(const DocxLoadError& error);

std::expected<DocxFile, DocxLoadError> load_docx_file(const std::filesystem::path& path);

}  // namespace viewer::lib
