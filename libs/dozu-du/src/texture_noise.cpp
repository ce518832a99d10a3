// Exact-byte arithmetic: compiled without floating-point contraction.
#include <algorithm>
#include <cmath>

#include "dozu_du/texture.hpp"
#include "velm_base/number.hpp"

namespace dozu_du {

// The xor-shifts and odd multipliers can each be undone modulo 2^32, so different inputs never
// share an output. Zero stays zero.
std::uint32_t mix32(std::uint32_t v) noexcept {
  std::uint32_t h = v ^ (v >> 15);
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// Products and sums wrap by design.
std::uint32_t lattice_hash(std::uint32_t x, std::uint32_t y, std::uint32_t stream) noexcept {
  return mix32(x * 0x27D4EB2Fu + y * 0x165667B1u + stream);
}

// The factor is 2^-32. Rounding to float lets the largest hashes reach exactly 1, so the range
// includes both ends.
float rand01(std::uint32_t x, std::uint32_t y, std::uint32_t stream) noexcept {
  return static_cast<float>(lattice_hash(x, y, stream)) * 2.3283064e-10f;
}

float value_noise(float p, float q, std::uint32_t stream) noexcept {
  const float fp = std::floor(p);
  const float fq = std::floor(q);
  const std::uint32_t ix = velm_base::saturating_cast<std::uint32_t>(fp);
  const std::uint32_t iy = velm_base::saturating_cast<std::uint32_t>(fq);
  const float fx = std::clamp(p - fp, 0.0f, 1.0f);
  const float fy = std::clamp(q - fq, 0.0f, 1.0f);
  // Smoothstep has zero slope at both ends, so neighbouring cells join without a crease; 0.25
  // becomes 0.15625.
  const float sx = fx * fx * (3.0f - 2.0f * fx);
  const float sy = fy * fy * (3.0f - 2.0f * fy);
  const float c00 = rand01(ix, iy, stream);
  const float c10 = rand01(ix + 1, iy, stream);
  const float c01 = rand01(ix, iy + 1, stream);
  const float c11 = rand01(ix + 1, iy + 1, stream);
  const float top = (c10 - c00) * sx + c00;
  const float bottom = (c11 - c01) * sx + c01;
  return (bottom - top) * sy + top;
}

namespace {

// Positive amounts darken and negative ones lighten. A light base of 240 with 21 gives 219. A dark
// base triples the step, then scales it by the room left: 50 with 21 gives 38.
std::uint8_t tone_channel(std::uint8_t channel, bool dark, int amount) noexcept {
  if (!dark) return static_cast<std::uint8_t>(std::clamp(static_cast<int>(channel) - amount, 0, 255));
  const float c = static_cast<float>(channel);
  const float share = amount >= 0 ? c / 255.0f : (255.0f - c) / 255.0f;
  const float moved = std::round(c + static_cast<float>(-3 * amount) * share);
  return static_cast<std::uint8_t>(std::clamp(moved, 0.0f, 255.0f));
}

}  // namespace

Rgba tone(Rgba base, bool dark, int dr, int dg, int db) noexcept {
  return {tone_channel(base.r, dark, dr), tone_channel(base.g, dark, dg), tone_channel(base.b, dark, db)};
}

// Green weighs most: pure green scores about 182 and counts as light, pure red about 54 and counts
// as dark.
bool base_is_dark(Rgba base) noexcept {
  const float luma = 0.2126f * static_cast<float>(base.r) + 0.7152f * static_cast<float>(base.g) +
                     0.0722f * static_cast<float>(base.b);
  return luma < 128.0f;
}

}  // namespace dozu_du
