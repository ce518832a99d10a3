#pragma once
// A vector of plain values that keeps up to N of them inside itself and
// goes to the heap only beyond that. For records made by the thousand whose
// lists are mostly short (a word's glyphs): each would otherwise cost an
// allocation and a free, and the allocator then takes more time than the
// work. Moving one copies its inline values, so N stays small.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <type_traits>

#include "velm_base/fatal.hpp"

namespace velm_base {

template <class T, std::size_t N>
requires(std::is_trivially_copyable_v<T>&& std::is_trivially_destructible_v<T>&& N > 0) class InlineVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() noexcept {}
  InlineVector(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
  InlineVector(std::span<const T> values) { assign(values.begin(), values.end()); }
  InlineVector(const InlineVector& other) { assign(other.begin(), other.end()); }
  InlineVector(InlineVector&& other) noexcept { take(other); }
  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  InlineVector& operator=(std::initializer_list<T> values) {
    assign(values.begin(), values.end());
    return *this;
  }
  ~InlineVector() { release(); }

  // Replaces the values with [first, last), contiguous values.
  template <std::contiguous_iterator It>
  void assign(It first, It last) {
    const auto count = static_cast<std::size_t>(last - first);
    size_ = 0;
    reserve(count);
    if (count != 0) std::memcpy(data(), std::to_address(first), count * sizeof(T));
    size_ = static_cast<std::uint32_t>(count);
  }

  T* data() noexcept { return on_heap() ? heap_ : local_; }
  const T* data() const noexcept { return on_heap() ? heap_ : local_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  // Whether the values live inside: nothing to free, and a move copies them.
  bool is_inline() const noexcept { return !on_heap(); }

  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + size_; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size_; }
  T& operator[](std::size_t i) noexcept { return data()[i]; }
  const T& operator[](std::size_t i) const noexcept { return data()[i]; }
  T& front() noexcept { return data()[0]; }
  const T& front() const noexcept { return data()[0]; }
  T& back() noexcept { return data()[size_ - 1]; }
  const T& back() const noexcept { return data()[size_ - 1]; }
  operator std::span<const T>() const noexcept { return {data(), size_}; }

  void reserve(std::size_t count) {
    if (count <= capacity_) return;
    if (count > kMaxSize) fatal("an inline vector outgrew its 32-bit size");
    std::allocator<T> allocator;
    T* grown = allocator.allocate(count);
    if (size_ != 0) std::memcpy(grown, data(), size_ * sizeof(T));
    release();
    heap_ = grown;
    capacity_ = static_cast<std::uint32_t>(count);
  }
  void push_back(const T& value) {
    if (size_ == capacity_) reserve(std::max<std::size_t>(2 * std::size_t{capacity_}, N));
    data()[size_++] = value;
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    push_back(T{std::forward<Args>(args)...});
    return back();
  }
  void pop_back() noexcept { --size_; }
  // New values are value-initialised.
  void resize(std::size_t count) {
    reserve(count);
    for (std::size_t i = size_; i < count; ++i) data()[i] = T{};
    size_ = static_cast<std::uint32_t>(count);
  }
  // Values past the old size are left unset, for the caller to write
  // through `data()`: filling them first would be wasted stores.
  void resize_for_overwrite(std::size_t count) {
    reserve(count);
    size_ = static_cast<std::uint32_t>(count);
  }
  // Keeps the storage, as a vector's `clear` does.
  void clear() noexcept { size_ = 0; }

  friend bool operator==(const InlineVector& a, const InlineVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr std::size_t kMaxSize = UINT32_MAX;

  bool on_heap() const noexcept { return capacity_ > N; }
  void release() noexcept {
    if (on_heap()) std::allocator<T>().deallocate(heap_, capacity_);
    capacity_ = N;
  }
  // From a released (or never filled) state: steals a heap block, copies
  // inline values; leaves `other` empty and inline.
  void take(InlineVector& other) noexcept {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.on_heap()) {
      heap_ = other.heap_;
    } else {
      std::memcpy(local_, other.local_, sizeof(local_));
    }
    other.size_ = 0;
    other.capacity_ = N;
  }

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = N;
  union {
    T local_[N];
    T* heap_;
  };
};

}  // namespace velm_base
