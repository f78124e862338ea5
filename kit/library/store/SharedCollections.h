// The snapshot's large collections, shared between copies: the next snapshot after a write is a copy of
// the last one with what the write changed put in, so copying must not copy what stayed. SharedList holds
// each element by a shared pointer (a copy copies pointers; changing an element that another holder still
// shares puts a changed copy in its place); SharedMap holds its whole map by one (a copy costs a reference count;
// the first change after a copy copies the map). Both read like the standard containers they stand for,
// compare by value (with a shortcut for what they share) and are changed only through their writing
// calls. A published collection is read from any thread and never written again; writing is for the one
// copy its writer holds.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmere {

template <typename T>
class SharedList {
  using Items = std::vector<std::shared_ptr<const T>>;

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;

  // Reads the elements; the list is changed through its own calls only.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    reference operator*() const { return **it_; }
    pointer operator->() const { return it_->get(); }
    reference operator[](difference_type n) const { return *it_[n]; }
    const_iterator& operator++() { ++it_; return *this; }
    const_iterator operator++(int) { auto was = *this; ++it_; return was; }
    const_iterator& operator--() { --it_; return *this; }
    const_iterator operator--(int) { auto was = *this; --it_; return was; }
    const_iterator& operator+=(difference_type n) { it_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { it_ -= n; return *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.it_ - b.it_; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.it_ <=> b.it_; }

   private:
    friend class SharedList;
    explicit const_iterator(typename Items::const_iterator it) : it_(it) {}
    typename Items::const_iterator it_;
  };
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  SharedList() = default;
  SharedList(std::initializer_list<T> values) {
    items_.reserve(values.size());
    for (const auto& v : values) items_.push_back(std::make_shared<T>(v));
  }
  // Shares the elements of `values` (each made as a T that is not const, as make_shared<T> makes it).
  explicit SharedList(std::vector<std::shared_ptr<const T>> values) : items_(std::move(values)) {}
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  SharedList(It first, It last) {
    for (; first != last; ++first) items_.push_back(std::make_shared<T>(*first));
  }

  size_type size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  const T& operator[](size_type i) const { return *items_[i]; }
  const T& at(size_type i) const { return *items_.at(i); }
  const T& front() const { return *items_.front(); }
  const T& back() const { return *items_.back(); }

  // The element as a shared, unchangeable value: whoever keeps it keeps it as it is now.
  std::shared_ptr<const T> shared(size_type i) const { return items_[i]; }

  // The element to change; first copied into its place when another holder shares it (then reading
  // through these costs a copy: read through a const list).
  T& operator[](size_type i) { return unshared(i); }
  T& at(size_type i) {
    if (i >= items_.size()) throw std::out_of_range("SharedList::at");
    return unshared(i);
  }
  T& front() { return unshared(0); }
  T& back() { return unshared(items_.size() - 1); }

  void reserve(size_type n) { items_.reserve(n); }
  void clear() { items_.clear(); }
  void push_back(const T& value) { items_.push_back(std::make_shared<T>(value)); }
  void push_back(T&& value) { items_.push_back(std::make_shared<T>(std::move(value))); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    auto made = std::make_shared<T>(T{std::forward<Args>(args)...});
    T& value = *made;
    items_.push_back(std::move(made));
    return value;
  }
  void pop_back() { items_.pop_back(); }
  const_iterator insert(const_iterator at, T value) {
    return const_iterator(items_.insert(at.it_, std::make_shared<T>(std::move(value))));
  }
  const_iterator erase(const_iterator at) { return const_iterator(items_.erase(at.it_)); }
  const_iterator erase(const_iterator first, const_iterator last) { return const_iterator(items_.erase(first.it_, last.it_)); }
  // Puts `value` at `i` (the element shared with other lists stays as it was for them).
  void assign(size_type i, T value) { items_[i] = std::make_shared<T>(std::move(value)); }
  // Appends an element shared with whoever else holds it; made as a T that is not const (make_shared<T>,
  // or shared() of another list).
  void push_back(std::shared_ptr<const T> value) { items_.push_back(std::move(value)); }

  // Equal sizes and equal elements in order; an element two lists share is equal without a look.
  friend bool operator==(const SharedList& a, const SharedList& b) {
    if (a.items_.size() != b.items_.size()) return false;
    for (size_type i = 0; i < a.items_.size(); ++i)
      if (a.items_[i] != b.items_[i] && !(*a.items_[i] == *b.items_[i])) return false;
    return true;
  }

 private:
  T& unshared(size_type i) {
    auto& item = items_[i];
    if (item.use_count() == 1) return const_cast<T&>(*item);  // the only holder, of an element made not const
    auto copy = std::make_shared<T>(*item);
    T& value = *copy;
    item = std::move(copy);
    return value;
  }

  Items items_;
};

template <typename K, typename V, typename Hash = std::hash<K>>
class SharedMap {
 public:
  using Map = std::unordered_map<K, V, Hash>;
  using key_type = K;
  using mapped_type = V;
  using value_type = typename Map::value_type;
  using size_type = typename Map::size_type;
  using const_iterator = typename Map::const_iterator;
  using iterator = const_iterator;

  SharedMap() = default;
  SharedMap(std::initializer_list<value_type> values) : map_(std::make_shared<Map>(values)) {}
  SharedMap(Map map) : map_(std::make_shared<Map>(std::move(map))) {}  // NOLINT: a map is what this holds

  const Map& map() const { return map_ ? *map_ : emptyMap(); }
  operator const Map&() const { return map(); }  // NOLINT: reads as the map it holds

  size_type size() const { return map().size(); }
  bool empty() const { return map().empty(); }
  const_iterator begin() const { return map().begin(); }
  const_iterator end() const { return map().end(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_iterator find(const K& key) const { return map().find(key); }
  size_type count(const K& key) const { return map().count(key); }
  bool contains(const K& key) const { return map().count(key) != 0; }
  const V& at(const K& key) const { return map().at(key); }

  // The map to change; copied first when another copy still shares it.
  Map& unshared() {
    if (!map_) map_ = std::make_shared<Map>();
    else if (map_.use_count() > 1) map_ = std::make_shared<Map>(*map_);
    return *map_;
  }
  V& operator[](const K& key) { return unshared()[key]; }
  template <typename M>
  auto insert_or_assign(const K& key, M&& value) { return unshared().insert_or_assign(key, std::forward<M>(value)); }
  template <typename M>
  auto insert_or_assign(K&& key, M&& value) { return unshared().insert_or_assign(std::move(key), std::forward<M>(value)); }
  template <typename... Args>
  auto emplace(Args&&... args) { return unshared().emplace(std::forward<Args>(args)...); }
  template <typename... Args>
  auto try_emplace(const K& key, Args&&... args) { return unshared().try_emplace(key, std::forward<Args>(args)...); }
  auto insert(const value_type& value) { return unshared().insert(value); }
  size_type erase(const K& key) {
    if (!contains(key)) return 0;
    return unshared().erase(key);
  }
  void clear() {
    if (!empty()) map_.reset();
  }
  void reserve(size_type n) { unshared().reserve(n); }

  // Whether the two hold one map (then they are equal without a look).
  bool shares(const SharedMap& other) const { return map_ == other.map_; }

  friend bool operator==(const SharedMap& a, const SharedMap& b) { return a.map_ == b.map_ || a.map() == b.map(); }
  friend bool operator==(const SharedMap& a, const Map& b) { return a.map() == b; }

 private:
  static const Map& emptyMap() {
    static const Map value;
    return value;
  }

  std::shared_ptr<Map> map_;  // none: empty
};

}  // namespace quillmere
