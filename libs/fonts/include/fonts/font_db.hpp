#pragma once
// The font database: every face in the font folders plus faces registered
// from memory, indexed by family and PostScript name, loaded on demand.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fonts {

// A font file's bytes, shared by every face of the file and every copy of a
// face.
using FontData = std::shared_ptr<const std::vector<std::uint8_t>>;

// Faces registered from memory carry this in place of a path.
inline constexpr std::string_view kEmbeddedPath = "<embedded>";

// At most this many faces of one collection file are indexed.
inline constexpr std::uint32_t kMaxFacesPerFile = 16;

// One face found in a font file or in memory.
struct FaceInfo {
  std::string path;
  std::string family;
  std::string postscript_name;
  std::optional<std::string> alt_family;
  std::uint32_t index = 0;
  bool bold = false;
  bool italic = false;
  // The text by which layout, the shaper and the painter name this face. It
  // is the PostScript name, except that a face whose PostScript name an
  // earlier, different face of the database already uses (or that has none)
  // gets "<name>#<database index>", so one key never names two files.
  std::string face_key;
};

// A loaded face. Immutable once built; shared between layout, the shaper
// and the painter.
struct FontFace {
  FaceInfo info;
  // The family or font name asked for when a stand-in or the fallback chain
  // chose this face; none when the face matched the request itself.
  std::optional<std::string> requested;
  // Font units; descender as a magnitude.
  float ascender = 0;
  float descender = 0;
  float line_gap = 0;
  float win_ascent = 0;
  float win_descent = 0;
  float typo_ascender = 0;
  float typo_descender = 0;
  float typo_line_gap = 0;
  // OS/2 fsSelection bit 7 (USE_TYPO_METRICS), for painters that follow it.
  bool use_typo_metrics = false;
  std::uint16_t units_per_em = 0;
  bool cjk_code_page = false;
  bool has_hangul = false;
  bool has_han = false;
  bool has_kana = false;
  // The letters Vietnamese adds to Latin (U+01A1, U+01B0, U+1EA0..U+1EF9).
  bool has_vietnamese = false;
  bool sans = false;
  FontData data;
};

using SharedFontFace = std::shared_ptr<const FontFace>;

struct FamilyIndexKey {
  std::string key;
  bool bold = false;
  bool italic = false;
  bool operator==(const FamilyIndexKey&) const = default;
};

struct FamilyIndexKeyHash {
  std::size_t operator()(const FamilyIndexKey& k) const noexcept {
    return std::hash<std::string>{}(k.key) ^ (static_cast<std::size_t>(k.bold) << 1) ^
           (static_cast<std::size_t>(k.italic) << 2);
  }
};

struct FontDb {
  // Registration order; a face's position is its face index in the database.
  std::vector<FaceInfo> faces;
  // Font files named directly to `load_font_files`, read on the first miss.
  std::vector<std::filesystem::path> pending;
  // (requested name, family used) of every distinct substitution, in the
  // order first made: a document that misses one face on every run records
  // it once.
  std::vector<std::pair<std::string, std::string>> substitutions;
  std::unordered_set<std::string> substitution_keys;
  // Lines written when even the fallback chain found nothing and the
  // embedded interface face stood in.
  std::vector<std::string> diagnostics;

  std::unordered_map<FamilyIndexKey, std::size_t, FamilyIndexKeyHash> family_index;
  std::unordered_map<std::string, std::size_t> postscript_index;
  std::unordered_map<std::size_t, SharedFontFace> face_cache;
  // PostScript name to the (path, index) that first claimed it as a key.
  std::unordered_map<std::string, std::pair<std::string, std::uint32_t>> key_owners;
  // Requested names already reported in `diagnostics`.
  std::unordered_set<std::string> reported_last_resort;
};

// The family and PostScript names under which the embedded interface faces
// are registered.
inline constexpr std::string_view kInterfaceFamily = "Inter 18pt";
inline constexpr std::string_view kInterfaceRegularName = "Inter18pt-Regular";
inline constexpr std::string_view kInterfaceMediumName = "Inter18pt-Medium";

// The families tried, in order, when a request matches nothing and neither
// a metric-compatible stand-in nor the family's kind found a face.
inline constexpr std::string_view kFallbackFamilies[] = {"Times New Roman", "Arial", "Helvetica",
                                                         "Liberation Serif", "DejaVu Serif"};

// A family common in documents and a freely installable one drawn to the
// same advance widths, so that lines break where the author saw them break.
// The named families all show Vietnamese letters; a stand-in that does not
// is passed over, because the words needing them would be drawn in another
// face than the rest of their paragraph.
struct MetricSubstitute {
  std::string_view requested;
  std::string_view installed;
};
inline constexpr MetricSubstitute kMetricSubstitutes[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Calibri", "Carlito"},
    {"Cambria", "Caladea"},
};

// What kind of face a missing family is, as the document describes it.
enum class GenericFamily : std::uint8_t { Unknown, Serif, Sans, Monospace };

// The kind of families common in documents, for a document whose font table
// says nothing of them (many writers list none, or "auto" for every face):
// code in Consolas must not fall to the serif chain.
struct KnownKind {
  std::string_view family;
  GenericFamily kind;
};
inline constexpr KnownKind kKnownKinds[] = {
    {"Consolas", GenericFamily::Monospace},
    {"Lucida Console", GenericFamily::Monospace},
    {"Cascadia Code", GenericFamily::Monospace},
    {"Cascadia Mono", GenericFamily::Monospace},
    {"Menlo", GenericFamily::Monospace},
    {"Monaco", GenericFamily::Monospace},
    {"Source Code Pro", GenericFamily::Monospace},
    {"Courier", GenericFamily::Monospace},
    {"Verdana", GenericFamily::Sans},
    {"Tahoma", GenericFamily::Sans},
    {"Segoe UI", GenericFamily::Sans},
    {"Trebuchet MS", GenericFamily::Sans},
    {"Century Gothic", GenericFamily::Sans},
    {"Gill Sans MT", GenericFamily::Sans},
    {"Lucida Sans Unicode", GenericFamily::Sans},
    {"Franklin Gothic Book", GenericFamily::Sans},
    {"Aptos", GenericFamily::Sans},
    {"Helvetica Neue", GenericFamily::Sans},
    {"Arial Narrow", GenericFamily::Sans},
    {"Calibri Light", GenericFamily::Sans},
    {"Open Sans", GenericFamily::Sans},
    {"Roboto", GenericFamily::Sans},
    {"Georgia", GenericFamily::Serif},
    {"Garamond", GenericFamily::Serif},
    {"Book Antiqua", GenericFamily::Serif},
    {"Palatino Linotype", GenericFamily::Serif},
    {"Constantia", GenericFamily::Serif},
    {"Century Schoolbook", GenericFamily::Serif},
};
// The kind kKnownKinds gives a family (matched as family keys), else Unknown.
GenericFamily known_kind(std::string_view family);

// Installed families tried, in order, for a missing family of a known kind.
inline constexpr std::string_view kSerifFamilies[] = {"Liberation Serif", "DejaVu Serif"};
inline constexpr std::string_view kSansFamilies[] = {"Liberation Sans", "DejaVu Sans"};
inline constexpr std::string_view kMonospaceFamilies[] = {"Liberation Mono", "DejaVu Sans Mono"};

// Lower-cased (full Unicode case mapping) with spaces, hyphen-minus and low
// line removed: "Times New Roman" and "times-new_roman" give "timesnewroman".
std::string family_key(std::string_view name);

// Every readable folder from the system and user font roots down to four
// levels below them, each folder before its subfolders.
std::vector<std::filesystem::path> default_font_dirs();
// The same over explicit roots and an optional home folder (null for none);
// default_font_dirs passes the system roots and HOME.
std::vector<std::filesystem::path> font_dirs_under(std::span<const std::filesystem::path> roots,
                                                   const char* home);
// The folders listed under `path` to `depth` levels, `path` first.
void scan_font_dir(const std::filesystem::path& path, int depth, std::vector<std::filesystem::path>& out);

// A database over the given folders and files. The two embedded interface
// faces are registered first, then the faces of every .ttf, .otf and .ttc
// file directly inside each folder; plain files are kept pending.
FontDb load_font_files(std::span<const std::filesystem::path> paths);

// Registers every face of in-memory font data under its own names; false
// (and nothing changed) when the data holds no usable face.
bool add_embedded_font(FontDb& db, std::span<const std::uint8_t> bytes);

// Registers one face of in-memory data under the family and PostScript name
// given, whatever the font's own name records say.
bool add_embedded_font_named(FontDb& db, std::span<const std::uint8_t> bytes, std::string_view family,
                             std::string_view postscript_name);

// The embedded interface faces' bytes (the program's read-only data).
std::span<const std::uint8_t> interface_regular_bytes();
std::span<const std::uint8_t> interface_medium_bytes();

// A face by font name, which may be a PostScript name or carry style words
// ("Arial-BoldItalicMT").
SharedFontFace lookup_family(FontDb& db, std::string_view name);

// A face by family and style, relaxing the style, then loading pending
// files; for a family still missing, its metric-compatible stand-in, then
// an installed family of its kind, then the fallback chain.
SharedFontFace face_for_family(FontDb& db, std::string_view family, bool bold, bool italic,
                               GenericFamily kind = GenericFamily::Unknown);

// The database index for a family and style with style relaxation.
std::optional<std::size_t> find_face(const FontDb& db, std::string_view name, bool bold, bool italic);

// The loaded face at a database index, with `requested` set as given.
SharedFontFace face_by_index(FontDb& db, std::size_t index, const std::optional<std::string>& requested);

// Each face of a font file's bytes (at most 16), skipping faces without names.
std::vector<FaceInfo> read_face_infos(std::string_view path, std::span<const std::uint8_t> bytes);

// Builds a loaded face from its record and the file's shared bytes.
SharedFontFace new_font_face(const FaceInfo& info, FontData data, std::optional<std::string> requested);

}  // namespace fonts
