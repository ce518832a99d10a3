/*
 * Turns a requested family or PostScript name into a loaded font face, over a database of
 * embedded, installed and separately listed fonts. A scan collects a description of each face,
 * from the font files or from a saved index, and index_faces gives each one a slot in db.faces.
 * The family map, PostScript map, face cache and generated face keys all refer to that slot
 * number, so faces must not be reordered or removed once indexed. A request tries the maps, then
 * reads the pending files, then goes through the substitution steps. Font bytes are kept only from
 * face_by_index onwards, except for memory faces, which are cached when registered.
 */
#include "fonts/font_db.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "fonts/font_file.hpp"
#include "fonts/font_index.hpp"
#include "fonts/font_reader.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/utf8.hpp"

// Font data linked into the program under C names. The arrays are declared without a length, so
// each needs its separate size symbol.
extern "C" const unsigned char velm_inter_regular_otf[];
extern "C" const std::size_t velm_inter_regular_otf_size;
extern "C" const unsigned char velm_inter_medium_otf[];
extern "C" const std::size_t velm_inter_medium_otf_size;

namespace fonts {
namespace {

namespace fs = std::filesystem;

// family_key drops these characters, which makes "Open Sans", "open-sans" and "Open_Sans" the same
// name.
bool is_key_separator(char c) { return c == ' ' || c == '-' || c == '_'; }

// True for a file name whose extension (after the last dot, the dot not
// being the first character) is ttf, otf or ttc in any case.
bool has_font_extension(const fs::path& file_name) {
  // "Arial.TTF" passes and "font.ttf.bak" does not, because only the text after the last dot
  // counts.
  const std::string name = file_name.string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!velm_base::is_valid_utf8(extension) || extension.size() != 3) return false;
  return velm_base::ascii_iequals(extension, "ttf") || velm_base::ascii_iequals(extension, "otf") ||
         velm_base::ascii_iequals(extension, "ttc");
}

// Directory iteration has no defined order, and the first face to claim a name keeps it, so
// sorting makes the winner the same on every run. `readable` reports only whether the directory
// could be opened; an error part way through leaves the entries gathered so far.
std::vector<fs::path> sorted_entries(const fs::path& dir, bool& readable) {
  std::vector<fs::path> entries;
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::none, ec);
  readable = !ec;
  if (ec) return entries;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// try_emplace leaves an existing entry alone, so whichever face was registered first for a family
// and style stays the answer.
void insert_if_vacant(FontDb& db, std::string_view family, bool bold, bool italic, std::size_t index) {
  db.family_index.try_emplace(FamilyIndexKey{family_key(family), bold, italic}, index);
}

// The text that tells two registrations apart for the face-key rule: the
// file and face index, or for memory faces their own database slot.
std::pair<std::string, std::uint32_t> face_identity(const FaceInfo& info, std::size_t db_index) {
  if (info.path == kEmbeddedPath) return {fmt::format("{}#{}", kEmbeddedPath, db_index), 0};
  return {info.path, info.index};
}

// Gives the face a key that stays distinct when PostScript names clash. The first owner of a name
// uses it plain; a different face with that name at slot 7 gets the name followed by "#7".
// Registering the same file and face index again yields the plain name again, since the identity
// matches. A face without a PostScript name at slot 7 is just "#7".
void assign_face_key(FontDb& db, FaceInfo& info, std::size_t db_index) {
  if (info.postscript_name.empty()) {
    info.face_key = fmt::format("#{}", db_index);
    return;
  }
  auto identity = face_identity(info, db_index);
  const auto [owner, inserted] = db.key_owners.try_emplace(info.postscript_name, identity);
  if (inserted || owner->second == identity) {
    info.face_key = info.postscript_name;
  } else {
    info.face_key = fmt::format("{}#{}", info.postscript_name, db_index);
  }
}

// Appends new faces to the database and indexes them: real family names
// first (earlier faces win), then typographic families where still vacant.
// Returns the index of the first new face.
std::size_t index_faces(FontDb& db, std::vector<FaceInfo> new_faces) {
  // New faces take the slots from here on: with 2 faces present, three new ones get 2, 3 and 4.
  // The maps are filled with these numbers before the faces are appended, so the append below must
  // keep the same order.
  const std::size_t base = db.faces.size();
  for (std::size_t i = 0; i < new_faces.size(); ++i) {
    FaceInfo& info = new_faces[i];
    assign_face_key(db, info, base + i);
    insert_if_vacant(db, info.family, info.bold, info.italic, base + i);
    // The PostScript map uses the same normalised form as families, so case and separators do not
    // matter in a lookup. An empty name is left out, or it would answer requests whose key is
    // empty.
    if (!info.postscript_name.empty()) {
      db.postscript_index.try_emplace(family_key(info.postscript_name), base + i);
    }
  }
  // This needs its own pass over the whole batch. In a single pass, a typographic name from an
  // early face could take the place of a later face whose real family name it is.
  for (std::size_t i = 0; i < new_faces.size(); ++i) {
    const FaceInfo& info = new_faces[i];
    if (info.alt_family) insert_if_vacant(db, *info.alt_family, info.bold, info.italic, base + i);
  }
  for (FaceInfo& info : new_faces) db.faces.push_back(std::move(info));
  return base;
}

// Reads the separately listed files on the first request that the scanned faces cannot answer.
// Their faces are indexed after the scanned ones, so they fill free names and do not replace
// existing entries.
void load_pending_fonts(FontDb& db) {
  // The list is emptied before reading, so each file is tried once; one that cannot be read is
  // skipped and not tried again on later misses.
  std::vector<fs::path> pending = std::move(db.pending);
  db.pending.clear();
  for (const fs::path& path : pending) {
    auto infos = read_file_face_infos(path);
    if (!infos) continue;
    index_faces(db, std::move(*infos));
  }
}

// Walks the chain in order and returns the first family that has a usable face, together with its
// slot.
std::optional<std::pair<std::string_view, std::size_t>> fallback_families(const FontDb& db, bool bold,
                                                                          bool italic) {
  for (std::string_view family : kFallbackFamilies) {
    if (auto index = find_face(db, family, bold, italic)) return std::pair{family, *index};
  }
  return std::nullopt;
}

std::optional<std::pair<std::string_view, std::size_t>> metric_substitute(FontDb& db, std::string_view family,
                                                                          bool bold, bool italic) {
  const std::string key = family_key(family);
  for (const MetricSubstitute& entry : kMetricSubstitutes) {
    if (family_key(entry.requested) != key) continue;
    const auto index = find_face(db, entry.installed, bold, italic);
    if (!index) continue;
    // Character coverage is known only after loading, so the candidate is loaded here.
    // face_by_index caches it, and substitute then gets it without reading the file again.
    const SharedFontFace face = face_by_index(db, *index, std::nullopt);
    if (face && face->has_vietnamese) return std::pair{entry.installed, *index};
  }
  return std::nullopt;
}

std::span<const std::string_view> families_of_kind(GenericFamily kind) {
  switch (kind) {
    case GenericFamily::Serif:
      return kSerifFamilies;
    case GenericFamily::Sans:
      return kSansFamilies;
    case GenericFamily::Monospace:
      return kMonospaceFamilies;
    case GenericFamily::Unknown:
      break;
  }
  // An unknown kind gives an empty list, so kind_substitute finds nothing and substitute goes on
  // to the fallback chain.
  return {};
}

std::optional<std::pair<std::string_view, std::size_t>> kind_substitute(const FontDb& db, GenericFamily kind,
                                                                        bool bold, bool italic) {
  for (std::string_view family : families_of_kind(kind)) {
    if (auto index = find_face(db, family, bold, italic)) return std::pair{family, *index};
  }
  return std::nullopt;
}

// Substitution for a request nothing matched (`requested` as asked, `family`
// its family name): a face drawn to the same widths, then one of the kind
// the document gave, then the fallback chain, and when even that misses,
// the embedded interface face, so text is never dropped.
SharedFontFace substitute(FontDb& db, std::string_view requested, std::string_view family, bool bold,
                          bool italic, GenericFamily kind) {
  std::string_view used_family;
  std::optional<std::size_t> index;
  if (auto metric = metric_substitute(db, family, bold, italic)) {
    used_family = metric->first;
    index = metric->second;
  } else if (auto of_kind = kind_substitute(db, kind, bold, italic)) {
    used_family = of_kind->first;
    index = of_kind->second;
  } else if (auto hit = fallback_families(db, bold, italic)) {
    used_family = hit->first;
    index = hit->second;
  } else if (auto inter = db.postscript_index.find(family_key(kInterfaceRegularName));
             inter != db.postscript_index.end()) {
    used_family = kInterfaceFamily;
    index = inter->second;
    // insert reports whether the name is new, so each requested name is reported once, however
    // many pieces of text ask for it.
    if (db.reported_last_resort.insert(std::string(requested)).second) {
      std::string line =
          fmt::format("fonts: no face for \"{}\" and none of the fallback families is installed; using {}",
                      requested, kInterfaceFamily);
      std::fprintf(stderr, "%s\n", line.c_str());
      db.diagnostics.push_back(std::move(line));
    }
  } else {
    return nullptr;
  }
  // The zero byte keeps the two names apart in the joined key; without it "ab" with "c" and "a"
  // with "bc" would count as the same substitution.
  std::string key = std::string(requested) + '\0' + std::string(used_family);
  if (db.substitution_keys.insert(std::move(key)).second) {
    db.substitutions.emplace_back(std::string(requested), std::string(used_family));
  }
  // Passing the requested name marks the returned face as a substitute, while direct matches are
  // returned with no requested name.
  return face_by_index(db, *index, std::string(requested));
}

float magnitude(std::int16_t v) { return std::fabs(static_cast<float>(v)); }

// Registers faces of in-memory data: one shared copy of the bytes, every face
// loaded at once and cached, so memory faces are never looked up by path.
bool register_memory_faces(FontDb& db, std::span<const std::uint8_t> bytes, std::vector<FaceInfo> infos) {
  // Returns false when no face could be used, and in that case leaves the database untouched.
  if (infos.empty()) return false;
  auto data = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  std::vector<FaceInfo> kept;
  std::vector<SharedFontFace> loaded;
  // A face that cannot be built is dropped from both lists, so kept[i] and loaded[i] describe the
  // same face. The loop further down depends on that.
  for (FaceInfo& info : infos) {
    if (SharedFontFace face = new_font_face(info, data, std::nullopt)) {
      kept.push_back(std::move(info));
      loaded.push_back(std::move(face));
    }
  }
  if (kept.empty()) return false;
  const std::size_t base = index_faces(db, std::move(kept));
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    // The face keys are assigned while indexing; the cached faces carry them.
    auto face = std::make_shared<FontFace>(*loaded[i]);
    face->info = db.faces[base + i];
    db.face_cache[base + i] = std::move(face);
  }
  return true;
}

}  // namespace

// Normalises a name for comparison: lower case, with spaces, hyphens and underscores removed.
// "Noto Sans-Bold" becomes "notosansbold". Family and PostScript names must go through here both
// when stored and when looked up, or they will not meet.
std::string family_key(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
  // Pure ASCII names can be lowered byte by byte, which avoids a conversion to UTF-16 and back.
  if (ascii) {
    for (char c : name) {
      if (is_key_separator(c)) continue;
      out.push_back(velm_base::ascii_lower(c));
    }
    return out;
  }
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  text.toLower(icu::Locale::getRoot());
  std::string lowered;
  text.toUTF8String(lowered);
  // Separators are ASCII, and no byte of a multi-byte UTF-8 character is in the ASCII range, so
  // dropping them byte by byte cannot split a character.
  for (char c : lowered) {
    if (!is_key_separator(c)) out.push_back(c);
  }
  return out;
}

// Adds a folder and then its subfolders, down to `depth` further levels, each parent before its
// children. Paths that are not directories, or cannot be opened, add nothing. The depth limit also
// ends the walk when a symbolic link leads back to a parent folder.
void scan_font_dir(const fs::path& path, int depth, std::vector<fs::path>& out) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return;
  bool readable = false;
  std::vector<fs::path> entries = sorted_entries(path, readable);
  if (!readable) return;
  out.push_back(path);
  if (depth <= 0) return;
  for (const fs::path& entry : entries) scan_font_dir(entry, depth - 1, out);
}

// The user's folders come after the given roots, so on a name clash between faces the face from
// the earlier root wins. A null `home` just leaves them out.
std::vector<fs::path> font_dirs_under(std::span<const fs::path> roots, const char* home) {
  std::vector<fs::path> all_roots(roots.begin(), roots.end());
  if (home != nullptr) {
    all_roots.push_back(fs::path(home) / ".local/share/fonts");
    all_roots.push_back(fs::path(home) / ".fonts");
  }
  std::vector<fs::path> out;
  // A depth of 4 covers the root and four levels of folders below it.
  for (const fs::path& root : all_roots) scan_font_dir(root, 4, out);
  return out;
}

std::vector<fs::path> default_font_dirs() {
  const fs::path roots[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
  return font_dirs_under(roots, std::getenv("HOME"));
}

namespace {

// Each face `parse` gives by index (at most 16, and no more than the file
// says it holds), skipping faces without names; the first index that does
// not parse ends the list.
template <typename Parse>
std::vector<FaceInfo> face_infos(std::string_view path, Parse parse) {
  std::vector<FaceInfo> out;
  // Starts at the upper limit because the real number is known only after the first face has
  // parsed. That face then lowers it, and a stated count of 0 is treated as 1.
  std::uint32_t count = kMaxFacesPerFile;
  for (std::uint32_t index = 0; index < count; ++index) {
    std::optional<ParsedFace> face = parse(index);
    if (!face) break;
    if (index == 0) count = std::min(kMaxFacesPerFile, std::max<std::uint32_t>(face->face_count(), 1));
    FaceInfo info;
    info.path = std::string(path);
    info.index = index;
    info.family = face->name_string(kNameFamily);
    std::string typographic = face->name_string(kNameTypographicFamily);
    info.postscript_name = face->name_string(kNamePostScript);
    // Without a plain family name the typographic one takes its place. Otherwise it is kept as an
    // alternative only when it differs: family "Inter Medium" with typographic "Inter" can be
    // found under both.
    if (info.family.empty()) {
      info.family = std::move(typographic);
    } else if (!typographic.empty() && typographic != info.family) {
      info.alt_family = std::move(typographic);
    }
    if (info.family.empty() && info.postscript_name.empty()) continue;
    // The style comes from the parsed weight, not from the name, so a face of weight 600 already
    // counts as bold.
    info.bold = face->weight() >= 600.0f;
    info.italic = face->italic();
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace

std::vector<FaceInfo> read_face_infos(std::string_view path, std::span<const std::uint8_t> bytes) {
  return face_infos(path, [&](std::uint32_t index) { return ParsedFace::parse(bytes, index); });
}

// Takes the same path as read_face_infos, but parses through the open descriptor, so a scan does
// not have to keep whole files in memory here. The error covers only opening; an open file without
// usable faces gives an empty list.
std::expected<std::vector<FaceInfo>, FontFileError> read_file_face_infos(const fs::path& path) {
  auto file = open_font_file(path);
  if (!file) return std::unexpected(std::move(file.error()));
  return face_infos(path.string(), [&](std::uint32_t index) {
    return ParsedFace::parse_file(file->fd(), file->size(), index);
  });
}

// Builds a face by parsing `data` at the index recorded in `info`, then copying out line metrics,
// classification and script coverage. Returns null for null data or a face that does not parse.
// Missing or short tables are tolerated: the fields that depend on them get substitutes or keep
// their defaults.
SharedFontFace new_font_face(const FaceInfo& info, FontData data, std::optional<std::string> requested) {
  if (!data) return nullptr;
  std::optional<ParsedFace> parsed = ParsedFace::parse(*data, info.index);
  if (!parsed) return nullptr;
  auto face = std::make_shared<FontFace>();
  face->info = info;
  face->requested = std::move(requested);

  const std::vector<std::uint8_t> hhea = parsed->table(kTagHhea);
  const std::vector<std::uint8_t> os2 = parsed->table(kTagOs2);
  const std::vector<std::uint8_t> head = parsed->table(kTagHead);
  const bool os2_usable = os2.size() >= kOs2MinBytes;

  // Line metrics come from hhea when it is long enough, and from OS/2 only otherwise. Descenders
  // are stored as positive distances, so a value of -250 in the font becomes 250.
  if (hhea.size() >= kHheaMinBytes) {
    face->ascender = static_cast<float>(read_i16(hhea, 4));
    face->descender = magnitude(read_i16(hhea, 6));
    face->line_gap = static_cast<float>(read_i16(hhea, 8));
  } else if (os2_usable) {
    // The typographic values are used when the font asks for them or when either of them is
    // non-zero. Only a font that leaves both at zero falls through to the Windows values, which
    // are unsigned and carry no line gap.
    const bool use_typo =
        (read_u16(os2, 62) & (1u << 7)) != 0 || read_i16(os2, 68) != 0 || read_i16(os2, 70) != 0;
    if (use_typo) {
      face->ascender = static_cast<float>(read_i16(os2, 68));
      face->descender = magnitude(read_i16(os2, 70));
      face->line_gap = static_cast<float>(read_i16(os2, 72));
    } else {
      face->ascender = static_cast<float>(read_u16(os2, 74));
      face->descender = static_cast<float>(read_u16(os2, 76));
      face->line_gap = 0;
    }
  }
  // These fields keep the OS/2 values even when the line metrics came from hhea, so both sets can
  // be consulted. Without a usable table they repeat the metrics chosen above.
  if (os2_usable) {
    face->win_ascent = static_cast<float>(read_u16(os2, 74));
    face->win_descent = static_cast<float>(read_u16(os2, 76));
    face->typo_ascender = static_cast<float>(read_i16(os2, 68));
    face->typo_descender = magnitude(read_i16(os2, 70));
    face->typo_line_gap = static_cast<float>(read_i16(os2, 72));
    face->use_typo_metrics = (read_u16(os2, 62) & (1u << 7)) != 0;
    const std::uint8_t family_type = os2[32];
    const std::uint8_t serif_style = os2[33];
    face->sans = family_type == 2 && serif_style >= 11 && serif_style <= 15;
  } else {
    face->win_ascent = face->ascender;
    face->win_descent = face->descender;
    face->typo_ascender = face->ascender;
    face->typo_descender = face->descender;
    face->typo_line_gap = face->line_gap;
  }
  // Zero marks an absent or short head table, so code that scales by this value has to check it
  // before dividing.
  face->units_per_em = head.size() >= kHeadMinBytes ? read_u16(head, 18) : 0;
  // Version 0 of the table has no code page fields, so both the version and the length are checked
  // before reading them.
  if (os2.size() >= kOs2CodePageMinBytes && read_u16(os2, 0) != 0) {
    // The mask covers bits 17 to 21, one for each of the code pages named here.
    constexpr std::uint32_t kEastAsianCodePages = 0x1Fu << 17;  // 932, 936, 949, 950, 1361
    face->cjk_code_page = (read_u32(os2, 78) & kEastAsianCodePages) != 0;
  }
  // One common character stands for each script, with glyph 0 meaning the character is missing.
  // Vietnamese needs four letters, since a font may have the horn letters but lack those with a
  // further tone mark.
  if (parsed->table_length(kTagCmap) >= kCmapMinBytes) {
    face->has_hangul = parsed->glyph_for_char(U'\uAC00') != 0;
    face->has_han = parsed->glyph_for_char(U'\u4E00') != 0;
    face->has_kana = parsed->glyph_for_char(U'\u3042') != 0;
    face->has_vietnamese = parsed->glyph_for_char(U'\u01A1') != 0 && parsed->glyph_for_char(U'\u01B0') != 0 &&
                           parsed->glyph_for_char(U'\u1EA1') != 0 && parsed->glyph_for_char(U'\u1EE9') != 0;
  }
  face->data = std::move(data);
  return face;
}

// Finds a slot by family and style, giving up italic before bold. A bold italic request tries bold
// italic, bold, italic, then regular. A regular request accepts only a regular face, so a family
// installed only in bold is not found for it.
std::optional<std::size_t> find_face(const FontDb& db, std::string_view name, bool bold, bool italic) {
  if (db.family_index.empty()) return std::nullopt;
  FamilyIndexKey key{family_key(name), bold, italic};
  const std::pair<bool, bool> order[] = {{bold, italic}, {bold, false}, {false, italic}, {false, false}};
  for (const auto& [b, i] : order) {
    key.bold = b;
    key.italic = i;
    if (auto it = db.family_index.find(key); it != db.family_index.end()) return it->second;
  }
  return std::nullopt;
}

// Returns the face at a slot, reading its file on first use. A failed load is not cached, so the
// next request tries the file again.
SharedFontFace face_by_index(FontDb& db, std::size_t index, const std::optional<std::string>& requested) {
  if (auto it = db.face_cache.find(index); it != db.face_cache.end()) {
    // The cached face may carry another requested name, or none. The copy changes only that field
    // for this caller, because the cached object is shared with earlier ones; it is not put in the
    // cache.
    if (it->second->requested == requested) return it->second;
    auto copy = std::make_shared<FontFace>(*it->second);
    copy->requested = requested;
    return copy;
  }
  // The range check comes after the cache lookup and guards the file path; an unknown slot gives
  // null.
  if (index >= db.faces.size()) return nullptr;
  const FaceInfo& info = db.faces[index];
  auto bytes = read_font_file(info.path);
  if (!bytes) return nullptr;
  auto data = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  SharedFontFace face = new_font_face(info, std::move(data), requested);
  if (!face) return nullptr;
  db.face_cache.emplace(index, face);
  return face;
}

GenericFamily known_kind(std::string_view family) {
  const std::string key = family_key(family);
  for (const KnownKind& entry : kKnownKinds) {
    if (family_key(entry.family) == key) return entry.kind;
  }
  return GenericFamily::Unknown;
}

// Looks for the family among the indexed faces, reads the pending files only after a miss, and
// substitutes when that does not help. A hit on the first try therefore leaves the pending files
// unread.
SharedFontFace face_for_family(FontDb& db, std::string_view family, bool bold, bool italic,
                               GenericFamily kind) {
  if (auto index = find_face(db, family, bold, italic)) return face_by_index(db, *index, std::nullopt);
  if (!db.pending.empty()) {
    load_pending_fonts(db);
    if (auto index = find_face(db, family, bold, italic)) return face_by_index(db, *index, std::nullopt);
  }
  return substitute(db, family, family, bold, italic, kind);
}

// Resolves a single name that may be a PostScript name. An exact match after normalising wins;
// otherwise the name is taken apart, so "Arial-BoldItalic" becomes family "Arial" with bold and
// italic set.
SharedFontFace lookup_family(FontDb& db, std::string_view name) {
  const std::string whole_key = family_key(name);
  auto by_postscript = db.postscript_index.find(whole_key);
  if (by_postscript == db.postscript_index.end() && !db.pending.empty()) {
    load_pending_fonts(db);
    by_postscript = db.postscript_index.find(whole_key);
  }
  if (by_postscript != db.postscript_index.end())
    return face_by_index(db, by_postscript->second, std::nullopt);

  const std::string lower = velm_base::ascii_lowered(name);
  const bool bold = lower.find("bold") != std::string::npos;
  const bool italic = lower.find("italic") != std::string::npos || lower.find("oblique") != std::string::npos;
  // Without a hyphen, find gives npos and the whole name is the family. The style words are
  // searched in the full name, so "Arial Bold" sets bold but still looks for a family of that full
  // name.
  const std::string_view base = name.substr(0, name.find('-'));
  if (auto index = find_face(db, base, bold, italic)) return face_by_index(db, *index, std::nullopt);
  return substitute(db, name, base, bold, italic, GenericFamily::Unknown);
}

bool add_embedded_font(FontDb& db, std::span<const std::uint8_t> bytes) {
  return register_memory_faces(db, bytes, read_face_infos(kEmbeddedPath, bytes));
}

// Registers only face 0, under the names given here instead of those in the font. Weight and slant
// still come from the font itself.
bool add_embedded_font_named(FontDb& db, std::span<const std::uint8_t> bytes, std::string_view family,
                             std::string_view postscript_name) {
  std::optional<ParsedFace> face = ParsedFace::parse(bytes, 0);
  if (!face) return false;
  FaceInfo info;
  info.path = std::string(kEmbeddedPath);
  info.family = std::string(family);
  info.postscript_name = std::string(postscript_name);
  info.bold = face->weight() >= 600.0f;
  info.italic = face->italic();
  std::vector<FaceInfo> infos;
  infos.push_back(std::move(info));
  return register_memory_faces(db, bytes, std::move(infos));
}

std::span<const std::uint8_t> interface_regular_bytes() {
  return {velm_inter_regular_otf, velm_inter_regular_otf_size};
}

std::span<const std::uint8_t> interface_medium_bytes() {
  return {velm_inter_medium_otf, velm_inter_medium_otf_size};
}

namespace {

// The database over the folders and files, the faces of each font file taken
// from `known` (by path) while its stamp is the one recorded, else read from
// the file. `seen`, when given, receives every font file's record, read or
// known, in scanning order; the result says whether any file was read.
bool scan_font_folders(FontDb& db, std::span<const fs::path> paths,
                       const std::unordered_map<std::string, const IndexedFontFile*>* known,
                       std::vector<IndexedFontFile>* seen) {
  // The interface faces come first so that no installed font can take their
  // names.
  add_embedded_font_named(db, interface_regular_bytes(), kInterfaceFamily, kInterfaceRegularName);
  add_embedded_font_named(db, interface_medium_bytes(), kInterfaceFamily, kInterfaceMediumName);

  bool read_any = false;
  std::vector<FaceInfo> found;
  for (const fs::path& path : paths) {
    std::error_code ec;
    // A path naming a file is only noted, not read; load_pending_fonts opens it on the first miss.
    // Such files do not take part in the index.
    if (fs::is_regular_file(path, ec)) {
      db.pending.push_back(path);
      continue;
    }
    bool readable = false;
    // Only the direct entries are examined. Subfolders are covered when the caller lists them too,
    // as font_dirs_under does.
    for (const fs::path& entry : sorted_entries(path, readable)) {
      const fs::path file_name = entry.filename();
      if (file_name == ".." || !has_font_extension(file_name)) continue;
      std::string entry_path = entry.string();
      std::optional<FontFileStamp> stamp;
      // The stamp is taken before the file is read. If the file changes in between, the recorded
      // stamp is the older one and the next scan reads the file again.
      if (known != nullptr || seen != nullptr) stamp = font_file_stamp(entry);
      if (known != nullptr && stamp) {
        if (auto hit = known->find(entry_path); hit != known->end() && hit->second->stamp == *stamp) {
          found.insert(found.end(), hit->second->faces.begin(), hit->second->faces.end());
          if (seen != nullptr) seen->push_back(*hit->second);
          continue;
        }
      }
      auto read = read_file_face_infos(entry);
      // An unreadable file is neither recorded nor counted as read, so every scan tries it again
      // without forcing a new index. A readable file without usable faces is recorded with an
      // empty list and skipped next time.
      if (!read) continue;
      read_any = true;
      std::vector<FaceInfo> infos = std::move(*read);
      // `infos` is copied into the record because the original is moved into `found` next. The
      // copy is made before face keys are assigned, so keys, which depend on the slot, do not
      // reach the index.
      if (seen != nullptr && stamp) seen->push_back(IndexedFontFile{std::move(entry_path), *stamp, infos});
      std::move(infos.begin(), infos.end(), std::back_inserter(found));
    }
  }
  // All scanned faces are indexed in one call, so real family names from every folder take
  // precedence over typographic ones.
  index_faces(db, std::move(found));
  return read_any;
}

std::optional<std::string> read_index_text(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // The limit is checked before the buffer is allocated, so an oversized index costs no memory and
  // is treated as absent.
  if (ec || size > kMaxFontIndexBytes) return std::nullopt;
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  // A short read is kept as it is; decode_font_index refuses text that lacks its closing line.
  text.resize(got);
  return text;
}

// Through a temporary file of this process and a rename, so that a reader in
// another process sees the old index or the new one, never half of one. A
// failure leaves the old index; the next scan reads the files again.
void write_index_text(const fs::path& path, std::string_view text) {
  fs::path temporary = path;
  // The suffix is added to the full path, so the temporary file lies in the same folder and the
  // rename stays within one file system.
  temporary += fmt::format(".{}.tmp", ::getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wbe");
  if (file == nullptr) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered data may reach the disk only at close, so a full disk can show up here even after
  // fwrite succeeded.
  const bool closed = std::fclose(file) == 0;
  std::error_code ec;
  if (written && closed) fs::rename(temporary, path, ec);
  if (!written || !closed || ec) fs::remove(temporary, ec);
}

}  // namespace

// Without an index to compare or fill, no stamps are taken and every font file in the folders is
// read.
FontDb load_font_files(std::span<const fs::path> paths) {
  FontDb db;
  scan_font_folders(db, paths, nullptr, nullptr);
  return db;
}

FontDb load_font_files_indexed(std::span<const fs::path> paths, const fs::path& index_path) {
  std::vector<IndexedFontFile> recorded;
  // An index that is missing, too large or not decodable leaves `recorded` empty, so all files are
  // read and a new index is written.
  if (auto text = read_index_text(index_path)) {
    if (auto files = decode_font_index(*text)) recorded = std::move(*files);
  }
  std::unordered_map<std::string, const IndexedFontFile*> known;
  // The map points into `recorded`, which must not be changed or destroyed while the scan uses the
  // map.
  for (const IndexedFontFile& file : recorded) known.emplace(file.path, &file);
  std::vector<IndexedFontFile> seen;
  FontDb db;
  const bool read_any = scan_font_folders(db, paths, &known, &seen);
  // A font removed (or a folder no longer scanned) also rewrites the index,
  // so it does not grow with every font ever installed.
  if (read_any || seen != recorded) write_index_text(index_path, encode_font_index(seen));
  return db;
}

}  // namespace fonts
