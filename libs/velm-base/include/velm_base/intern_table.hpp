#pragma once
// A process-wide numbering of values: each distinct value is kept once and
// named by a 32-bit number, so a record holding the number copies and
// compares an integer and reads the value when it needs it. Number 0 is the
// value-initialised value.
//
// Values are kept in blocks that never move, and a value is written before
// its number can leave the lock, so a number made on one thread reads its
// value on another without the lock. The table is never emptied: a number
// stays readable for the life of the process. With `kLastPerThread` each
// thread keeps the last value it asked for and its number, for callers that
// ask for the same value many times in a row.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "velm_base/fatal.hpp"

namespace velm_base {

template <class Value, class Hash, std::uint32_t kBlockBits, std::uint32_t kBlocks,
          bool kLastPerThread = false>
class InternTable {
 public:
  // `too_many` is the message the program stops with when the numbers run out.
  explicit InternTable(std::string_view too_many) : too_many_(too_many) {
    owned_.push_back(std::make_unique<Block>());
    blocks_[0].store(owned_.back().get(), std::memory_order_release);
    numbers_.emplace(Value{}, 0);
  }
  InternTable(const InternTable&) = delete;
  InternTable& operator=(const InternTable&) = delete;

  // The number of `value`, given the next free one the first time it is seen.
  // `Lookup` is `Value` or, where `Hash` is transparent, a view of one.
  template <class Lookup>
  std::uint32_t number_of(const Lookup& value) {
    if constexpr (kLastPerThread) {
      LastSeen& last = last_seen();
      if (last.table == this && last.value == value) return last.number;
      const std::uint32_t number = number_under_lock(value);
      last = LastSeen{this, Value(value), number};
      return number;
    } else {
      return number_under_lock(value);
    }
  }

  const Value& value_of(std::uint32_t number) const {
    const Block& block = *blocks_[number >> kBlockBits].load(std::memory_order_acquire);
    return block[number & (kBlockSize - 1)];
  }

 private:
  static constexpr std::uint32_t kBlockSize = 1U << kBlockBits;
  using Block = std::array<Value, kBlockSize>;

  struct LastSeen {
    const InternTable* table = nullptr;
    Value value{};
    std::uint32_t number = 0;
  };
  static LastSeen& last_seen() {
    thread_local LastSeen last;
    return last;
  }

  template <class Lookup>
  std::uint32_t number_under_lock(const Lookup& value) {
    const std::lock_guard guard(lock_);
    if (const auto found = numbers_.find(value); found != numbers_.end()) return found->second;
    const auto number = static_cast<std::uint32_t>(numbers_.size());
    if (number >= kBlocks * kBlockSize) fatal(too_many_);
    const std::uint32_t block = number >> kBlockBits;
    if (blocks_[block].load(std::memory_order_relaxed) == nullptr) {
      owned_.push_back(std::make_unique<Block>());
      blocks_[block].store(owned_.back().get(), std::memory_order_release);
    }
    (*blocks_[block].load(std::memory_order_relaxed))[number & (kBlockSize - 1)] = Value(value);
    numbers_.emplace(Value(value), number);
    return number;
  }

  std::string_view too_many_;
  std::mutex lock_;
  std::unordered_map<Value, std::uint32_t, Hash, std::equal_to<>> numbers_;  // under `lock_`
  std::vector<std::unique_ptr<Block>> owned_;                                // under `lock_`
  std::array<std::atomic<Block*>, kBlocks> blocks_{};
};

}  // namespace velm_base
