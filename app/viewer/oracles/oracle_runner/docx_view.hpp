#pragma once
// A .docx package loaded for display, as the verification modes read it: the
// main part, the parts layout reads beside it, each header and footer part
// once with every relationship id that names it, and the media.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>

#include "viewer/layout/hf_space.hpp"
#include "viewer/layout/layout_context.hpp"

namespace viewer::oracles {

// Header and footer relationships followed at most; more are ignored.
inline constexpr std::size_t kMaxHeaderFooterRelationships = 64;

struct DocxView {
  std::string document;  // the main part's bytes
  std::optional<std::string> styles;
  std::optional<std::string> numbering;
  std::optional<std::string> settings;
  std::optional<std::string> theme;
  std::optional<std::string> footnotes;
  layout::LayoutParts parts;  // headers and footers (one entry per distinct part), media

  layout::ContextPartBytes context_parts() const;
  std::optional<std::string_view> footnotes_view() const;
};

// A corpus file's whole bytes; none when it cannot be read.
std::optional<velm_opc::Bytes> read_file_bytes(const std::filesystem::path& file);

// The bytes are consumed; a `PackageError` when they are not a package or
// the main part cannot be read.
std::expected<DocxView, velm_opc::PackageError> load_docx_for_view(velm_opc::Bytes bytes);

}  // namespace viewer::oracles
