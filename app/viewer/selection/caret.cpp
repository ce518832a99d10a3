// Caret stops by shaping each run again and reading its clusters.

#include "viewer/selection/caret.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <velm_base/utf8.hpp>
#include <velm_text/shape.hpp>

namespace viewer::selection {
namespace {

float scaled(double units, std::uint32_t size, std::uint16_t units_per_em) {
  return static_cast<float>(velm_text::font_units_to_twips(units, size, units_per_em));
}

// Kerning stays off, as layout shaped the text.
const std::vector<velm_text::FeatureSetting>& kern_off() {
  static const std::vector<velm_text::FeatureSetting> features{
      velm_text::FeatureSetting{{'k', 'e', 'r', 'n'}, 0, 0, 0xFFFFFFFFu}};
  return features;
}

}  // namespace

const velm_text::ShapedRun& CaretShapings::shaped(const velm_text::ShapingFace& face, layout::FaceKey key,
                                                  std::string_view text, std::uint32_t size) {
  kept_glyphs_ = 0;
  if (text.size() > kMaxText) {
    uncached_ = velm_text::shape_run(face, text, size, kern_off());
    return uncached_;
  }
  const auto kept =
      velm_text::keep_shaping(entries_, kKept, clock_, face, key.identity(), text, size, kern_off());
  if (kept.how == velm_text::KeptHow::Same) kept_glyphs_ = kept.entry.shaping.run.glyphs.size();
  if (kept.how == velm_text::KeptHow::Reshaped) kept_glyphs_ = kept.entry.shaping.kept_glyphs;
  return kept.entry.shaping.run;
}

std::vector<float> caret_stops(const layout::LayoutFonts& fonts, const layout::RunBox& run,
                               CaretShapings* shapings) {
  const auto replaced = velm_text::replace_soft_hyphens(run.text);
  const std::string_view text = velm_text::text_of(replaced);
  // Character index of every byte of the shaping text; the end maps to n.
  std::vector<std::uint32_t> char_of_byte;
  char_of_byte.reserve(text.size() + 1);
  std::uint32_t n = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    if (static_cast<unsigned char>(text[offset]) < 0x80) {
      char_of_byte.push_back(n++);
      ++offset;
      continue;
    }
    const auto decoded = velm_base::decode_utf8_at(text, offset);
    const std::size_t length = decoded ? decoded->length : 1;
    for (std::size_t b = 0; b < length && offset + b < text.size(); ++b) char_of_byte.push_back(n);
    offset += length;
    ++n;
  }
  char_of_byte.push_back(n);
  std::vector<float> stops(n + 1, run.x);
  const auto face = fonts.shaping_faces.find(run.face_key);
  if (face == fonts.shaping_faces.end()) return stops;
  const std::uint16_t upem = face->second.units_per_em();
  velm_text::ShapedRun own;
  const velm_text::ShapedRun& shaped =
      shapings != nullptr ? shapings->shaped(face->second, run.face_key, text, run.size_half_pt)
                          : (own = velm_text::shape_run(face->second, text, run.size_half_pt, kern_off()));
  // The shaper gives clusters in visual order: descending in a
  // right-to-left run (with numbers inside it ascending again). The stops are
  // taken cluster by cluster in logical order, each character at the start of
  // its cluster (a ligature's characters, or a letter and its marks, share
  // it), so every cluster keeps a stop of its own and the stops never run
  // backwards.
  std::vector<std::pair<std::uint32_t, std::int64_t>> clusters;
  clusters.reserve(shaped.glyphs.size());
  for (const velm_text::ShapedGlyph& glyph : shaped.glyphs) {
    if (clusters.empty() || clusters.back().first != glyph.cluster) clusters.emplace_back(glyph.cluster, 0);
    clusters.back().second += glyph.x_advance;
  }
  const auto by_cluster = &std::pair<std::uint32_t, std::int64_t>::first;
  if (!std::ranges::is_sorted(clusters, {}, by_cluster)) std::ranges::stable_sort(clusters, {}, by_cluster);
  // Each character takes the x of the last cluster starting at or before
  // it; clusters come in text order, so each one's x runs up to the next's
  // first character.
  std::int64_t advance = 0;
  std::uint32_t from = n;
  float x_from = run.x;
  for (const auto& [cluster, width] : clusters) {
    const std::uint32_t c = cluster >= text.size() ? n : std::min(n, char_of_byte[cluster]);
    if (from < c) std::fill(stops.begin() + from, stops.begin() + c, x_from);
    from = c;
    x_from = run.x + scaled(static_cast<double>(advance), run.size_half_pt, upem);
    advance += width;
  }
  if (from < n) std::fill(stops.begin() + from, stops.begin() + n, x_from);
  stops[n] = run.x + scaled(static_cast<double>(advance), run.size_half_pt, upem);
  return stops;
}

namespace {

// The length of the character at `at` as the stops count characters: a
// byte that begins none is one on its own.
std::size_t character_length(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80) return 1;
  const auto decoded = velm_base::decode_utf8_at(text, at);
  return decoded ? decoded->length : 1;
}

// The characters of `text` as the stops count them, eight ASCII bytes at a
// time.
std::uint32_t character_count(std::string_view text) {
  std::uint32_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::uint64_t word = 0;
    if (at + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + at, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        at += sizeof word;
        count += sizeof word;
        continue;
      }
    }
    at += character_length(text, at);
    ++count;
  }
  return count;
}

}  // namespace

std::optional<float> caret_stop(const layout::LayoutFonts& fonts, const layout::RunBox& run,
                                std::uint32_t index, CaretShapings* shapings) {
  const auto replaced = velm_text::replace_soft_hyphens(run.text);
  const std::string_view text = velm_text::text_of(replaced);
  const std::uint32_t n = character_count(text);
  if (index > n) return std::nullopt;
  const auto face = fonts.shaping_faces.find(run.face_key);
  if (face == fonts.shaping_faces.end()) return run.x;
  velm_text::ShapedRun own;
  const velm_text::ShapedRun& shaped =
      shapings != nullptr ? shapings->shaped(face->second, run.face_key, text, run.size_half_pt)
                          : (own = velm_text::shape_run(face->second, text, run.size_half_pt, kern_off()));
  const std::vector<velm_text::ShapedGlyph>& glyphs = shaped.glyphs;
  const bool in_text_order = std::ranges::is_sorted(glyphs, {}, &velm_text::ShapedGlyph::cluster);
  if (!in_text_order) return caret_stops(fonts, run, shapings)[index];
  // As `caret_stops` takes them: character i stands at the x of the last
  // cluster that starts at or before it, the end after every cluster.
  const std::uint16_t upem = face->second.units_per_em();
  // Every byte of an ASCII text is a character of its own: a cluster's
  // byte is its character's index.
  const bool ascii = n == text.size();
  std::int64_t advance = 0;
  std::optional<std::int64_t> advance_before;  // of the cluster character `index` stands at
  std::size_t char_start = 0;                  // the character holding the cluster's first byte
  std::uint32_t char_index = 0;
  for (std::size_t g = 0; g < glyphs.size();) {
    const std::uint32_t cluster = glyphs[g].cluster;
    std::int64_t width = 0;
    for (; g < glyphs.size() && glyphs[g].cluster == cluster; ++g) width += glyphs[g].x_advance;
    if (index < n) {
      if (cluster >= text.size()) break;  // at the run's end, past every character
      if (ascii) {
        char_index = cluster;
      } else {
        for (std::size_t length = character_length(text, char_start); char_start + length <= cluster;
             length = character_length(text, char_start)) {
          char_start += length;
          ++char_index;
        }
      }
      if (char_index > index) break;
      advance_before = advance;
    }
    advance += width;
  }
  if (index == n) return run.x + scaled(static_cast<double>(advance), run.size_half_pt, upem);
  return advance_before ? run.x + scaled(static_cast<double>(*advance_before), run.size_half_pt, upem)
                        : run.x;
}

float caret_x(const layout::LayoutFonts& fonts, const layout::LineBox& line, std::uint32_t index,
              CaretShapings* shapings) {
  if (line.runs.empty() || index < line.runs.front().first_char) return line.empty_caret_x;
  float edge = line.empty_caret_x;
  for (const layout::RunBox& run : line.runs) {
    if (run.first_char > index) break;
    if (index < run.end_char)
      return caret_stop(fonts, run, index - run.first_char, shapings).value_or(run.x + run.width);
    edge = run.x + run.width;
  }
  return edge;
}

std::uint32_t char_index_at_x(const layout::LayoutFonts& fonts, const layout::LineBox& line, float x,
                              CaretShapings* shapings) {
  if (line.runs.empty()) return line.first_char;
  std::uint32_t best = line.first_char;
  float best_distance = std::fabs(caret_x(fonts, line, line.first_char, shapings) - x);
  const auto consider = [&](std::uint32_t index, float at) {
    const float distance = std::fabs(at - x);
    if (distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  };
  for (const layout::RunBox& run : line.runs) {
    const auto stops = caret_stops(fonts, run, shapings);
    for (std::size_t i = 0; i < stops.size(); ++i)
      consider(run.first_char + static_cast<std::uint32_t>(i), stops[i]);
  }
  consider(line.end_char, caret_x(fonts, line, line.end_char, shapings));
  return best;
}

}  // namespace viewer::selection
