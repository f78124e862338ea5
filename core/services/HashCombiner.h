// HashCombiner: folds the hashes of several fields, in order, into one, for value types whose hash must
// agree with a field-by-field equality. Optional fields add whether they are present, then the value;
// rectangles add their four numbers, with a negative zero hashed as zero so that equal values hash alike.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/foundation/Geometry.h"

namespace quillmere {

class HashCombiner {
 public:
  template <typename T>
  HashCombiner& add(const T& value) {
    mix(std::hash<T>()(value));
    return *this;
  }
  template <typename T>
  HashCombiner& add(const std::optional<T>& value) {
    mix(value.has_value() ? 1 : 0);
    if (value) add(*value);
    return *this;
  }
  HashCombiner& add(double value) {
    mix(std::hash<double>()(value == 0 ? 0.0 : value));
    return *this;
  }
  HashCombiner& add(const platform::Rect& r) { return add(r.x()).add(r.y()).add(r.width()).add(r.height()); }

  std::size_t value() const { return state_; }

 private:
  void mix(std::size_t h) { state_ ^= h + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2); }
  std::size_t state_{0};
};

}  // namespace quillmere
