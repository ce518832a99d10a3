#include "viewer/layout/shaped_text_cache.hpp"

namespace viewer::layout {

const velm_text::ShapedRun& shape_cached(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                         FaceKey face_key, std::string_view text,
                                         std::uint32_t size_half_points, velm_text::ShapedRun& uncached) {
  if (text.size() > kShapeCacheMaxText) {
    uncached = velm_text::shape_run(face, text, size_half_points, {velm_text::kKernOn});
    return uncached;
  }
  // The face key's identity stands for the face in a few bytes.
  std::string& key = cache.scratch;
  key.clear();
  const std::uintptr_t face_id = face_key.identity();
  for (std::size_t shift = 0; shift < 8 * sizeof face_id; shift += 8)
    key.push_back(static_cast<char>((face_id >> shift) & 0xFF));
  for (int shift = 0; shift < 32; shift += 8)
    key.push_back(static_cast<char>((size_half_points >> shift) & 0xFF));
  key.append(text);
  if (auto found = cache.entries.find(key); found != cache.entries.end()) return found->second;
  if (cache.entries.size() >= kShapeCacheMaxEntries) cache.entries.clear();
  return cache.entries.emplace(key, velm_text::shape_run(face, text, size_half_points, {velm_text::kKernOn}))
      .first->second;
}

}  // namespace viewer::layout
