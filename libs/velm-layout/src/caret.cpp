// Caret stops from the glyphs layout placed for each run and their clusters.

#include "velm_layout/caret.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <velm_base/utf8.hpp>
#include <velm_text/shape.hpp>

#include "velm_layout/shaped_text_cache.hpp"

namespace velm_layout {
namespace {

// The length of the character at `at` as the stops count characters: a
// byte that begins none is one on its own.
std::size_t character_length(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80) return 1;
  const auto decoded = velm_base::decode_utf8_at(text, at);
  return decoded ? decoded->length : 1;
}

// A run's glyphs as layout placed them: glyph g's cluster lies at byte
// `glyphs[g].cluster - cluster_from` of the run's shaped text, and its
// pen, from the run's start, is `pens[g] - pens[0]` (the pen after the
// last glyph is `pens[glyphs.size()]`).
struct RunGlyphs {
  std::span<const velm_text::ShapedGlyph> glyphs;
  std::span<const float> pens;
  std::uint32_t cluster_from = 0;
  bool in_text_order = true;
};

// Pens summed from 0 over `advances` as line building sums them, so each
// is the one it placed its glyph at.
std::span<const float> summed_pens(std::vector<float>& pens, std::span<const float> advances) {
  pens.resize(advances.size() + 1);
  float pen = 0.0f;
  pens[0] = pen;
  for (std::size_t g = 0; g < advances.size(); ++g) {
    pen += advances[g];
    pens[g + 1] = pen;
  }
  return pens;
}

// The glyphs layout drew for `run`: its placing kept in the layout's
// shaping cache when that still holds it (a word, or a long word the run
// is a piece of), else `text` shaped and placed again as line building
// shapes and places it.
RunGlyphs run_glyphs(const velm_layout::LayoutFonts& fonts, const velm_text::ShapingFace& face,
                     const velm_layout::RunBox& run, std::string_view run_text, std::string_view text,
                     CaretShapings& shapings) {
  const velm_layout::ShapedTextCache& cache = fonts.shaped_texts;
  const velm_layout::PlacedShortText word = velm_layout::find_placed_short_text(
      cache, run.face_key, run_text, run.size_half_pt, run.scale, run.spacing);
  if (word.placement != nullptr) {
    return RunGlyphs{word.run->glyphs, summed_pens(shapings.pens, word.placement->advances), 0,
                     word.placement->ordered};
  }
  if (const velm_layout::LongShaping* kept = velm_layout::find_long_text_holding(
          cache, run.face_key, run.size_half_pt, run.scale, run.spacing, text, run.shaped_from)) {
    // The run's glyphs are those whose clusters begin inside its text.
    const std::vector<velm_text::ShapedGlyph>& glyphs = kept->shaping.run.glyphs;
    const auto cluster_start = [&](std::size_t byte) {
      return static_cast<std::size_t>(
          std::ranges::lower_bound(glyphs, byte, {}, &velm_text::ShapedGlyph::cluster) - glyphs.begin());
    };
    const std::size_t first = cluster_start(run.shaped_from);
    const std::size_t end = cluster_start(run.shaped_from + text.size());
    return RunGlyphs{std::span(glyphs).subspan(first, end - first),
                     std::span(kept->placement.pens).subspan(first, end - first + 1), run.shaped_from, true};
  }
  const velm_text::ShapedRun& shaped = shapings.shaped(face, run.face_key, text, run.size_half_pt);
  std::vector<float>& pens = shapings.pens;
  pens.resize(shaped.glyphs.size() + 1);
  const std::uint16_t upem = face.units_per_em();
  float pen = 0.0f;
  pens[0] = pen;
  for (std::size_t g = 0; g < shaped.glyphs.size(); ++g) {
    pen += velm_layout::place_glyph(shaped.glyphs[g], run.size_half_pt, upem, run.scale, run.spacing, pen)
               .advance;
    pens[g + 1] = pen;
  }
  return RunGlyphs{shaped.glyphs, pens, 0,
                   std::ranges::is_sorted(shaped.glyphs, {}, &velm_text::ShapedGlyph::cluster)};
}

// One cluster of a run shaped right to left, as the reader sees it: where
// it was placed and which way its own text runs.
struct VisualCluster {
  std::uint32_t cluster = 0;
  float left = 0;
  float right = 0;
  bool left_to_right = false;
  // Where the caret stands before its first character, and after its last.
  float leading() const { return left_to_right ? left : right; }
  float trailing() const { return left_to_right ? right : left; }
};

// The clusters of a run whose glyphs came back in visual order, in logical
// order. A cluster reads left to right when a visual neighbour continues its
// text in that direction (numbers inside right-to-left text); every other
// cluster reads right to left. Edges are kept within the run's drawn width.
std::vector<VisualCluster> visual_clusters(const RunGlyphs& placed, const velm_layout::RunBox& run) {
  std::vector<VisualCluster> clusters;
  clusters.reserve(placed.glyphs.size());
  const float right_end = std::max(run.x + run.width, run.x);
  const auto at = [&](std::size_t g) {
    return std::clamp(run.x + (placed.pens[g] - placed.pens[0]), run.x, right_end);
  };
  for (std::size_t g = 0; g < placed.glyphs.size(); ++g) {
    const std::uint32_t cluster = placed.glyphs[g].cluster;
    if (clusters.empty() || clusters.back().cluster != cluster) clusters.push_back({cluster, at(g), at(g)});
    VisualCluster& last = clusters.back();
    last.left = std::min({last.left, at(g), at(g + 1)});
    last.right = std::max({last.right, at(g), at(g + 1)});
  }
  for (std::size_t v = 0; v < clusters.size(); ++v) {
    const bool rises_after = v + 1 < clusters.size() && clusters[v + 1].cluster > clusters[v].cluster;
    const bool rises_before = v > 0 && clusters[v - 1].cluster < clusters[v].cluster;
    clusters[v].left_to_right = rises_after || rises_before;
  }
  std::ranges::stable_sort(clusters, {}, &VisualCluster::cluster);
  return clusters;
}

// Each character of a right-to-left run at its leading edge as the reader
// sees it: the caret after the first letter of a right-to-left word stands
// at that letter's left edge.
template <typename StartCluster>
void right_to_left_stops(const RunGlyphs& placed, const velm_layout::RunBox& run,
                         StartCluster& start_cluster) {
  for (const VisualCluster& cluster : visual_clusters(placed, run))
    start_cluster(cluster.cluster, cluster.leading());
}

// The caret after the last character of a right-to-left run: the trailing
// edge of its last cluster, the run's left edge for a right-to-left word.
float x_from_end(const RunGlyphs& placed, const velm_layout::RunBox& run) {
  const std::vector<VisualCluster> clusters = visual_clusters(placed, run);
  return clusters.empty() ? run.x : clusters.back().trailing();
}

}  // namespace

const velm_text::ShapedRun& CaretShapings::shaped(const velm_text::ShapingFace& face,
                                                  velm_layout::FaceKey key, std::string_view text,
                                                  std::uint32_t size) {
  kept_glyphs_ = 0;
  if (text.size() > kMaxText) {
    ++uncached_runs_;
    uncached_ = velm_text::shape_run(face, text, size, {velm_text::kKernOn});
    return uncached_;
  }
  const auto kept = velm_text::keep_shaping(entries_, kKept, clock_, face, key.identity(), text, size,
                                            {velm_text::kKernOn});
  if (kept.how == velm_text::KeptHow::Same) kept_glyphs_ = kept.entry.shaping.run.glyphs.size();
  if (kept.how == velm_text::KeptHow::Reshaped) kept_glyphs_ = kept.entry.shaping.kept_glyphs;
  return kept.entry.shaping.run;
}

std::vector<float> caret_stops(const velm_layout::LayoutFonts& fonts, const velm_layout::LineBox& line,
                               const velm_layout::RunBox& run, CaretShapings* shapings) {
  const std::string_view run_text = line.text_of(run);
  const auto replaced = velm_text::replace_soft_hyphens(run_text);
  const std::string_view text = velm_text::text_of(replaced);
  // Character index of every byte of the shaping text; the end maps to n.
  std::vector<std::uint32_t> char_of_byte;
  char_of_byte.reserve(text.size() + 1);
  std::uint32_t n = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t length = character_length(text, offset);
    for (std::size_t b = 0; b < length && offset + b < text.size(); ++b) char_of_byte.push_back(n);
    offset += length;
    ++n;
  }
  char_of_byte.push_back(n);
  std::vector<float> stops(n + 1, run.x);
  const auto face = fonts.shaping_faces.find(run.face_key);
  if (face == fonts.shaping_faces.end()) return stops;
  // Made only without a lent one: the caret asks at every keystroke.
  std::optional<CaretShapings> own;
  const RunGlyphs placed =
      run_glyphs(fonts, face->second, run, run_text, text, shapings != nullptr ? *shapings : own.emplace());
  const auto char_of_cluster = [&](std::uint32_t cluster) {
    const std::uint32_t at = cluster - placed.cluster_from;
    return at >= text.size() ? n : std::min(n, char_of_byte[at]);
  };
  // Each character takes the x of the last cluster starting at or before
  // it; clusters come in text order, so each one's x runs up to the next's
  // first character.
  std::uint32_t from = n;
  float x_from = run.x;
  const auto start_cluster = [&](std::uint32_t cluster, float x) {
    const std::uint32_t c = char_of_cluster(cluster);
    if (from < c) std::fill(stops.begin() + from, stops.begin() + c, x_from);
    from = c;
    x_from = x;
  };
  if (placed.in_text_order) {
    // Where each cluster's first glyph was placed: the x the reader sees
    // it start at, kerning and spacing taken in.
    for (std::size_t g = 0; g < placed.glyphs.size(); ++g) {
      if (g > 0 && placed.glyphs[g].cluster == placed.glyphs[g - 1].cluster) continue;
      start_cluster(placed.glyphs[g].cluster, run.x + (placed.pens[g] - placed.pens[0]));
    }
  } else {
    right_to_left_stops(placed, run, start_cluster);
  }
  if (from < n) std::fill(stops.begin() + from, stops.begin() + n, x_from);
  if (placed.in_text_order) {
    // The run ends where the next one was placed.
    stops[n] = std::max(run.x + run.width, n > 0 ? stops[n - 1] : run.x);
  } else {
    stops[n] = x_from_end(placed, run);
  }
  return stops;
}

std::optional<float> caret_stop(const velm_layout::LayoutFonts& fonts, const velm_layout::LineBox& line,
                                const velm_layout::RunBox& run, std::uint32_t index,
                                CaretShapings* shapings) {
  const std::string_view run_text = line.text_of(run);
  const auto replaced = velm_text::replace_soft_hyphens(run_text);
  const std::string_view text = velm_text::text_of(replaced);
  const std::uint32_t n = static_cast<std::uint32_t>(character_count(text));
  if (index > n) return std::nullopt;
  const auto face = fonts.shaping_faces.find(run.face_key);
  if (face == fonts.shaping_faces.end()) return run.x;
  // Made only without a lent one: the caret asks at every keystroke.
  std::optional<CaretShapings> own;
  const RunGlyphs placed =
      run_glyphs(fonts, face->second, run, run_text, text, shapings != nullptr ? *shapings : own.emplace());
  if (!placed.in_text_order) return caret_stops(fonts, line, run, shapings)[index];
  if (index == n) return run.x + run.width;
  // As `caret_stops` takes it: the x of the last cluster that starts
  // before the character after `index` ends; every byte of an ASCII text
  // is a character of its own.
  std::size_t end = index + 1;
  if (n != text.size()) {
    end = 0;
    for (std::uint32_t c = 0; c <= index; ++c) end += character_length(text, end);
  }
  const std::span<const velm_text::ShapedGlyph> glyphs = placed.glyphs;
  const auto by_cluster = &velm_text::ShapedGlyph::cluster;
  const auto after = std::ranges::lower_bound(glyphs, placed.cluster_from + end, {}, by_cluster);
  if (after == glyphs.begin()) return run.x;
  const auto start =
      std::ranges::lower_bound(glyphs.begin(), after, std::prev(after)->cluster, {}, by_cluster);
  const auto g = static_cast<std::size_t>(start - glyphs.begin());
  return run.x + (placed.pens[g] - placed.pens[0]);
}

float caret_x(const velm_layout::LayoutFonts& fonts, const velm_layout::LineBox& line, std::uint32_t index,
              CaretShapings* shapings) {
  if (line.runs.empty() || index < line.runs.front().first_char) return line.empty_caret_x;
  const velm_layout::RunBox* before = nullptr;
  for (const velm_layout::RunBox& run : line.runs) {
    if (run.first_char > index) break;
    if (index < run.end_char)
      return caret_stop(fonts, line, run, index - run.first_char, shapings).value_or(run.x + run.width);
    before = &run;
  }
  // Past a run: where the caret stands after its last character, its right
  // edge unless its text runs right to left.
  if (before == nullptr) return line.empty_caret_x;
  return caret_stop(fonts, line, *before, before->end_char - before->first_char, shapings)
      .value_or(before->x + before->width);
}

std::uint32_t char_index_at_x(const velm_layout::LayoutFonts& fonts, const velm_layout::LineBox& line,
                              float x, CaretShapings* shapings) {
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
  for (std::size_t r = 0; r < line.runs.size(); ++r) {
    const velm_layout::RunBox& run = line.runs[r];
    const auto stops = caret_stops(fonts, line, run, shapings);
    // A run's end stop stands for the position after it only where no run
    // begins there: otherwise the caret there stands at the next run's
    // start (a right-to-left run ends at its left edge).
    const bool next_begins_at_end = r + 1 < line.runs.size() && line.runs[r + 1].first_char <= run.end_char;
    const std::size_t count = next_begins_at_end && !stops.empty() ? stops.size() - 1 : stops.size();
    for (std::size_t i = 0; i < count; ++i)
      consider(run.first_char + static_cast<std::uint32_t>(i), stops[i]);
  }
  consider(line.end_char, caret_x(fonts, line, line.end_char, shapings));
  return best;
}

}  // namespace velm_layout
