#include "velm_layout/glyph_look.hpp"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <velm_base/fatal.hpp>

namespace velm_layout {
namespace {

struct LookHash {
  std::size_t operator()(const GlyphLookValue& look) const noexcept {
    std::size_t h = look.face_key.hash();
    h = h * 0x9E3779B97F4A7C15ULL + look.size_half_pt;
    return h * 0x9E3779B97F4A7C15ULL + look.color;
  }
};

// Numbers are handed out in blocks that never move, and a look's values are
// written before its number can leave the lock, so a look made on one thread
// reads on another without the lock.
constexpr std::uint32_t kLookBlockBits = 12;
constexpr std::uint32_t kLookBlockSize = 1U << kLookBlockBits;
constexpr std::uint32_t kLookBlocks = 4096;
using LookBlock = std::array<GlyphLookValue, kLookBlockSize>;

// Every look made so far. Documents use a handful of faces, sizes and
// colours, so the set stays small; it is never emptied, so a look stays
// readable for the life of the process. Number 0 is the empty look.
struct LookTable {
  std::mutex lock;
  std::unordered_map<GlyphLookValue, std::uint32_t, LookHash> numbers;  // under `lock`
  std::vector<std::unique_ptr<LookBlock>> owned;                        // under `lock`
  std::array<std::atomic<LookBlock*>, kLookBlocks> blocks{};

  LookTable() {
    owned.push_back(std::make_unique<LookBlock>());
    blocks[0].store(owned.back().get(), std::memory_order_release);
    numbers.emplace(GlyphLookValue{}, 0);
  }
};

LookTable& look_table() {
  static LookTable table;
  return table;
}

// The last look each thread asked for: layout asks for one look per run,
// and runs in a row mostly share it.
struct LastLook {
  GlyphLookValue value{};
  std::uint32_t number = 0;
};
thread_local LastLook t_last_look;

}  // namespace

// The member has no initialiser of its own (see the header).
GlyphLook::GlyphLook(FaceKey face_key, std::uint32_t size_half_pt, PackedRgb color) : id_(0) {
  const GlyphLookValue wanted{face_key, size_half_pt, color};
  if (wanted == t_last_look.value) {
    id_ = t_last_look.number;
    return;
  }
  LookTable& table = look_table();
  const std::lock_guard guard(table.lock);
  if (const auto found = table.numbers.find(wanted); found != table.numbers.end()) {
    id_ = found->second;
  } else {
    const auto number = static_cast<std::uint32_t>(table.numbers.size());
    if (number >= kLookBlocks * kLookBlockSize)
      velm_base::fatal("more distinct glyph looks than the layout can number");
    const std::uint32_t block = number >> kLookBlockBits;
    if (table.blocks[block].load(std::memory_order_relaxed) == nullptr) {
      table.owned.push_back(std::make_unique<LookBlock>());
      table.blocks[block].store(table.owned.back().get(), std::memory_order_release);
    }
    (*table.blocks[block].load(std::memory_order_relaxed))[number & (kLookBlockSize - 1)] = wanted;
    table.numbers.emplace(wanted, number);
    id_ = number;
  }
  t_last_look = LastLook{wanted, id_};
}

const GlyphLookValue& GlyphLook::value_of(std::uint32_t id) {
  const LookBlock& block = *look_table().blocks[id >> kLookBlockBits].load(std::memory_order_acquire);
  return block[id & (kLookBlockSize - 1)];
}

}  // namespace velm_layout
