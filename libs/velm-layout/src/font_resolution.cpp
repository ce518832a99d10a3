#include "velm_layout/font_resolution.hpp"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fonts/font_index.hpp"

namespace velm_layout {
namespace {

// The first installed face of the script's list that shows the script; only
// installed ones are asked for, so no substitution is recorded for them.
fonts::SharedFontFace installed_east_asian_face(fonts::FontDb& db, const EastAsianScript& script,
                                                const RunProps& request) {
  for (const std::string_view family : script.installed) {
    const auto index = fonts::find_face(db, family, request.bold, request.italic);
    if (!index) continue;
    fonts::SharedFontFace face = fonts::face_by_index(db, *index, std::nullopt);
    if (face && (*face).*script.has_characters) return face;
  }
  return nullptr;
}

// What a well-known family is beats the document's font table, which some
// writers fill with "roman" for every face they do not know; the table
// speaks for the rest.
fonts::GenericFamily kind_of(const LayoutFonts& fonts, const std::string& family) {
  if (const fonts::GenericFamily known = fonts::known_kind(family); known != fonts::GenericFamily::Unknown) {
    return known;
  }
  if (fonts.family_kinds.empty()) return fonts::GenericFamily::Unknown;
  const auto found = fonts.family_kinds.find(fonts::family_key(family));
  return found == fonts.family_kinds.end() ? fonts::GenericFamily::Unknown : found->second;
}

fonts::SharedFontFace choose_face(LayoutFonts& fonts, const RunProps& request) {
  fonts::FontDb& db = fonts.font_db;
  const fonts::GenericFamily kind = kind_of(fonts, request.family);
  switch (request.script) {
    case ScriptClass::Emoji: {
      fonts::SharedFontFace emoji = fonts::face_for_family(db, kEmojiFamily, false, false);
      if (emoji && !emoji->requested) return emoji;
      return fonts::face_for_family(db, request.family, request.bold, request.italic, kind);
    }
    case ScriptClass::Other:
      return fonts::face_for_family(db, request.family, request.bold, request.italic, kind);
    case ScriptClass::Korean:
    case ScriptClass::Japanese:
    case ScriptClass::Chinese: {
      const EastAsianScript& script = *east_asian_script(request.script);
      fonts::SharedFontFace face =
          fonts::face_for_family(db, request.family, request.bold, request.italic, kind);
      if (!face || (*face).*script.has_characters) return face;
      fonts::SharedFontFace fallback = fonts::face_for_family(
          db, face->sans ? script.sans_fallback : script.serif_fallback, request.bold, request.italic);
      if (fallback && !fallback->requested) return fallback;
      if (fonts::SharedFontFace installed = installed_east_asian_face(db, script, request)) return installed;
      return face;
    }
  }
  return nullptr;
}

FontRequestView key_of(const RunProps& request) {
  return FontRequestView{request.family, request.bold, request.italic, request.script};
}

}  // namespace

const EastAsianScript* east_asian_script(ScriptClass script) {
  for (const EastAsianScript& row : kEastAsianScripts) {
    if (row.script == script) return &row;
  }
  return nullptr;
}

bool face_shows_script(const fonts::FontFace& face, ScriptClass script) {
  const EastAsianScript* row = east_asian_script(script);
  return row == nullptr || face.*row->has_characters;
}

namespace {

// Each font folder with the time it last changed: a file added, removed or
// renamed in it changes its time.
using FolderStamps = std::vector<std::pair<std::filesystem::path, std::filesystem::file_time_type>>;

FolderStamps folder_stamps(const std::vector<std::filesystem::path>& dirs) {
  FolderStamps stamps;
  stamps.reserve(dirs.size());
  for (const std::filesystem::path& dir : dirs) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(dir, ec);
    stamps.emplace_back(dir, ec ? std::filesystem::file_time_type{} : time);
  }
  return stamps;
}

}  // namespace

LayoutFonts load_layout_fonts(const std::optional<std::filesystem::path>& font_index) {
  // Every document opened reads the same folders: the names of their faces
  // are read from the files once per process and again only when a folder
  // changed, not for every layout context.
  static std::mutex lock;
  static FolderStamps scanned_stamps;
  static std::optional<fonts::FontDb> scanned;
  LayoutFonts fonts;
  const auto dirs = fonts::default_font_dirs();
  FolderStamps stamps = folder_stamps(dirs);
  {
    const std::lock_guard guard(lock);
    if (scanned && stamps == scanned_stamps) {
      fonts.font_db = *scanned;
      return fonts;
    }
  }
  // A new process takes the face names of unchanged font files from the
  // caller's index instead of reading every installed font.
  if (font_index) {
    fonts.font_db = fonts::load_font_files_indexed(dirs, *font_index);
  } else {
    fonts.font_db = fonts::load_font_files(dirs);
  }
  const std::lock_guard guard(lock);
  scanned = fonts.font_db;
  scanned_stamps = std::move(stamps);
  return fonts;
}

ResolvedFace resolve_face(LayoutFonts& fonts, const RunProps& request) {
  auto cached = fonts.font_resolution_cache.find(key_of(request));
  if (cached == fonts.font_resolution_cache.end()) {
    fonts::SharedFontFace face = choose_face(fonts, request);
    if (!face) return {};
    // Face keys are unique per file and face index, so an existing shaping
    // face under the key was built from this very face.
    const std::string& face_key = face->info.face_key;
    if (!fonts.shaping_faces.contains(face_key)) {
      std::optional<velm_text::ShapingFace> shaping = velm_text::new_shaping_face(face);
      if (!shaping) return {};
      fonts.shaping_faces.emplace(face_key, std::move(*shaping));
    }
    fonts.font_faces.insert_or_assign(face_key, face);
    cached = fonts.font_resolution_cache
                 .emplace(FontRequestKey{request.family, request.bold, request.italic, request.script},
                          FaceKey(face_key))
                 .first;
  }
  auto shaping = fonts.shaping_faces.find(cached->second);
  if (shaping == fonts.shaping_faces.end()) return {};
  return ResolvedFace{&shaping->second, cached->second};
}

const velm_text::ShapingFace* resolve_font_with_fallback(LayoutFonts& fonts, const RunProps& request) {
  return resolve_face(fonts, request).face;
}

namespace {

bool shows_every_character(LayoutFonts& fonts, const RunProps& request, std::string_view text) {
  const ResolvedFace resolved = resolve_face(fonts, request);
  if (resolved.face == nullptr) return false;
  velm_text::ShapedRun uncached;
  const velm_text::ShapedRun& shaped =
      shape_cached(fonts.shaped_texts, *resolved.face, resolved.key, text, request.render_size, uncached);
  return std::none_of(shaped.glyphs.begin(), shaped.glyphs.end(),
                      [](const velm_text::ShapedGlyph& glyph) { return glyph.glyph_id == 0; });
}

}  // namespace

RunProps covering_request(LayoutFonts& fonts, const RunProps& request, std::string_view text) {
  if (text.empty() || shows_every_character(fonts, request, text)) return request;
  const velm_text::ShapingFace* own = resolve_font_with_fallback(fonts, request);
  const bool sans = own != nullptr && own->face()->sans;
  std::vector<std::string_view> families(std::begin(kCoverageFallbackFamilies),
                                         std::end(kCoverageFallbackFamilies));
  if (sans) std::swap(families[0], families[1]);
  for (const std::string_view family : families) {
    // Only installed faces: asking for a missing one would record a
    // substitution the document never asked for.
    if (!fonts::find_face(fonts.font_db, family, request.bold, request.italic)) continue;
    RunProps fallback = request;
    fallback.family = std::string(family);
    if (shows_every_character(fonts, fallback, text)) return fallback;
  }
  return request;
}

fonts::GenericFamily generic_family_of(const velm_style::FontTableEntry& entry) {
  using velm_style::FontFamilyClass;
  using velm_style::FontPitch;
  if (entry.pitch == FontPitch::Fixed) return fonts::GenericFamily::Monospace;
  switch (entry.family) {
    case FontFamilyClass::Modern:
      return entry.pitch == FontPitch::Variable ? fonts::GenericFamily::Sans
                                                : fonts::GenericFamily::Monospace;
    case FontFamilyClass::Swiss:
      return fonts::GenericFamily::Sans;
    case FontFamilyClass::Roman:
      return fonts::GenericFamily::Serif;
    case FontFamilyClass::Auto:
    case FontFamilyClass::Script:
    case FontFamilyClass::Decorative:
      break;
  }
  return fonts::GenericFamily::Unknown;
}

void set_family_kinds(LayoutFonts& fonts, const velm_style::FontTable& table) {
  std::unordered_map<std::string, fonts::GenericFamily> kinds;
  for (const velm_style::FontTableEntry& entry : table.fonts) {
    const fonts::GenericFamily kind = generic_family_of(entry);
    // The first entry for a name wins, as the first match does elsewhere.
    if (kind != fonts::GenericFamily::Unknown) kinds.try_emplace(fonts::family_key(entry.name), kind);
  }
  if (kinds == fonts.family_kinds) return;
  fonts.family_kinds = std::move(kinds);
  fonts.font_resolution_cache.clear();
}

FaceKey resolved_font_key(const LayoutFonts& fonts, const RunProps& request) {
  auto cached = fonts.font_resolution_cache.find(key_of(request));
  return cached == fonts.font_resolution_cache.end() ? FaceKey() : cached->second;
}

std::unordered_map<std::string, fonts::SharedFontFace> snapshot_font_faces(const LayoutFonts& fonts) {
  std::unordered_map<std::string, fonts::SharedFontFace> copy;
  copy.reserve(fonts.font_faces.size());
  for (const auto& [key, face] : fonts.font_faces) copy.emplace(key, face);
  return copy;
}

}  // namespace velm_layout
