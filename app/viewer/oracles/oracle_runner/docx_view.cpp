/*
 * Turns the bytes of a .docx package into the texts and media that layout reads. The loader finds
 * the main part through the package's relationships, then walks that part's own relationships once
 * and sorts each target by its type into a DocxView. Headers and footers also bring the images of
 * their own rels part, because relationship ids count only within the part that declares them. A
 * package that does not open or a main part that cannot be read is an error, while a side part
 * that cannot be read just stays absent.
 */
#include "viewer/oracles/oracle_runner/docx_view.hpp"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <velm_opc/package.hpp>

namespace viewer::oracles {

namespace {

// Whether a relationship type ends in "/" + kind (any namespace spelling).
bool rel_is(const velm_opc::Relationship& rel, std::string_view kind) {
  // The strict size test keeps the index of the character before the kind from wrapping below
  // zero. The slash test refuses longer last words: for "header", ".../header" matches and
  // ".../firstheader" does not.
  return rel.rel_type.size() > kind.size() && rel.rel_type.ends_with(kind) &&
         rel.rel_type[rel.rel_type.size() - kind.size() - 1] == '/';
}

std::optional<std::string> text_part(const velm_opc::ZipArchive& archive, const std::string& name) {
  auto bytes = velm_opc::read_part(archive, name);
  if (!bytes) return std::nullopt;
  return std::string(velm_opc::as_text(*bytes));
}

// The folder a part's relationship targets start from, and its rels part.
std::pair<std::string, std::string> rels_of(const std::string& part_name) {
  // "word/document.xml" gives the folder "word/" and the rels part "word/_rels/document.xml.rels";
  // a name without a slash gives an empty folder, so "a.xml" leads to "_rels/a.xml.rels".
  const std::size_t slash = part_name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : part_name.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? part_name : part_name.substr(slash + 1);
  return {folder, fmt::format("{}_rels/{}.rels", folder, file)};
}

// Null means that the rels part could not be read; an empty map means that it names no internal
// image that can be read.
layout::SharedMediaMap images_of(const velm_opc::ZipArchive& archive, const std::string& part_name) {
  const auto [folder, rels_name] = rels_of(part_name);
  const auto rels = velm_opc::read_relationships(archive, rels_name);
  if (!rels) return nullptr;
  auto media = std::make_shared<layout::MediaMap>();
  for (const velm_opc::Relationship& rel : *rels) {
    if (rel.external || !rel_is(rel, "image")) continue;
    if (auto data = velm_opc::read_part(archive, velm_opc::join_part_name(folder, rel.target))) {
      media->emplace(rel.id, std::make_shared<const std::vector<std::uint8_t>>(std::move(*data)));
    }
  }
  return media;
}

// Adds a relationship to the entry of its part, or a new entry; a part named
// by several relationships is read and listed once.
void add_header_footer(const velm_opc::ZipArchive& archive, std::vector<layout::HeaderFooterPart>& list,
                       const std::string& name, const std::string& rel_id) {
  // A linear search is enough, since the loader lets at most kMaxHeaderFooterRelationships
  // relationships through to here.
  for (layout::HeaderFooterPart& part : list) {
    if (part.name == name) {
      part.rel_ids.push_back(rel_id);
      return;
    }
  }
  auto text = text_part(archive, name);
  if (!text) return;
  layout::SharedMediaMap media = images_of(archive, name);
  // An empty map becomes null, so a part without images looks the same whether or not it has a
  // rels part.
  if (media && media->empty()) media = nullptr;
  list.push_back({name, {rel_id}, std::make_shared<const std::string>(std::move(*text)), std::move(media)});
}

}  // namespace

// An empty file gives empty bytes, not none. Binary mode keeps platforms that convert line ends
// from altering the package.
std::optional<velm_opc::Bytes> read_file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  velm_opc::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

layout::ContextPartBytes DocxView::context_parts() const {
  // The parameter must stay a reference: with a by-value copy the returned view would point into a
  // string that is already gone.
  const auto view = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  // The values are matched by position, in an order that differs from DocxView's own fields. The
  // views point into this object, which must outlive them.
  return {view(styles), view(theme), view(numbering), view(settings)};
}

std::optional<std::string_view> DocxView::footnotes_view() const {
  return footnotes ? std::optional<std::string_view>(*footnotes) : std::nullopt;
}

std::expected<DocxView, velm_opc::PackageError> load_docx_for_view(velm_opc::Bytes bytes) {
  auto archive = velm_opc::open_zip(std::move(bytes));
  if (!archive) return std::unexpected(archive.error());
  // The usual name stands in when the package's rels part cannot be read or names no internal main
  // part.
  std::string main_name = "word/document.xml";
  if (const auto rels = velm_opc::read_relationships(*archive, "_rels/.rels")) {
    for (const velm_opc::Relationship& rel : *rels) {
      if (!rel.external && rel_is(rel, "officeDocument")) {
        main_name = velm_opc::join_part_name("", rel.target);
        break;
      }
    }
  }
  auto main = velm_opc::read_part(*archive, main_name);
  if (!main) return std::unexpected(main.error());
  DocxView view;
  view.document = std::string(velm_opc::as_text(*main));
  const auto [folder, rels_name] = rels_of(main_name);
  auto media = std::make_shared<layout::MediaMap>();
  std::size_t header_footer_rels = 0;
  if (const auto rels = velm_opc::read_relationships(*archive, rels_name)) {
    for (const velm_opc::Relationship& rel : *rels) {
      if (rel.external) continue;
      const std::string name = velm_opc::join_part_name(folder, rel.target);
      // When several relationships share one of these single-part types, the last one decides,
      // even if its part cannot be read and so clears an earlier text.
      if (rel_is(rel, "styles")) {
        view.styles = text_part(*archive, name);
      } else if (rel_is(rel, "numbering")) {
        view.numbering = text_part(*archive, name);
      } else if (rel_is(rel, "settings")) {
        view.settings = text_part(*archive, name);
      } else if (rel_is(rel, "theme")) {
        view.theme = text_part(*archive, name);
      } else if (rel_is(rel, "footnotes")) {
        view.footnotes = text_part(*archive, name);
      } else if (rel_is(rel, "header") || rel_is(rel, "footer")) {
        // Headers and footers share one count, and repeated or unreadable targets use it up too.
        // Relationships 1 to 64 pass and the 65th is skipped, but the loop goes on so that later
        // images and styles still load.
        if (header_footer_rels++ >= kMaxHeaderFooterRelationships) continue;
        add_header_footer(*archive, rel_is(rel, "header") ? view.parts.headers : view.parts.footers, name,
                          rel.id);
      } else if (rel_is(rel, "image")) {
        if (auto data = velm_opc::read_part(*archive, name)) {
          media->emplace(rel.id, std::make_shared<const std::vector<std::uint8_t>>(std::move(*data)));
        }
      }
    }
  }
  // Unlike a header's or footer's map, this one is not null even when the document has no images.
  view.parts.media = std::move(media);
  return view;
}

}  // namespace viewer::oracles
