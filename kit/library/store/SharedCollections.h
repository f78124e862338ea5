// The snapshot's large collections, shared between copies: the next snapshot after a write is a copy of
// the last one with what the write changed put in, so copying must not copy what stayed. SharedList holds
// each element by a shared pointer, in runs that are shared in turn (a copy copies a pointer per run, so
// that neither a copy nor its release touches every element; changing an element copies its run, and an
// element that another holder still shares is put in as a changed copy); SharedMap holds its whole map by one (a copy costs a reference count;
// the first change after a copy copies the map). Both read like the standard containers they stand for,
// compare by value (with a shortcut for what they share) and are changed only through their writing
// calls. A published collection is read from any thread and never written again; writing is for the one
// copy its writer holds.
#pragma once

#include <algorithm>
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
  using Element = std::shared_ptr<const T>;
  using Chunk = std::vector<Element>;

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;

  // The elements are kept in runs (chunks) of a few dozen, each run shared between copies like the
  // elements: a copy costs a reference count per run, and a change copies the one run it falls in.
  static constexpr size_type kRunLength = 32;

  // Reads the elements; the list is changed through its own calls only.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    reference operator*() const { return *element(); }
    pointer operator->() const { return element().get(); }
    reference operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() {
      ++index_;
      if (index_ == list_->ends_[run_] && run_ + 1 < list_->runs_.size()) ++run_;
      return *this;
    }
    const_iterator operator++(int) { auto was = *this; ++*this; return was; }
    const_iterator& operator--() {
      if (run_ > 0 && index_ == list_->runBegin(run_)) --run_;
      --index_;
      return *this;
    }
    const_iterator operator--(int) { auto was = *this; --*this; return was; }
    const_iterator& operator+=(difference_type n) {
      index_ = static_cast<size_type>(static_cast<difference_type>(index_) + n);
      run_ = list_->runOf(index_);
      return *this;
    }
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

   private:
    friend class SharedList;
    const_iterator(const SharedList* list, size_type index) : list_(list), index_(index), run_(list->runOf(index)) {}
    const Element& element() const { return (*list_->runs_[run_])[index_ - list_->runBegin(run_)]; }
    const SharedList* list_{nullptr};
    size_type index_{0};
    size_type run_{0};  // the run holding index_ (the last run at the end)
  };
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  SharedList() = default;
  SharedList(std::initializer_list<T> values) {
    for (const auto& v : values) push_back(std::make_shared<T>(v));
  }
  // Shares the elements of `values` (each made as a T that is not const, as make_shared<T> makes it).
  explicit SharedList(std::vector<std::shared_ptr<const T>> values) {
    for (auto& v : values) push_back(std::move(v));
  }
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  SharedList(It first, It last) {
    for (; first != last; ++first) push_back(std::make_shared<T>(*first));
  }

  size_type size() const { return ends_.empty() ? 0 : ends_.back(); }
  bool empty() const { return ends_.empty(); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  const T& operator[](size_type i) const { return *element(i); }
  const T& at(size_type i) const {
    if (i >= size()) throw std::out_of_range("SharedList::at");
    return *element(i);
  }
  const T& front() const { return *runs_.front()->front(); }
  const T& back() const { return *runs_.back()->back(); }

  // The element as a shared, unchangeable value: whoever keeps it keeps it as it is now.
  std::shared_ptr<const T> shared(size_type i) const { return element(i); }

  // The element to change; first copied into its place when another holder shares it (then reading
  // through these costs a copy: read through a const list).
  T& operator[](size_type i) { return unshared(i); }
  T& at(size_type i) {
    if (i >= size()) throw std::out_of_range("SharedList::at");
    return unshared(i);
  }
  T& front() { return unshared(0); }
  T& back() { return unshared(size() - 1); }

  void reserve(size_type n) { runs_.reserve(n / kRunLength + 1), ends_.reserve(n / kRunLength + 1); }
  void clear() {
    runs_.clear();
    ends_.clear();
  }
  void push_back(const T& value) { push_back(std::make_shared<T>(value)); }
  void push_back(T&& value) { push_back(std::make_shared<T>(std::move(value))); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    auto made = std::make_shared<T>(T{std::forward<Args>(args)...});
    T& value = *made;
    push_back(std::move(made));
    return value;
  }
  void pop_back() { erase(end() - 1); }
  const_iterator insert(const_iterator at, T value) { return insert(at.index_, std::make_shared<T>(std::move(value))); }
  // Puts an element shared with whoever else holds it at `i` (made as push_back(shared_ptr) says).
  const_iterator insert(size_type i, std::shared_ptr<const T> value) {
    if (empty() || (i == size() && runs_.back()->size() >= kRunLength)) {
      push_back(std::move(value));
      return const_iterator(this, i);
    }
    const size_type r = i == size() ? runs_.size() - 1 : runOf(i);
    Chunk& run = ownRun(r);
    run.insert(run.begin() + static_cast<difference_type>(i - runBegin(r)), std::move(value));
    for (size_type k = r; k < ends_.size(); ++k) ++ends_[k];
    if (run.size() > 2 * kRunLength) split(r);
    return const_iterator(this, i);
  }
  const_iterator erase(const_iterator at) { return erase(at.index_); }
  const_iterator erase(size_type i) {
    const size_type r = runOf(i);
    Chunk& run = ownRun(r);
    run.erase(run.begin() + static_cast<difference_type>(i - runBegin(r)));
    for (size_type k = r; k < ends_.size(); ++k) --ends_[k];
    if (run.empty()) {
      runs_.erase(runs_.begin() + static_cast<difference_type>(r));
      ends_.erase(ends_.begin() + static_cast<difference_type>(r));
    }
    return const_iterator(this, i);
  }
  const_iterator erase(const_iterator first, const_iterator last) {
    for (size_type n = last.index_ - first.index_; n > 0; --n) erase(first.index_ + n - 1);
    return const_iterator(this, first.index_);
  }
  // Puts `value` at `i` (the element shared with other lists stays as it was for them).
  void assign(size_type i, T value) { assign(i, std::make_shared<T>(std::move(value))); }
  void assign(size_type i, std::shared_ptr<const T> value) {
    const size_type r = runOf(i);
    ownRun(r)[i - runBegin(r)] = std::move(value);
  }
  // Appends an element shared with whoever else holds it; made as a T that is not const (make_shared<T>,
  // or shared() of another list).
  void push_back(std::shared_ptr<const T> value) {
    if (runs_.empty() || runs_.back()->size() >= kRunLength) {
      runs_.push_back(std::make_shared<Chunk>());
      runs_.back()->reserve(kRunLength);
      ends_.push_back(size());
    }
    ownRun(runs_.size() - 1).push_back(std::move(value));
    ++ends_.back();
  }

  // How many elements from the front, and how many from the back (of those after the front's), the two
  // lists hold as the same shared values: what a change of one into the other left alone. Runs the two
  // share are passed over whole.
  static std::pair<size_type, size_type> sharedEnds(const SharedList& a, const SharedList& b) {
    const size_type most = std::min(a.size(), b.size());
    size_type head = 0;
    while (head < most) {
      const size_type ra = a.runOf(head), rb = b.runOf(head);
      if (a.runBegin(ra) == head && b.runBegin(rb) == head && a.runs_[ra] == b.runs_[rb]) {
        head = a.ends_[ra];
        continue;
      }
      if (a.element(head) != b.element(head)) break;
      ++head;
    }
    head = std::min(head, most);
    size_type tail = 0;
    while (tail < most - head) {
      const size_type ia = a.size() - 1 - tail, ib = b.size() - 1 - tail;
      const size_type ra = a.runOf(ia), rb = b.runOf(ib);
      const size_type length = a.runs_[ra]->size();
      if (a.ends_[ra] == ia + 1 && b.ends_[rb] == ib + 1 && a.runs_[ra] == b.runs_[rb] && tail + length <= most - head) {
        tail += length;
        continue;
      }
      if (a.element(ia) != b.element(ib)) break;
      ++tail;
    }
    return {head, tail};
  }
  // Whether the two hold the same shared values in the same order.
  static bool sharesAll(const SharedList& a, const SharedList& b) {
    return a.size() == b.size() && sharedEnds(a, b).first == a.size();
  }

  // Equal sizes and equal elements in order; an element two lists share is equal without a look.
  friend bool operator==(const SharedList& a, const SharedList& b) {
    if (a.size() != b.size()) return false;
    const auto [head, tail] = sharedEnds(a, b);
    for (size_type i = head; i + tail < a.size(); ++i) {
      const Element& x = a.element(i);
      const Element& y = b.element(i);
      if (x != y && !(*x == *y)) return false;
    }
    return true;
  }

 private:
  size_type runBegin(size_type r) const { return r == 0 ? 0 : ends_[r - 1]; }
  // The run holding element `i`; the last run for the end.
  size_type runOf(size_type i) const {
    if (ends_.empty()) return 0;
    if (i >= ends_.back()) return ends_.size() - 1;
    return static_cast<size_type>(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
  }
  const Element& element(size_type i) const {
    const size_type r = runOf(i);
    return (*runs_[r])[i - runBegin(r)];
  }
  // The run to change; copied first when another list shares it.
  Chunk& ownRun(size_type r) {
    auto& run = runs_[r];
    if (run.use_count() > 1) run = std::make_shared<Chunk>(*run);
    return *run;
  }
  void split(size_type r) {
    Chunk& run = *runs_[r];
    const size_type half = run.size() / 2;
    auto second = std::make_shared<Chunk>(std::make_move_iterator(run.begin() + static_cast<difference_type>(half)),
                                          std::make_move_iterator(run.end()));
    run.resize(half);
    runs_.insert(runs_.begin() + static_cast<difference_type>(r) + 1, std::move(second));
    ends_.insert(ends_.begin() + static_cast<difference_type>(r), runBegin(r) + half);
  }
  T& unshared(size_type i) {
    const size_type r = runOf(i);
    auto& item = ownRun(r)[i - runBegin(r)];
    if (item.use_count() == 1) return const_cast<T&>(*item);  // the only holder, of an element made not const
    auto copy = std::make_shared<T>(*item);
    T& value = *copy;
    item = std::move(copy);
    return value;
  }

  std::vector<std::shared_ptr<Chunk>> runs_;  // none empty
  std::vector<size_type> ends_;               // ends_[r]: the index one past run r's last element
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
