/*
 * Loads a .docx whole into memory: the file's bytes are opened as a zip, the package relationships
 * name the main part, and that part's own relationships lead to the styles, headers, footers,
 * pictures and other side parts. A failure up to and including the main part ends the load with a
 * `DocxLoadError`; a side part that cannot be read is left out and the load still succeeds.
 * `DocxFile` owns the texts, and its view methods point into them, so a view must not outlive the
 * object or a change to the string behind it.
 */
#include "viewer/shell/docx_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include <fmt/format.h>
#include <velm_opc/error.hpp>
#include <velm_opc/package.hpp>
#include <velm_opc/raw.hpp>

namespace viewer::shell {

namespace {

// Compares the last segment of the relationship type, whatever namespace stands before it: a type
// ending in "/header" is a "header", one ending in "/subheader" is not. The strict size test comes
// first so that the index of the character before the segment cannot wrap below zero.
bool rel_is(const velm_opc::Relationship& rel, std::string_view kind) {
  return rel.rel_type.size() > kind.size() && rel.rel_type.ends_with(kind) &&
         rel.rel_type[rel.rel_type.size() - kind.size() - 1] == '/';
}

std::optional<std::string> text_part(const velm_opc::ZipArchive& archive, const std::string& name) {
  auto bytes = velm_opc::read_part(archive, name);
  if (!bytes) return std::nullopt;
  return std::string(velm_opc::as_text(*bytes));
}

std::expected<velm_opc::Bytes, DocxLoadError> read_file(const std::filesystem::path& path) {
  const std::string shown = path.string();
  std::error_code error;
  // False has two causes: `error` is set when the status could not be read, and stays empty for a
  // path that exists but is something else, such as a folder, which then gets its own wording.
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::unexpected(DocxLoadError{DocxLoadErrorKind::Io, shown,
                                         error ? error.message() : std::string("not a regular file")});
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::unexpected(DocxLoadError{DocxLoadErrorKind::Io, shown, error.message()});
  // Checked before the buffer is sized, so an oversized file costs no memory; exactly 1073741824
  // bytes still passes.
  if (size > kMaxDocxFileBytes) {
    return std::unexpected(DocxLoadError{DocxLoadErrorKind::TooLarge, shown,
                                         fmt::format("{} bytes, at most {}", size, kMaxDocxFileBytes)});
  }
  std::ifstream in(path, std::ios::binary);
  velm_opc::Bytes bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    // Memory that cannot be had refuses this file; the program goes on.
    return std::unexpected(DocxLoadError{DocxLoadErrorKind::TooLarge, shown,
                                         fmt::format("{} bytes could not be allocated", size)});
  }
  // A file that failed to open, or that shrank since its size was taken, leaves the stream in a
  // failed state and is refused here. Bytes added since then are not read.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return std::unexpected(DocxLoadError{DocxLoadErrorKind::Io, shown, std::strerror(errno)});
  }
  return bytes;
}

// The relationships part of `part_name`, and the folder its targets start from.
std::pair<std::string, std::string> rels_of(const std::string& part_name) {
  // "word/document.xml" gives "word/_rels/document.xml.rels" and "word/"; a name without a slash,
  // "document.xml", gives "_rels/document.xml.rels" and an empty folder.
  const std::size_t slash = part_name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : part_name.substr(0, slash + 1);
  return {fmt::format("{}_rels/{}.rels", folder,
                      slash == std::string::npos ? part_name : part_name.substr(slash + 1)),
          folder};
}

// The pictures a part names by its own relationship ids (a header's logo is
// not under the main document's ids); none when it names none.
layout::SharedMediaMap part_media(const velm_opc::ZipArchive& archive, const std::string& part_name) {
  const auto [rels_name, folder] = rels_of(part_name);
  const auto rels = velm_opc::read_relationships(archive, rels_name);
  if (!rels) return nullptr;
  auto media = std::make_shared<layout::MediaMap>();
  for (const velm_opc::Relationship& rel : *rels) {
    if (rel.external || !rel_is(rel, "image")) continue;
    // A picture that cannot be read is skipped, and its id simply has no entry.
    if (auto data = velm_opc::read_part(archive, velm_opc::join_part_name(folder, rel.target))) {
      media->emplace(rel.id, std::make_shared<const std::vector<std::uint8_t>>(std::move(*data)));
    }
  }
  if (media->empty()) return nullptr;
  return media;
}

}  // namespace

layout::ContextPartBytes DocxFile::context_parts() const {
  // The result is filled by position as styles, theme, numbering, settings, which is not the order
  // of the fields in `DocxFile`; swapping two would compile and hand layout the wrong part.
  const auto view = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  return {view(styles), view(theme), view(numbering), view(settings)};
}

std::optional<std::string_view> DocxFile::footnotes_view() const {
  return footnotes ? std::optional<std::string_view>(*footnotes) : std::nullopt;
}

std::string display(const DocxLoadError& error) {
  switch (error.kind) {
    case DocxLoadErrorKind::Io:
      return fmt::format("io: {}: {}", error.path, error.detail);
    case DocxLoadErrorKind::TooLarge:
      return fmt::format("{}: file too large ({})", error.path, error.detail);
    case DocxLoadErrorKind::Package:
      return fmt::format("package: {}: {}", error.path, error.detail);
    case DocxLoadErrorKind::NoMainPart:
      return fmt::format("package: {}: no main document part ({})", error.path, error.detail);
  }
  // Reached only by a value outside the enumerators.
  return error.detail;
}

std::expected<DocxFile, DocxLoadError> load_docx_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return std::unexpected(bytes.error());
  auto archive = velm_opc::open_zip(std::move(*bytes));
  if (!archive) {
    return std::unexpected(DocxLoadError{DocxLoadErrorKind::Package, path.string(),
                                         velm_opc::display(archive.error()), archive.error().kind()});
  }
  // Kept when the package relationships cannot be read or name no internal main document;
  // otherwise the first match replaces it.
  std::string main_name = "word/document.xml";
  if (const auto rels = velm_opc::read_relationships(*archive, "_rels/.rels")) {
    for (const velm_opc::Relationship& rel : *rels) {
      if (!rel.external && rel_is(rel, "officeDocument")) {
        main_name = velm_opc::join_part_name("", rel.target);
        break;
      }
    }
  }
  DocxFile file;
  auto main = velm_opc::read_part(*archive, main_name);
  if (!main) {
    return std::unexpected(DocxLoadError{DocxLoadErrorKind::NoMainPart, path.string(),
                                         velm_opc::display(main.error()), main.error().kind()});
  }
  file.main_part_name = main_name;
  file.document = std::string(velm_opc::as_text(*main));
  const auto [rels_name, folder] = rels_of(main_name);
  auto media = std::make_shared<layout::MediaMap>();
  // Without readable relationships the document still loads, with its main text alone.
  if (const auto rels = velm_opc::read_relationships(*archive, rels_name)) {
    for (const velm_opc::Relationship& rel : *rels) {
      // An external target lies outside the package, so there is no part to read for it.
      if (rel.external) continue;
      const std::string name = velm_opc::join_part_name(folder, rel.target);
      if (rel_is(rel, "styles")) {
        file.styles = text_part(*archive, name);
      } else if (rel_is(rel, "numbering")) {
        file.numbering = text_part(*archive, name);
      } else if (rel_is(rel, "settings")) {
        file.settings = text_part(*archive, name);
      } else if (rel_is(rel, "theme")) {
        file.theme = text_part(*archive, name);
      } else if (rel_is(rel, "footnotes")) {
        file.footnotes = text_part(*archive, name);
      } else if (rel_is(rel, "header") || rel_is(rel, "footer")) {
        // Each relationship makes its own entry under its own id, in the order of the
        // relationships. The pictures come from the header's or footer's own relationships,
        // because the same id can mean another picture in the main part.
        if (auto text = text_part(*archive, name)) {
          auto& list = rel_is(rel, "header") ? file.parts.headers : file.parts.footers;
          list.push_back({name,
                          {rel.id},
                          std::make_shared<const std::string>(std::move(*text)),
                          part_media(*archive, name)});
        }
      } else if (rel_is(rel, "image")) {
        if (auto data = velm_opc::read_part(*archive, name)) {
          media->emplace(rel.id, std::make_shared<const std::vector<std::uint8_t>>(std::move(*data)));
        }
      }
    }
  }
  // Set even when no picture was found, so the main part's map is never null here, unlike the one
  // `part_media` returns.
  file.parts.media = std::move(media);
  // Has to stay last: the reads above go through `archive`, which is moved from here.
  file.package = std::make_shared<const velm_opc::ZipArchive>(std::move(*archive));
  return file;
}

}  // namespace viewer::shell
