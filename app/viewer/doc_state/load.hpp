#pragma once
// A .docx package read for display: the main part, the optional parts found
// by their fixed names, the header and footer parts with the relationship
// ids that reach them, and the pictures by relationship id. Only a package
// that does not open or lacks a readable main part fails; everything else
// degrades, with a warning line where something was cut.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include <velm_dml/theme.hpp>
#include <velm_doc/doc.hpp>
#include <velm_numbering/state.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>
#include <velm_wml/font_table_part.hpp>
#include <velm_wml/footnotes.hpp>
#include <velm_wml/header_footer.hpp>
#include <velm_wml/numbering.hpp>
#include <velm_wml/settings_part.hpp>
#include <velm_wml/styles_part.hpp>

#include "velm_layout/hf_space.hpp"
#include "velm_layout/layout_context.hpp"

namespace viewer::doc_state {

using SharedBytes = std::shared_ptr<const std::string>;

// The main part's name where no relationship names another.
inline constexpr std::string_view kMainPart = "word/document.xml";

// One header or footer part.
struct HfPart {
  std::string path;              // the part name inside the package
  std::vector<std::string> ids;  // relationship ids of the main part that reach it, in order
  SharedBytes text;              // not checked for UTF-8 here
  // The part's own pictures by its own relationship ids (a logo in a
  // header is not reached through the main part); none when it has none.
  velm_layout::SharedMediaMap media;
  // The part as the model read `text`, which layout takes; read again
  // wherever `text` is replaced.
  velm_wml::SharedHeaderFooter model;
};

struct LoadedDocx {
  std::string main_part;  // the main part's name inside the package
  std::string document;
  std::vector<HfPart> headers;  // one per distinct part, in order of first reference
  std::vector<HfPart> footers;
  velm_layout::SharedMediaMap media;  // pictures of the main part by relationship id
  velm_opc::ZipArchive package;
  std::optional<std::string> styles;
  std::optional<std::string> theme;
  std::optional<std::string> numbering;
  std::optional<std::string> footnotes;
  // The styles, theme, footnotes, settings, font table and numbering parts
  // as they were read, once, where the package was loaded: the editor and
  // layout share them. A settings part that did not read is none, a font
  // table that did not read empty, a numbering part that did not read two
  // empty views.
  std::optional<velm_wml::WmlStylesRead> styles_read;
  std::optional<velm_dml::ThemePart> theme_read;
  velm_wml::SharedFootnotes footnotes_read;
  std::optional<velm_wml::WmlSettings> settings_read;
  std::optional<velm_wml::FontTable> font_table_read;
  std::optional<velm_numbering::NumberingViews> numbering_read;
  // The numbering part read into its model (none when it did not read):
  // layout's views are made from it and the editor is given a copy.
  std::optional<velm_wml::WmlNumberingPart> numbering_model;
  // The warning lines printed while loading, in order, without line breaks.
  std::vector<std::string> warnings;

  // What layout is given beside the main part (borrowing from this record).
  velm_layout::ContextParts context_parts() const;
  velm_layout::FootnotesPart footnotes_part() const;
  velm_layout::LayoutParts layout_parts() const;
};

// The header and footer lists and pictures as layout takes them.
velm_layout::LayoutParts layout_parts_of(const std::vector<HfPart>& headers,
                                         const std::vector<HfPart>& footers,
                                         const velm_layout::SharedMediaMap& media);

struct DocxLoadError {
  std::variant<velm_opc::PackageError, std::error_code> error;  // Opc, Read
  bool is_read() const noexcept { return error.index() == 1; }
};
// "opc: {}" around the package error's text, or "cannot read the file: {}".
std::string display(const DocxLoadError& error);

// Caps on what one load keeps; past each, one warning and the rest dropped.
inline constexpr std::size_t kMaxHfRelationships = 64;
inline constexpr std::size_t kMaxImageIds = 1024;
inline constexpr std::uint64_t kImageByteBudget = 268435456;  // 256 MiB
// Header, footer and optional parts share this budget besides their caps,
// so that a package of many large parts cannot take unbounded memory.
inline constexpr std::uint64_t kPartByteBudget = 268435456;  // 256 MiB

struct LoadLimits {
  std::uint64_t image_bytes = kImageByteBudget;
  std::uint64_t part_bytes = kPartByteBudget;
};

std::expected<LoadedDocx, DocxLoadError> load_docx_for_view(velm_opc::Bytes bytes,
                                                            const LoadLimits& limits = {});
// A package file's whole bytes.
std::expected<velm_opc::Bytes, std::error_code> read_package_bytes(const std::filesystem::path& path);

// A package file larger than this is refused before it is read.
inline constexpr std::uint64_t kMaxPackageFileBytes = 1ULL << 30;

struct PackageFileError {
  bool too_large = false;  // past the cap, or its memory could not be had
  std::string detail;      // what went wrong, without the path
};
// A file opened by a person: its whole bytes, refused before reading when it
// is not a regular file, is larger than the cap or its memory cannot be had,
// so that a huge file never ends the program.
std::expected<velm_opc::Bytes, PackageFileError> read_package_file(const std::filesystem::path& path);
std::expected<LoadedDocx, DocxLoadError> load_docx_file(const std::filesystem::path& path);

// The editable document built from a load; none when the main part does not
// build (the document is then shown for reading only).
std::optional<velm_doc::Doc> doc_from_loaded(const LoadedDocx& loaded);

// A text from the package written on a warning line: control bytes escaped
// so that a crafted name cannot forge or hide lines.
std::string warning_safe(std::string_view text);

// The relationships part of a part: "word/_rels/document.xml.rels" for
// "word/document.xml".
std::string relationships_part_of(std::string_view part);

}  // namespace viewer::doc_state
