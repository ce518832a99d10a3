#pragma once
// Font resolution with script fallback: a run's family, style and script
// class become a prepared shaping face, chosen once per distinct request.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <velm_style/font_table.hpp>

#include "fonts/font_db.hpp"
#include "velm_layout/face_key.hpp"
#include "velm_layout/run_props.hpp"
#include "velm_layout/shaped_text_cache.hpp"
#include "velm_text/shape.hpp"

namespace velm_layout {

struct FontRequestKey {
  std::string family;  // exactly as requested
  bool bold = false;
  bool italic = false;
  ScriptClass script = ScriptClass::Other;
  bool operator==(const FontRequestKey&) const = default;
};

// A request as looked up: every word asks, and a lookup must not copy the
// family name.
struct FontRequestView {
  std::string_view family;
  bool bold = false;
  bool italic = false;
  ScriptClass script = ScriptClass::Other;
};

struct FontRequestKeyHash {
  using is_transparent = void;
  std::size_t operator()(const FontRequestView& k) const noexcept {
    return std::hash<std::string_view>{}(k.family) ^ (static_cast<std::size_t>(k.bold) << 1) ^
           (static_cast<std::size_t>(k.italic) << 2) ^ (static_cast<std::size_t>(k.script) << 3);
  }
  std::size_t operator()(const FontRequestKey& k) const noexcept {
    return (*this)(FontRequestView{k.family, k.bold, k.italic, k.script});
  }
};

struct FontRequestKeyEqual {
  using is_transparent = void;
  static FontRequestView view(const FontRequestKey& k) { return {k.family, k.bold, k.italic, k.script}; }
  static FontRequestView view(const FontRequestView& k) { return k; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const noexcept {
    const FontRequestView x = view(a);
    const FontRequestView y = view(b);
    return x.family == y.family && x.bold == y.bold && x.italic == y.italic && x.script == y.script;
  }
};

// The font state of one layout context: the database and the three caches
// that layout passes fill (shaping faces and faces by face key, and the
// resolved face key per request). Caches only grow, except that a style
// reload empties `font_resolution_cache`.
struct LayoutFonts {
  fonts::FontDb font_db;
  std::unordered_map<std::string, velm_text::ShapingFace> shaping_faces;
  std::unordered_map<FontRequestKey, FaceKey, FontRequestKeyHash, FontRequestKeyEqual> font_resolution_cache;
  std::unordered_map<std::string, fonts::SharedFontFace> font_faces;
  // Line building's shaped words; keyed by face key, so a style reload
  // leaves it valid.
  ShapedTextCache shaped_texts;
  // The kind of face the document's font table gives each family, by
  // `fonts::family_key`: what stands in when the family is missing.
  std::unordered_map<std::string, fonts::GenericFamily> family_kinds;
};

// Takes the kinds of face a document's font table gives; a change empties
// the resolution cache, whose answers may rest on the old kinds.
void set_family_kinds(LayoutFonts& fonts, const velm_style::FontTable& table);

// The kind a font table entry describes: fixed pitch or the "modern" class
// (unless its pitch is variable) is monospaced, "swiss" and a variable
// "modern" are sans, "roman" is serif; anything else is unknown.
fonts::GenericFamily generic_family_of(const velm_style::FontTableEntry& entry);

// Font state over the system font folders (and the embedded interface faces).
// `font_index` is the caller's file of face names kept between processes, so a
// new process reads only font files that changed; without one every installed
// font file is read.
LayoutFonts load_layout_fonts(const std::optional<std::filesystem::path>& font_index);

inline constexpr std::string_view kEmojiFamily = "Apple Color Emoji";

// Installed families tried, in order, when the well-known family for an
// East-Asian script is missing too; each is taken only where it has the
// script's characters.
inline constexpr std::string_view kInstalledChineseFamilies[] = {"Noto Sans CJK SC", "Noto Serif CJK SC",
                                                                 "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
                                                                 "Droid Sans Fallback"};
inline constexpr std::string_view kInstalledJapaneseFamilies[] = {"Noto Sans CJK JP", "Noto Serif CJK JP",
                                                                  "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
                                                                  "Droid Sans Fallback"};
inline constexpr std::string_view kInstalledKoreanFamilies[] = {"Noto Sans CJK KR", "Noto Serif CJK KR",
                                                                "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
                                                                "Droid Sans Fallback"};

// What an East-Asian script class asks of a face: the flag that says a face
// has its characters, the well-known family asked for when the run's face
// lacks them (by whether that face is sans or serif), and the installed
// families tried after it.
struct EastAsianScript {
  ScriptClass script = ScriptClass::Other;
  bool fonts::FontFace::*has_characters = nullptr;
  std::string_view sans_fallback;
  std::string_view serif_fallback;
  std::span<const std::string_view> installed;
};
inline constexpr EastAsianScript kEastAsianScripts[] = {
    {ScriptClass::Korean, &fonts::FontFace::has_hangul, "Malgun Gothic", "Batang", kInstalledKoreanFamilies},
    {ScriptClass::Japanese, &fonts::FontFace::has_kana, "MS Mincho", "MS Mincho", kInstalledJapaneseFamilies},
    {ScriptClass::Chinese, &fonts::FontFace::has_han, "SimSun", "SimSun", kInstalledChineseFamilies},
};

// The row of `script`, or null for a class that is not East-Asian.
const EastAsianScript* east_asian_script(ScriptClass script);

// Whether a face has the characters of a script class (Hangul, kana, Han;
// any face for the others).
bool face_shows_script(const fonts::FontFace& face, ScriptClass script);

// The shaping face for the request's family, bold, italic and script class,
// or null when no face could be found or prepared (the text then measures
// as empty). The pointer stays valid while the entry stays in the map.
const velm_text::ShapingFace* resolve_font_with_fallback(LayoutFonts& fonts, const RunProps& request);

// The shaping face and its key in one lookup; a null face (and an empty key)
// as above.
struct ResolvedFace {
  const velm_text::ShapingFace* face = nullptr;
  FaceKey key{};
};
ResolvedFace resolve_face(LayoutFonts& fonts, const RunProps& request);

// Installed families tried, in order, for a text its own face cannot show
// (a serif face tries the serif family before the sans one).
inline constexpr std::string_view kCoverageFallbackFamilies[] = {
    "DejaVu Serif", "DejaVu Sans",        "DejaVu Math TeX Gyre", "Noto Serif",
    "Noto Sans",    "Noto Sans Symbols2", "Noto Sans Math",       "OpenSymbol"};

// The request itself when its face has a glyph for every character of
// `text`; otherwise the request with the family of the first installed
// fallback face that has them all, or the request unchanged when none has.
// A word in a script or symbol block its font lacks is then still seen.
RunProps covering_request(LayoutFonts& fonts, const RunProps& request, std::string_view text);

// The face key a request resolved to, or the empty key when it never did.
FaceKey resolved_font_key(const LayoutFonts& fonts, const RunProps& request);

// A copy of the face map for the renderers (faces shared, keys copied).
std::unordered_map<std::string, fonts::SharedFontFace> snapshot_font_faces(const LayoutFonts& fonts);

}  // namespace velm_layout
