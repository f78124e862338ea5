// OwnedList: the owned children of a node, the one child most nodes have kept in place. A modifier, a
// component or a text has one child or none, and a first mount made a one-pointer allocation for each of
// thousands of them; only a node with two or more children puts them in a vector.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace quillmere::platform::ui::internal {

template <class T>
class OwnedList {
 public:
  using value_type = std::unique_ptr<T>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  OwnedList() = default;
  OwnedList(OwnedList&& other) noexcept { take(other); }
  OwnedList& operator=(OwnedList&& other) noexcept {
    if (this != &other) {
      clear();
      take(other);
    }
    return *this;
  }
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;

  std::size_t size() const { return spilled_ ? many_.size() : held_; }
  bool empty() const { return size() == 0; }
  iterator begin() { return spilled_ ? many_.data() : &one_; }
  iterator end() { return begin() + size(); }
  const_iterator begin() const { return spilled_ ? many_.data() : &one_; }
  const_iterator end() const { return begin() + size(); }
  value_type& operator[](std::size_t i) { return begin()[i]; }
  const value_type& operator[](std::size_t i) const { return begin()[i]; }
  value_type& front() { return *begin(); }
  const value_type& front() const { return *begin(); }
  value_type& back() { return end()[-1]; }
  const value_type& back() const { return end()[-1]; }

  void reserve(std::size_t n) {
    if (n > 1) spill().reserve(n);
  }
  void push_back(value_type value) {
    if (!spilled_ && held_ == 0) {
      one_ = std::move(value);
      held_ = 1;
      return;
    }
    spill().push_back(std::move(value));
  }
  iterator insert(const_iterator at, value_type value) {
    const auto i = at - begin();
    auto& v = spill();
    return &*v.insert(v.begin() + i, std::move(value));
  }
  iterator erase(const_iterator at) {
    const auto i = at - begin();
    auto& v = spill();
    v.erase(v.begin() + i);
    return v.data() + i;
  }
  void clear() {
    one_.reset();
    held_ = 0;
    many_.clear();
    spilled_ = false;
  }

 private:
  std::vector<value_type>& spill() {
    if (!spilled_) {
      if (held_) many_.push_back(std::move(one_));
      held_ = 0;
      spilled_ = true;
    }
    return many_;
  }
  void take(OwnedList& other) {
    one_ = std::move(other.one_);
    held_ = other.held_;
    many_ = std::move(other.many_);
    spilled_ = other.spilled_;
    other.clear();
  }

  value_type one_;
  std::vector<value_type> many_;
  std::size_t held_{0};  // elements in one_ (0 or 1) until the list spills into many_
  bool spilled_{false};
};

}  // namespace quillmere::platform::ui::internal
