// InlineVector: a vector of trivially copyable values that keeps up to N of them in place. A layout pass
// makes and drops its scratch lists (the children, their sizes, their frames) thousands of times an
// opening; for the usual handful of children they cost no allocation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace quillmere::platform::ui::internal {

// Elements live in inline_ until a growth moves them to heap_; a null heap_ is what marks the
// in-place state. From then on the list stays on the heap, even when it shrinks, until it is moved
// from or move-assigned.
template <class T, std::size_t N>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T>, "InlineVector copies its values as bytes");

 public:
  InlineVector() = default;
  explicit InlineVector(std::size_t n, const T& value = T{}) { resize(n, value); }
  InlineVector(const InlineVector& other) { append(other.begin(), other.end()); }
  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) {
      // Only the size is dropped: a heap buffer already held is kept and reused when the copy
      // fits.
      size_ = 0;
      append(other.begin(), other.end());
    }
    return *this;
  }
  InlineVector(InlineVector&& other) noexcept { take(other); }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      heap_.reset();
      capacity_ = N;
      size_ = 0;
      take(other);
    }
    return *this;
  }

  T* data() { return heap_ ? heap_.get() : inline_; }
  const T* data() const { return heap_ ? heap_.get() : inline_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  // Needs a non-empty list: at size 0 the index would wrap around.
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == capacity_) grow(capacity_ * 2);
    data()[size_++] = value;
  }
  void resize(std::size_t n, const T& value = T{}) {
    // At least doubles, so repeated small growths stay cheap. With N = 4 and no heap yet,
    // resize(5) makes room for 8 and resize(20) for exactly 20.
    if (n > capacity_) grow(std::max(n, capacity_ * 2));
    for (std::size_t i = size_; i < n; ++i) data()[i] = value;
    size_ = n;
  }

 private:
  void grow(std::size_t capacity) {
    auto bigger = std::make_unique<T[]>(capacity);
    // Copies before heap_ is replaced, because begin() and end() still read the old storage.
    // Pointers and iterators taken earlier are invalid afterwards.
    std::copy(begin(), end(), bigger.get());
    heap_ = std::move(bigger);
    capacity_ = capacity;
  }
  void append(const T* from, const T* to) {
    const auto n = static_cast<std::size_t>(to - from);
    if (size_ + n > capacity_) grow(std::max(size_ + n, capacity_ * 2));
    std::copy(from, to, end());
    size_ += n;
  }
  // Expects this list empty with capacity N, as both callers leave it, so the in-place branch fits
  // without allocating.
  void take(InlineVector& other) {
    if (other.heap_) {
      heap_ = std::move(other.heap_);
      capacity_ = other.capacity_;
      size_ = other.size_;
    } else {
      append(other.begin(), other.end());
    }
    // The source has lost its heap buffer, so its capacity must match inline_ again.
    other.capacity_ = N;
    other.size_ = 0;
  }

  // Only the first size_ elements hold values, and only while heap_ is null.
  T inline_[N];
  std::unique_ptr<T[]> heap_;
  std::size_t size_{0};
  std::size_t capacity_{N};
};

}  // namespace quillmere::platform::ui::internal
