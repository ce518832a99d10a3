#pragma once
// An optional record held on the heap: the empty slot costs one pointer
// instead of the record's full size. For large records that most holders
// leave empty or that many holders carry (a history's steps, a document's
// paragraphs and cells), where inline optionals would make every holder as
// large as the record. Reads and writes as std::optional does.

#include <memory>
#include <optional>
#include <utility>

namespace velm_base {

template <class T>
class HeapOptional {
 public:
  using value_type = T;

  HeapOptional() = default;
  HeapOptional(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
  HeapOptional(T value)
      : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  HeapOptional(std::optional<T> value)                  // NOLINT(google-explicit-constructor)
      : ptr_(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}
  HeapOptional(const HeapOptional& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  HeapOptional(HeapOptional&&) noexcept = default;
  HeapOptional& operator=(const HeapOptional& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
    return *this;
  }
  HeapOptional& operator=(HeapOptional&&) noexcept = default;
  HeapOptional& operator=(T value) {
    if (ptr_) {
      *ptr_ = std::move(value);
    } else {
      ptr_ = std::make_unique<T>(std::move(value));
    }
    return *this;
  }
  HeapOptional& operator=(std::optional<T> value) {
    if (!value) {
      ptr_.reset();
      return *this;
    }
    return *this = std::move(*value);
  }
  HeapOptional& operator=(std::nullopt_t) noexcept {
    ptr_.reset();
    return *this;
  }
  ~HeapOptional() = default;

  template <class... Args>
  T& emplace(Args&&... args) {
    ptr_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *ptr_;
  }
  bool has_value() const noexcept { return ptr_ != nullptr; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  void reset() noexcept { ptr_.reset(); }
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  T& value() {
    if (!ptr_) throw std::bad_optional_access();
    return *ptr_;
  }
  const T& value() const {
    if (!ptr_) throw std::bad_optional_access();
    return *ptr_;
  }
  template <class U>
  T value_or(U&& fallback) const {
    return ptr_ ? *ptr_ : static_cast<T>(std::forward<U>(fallback));
  }
  // A copy as a std::optional, for callers that take one.
  operator std::optional<T>() const {  // NOLINT(google-explicit-constructor)
    return ptr_ ? std::optional<T>(*ptr_) : std::nullopt;
  }

  friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
    if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }
  friend bool operator==(const HeapOptional& a, std::nullopt_t) noexcept { return !a.ptr_; }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace velm_base
