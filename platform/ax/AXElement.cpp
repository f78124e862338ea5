/*
 * Turns a handle's fields into a hash and a log string. The hash folds in the same four fields
 * that equality compares, so equal handles hash alike.
 */
#include "platform/ax/AXElement.h"

#include <cstdio>

namespace quillmere::platform {

namespace {
const char* kindName(AXElement::Kind kind) {
  switch (kind) {
    case AXElement::Kind::none: return "null";
    case AXElement::Kind::systemWide: return "system-wide";
    case AXElement::Kind::application: return "application";
    case AXElement::Kind::window: return "window";
    case AXElement::Kind::button: return "button";
    case AXElement::Kind::dockItem: return "dock-item";
    case AXElement::Kind::other: return "element";
  }
  return "element";
}

// Each step starts from the hash so far, so the order of the calls in hash() is part of the
// result.
size_t mix(size_t seed, uint64_t value) {
  // The 64-bit finaliser of MurmurHash3 over the running seed.
  uint64_t h = seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<size_t>(h);
}
}  // namespace

size_t AXElement::hash() const {
  size_t h = mix(0, static_cast<uint64_t>(kind_));
  h = mix(h, static_cast<uint64_t>(static_cast<int64_t>(pid_)));
  h = mix(h, id_);
  return mix(h, part_);
}

std::string AXElement::description() const {
  char buf[128];
  // A zero part is left out. Otherwise it follows the id in decimal while the id is in hex: id 18
  // with part 3 prints as 0x12.3.
  if (part_)
    std::snprintf(buf, sizeof buf, "<AXUIElement %s 0x%llx.%llu> {pid=%d}", kindName(kind_),
                  static_cast<unsigned long long>(id_), static_cast<unsigned long long>(part_), static_cast<int>(pid_));
  else
    std::snprintf(buf, sizeof buf, "<AXUIElement %s 0x%llx> {pid=%d}", kindName(kind_),
                  static_cast<unsigned long long>(id_), static_cast<int>(pid_));
  return buf;
}

}  // namespace quillmere::platform
