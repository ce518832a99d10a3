#pragma once
// A value that one scope at a time may change and several may read, checked
// at run time: the painter's caches are reached from measuring and painting
// alike, and an operation that re-enters a cache it is already changing is a
// broken invariant, not a state to work around.

#include <cstdint>
#include <string_view>
#include <utility>

#include "velm_base/fatal.hpp"

namespace viewer::ui::painter {

template <typename T>
class BorrowCell {
 public:
  BorrowCell() = default;
  explicit BorrowCell(T value) : value_(std::move(value)) {}
  BorrowCell(const BorrowCell&) = delete;
  BorrowCell& operator=(const BorrowCell&) = delete;

  class Exclusive {
   public:
    explicit Exclusive(BorrowCell& cell) : cell_(cell) {
      if (cell_.flag_ != 0) velm_base::fatal("painter: a cache was borrowed again while in use");
      cell_.flag_ = -1;
    }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
    ~Exclusive() { cell_.flag_ = 0; }
    T& operator*() const { return cell_.value_; }
    T* operator->() const { return &cell_.value_; }

   private:
    BorrowCell& cell_;
  };

  class Shared {
   public:
    explicit Shared(BorrowCell& cell) : cell_(cell) {
      if (cell_.flag_ < 0) velm_base::fatal("painter: a cache was read while it was being changed");
      ++cell_.flag_;
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() { --cell_.flag_; }
    const T& operator*() const { return cell_.value_; }
    const T* operator->() const { return &cell_.value_; }

   private:
    BorrowCell& cell_;
  };

  Exclusive borrow_mut() { return Exclusive(*this); }
  Shared borrow() { return Shared(*this); }
  bool borrowed() const noexcept { return flag_ != 0; }

 private:
  T value_{};
  std::intptr_t flag_ = 0;  // 0 free, -1 changing, n > 0 read by n scopes
};

}  // namespace viewer::ui::painter
