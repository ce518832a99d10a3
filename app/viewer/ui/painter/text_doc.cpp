/*
 * Shapes document-font text and derives line metrics from the faces found. A font is first reduced
 * to a key with its size in half-points, and runs, metrics and substitution reports are all kept
 * by that key. Asking for metrics may shape a run, and shaping may empty the run list, so a run
 * index should not be kept across either call.
 */
#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>

#include "velm_base/utf8.hpp"
#include "velm_layout/run_shaping.hpp"
#include "viewer/ui/painter/text_engine.hpp"

namespace viewer::ui::painter {

DocFontKey doc_font_key(const dozu_du::DocFont& font) {
  return DocFontKey{font.family, dozu_du::doc_font_half_points(font.size_pt), font.bold, font.italic};
}

float doc_font_twips(const dozu_du::DocFont& font) noexcept {
  return static_cast<float>(dozu_du::doc_font_half_points(font.size_pt)) * 10.0f;
}

std::string normalised_font_name(std::string_view name) {
  std::string kept;
  for (std::size_t at = 0; at < name.size();) {
    const auto decoded = velm_base::decode_utf8_at(name, at);
    if (!decoded) {
      // An undecodable byte is skipped alone, so decoding resumes at the next one.
      ++at;
      continue;
    }
    const auto c = static_cast<UChar32>(decoded->value);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getNumericValue(c) != U_NO_NUMERIC_VALUE) {
      velm_base::append_utf8(kept, decoded->value);
    }
    at += decoded->length;
  }
  // Full lower-case mapping: one character may become several.
  icu::UnicodeString lower = icu::UnicodeString::fromUTF8(kept);
  lower.toLower(icu::Locale::getRoot());
  std::string out;
  lower.toUTF8String(out);
  return out;
}

std::optional<std::string> font_substitution_line(const DocFontKey& key, std::string_view face_key) {
  const std::string family = normalised_font_name(key.family);
  const std::string face = normalised_font_name(face_key);
  // A prefix is enough because face names add the style: "Arial-BoldMT" becomes "arialboldmt",
  // which starts with "arial".
  if (family.empty() || face.starts_with(family)) return std::nullopt;
  return fmt::format(
      "[sheet-font] family {} (bold={} italic={}) not on this machine \u2014 drawing with face {}\n",
      key.family, key.bold, key.italic, face_key);
}

std::optional<std::size_t> shape_doc_run(TextEngine& engine, std::string_view text,
                                         const dozu_du::DocFont& font) {
  DocFontKey key = doc_font_key(font);
  if (const auto inner = engine.doc_index.find(key); inner != engine.doc_index.end()) {
    if (const auto hit = inner->second.find(text); hit != inner->second.end()) return hit->second;
  }
  if (engine.doc_runs.size() >= kMaxDocRuns) {
    // Metrics and the set of reported fonts survive, as neither refers to a run; a font is thus
    // not reported again after the list empties.
    forget_stamps(engine, RunList::Doc);
    engine.doc_runs.clear();
    engine.doc_index.clear();
  }
  std::optional<velm_layout::PositionedRun> shaped =
      velm_layout::shape_text_with_font(engine.fonts, key.family, key.bold, key.italic, text, key.size, 0);
  // Nothing is stored for a failure, so the next call for this text tries again.
  if (!shaped) return std::nullopt;
  engine.faces = velm_layout::snapshot_font_faces(engine.fonts);
  std::string face_key = shaped->glyphs.empty() ? std::string() : shaped->glyphs.front().face_key().str();
  if (!engine.reported_fonts.contains(key)) {
    engine.reported_fonts.insert(key);
    if (const auto line = font_substitution_line(key, face_key)) std::fputs(line->c_str(), stderr);
  }
  const std::size_t index = engine.doc_runs.size();
  engine.doc_runs.push_back(DocRun{std::move(shaped->glyphs), std::move(face_key), {}, shaped->width});
  // The key is moved from here, so this has to stay its last use.
  engine.doc_index[std::move(key)].emplace(std::string(text), index);
  return index;
}

std::optional<DocMetrics> doc_font_metrics(TextEngine& engine, const dozu_du::DocFont& font) {
  const DocFontKey key = doc_font_key(font);
  if (const auto hit = engine.doc_metrics.find(key); hit != engine.doc_metrics.end()) return hit->second;
  // The text only serves to learn which face the font resolves to; the metrics come from the face,
  // not from the glyph.
  const std::optional<std::size_t> run = shape_doc_run(engine, "M", font);
  if (!run) return std::nullopt;
  const auto face = engine.fonts.font_faces.find(engine.doc_runs[*run].face_key);
  // Without a usable em size the scale below would divide by zero, so the caller gets no metrics
  // and nothing is cached.
  if (face == engine.fonts.font_faces.end() || !face->second || face->second->units_per_em == 0) {
    return std::nullopt;
  }
  const fonts::FontFace& f = *face->second;
  // Twips per font unit: at 11 pt the key is 22, so 220 twips over 1000 units give 0.22, and an
  // ascender of 900 becomes 198 twips.
  const double u = static_cast<double>(key.size) * 10.0 / f.units_per_em;
  const double ascent = f.use_typo_metrics ? f.typo_ascender : f.ascender;
  const double descent = f.use_typo_metrics ? f.typo_descender : f.descender;
  const DocMetrics metrics{static_cast<float>(descent * u + ascent * u), static_cast<float>(ascent * u)};
  engine.doc_metrics.emplace(key, metrics);
  return metrics;
}

}  // namespace viewer::ui::painter
