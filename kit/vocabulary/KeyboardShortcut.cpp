/*
 * Holds the function key codes in one set, built on the first call and shared by reference
 * afterwards.
 */
#include "kit/vocabulary/KeyboardShortcut.h"

namespace quillmere {

const std::unordered_set<std::uint16_t>& KeyboardShortcut::functionKeyCodes() {
  static const std::unordered_set<std::uint16_t> codes{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                       103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
  return codes;
}

}  // namespace quillmere
