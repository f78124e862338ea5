// Geometry handed over by other applications and the window server is not trusted: NaN, infinite or
// absurdly large values would turn integer conversions undefined and make every comparison false. These
// tests decide whether a value is usable before anything converts or compares it.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/foundation/Geometry.h"

namespace quillmere {

// Far beyond any arrangement of displays, and small enough that a coordinate at backing scale 2 still
// fits a signed 32-bit integer.
inline constexpr double kMaximumWindowCoordinate = 1.0e9;

inline bool isSaneCoordinate(double v) { return std::isfinite(v) && std::abs(v) <= kMaximumWindowCoordinate; }
inline bool isSanePoint(const platform::Point& p) { return isSaneCoordinate(p.x) && isSaneCoordinate(p.y); }
inline bool isSaneSize(const platform::Size& s) { return isSaneCoordinate(s.width) && isSaneCoordinate(s.height); }
inline bool isSaneFrame(const platform::Rect& r) { return isSanePoint(r.origin) && isSaneSize(r.size); }

// Rounded to the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3). Only for sane values.
inline std::int64_t roundedHalfAwayFromZero(double v) { return static_cast<std::int64_t>(std::llround(v)); }

}  // namespace quillmere
