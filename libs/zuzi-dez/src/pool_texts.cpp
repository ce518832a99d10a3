/*
 * Stores many texts end to end in large blocks and keeps a small entry with block, offset and
 * length for each, in chunks of fixed size. A block is filled only up to the capacity reserved for
 * it, so stored bytes do not move when more texts arrive. Removing or replacing a text changes
 * entries alone; its bytes stay in the block.
 */
#include "zuzi_dez/pool_texts.hpp"

#include <algorithm>
#include <utility>

#include "velm_base/fatal.hpp"

namespace zuzi_dez {
namespace {

// Blocks start small for the few texts of a small workbook and double up
// to this size; a longer text gets a block of its own.
constexpr std::size_t kFirstBlockBytes = 4096;
constexpr std::size_t kLargestBlockBytes = std::size_t{1} << 20;

}  // namespace

PoolTexts::PoolTexts(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) push_back(text);
}

PoolTexts::PoolTexts(PoolTexts&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      blocks_(std::move(other.blocks_)),
      count_(std::exchange(other.count_, 0)) {
  // The source is left empty, with its count at 0 to match, so it can be used again.
  other.chunks_.clear();
  other.blocks_.clear();
}

PoolTexts& PoolTexts::operator=(PoolTexts&& other) noexcept {
  if (this != &other) {
    chunks_ = std::exchange(other.chunks_, {});
    blocks_ = std::exchange(other.blocks_, {});
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

std::string_view PoolTexts::at(std::size_t position) const {
  if (position >= count_) velm_base::fatal("PoolTexts::at past the end");
  return (*this)[position];
}

PoolTexts::Entry PoolTexts::store(std::string_view text) {
  if (text.empty()) return Entry{};
  // The text must fit the room that is left, because appending past the capacity would move the
  // whole block. An empty text never gets this far and takes no bytes.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size()) {
    const std::size_t next =
        blocks_.empty() ? kFirstBlockBytes : std::min(kLargestBlockBytes, blocks_.back().capacity() * 2);
    std::string& block = blocks_.emplace_back();
    block.reserve(std::max(next, text.size()));
  }
  std::string& block = blocks_.back();
  const Entry entry{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
                    static_cast<std::uint32_t>(text.size())};
  block.append(text);
  return entry;
}

void PoolTexts::push_back(std::string_view text) {
  const Entry entry = store(text);
  // A count that is a multiple of the chunk size means that the last chunk is full or that there
  // is none yet.
  if ((count_ & kChunkMask) == 0) chunks_.emplace_back().reserve(kChunkSize);
  chunks_.back().push_back(entry);
  ++count_;
}

void PoolTexts::resize(std::size_t count) {
  while (count_ < count) push_back({});
  while (count_ > count) {
    chunks_.back().pop_back();
    // An emptied chunk must go, since push_back starts a new one at this count.
    if (chunks_.back().empty()) chunks_.pop_back();
    --count_;
  }
}

void PoolTexts::replace(std::size_t position, std::string_view text) {
  if (position >= count_) velm_base::fatal("PoolTexts::replace past the end");
  const Entry entry = store(text);
  chunks_[position >> kChunkShift][position & kChunkMask] = entry;
}

}  // namespace zuzi_dez
