/*
 * Turns the bytes of a .docx package into a LoadedDocx that layout can draw from, and into an
 * editable velm_doc::Doc. load_docx_for_view opens the zip, finds the main part, then gathers
 * headers and footers, pictures and the optional parts, and parses the parts that pages depend on.
 * Only a failed open, or a missing or unreadable main part, is an error; other trouble leaves the
 * part out, with a warning when a limit was hit. Two running totals bound the work, one for part
 * bytes and one for image bytes, so the order of reading decides what is dropped first. Header and
 * footer parts must be collected before their pictures, since the image pass fills in the media of
 * each collected part.
 */
#include "viewer/doc_state/load.hpp"
#include "velm_base/env_switch.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>
#include <velm_base/debug_text.hpp>
#include <velm_doc/numbering_adopt.hpp>
#include <velm_doc/styles.hpp>
#include <velm_opc/package.hpp>

namespace viewer::doc_state {

namespace {

// Warnings go to standard error as they happen and stay in the record, so a
// host can show them and a test can count them.
void warn(LoadedDocx& out, std::string line) {
  fmt::print(stderr, "{}\n", line);
  // Printed before this line because the move leaves `line` without its text.
  out.warnings.push_back(std::move(line));
}

// Only the tail of the type is compared, because the same relationship kind appears under
// different namespace prefixes in the transitional and strict forms of the format. Callers pass
// the leading "/" so that a longer last word cannot match.
bool type_ends_with(std::string_view rel_type, std::string_view ending) {
  return rel_type.size() >= ending.size() && rel_type.ends_with(ending);
}

// The main part the package relationships name, when it is there; else the
// usual name.
std::string main_part_name(const velm_opc::ZipArchive& archive) {
  if (const auto rels = velm_opc::read_relationships(archive, "_rels/.rels")) {
    for (const velm_opc::Relationship& rel : *rels) {
      if (rel.external || !type_ends_with(rel.rel_type, "/officeDocument")) continue;
      std::string name = velm_opc::join_part_name("", rel.target);
      if (velm_opc::find_entry(archive, name)) return name;
      // Only the first internal officeDocument relationship counts: when its target is not in the
      // archive, the usual name is used and later relationships are not tried.
      break;
    }
  }
  return std::string(kMainPart);
}

// A relationships part that cannot be read counts as an empty list, so such a document still
// loads, without headers, footers or pictures.
std::vector<velm_opc::Relationship> main_relationships(const velm_opc::ZipArchive& archive,
                                                       const std::string& rels_name) {
  auto rels = velm_opc::read_relationships(archive, rels_name);
  return rels ? std::move(*rels) : std::vector<velm_opc::Relationship>{};
}

// A header or footer target: absolute ones lose every leading "/", others
// live under "word/"; nothing else is normalised.
std::string hf_part_path(std::string_view target) {
  if (!target.starts_with('/')) return fmt::format("word/{}", target);
  const std::size_t first = target.find_first_not_of('/');
  // "//word/header1.xml" gives "word/header1.xml", and a target made only of slashes gives an
  // empty name. A relative "../x.xml" stays "word/../x.xml".
  return first == std::string_view::npos ? std::string() : std::string(target.substr(first));
}

// An image target: one leading "/" dropped, or "word/" put before it, then
// "." and empty segments dropped and ".." taking the segment before it.
std::string image_part_path(std::string_view target) {
  const std::string joined =
      target.starts_with('/') ? std::string(target.substr(1)) : fmt::format("word/{}", target);
  // These views point into `joined`, which must stay alive and unchanged until `out` is built. For
  // the target "../media/a.png", `joined` is "word/../media/a.png": "word" is kept, ".." removes
  // it, and the result is "media/a.png".
  std::vector<std::string_view> kept;
  std::string_view rest = joined;
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment == "..") {
      // A ".." with nothing before it is dropped, so a path cannot climb above the package root.
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (const std::string_view segment : kept) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

// The running total of header, footer and optional part bytes.
struct PartBudget {
  std::uint64_t limit = 0;
  std::uint64_t used = 0;
  bool cut = false;

  // Whether `size` more bytes fit; the first refusal warns and every later
  // part is refused too.
  bool take(LoadedDocx& out, std::uint64_t size, std::string_view path) {
    if (cut) return false;
    // `used` never passes `limit`, so the subtraction cannot wrap, whereas `used + size` could for
    // a huge declared size. With limit 100 and used 60, a size of 50 exceeds the 40 left and sets
    // `cut`; a later part of 10 is then refused too, though it would fit.
    if (size > limit - used) {
      cut = true;
      warn(out,
           fmt::format("cảnh báo: các part header/footer và part phụ vượt {} byte tại {} — bỏ phần còn lại",
                       limit, warning_safe(path)));
      return false;
    }
    used += size;
    return true;
  }
};

// Groups header and footer relationships by part path: several ids naming one part end up in one
// HfPart, in order of first appearance. A part used both as header and as footer gets an entry in
// each list, sharing one text that is charged to the budget once.
void read_header_footer_parts(LoadedDocx& out, const std::vector<velm_opc::Relationship>& rels,
                              PartBudget& budget) {
  std::unordered_map<std::string, SharedBytes> cache;
  std::size_t counted = 0;
  for (const velm_opc::Relationship& rel : rels) {
    if (rel.external) continue;
    const bool header = type_ends_with(rel.rel_type, "/header");
    if (!header && !type_ends_with(rel.rel_type, "/footer")) continue;
    if (counted == kMaxHfRelationships) {
      warn(out, fmt::format("cảnh báo: quá {} ref header/footer — bỏ phần dư", kMaxHfRelationships));
      return;
    }
    // Counted before the part is looked up, so relationships to missing or refused parts also use
    // up the allowance.
    ++counted;
    const std::string path = hf_part_path(rel.target);
    SharedBytes text;
    // The cache is asked before the budget, so further ids of a part already read are still joined
    // after the budget has been cut.
    if (const auto cached = cache.find(path); cached != cache.end()) {
      text = cached->second;
    } else {
      const std::optional<std::size_t> entry = velm_opc::find_entry(out.package, path);
      // The charge uses the size the zip entry declares, before anything is unpacked. A part that
      // then fails to read keeps its charge.
      if (!entry || !budget.take(out, out.package.entries[*entry].uncompressed_size, path)) continue;
      auto bytes = velm_opc::read_entry_text(out.package, *entry);
      if (!bytes) continue;
      text = std::make_shared<const std::string>(std::move(*bytes));
      cache.emplace(path, text);
    }
    std::vector<HfPart>& list = header ? out.headers : out.footers;
    bool joined = false;
    for (HfPart& part : list) {
      if (part.path == path) {
        part.ids.push_back(rel.id);
        joined = true;
        break;
      }
    }
    // Media stays null here; load_docx_for_view fills it in once the main part's pictures have
    // been taken.
    if (!joined)
      list.push_back(HfPart{path, {rel.id}, text, nullptr, velm_wml::wml_shared_header_footer(*text)});
  }
}

// The image pass: the main part's pictures under one byte total, then each
// header and footer part's own pictures under the same total.
class ImagePass {
 public:
  ImagePass(LoadedDocx& out, std::uint64_t budget) : out_(out), budget_(budget) {}

  // Always returns a map, empty when there are no pictures, unlike part_media, which returns null.
  velm_layout::SharedMediaMap main_media(const std::vector<velm_opc::Relationship>& rels,
                                         std::string_view rels_name) {
    auto media = std::make_shared<velm_layout::MediaMap>();
    for (const velm_opc::Relationship& rel : rels) {
      if (rel.external || !type_ends_with(rel.rel_type, "/image")) continue;
      // The size counts ids that got a picture, so relationships to missing images do not use up
      // the limit.
      if (media->size() >= kMaxImageIds) {
        warn(out_, fmt::format("cảnh báo: quá {} ref ảnh trong {} — bỏ phần dư", kMaxImageIds,
                               warning_safe(rels_name)));
        break;
      }
      const std::string path = image_part_path(rel.target);
      const std::optional<SharedImage> image = image_at(rel.id, path);
      // No value means either a missing part or a spent budget; only `cut_` tells them apart. A
      // missing picture is skipped, a spent budget ends the loop, and the pictures gathered so far
      // are kept.
      if (cut_) break;
      if (image) (*media)[rel.id] = *image;
    }
    return media;
  }

  // The pictures a header or footer part names through its own relationships.
  velm_layout::SharedMediaMap part_media(const std::string& part_path) {
    // Once the budget is cut, later header and footer parts get no pictures, even ones already
    // held in `by_path_`.
    if (cut_) return nullptr;
    const std::size_t slash = part_path.rfind('/');
    // The folder keeps its trailing slash: "word/header1.xml" splits into "word/" and
    // "header1.xml", so its relationships are read from "word/_rels/header1.xml.rels".
    const std::string folder = slash == std::string::npos ? std::string() : part_path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part_path : part_path.substr(slash + 1);
    const auto rels =
        velm_opc::read_relationships(out_.package, fmt::format("{}_rels/{}.rels", folder, file));
    if (!rels) return nullptr;
    auto media = std::make_shared<velm_layout::MediaMap>();
    for (const velm_opc::Relationship& rel : *rels) {
      if (rel.external || !type_ends_with(rel.rel_type, "/image")) continue;
      if (media->size() >= kMaxImageIds) break;
      const std::optional<SharedImage> image = image_at(rel.id, velm_opc::join_part_name(folder, rel.target));
      if (cut_) break;
      if (image) (*media)[rel.id] = *image;
    }
    if (media->empty()) return nullptr;
    return media;
  }

 private:
  using SharedImage = std::shared_ptr<const std::vector<std::uint8_t>>;

  std::optional<SharedImage> image_at(const std::string& id, const std::string& path) {
    // Pictures are shared by path across the whole pass, so a logo used in the body and in three
    // headers is held in memory once and counted once.
    if (const auto seen = by_path_.find(path); seen != by_path_.end()) return seen->second;
    auto bytes = velm_opc::read_part(out_.package, path);
    if (!bytes) {
      // A missing picture adds no entry to the warnings; it is reported only when the trace switch
      // is on.
      if (velm_base::env_switch_set(velm_base::EnvSwitch::ImageTrace)) {
        fmt::print(stderr, "[img] media: {} → {}: part không có\n", warning_safe(id), warning_safe(path));
      }
      return std::nullopt;
    }
    // Measured on the unpacked bytes, after reading, while PartBudget goes by the declared size.
    // `total_` never exceeds `budget_`, so the subtraction cannot wrap.
    if (bytes->size() > budget_ - total_) {
      // The shift turns bytes into whole MiB, rounding down: 67108864 shows as 64.
      warn(out_, fmt::format("cảnh báo: tổng ảnh vượt {} MiB tại {} — bỏ ảnh còn lại", budget_ >> 20,
                             warning_safe(path)));
      cut_ = true;
      return std::nullopt;
    }
    total_ += bytes->size();
    bytes->shrink_to_fit();
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    by_path_.emplace(path, shared);
    return shared;
  }

  LoadedDocx& out_;
  std::uint64_t budget_ = 0;
  std::uint64_t total_ = 0;
  bool cut_ = false;
  std::unordered_map<std::string, SharedImage> by_path_;
};

// Takes the first entry with exactly this name. An absent part costs no budget; one that is
// refused or unreadable gives none, the same as absent.
std::optional<std::string> optional_part(LoadedDocx& out, std::string_view name, PartBudget& budget) {
  for (const velm_opc::ZipEntry& entry : out.package.entries) {
    if (entry.name != name) continue;
    if (!budget.take(out, entry.uncompressed_size, name)) return std::nullopt;
    auto text = velm_opc::read_entry_text(out.package, entry.index);
    if (!text) return std::nullopt;
    return std::move(*text);
  }
  return std::nullopt;
}

}  // namespace

std::string warning_safe(std::string_view text) {
  const std::string quoted = velm_base::debug_quoted(text);
  // Cuts off the quotes that debug_quoted puts around the text, so the escaped form can stand
  // inside a message. The quoted form must have at least two characters, or the length would wrap.
  return quoted.substr(1, quoted.size() - 2);
}

// The pointers borrow from this LoadedDocx and are null for parts that were not read, so the
// result must not be used after the object is gone.
velm_layout::ContextParts LoadedDocx::context_parts() const {
  return {.styles = styles_read ? &styles_read->model : nullptr,
          .theme = theme_read ? &*theme_read : nullptr,
          .numbering = numbering_read ? &*numbering_read : nullptr,
          .settings = settings_read ? &*settings_read : nullptr,
          .font_table = font_table_read ? &*font_table_read : nullptr};
}

velm_layout::FootnotesPart LoadedDocx::footnotes_part() const { return footnotes_read; }

velm_layout::LayoutParts LoadedDocx::layout_parts() const { return layout_parts_of(headers, footers, media); }

velm_layout::LayoutParts layout_parts_of(const std::vector<HfPart>& headers,
                                         const std::vector<HfPart>& footers,
                                         const velm_layout::SharedMediaMap& media) {
  // Named in full: a default-made `media` would be a map allocated at every
  // relayout only to be replaced.
  velm_layout::LayoutParts parts{.headers = {}, .footers = {}, .media = media};
  // Layout gets a document-wide map in every case, empty if need be. The media of a single header
  // or footer may still be null.
  if (!parts.media) parts.media = std::make_shared<const velm_layout::MediaMap>();
  for (const std::vector<HfPart>* list : {&headers, &footers}) {
    auto& into = list == &headers ? parts.headers : parts.footers;
    into.reserve(list->size());
    for (const HfPart& part : *list) into.push_back({part.path, part.ids, part.model, part.media});
  }
  return parts;
}

std::string display(const DocxLoadError& error) {
  if (const auto* read = std::get_if<std::error_code>(&error.error)) {
    return fmt::format("cannot read the file: {}", read->message());
  }
  return fmt::format("opc: {}", velm_opc::display(std::get<velm_opc::PackageError>(error.error)));
}

// Errors come only from the zip and the main part, whose text is not charged to the part budget.
std::expected<LoadedDocx, DocxLoadError> load_docx_for_view(velm_opc::Bytes bytes, const LoadLimits& limits) {
  auto archive = velm_opc::open_zip(std::move(bytes));
  if (!archive) return std::unexpected(DocxLoadError{archive.error()});
  LoadedDocx out;
  // Set before anything else is read, because the helpers below look parts up in `out.package`.
  out.package = std::move(*archive);
  const std::string main_name = main_part_name(out.package);
  const std::optional<std::size_t> main = velm_opc::find_entry(out.package, main_name);
  if (!main) {
    return std::unexpected(
        DocxLoadError{velm_opc::PackageError{velm_opc::PackageError::PartNotFound{main_name}}});
  }
  auto document = velm_opc::read_entry_text(out.package, *main);
  if (!document) return std::unexpected(DocxLoadError{document.error()});
  out.document = std::move(*document);
  out.main_part = main_name;

  // One budget serves headers and footers first, then the optional parts in the order they are
  // read below. When it runs out, the font table is the first to go and styles are among the last.
  PartBudget budget{limits.part_bytes};
  const std::string main_rels = relationships_part_of(main_name);
  read_header_footer_parts(out, main_relationships(out.package, main_rels), budget);
  ImagePass images(out, limits.image_bytes);
  out.media = images.main_media(main_relationships(out.package, main_rels), main_rels);
  for (std::vector<HfPart>* list : {&out.headers, &out.footers}) {
    for (HfPart& part : *list) part.media = images.part_media(part.path);
  }
  out.styles = optional_part(out, "word/styles.xml", budget);
  out.theme = optional_part(out, "word/theme/theme1.xml", budget);
  out.numbering = optional_part(out, "word/numbering.xml", budget);
  // The settings and font table texts are only needed for parsing, so they stay local, while the
  // other optional parts also keep their text in `out`.
  const std::optional<std::string> settings = optional_part(out, "word/settings.xml", budget);
  out.footnotes = optional_part(out, "word/footnotes.xml", budget);
  const std::optional<std::string> font_table = optional_part(out, "word/fontTable.xml", budget);
  // Each part the pages depend on is read into the model here, once.
  if (out.theme) out.theme_read = velm_dml::read_theme_part(*out.theme);
  if (out.styles) out.styles_read = velm_wml::read_styles_text(*out.styles);
  if (out.footnotes) out.footnotes_read = velm_wml::wml_shared_footnotes(*out.footnotes);
  if (settings) out.settings_read = velm_wml::read_settings_text(*settings);
  if (font_table) out.font_table_read = velm_wml::read_font_table_text(*font_table);
  if (out.numbering) {
    out.numbering_model = velm_numbering::read_numbering_model(*out.numbering);
    // A numbering part that yields no model gives empty views rather than none, so
    // `numbering_read` is unset only when the part itself is absent.
    out.numbering_read = out.numbering_model ? velm_numbering::numbering_views_of(*out.numbering_model)
                                             : velm_numbering::NumberingViews{};
  }
  return out;
}

// Reads until the end of the stream without asking the size first.
std::expected<velm_opc::Bytes, std::error_code> read_package_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::error_code(errno, std::generic_category()));
  velm_opc::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(std::error_code(EIO, std::generic_category()));
  return bytes;
}

// The flag in the error is true when size is the reason, either over the limit or too large to
// allocate, and false for every other failure.
std::expected<velm_opc::Bytes, PackageFileError> read_package_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::unexpected(
        PackageFileError{false, error ? error.message() : std::string("not a regular file")});
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::unexpected(PackageFileError{false, error.message()});
  // Checked before the buffer is made, so an oversized file costs no memory.
  if (size > kMaxPackageFileBytes) {
    return std::unexpected(
        PackageFileError{true, fmt::format("{} bytes, at most {}", size, kMaxPackageFileBytes)});
  }
  std::ifstream in(path, std::ios::binary);
  velm_opc::Bytes bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(PackageFileError{true, fmt::format("{} bytes could not be allocated", size)});
  }
  // Exactly `size` bytes are asked for, so a file that shrank after it was measured fails here
  // instead of leaving zeros at the end of the buffer.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return std::unexpected(PackageFileError{false, std::strerror(errno)});
  }
  return bytes;
}

std::expected<LoadedDocx, DocxLoadError> load_docx_file(const std::filesystem::path& path) {
  auto bytes = read_package_bytes(path);
  if (!bytes) return std::unexpected(DocxLoadError{bytes.error()});
  // Uses the default LoadLimits.
  return load_docx_for_view(std::move(*bytes));
}

// Gives none only when the main part's text does not become a Doc. `loaded` is left unchanged, and
// the header and footer texts are shared with it.
std::optional<velm_doc::Doc> doc_from_loaded(const LoadedDocx& loaded) {
  auto doc = velm_doc::doc_from_xml(loaded.document);
  if (!doc) return std::nullopt;
  if (loaded.styles_read) velm_doc::adopt_styles(*doc, *loaded.styles_read);
  // The test is on the part's text, not on the model, so a numbering part that could not be parsed
  // is still handed over.
  if (loaded.numbering) velm_doc::adopt_numbering_part(*doc, loaded.numbering_model);
  doc->hf_parts.clear();
  doc->hf_parts_loaded.clear();
  for (const std::vector<HfPart>* list : {&loaded.headers, &loaded.footers}) {
    for (const HfPart& part : *list) {
      // Both maps start with the same text for each path. A part listed as header and footer is
      // written twice, with the same shared text.
      doc->hf_parts[part.path] = part.text;
      doc->hf_parts_loaded[part.path] = part.text;
    }
  }
  return std::move(*doc);
}

// "word/document.xml" gives "word/_rels/document.xml.rels", and a part at the root such as
// "document.xml" gives "_rels/document.xml.rels".
std::string relationships_part_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  if (slash == std::string_view::npos) return fmt::format("_rels/{}.rels", part);
  return fmt::format("{}_rels/{}.rels", part.substr(0, slash + 1), part.substr(slash + 1));
}

}  // namespace viewer::doc_state
