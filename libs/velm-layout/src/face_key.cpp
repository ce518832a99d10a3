#include "velm_layout/face_key.hpp"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <velm_base/fatal.hpp>

namespace velm_layout {
namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Numbers are handed out in blocks that never move, so a key made on one
// thread reads its text on another without the lock: the text's address is
// published before the number can leave the lock.
constexpr std::uint32_t kBlockBits = 10;
constexpr std::uint32_t kBlockSize = 1U << kBlockBits;
constexpr std::uint32_t kBlocks = 1024;
using Block = std::array<std::atomic<const std::string*>, kBlockSize>;

// The texts of every key made so far. Faces come from the installed font
// files and the documents' embedded ones, so the set stays small; it is
// never emptied, so a key stays readable for the life of the process.
struct KeyTexts {
  std::mutex lock;
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> numbers;  // under `lock`
  std::vector<std::unique_ptr<Block>> owned;                                          // under `lock`
  std::array<std::atomic<Block*>, kBlocks> blocks{};
};

KeyTexts& key_texts() {
  static KeyTexts texts;
  return texts;
}

}  // namespace

// The member has no initialiser of its own (see the header): the empty text
// returns before any number is given.
FaceKey::FaceKey(std::string_view text) : id_(0) {
  if (text.empty()) return;
  KeyTexts& all = key_texts();
  const std::lock_guard guard(all.lock);
  if (const auto found = all.numbers.find(text); found != all.numbers.end()) {
    id_ = found->second;
    return;
  }
  const auto number = static_cast<std::uint32_t>(all.numbers.size() + 1);  // 0 is the empty key
  if (number >= kBlocks * kBlockSize) velm_base::fatal("more distinct font faces than the layout can number");
  const std::uint32_t block = number >> kBlockBits;
  if (all.blocks[block].load(std::memory_order_relaxed) == nullptr) {
    all.owned.push_back(std::make_unique<Block>());
    all.blocks[block].store(all.owned.back().get(), std::memory_order_release);
  }
  const auto inserted = all.numbers.emplace(std::string(text), number).first;
  (*all.blocks[block].load(std::memory_order_relaxed))[number & (kBlockSize - 1)].store(
      &inserted->first, std::memory_order_release);
  id_ = number;
}

const std::string& FaceKey::text_of(std::uint32_t id) {
  const Block& block = *key_texts().blocks[id >> kBlockBits].load(std::memory_order_acquire);
  return *block[id & (kBlockSize - 1)].load(std::memory_order_acquire);
}

const std::string& FaceKey::empty_text() {
  static const std::string empty;
  return empty;
}

}  // namespace velm_layout
