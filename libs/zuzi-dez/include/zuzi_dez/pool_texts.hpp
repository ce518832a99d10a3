#pragma once
// The texts of a workbook's string pool and their index by content. Texts
// live in large shared blocks and are named by 32-bit positions: a load of
// hundreds of thousands of texts makes no allocation per text and never
// moves what it has stored, so it touches little more memory than the texts.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuzi_dez {

// A growing sequence of texts, read as views. Appending never moves stored
// texts; a view stays valid until the sequence is changed or destroyed.
class PoolTexts {
 public:
  PoolTexts() = default;
  PoolTexts(std::initializer_list<std::string_view> texts);
  PoolTexts(const PoolTexts&) = default;
  PoolTexts& operator=(const PoolTexts&) = default;
  // A moved-from sequence is empty.
  PoolTexts(PoolTexts&& other) noexcept;
  PoolTexts& operator=(PoolTexts&& other) noexcept;

  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  [[nodiscard]] bool empty() const noexcept { return count_ == 0; }
  [[nodiscard]] std::string_view operator[](std::size_t position) const noexcept {
    const Entry& entry = chunks_[position >> kChunkShift][position & kChunkMask];
    // An empty text names no block: none may exist yet when it is stored.
    if (entry.length == 0) return {};
    return std::string_view(blocks_[entry.block].data() + entry.offset, entry.length);
  }
  // The text at `position`; asking past the end is a caller's bug and stops
  // the program.
  [[nodiscard]] std::string_view at(std::size_t position) const;
  [[nodiscard]] std::string_view back() const { return at(count_ - 1); }

  void push_back(std::string_view text);
  void emplace_back(std::string_view text) { push_back(text); }
  // Appends empty texts up to `count`, or drops texts past it.
  void resize(std::size_t count);
  // Gives `position` another text (the old bytes stay unused).
  void replace(std::size_t position, std::string_view text);

 private:
  struct Entry {
    std::uint32_t block = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  static constexpr std::size_t kChunkShift = 12;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkShift;
  static constexpr std::size_t kChunkMask = kChunkSize - 1;

  Entry store(std::string_view text);

  std::vector<std::vector<Entry>> chunks_;  // kChunkSize entries each, the last one filling
  std::vector<std::string> blocks_;         // the bytes; a block never grows past its capacity
  std::size_t count_ = 0;
};

// Finds texts by content among pool texts: open addressing over 32-bit
// positions, each slot keeping half of its text's hash beside the position,
// so growing never reads the texts again and a probe compares texts only
// when those hash bits agree.
class TextIndex {
 public:
  TextIndex() = default;
  TextIndex(const TextIndex& other);
  TextIndex& operator=(const TextIndex& other);
  // A moved-from index is empty.
  TextIndex(TextIndex&& other) noexcept;
  TextIndex& operator=(TextIndex&& other) noexcept;

  // The position of `text` in `texts`, when indexed.
  [[nodiscard]] std::optional<std::uint32_t> find(const PoolTexts& texts,
                                                  std::string_view text) const noexcept;
  // Indexes `texts[position]` unless an equal text is indexed already (the
  // first position of a text stays); whether it was added.
  bool insert(const PoolTexts& texts, std::uint32_t position);
  // The position of `text`; when it is not indexed, appends it to `texts`
  // and indexes it there, unless `texts` holds `max_texts` already (then
  // none). One hash and one probe either way.
  std::optional<std::uint32_t> find_or_append(PoolTexts& texts, std::string_view text, std::size_t max_texts);

  // A text's hash, taken ahead of its `find_or_append`, whose first slot is
  // asked of the memory meanwhile: a load that interns each text a few
  // cells after reading it does not wait for the table's cache misses. A
  // hash stays good across growing.
  struct Hash {
    std::uint64_t tag = 0;
  };
  [[nodiscard]] Hash hash_ahead(std::string_view text) const noexcept;
  std::optional<std::uint32_t> find_or_append(PoolTexts& texts, std::string_view text, std::size_t max_texts,
                                              Hash hash);
  // Room for this many texts without growing.
  void reserve(std::size_t texts);
  [[nodiscard]] std::size_t size() const noexcept { return count_; }

 private:
  struct Free {
    void operator()(std::uint64_t* slots) const noexcept;
  };
  void grow(std::size_t slots);
  // Zeroed by the allocator, so a large table reserved ahead costs memory
  // only where entries land. High half of a slot: hash bits; low half:
  // position + 1 (0: free).
  std::unique_ptr<std::uint64_t[], Free> slots_;
  std::size_t slot_count_ = 0;  // a power of two, or 0
  std::size_t count_ = 0;
};

}  // namespace zuzi_dez
