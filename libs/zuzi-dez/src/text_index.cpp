/*
 * Maps texts to their positions in a PoolTexts through an open-addressing hash table that holds no
 * text itself. A slot is one 64-bit word: tag in the high 32 bits, position plus one in the low
 * 32, zero when empty. Lookups and inserts probe linearly from the slot the tag picks and compare
 * the real text on a tag match, so callers must pass the same texts the positions came from. The
 * table grows before it passes half full and entries are not removed singly, so a probe may stop
 * at the first empty slot.
 */
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "velm_base/fatal.hpp"
#include "velm_base/huge_pages.hpp"
#include "zuzi_dez/pool_texts.hpp"

namespace zuzi_dez {
namespace {

constexpr std::uint64_t kPositionMask = 0xFFFFFFFFu;

// The hash bits a slot keeps (the high half of the text's hash); they also
// pick the first slot to probe, so growing needs no text.
std::uint64_t tag_of(std::string_view text) noexcept {
  return std::hash<std::string_view>{}(text) & ~kPositionMask;
}

// The mask acts as a modulo only while the slot count is a power of two, which the minimum of 16,
// doubling and bit_ceil keep true.
std::size_t first_slot(std::uint64_t tag, std::size_t mask) noexcept {
  return static_cast<std::size_t>(tag >> 32) & mask;
}

// The entry must not be zero: an empty slot would wrap to position 0xFFFFFFFF.
std::uint32_t position_of(std::uint64_t entry) noexcept {
  return static_cast<std::uint32_t>((entry & kPositionMask) - 1);
}

// A table of a workbook's texts is probed at random: past a few megabytes
// every probe missed the translation cache as well as the data cache (a
// fifth of a million-cell load went to its 4 KiB pages). Large tables sit on
// huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::uint64_t* zeroed_slots(std::size_t count) {
  const std::size_t bytes = count * sizeof(std::uint64_t);
  void* slots = nullptr;
  if (bytes >= 2 * kHugePage) {
    // aligned_alloc wants a size that is a multiple of the alignment, so 5 MiB of slots become 6
    // MiB.
    slots = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    if (slots != nullptr) {
      // The advice comes before the memset because the memset is the first touch that makes the
      // kernel back the pages.
      velm_base::advise_huge_pages(slots, bytes);
      std::memset(slots, 0, bytes);
    }
  } else {
    slots = std::calloc(count, sizeof(std::uint64_t));
  }
  if (slots == nullptr) velm_base::fatal("out of memory for a text index");
  return static_cast<std::uint64_t*>(slots);
}

}  // namespace

void TextIndex::Free::operator()(std::uint64_t* slots) const noexcept { std::free(slots); }

TextIndex::TextIndex(const TextIndex& other) : slot_count_(other.slot_count_), count_(other.count_) {
  // An empty index owns no slots, so there is nothing to allocate or copy.
  if (slot_count_ == 0) return;
  slots_.reset(zeroed_slots(slot_count_));
  std::memcpy(slots_.get(), other.slots_.get(), slot_count_ * sizeof(std::uint64_t));
}

TextIndex::TextIndex(TextIndex&& other) noexcept
    : slots_(std::move(other.slots_)),
      slot_count_(std::exchange(other.slot_count_, 0)),
      count_(std::exchange(other.count_, 0)) {}

TextIndex& TextIndex::operator=(TextIndex&& other) noexcept {
  if (this != &other) {
    slots_ = std::move(other.slots_);
    slot_count_ = std::exchange(other.slot_count_, 0);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

TextIndex& TextIndex::operator=(const TextIndex& other) {
  if (this != &other) *this = TextIndex(other);
  return *this;
}

std::optional<std::uint32_t> TextIndex::find(const PoolTexts& texts, std::string_view text) const noexcept {
  // Also covers an index without slots, where the mask below would wrap and the probe would read
  // through null.
  if (count_ == 0) return std::nullopt;
  const std::uint64_t tag = tag_of(text);
  const std::size_t mask = slot_count_ - 1;
  for (std::size_t slot = first_slot(tag, mask);; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return std::nullopt;
    if ((entry & ~kPositionMask) != tag) continue;
    const std::uint32_t position = position_of(entry);
    // Equal tags do not prove equal texts, so the text decides. The bound check passes over
    // entries whose position lies beyond the given texts.
    if (position < texts.size() && texts[position] == text) return position;
  }
}

// Indexes a text already in the pool. False means the position is out of range or an equal text is
// indexed already, and then the earlier position stays. Position 0xFFFFFFFF is refused because
// adding one would carry into the tag.
bool TextIndex::insert(const PoolTexts& texts, std::uint32_t position) {
  if (position >= texts.size() || position == kPositionMask) return false;
  // At most half full: probes stay short.
  if ((count_ + 1) * 2 > slot_count_) grow(std::max<std::size_t>(16, slot_count_ * 2));
  const std::string_view text = texts[position];
  const std::uint64_t tag = tag_of(text);
  const std::size_t mask = slot_count_ - 1;
  for (std::size_t slot = first_slot(tag, mask);; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) {
      slots_[slot] = tag | (static_cast<std::uint64_t>(position) + 1);
      ++count_;
      return true;
    }
    if ((entry & ~kPositionMask) != tag) continue;
    const std::uint32_t other = position_of(entry);
    if (other < texts.size() && texts[other] == text) return false;
  }
}

std::optional<std::uint32_t> TextIndex::find_or_append(PoolTexts& texts, std::string_view text,
                                                       std::size_t max_texts) {
  return find_or_append(texts, text, max_texts, Hash{tag_of(text)});
}

// Lets a caller hash a text early and have its first slot fetched while it does other work. The
// tag does not depend on the table size, so the result stays valid if the table grows before
// find_or_append uses it.
TextIndex::Hash TextIndex::hash_ahead(std::string_view text) const noexcept {
  const std::uint64_t tag = tag_of(text);
  if (slot_count_ != 0) __builtin_prefetch(&slots_[first_slot(tag, slot_count_ - 1)]);
  return Hash{tag};
}

std::optional<std::uint32_t> TextIndex::find_or_append(PoolTexts& texts, std::string_view text,
                                                       std::size_t max_texts, Hash hash) {
  // With 16 slots the ninth text gives 18 > 16 and doubles the table. Growing comes before probing
  // because it moves every entry.
  if ((count_ + 1) * 2 > slot_count_) grow(std::max<std::size_t>(16, slot_count_ * 2));
  const std::uint64_t tag = hash.tag;
  const std::size_t mask = slot_count_ - 1;
  for (std::size_t slot = first_slot(tag, mask);; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) {
      // The limits apply only to a new text; one already indexed is still found when the pool is
      // full.
      if (texts.size() >= max_texts || texts.size() >= kPositionMask) return std::nullopt;
      const auto position = static_cast<std::uint32_t>(texts.size());
      texts.push_back(text);
      slots_[slot] = tag | (static_cast<std::uint64_t>(position) + 1);
      ++count_;
      return position;
    }
    if ((entry & ~kPositionMask) != tag) continue;
    const std::uint32_t position = position_of(entry);
    if (position < texts.size() && texts[position] == text) return position;
  }
}

void TextIndex::reserve(std::size_t texts) {
  // Room for 1000 texts asks for 2000 slots, rounded up to 2048.
  const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, texts * 2));
  if (wanted > slot_count_) grow(wanted);
}

void TextIndex::grow(std::size_t slots) {
  std::unique_ptr<std::uint64_t[], Free> old(zeroed_slots(slots));
  // After the swap, old holds the previous table and frees it on return.
  std::swap(old, slots_);
  const std::size_t old_count = std::exchange(slot_count_, slots);
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < old_count; ++i) {
    const std::uint64_t entry = old[i];
    if (entry == 0) continue;
    // Entries are already distinct, so each goes to the first free slot without any comparison.
    std::size_t slot = first_slot(entry & ~kPositionMask, mask);
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

}  // namespace zuzi_dez
