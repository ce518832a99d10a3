#include "viewer/layout/shaped_text_cache.hpp"

#include <algorithm>
#include <cstring>

namespace viewer::layout {
namespace {

const velm_text::ReusableShaping& shape_long(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                             FaceKey face_key, std::string_view text,
                                             std::uint32_t size_half_points) {
  const auto replaced = velm_text::replace_soft_hyphens(text);
  const std::string_view shaped_text = velm_text::text_of(replaced);
  const std::uintptr_t face_id = face_key.identity();
  LongShaping* nearest = nullptr;
  std::size_t nearest_shared = 0;
  for (LongShaping& kept : cache.long_texts) {
    if (kept.face_id != face_id || kept.size != size_half_points) continue;
    if (kept.shaping.text == shaped_text) {
      kept.last_use = ++cache.long_uses;
      return kept.shaping;
    }
    const velm_text::SharedEnds ends = velm_text::shared_ends(kept.shaping.text, shaped_text);
    const std::size_t shared = ends.start + ends.end;
    if (shared > nearest_shared) {
      nearest = &kept;
      nearest_shared = shared;
    }
  }
  // An edit leaves most of the text as it was; a text that shares less
  // with the nearest kept one is another word, which keeps its own place.
  if (nearest != nullptr && 2 * nearest_shared >= shaped_text.size()) {
    nearest->shaping = velm_text::reshape_edited(face, std::move(nearest->shaping), text);
    nearest->last_use = ++cache.long_uses;
    return nearest->shaping;
  }
  LongShaping* slot = nullptr;
  if (cache.long_texts.size() < kLongShapingsKept) {
    slot = &cache.long_texts.emplace_back();
  } else {
    slot = &*std::min_element(
        cache.long_texts.begin(), cache.long_texts.end(),
        [](const LongShaping& a, const LongShaping& b) { return a.last_use < b.last_use; });
  }
  slot->face_id = face_id;
  slot->size = size_half_points;
  slot->last_use = ++cache.long_uses;
  slot->shaping = velm_text::shape_reusable(face, text, size_half_points, {velm_text::kKernOn});
  return slot->shaping;
}

}  // namespace

const velm_text::ShapedRun& shape_cached(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                         FaceKey face_key, std::string_view text,
                                         std::uint32_t size_half_points, velm_text::ShapedRun& uncached) {
  if (text.size() > kLongShapingMaxText) {
    uncached = velm_text::shape_run(face, text, size_half_points, {velm_text::kKernOn});
    return uncached;
  }
  if (text.size() > kShapeCacheMaxText) {
    uncached = shape_long(cache, face, face_key, text, size_half_points).run;
    return uncached;
  }
  // The face key's identity stands for the face in a few bytes.
  // Copied in as they lie in memory: the key is only ever compared with
  // keys made the same way in the same process.
  std::string& key = cache.scratch;
  const std::uintptr_t face_id = face_key.identity();
  char head[sizeof face_id + sizeof size_half_points];
  std::memcpy(head, &face_id, sizeof face_id);
  std::memcpy(head + sizeof face_id, &size_half_points, sizeof size_half_points);
  key.clear();
  key.append(head, sizeof head);
  key.append(text);
  if (auto found = cache.entries.find(key); found != cache.entries.end()) return found->second;
  if (cache.entries.size() >= kShapeCacheMaxEntries) cache.entries.clear();
  return cache.entries.emplace(key, velm_text::shape_run(face, text, size_half_points, {velm_text::kKernOn}))
      .first->second;
}

}  // namespace viewer::layout
