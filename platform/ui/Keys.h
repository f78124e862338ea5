// Keyed values that flow through a view tree other than the environment: preferences (set by views,
// reduced up the tree to the ancestors that read them) and container values (set on a subview, read by
// the container that decomposes its content, such as a form style reading a section's flags).
//
//   inline const PreferenceKey<double> kMaxWidth{0.0, [](double& a, double b) { a = std::max(a, b); }};
//   inline const ContainerValueKey<bool> kStartsGroup{false};
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace quillmere::platform::ui {

uint32_t nextKeyId();

class PreferenceKeyBase {
 public:
  uint32_t id() const { return id_; }
  virtual ~PreferenceKeyBase() = default;
  virtual std::any defaultAny() const = 0;
  virtual void reduceAny(std::any& value, const std::any& next) const = 0;
  virtual bool equalAny(const std::any& a, const std::any& b) const = 0;

 protected:
  PreferenceKeyBase() : id_(nextKeyId()) {}

 private:
  uint32_t id_;
};

// `reduce(value, next)` folds the value of a later view into the running one (tree order).
template <class T>
class PreferenceKey : public PreferenceKeyBase {
 public:
  PreferenceKey(T defaultValue, std::function<void(T&, const T&)> reduce)
      : default_(std::move(defaultValue)), reduce_(std::move(reduce)) {}
  const T& defaultValue() const { return default_; }
  std::any defaultAny() const override { return default_; }
  void reduceAny(std::any& value, const std::any& next) const override {
    if (!value.has_value()) value = default_;
    reduce_(*std::any_cast<T>(&value), std::any_cast<const T&>(next));
  }
  bool equalAny(const std::any& a, const std::any& b) const override {
    if constexpr (requires(const T& x) { x == x; })
      return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
    else
      return false;
  }

 private:
  T default_;
  std::function<void(T&, const T&)> reduce_;
};

class ContainerValueKeyBase {
 public:
  uint32_t id() const { return id_; }

 protected:
  ContainerValueKeyBase() : id_(nextKeyId()) {}

 private:
  uint32_t id_;
};

template <class T>
class ContainerValueKey : public ContainerValueKeyBase {
 public:
  explicit ContainerValueKey(T defaultValue) : default_(std::move(defaultValue)) {}
  const T& defaultValue() const { return default_; }

 private:
  T default_;
};

// The container values set on one subview (later settings win).
class ContainerValues {
 public:
  template <class T>
  T get(const ContainerValueKey<T>& key) const {
    auto it = values_.find(key.id());
    if (it == values_.end()) return key.defaultValue();
    return std::any_cast<T>(it->second);
  }
  template <class T>
  T operator[](const ContainerValueKey<T>& key) const {
    return get(key);
  }
  void setAny(uint32_t id, std::any value) { values_[id] = std::move(value); }
  // Adds the values of `inner` that this one does not set (an outer modifier wins).
  void mergeMissing(const ContainerValues& inner) {
    for (const auto& [k, v] : inner.values_) values_.emplace(k, v);
  }
  bool empty() const { return values_.empty(); }

 private:
  std::map<uint32_t, std::any> values_;
};

}  // namespace quillmere::platform::ui
