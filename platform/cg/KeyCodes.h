// Virtual key codes of the keyboard (the system's kVK_ numbers) and the key names that scripts and stored
// shortcuts use for them ("a", "f5", "left", "return", ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::platform {

struct KeyCode {
  static constexpr uint16_t a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9, b = 11, q = 12,
                            w = 13, e = 14, r = 15, y = 16, t = 17, one = 18, two = 19, three = 20, four = 21,
                            six = 22, five = 23, equal = 24, nine = 25, seven = 26, minus = 27, eight = 28,
                            zero = 29, o = 31, u = 32, i = 34, p = 35, returnKey = 36, l = 37, j = 38, k = 40,
                            n = 45, m = 46, tab = 48, space = 49, deleteKey = 51, escape = 53;
  static constexpr uint16_t rightCommand = 54, command = 55, shift = 56, capsLock = 57, option = 58, control = 59,
                            rightShift = 60, rightOption = 61, rightControl = 62, function = 63;
  static constexpr uint16_t f1 = 122, f2 = 120, f3 = 99, f4 = 118, f5 = 96, f6 = 97, f7 = 98, f8 = 100, f9 = 101,
                            f10 = 109, f11 = 103, f12 = 111, f13 = 105, f14 = 107, f15 = 113, f16 = 106, f17 = 64,
                            f18 = 79, f19 = 80, f20 = 90;
  static constexpr uint16_t forwardDelete = 117, leftArrow = 123, rightArrow = 124, downArrow = 125, upArrow = 126;
  static constexpr uint16_t rightBracket = 30, leftBracket = 33, quote = 39, semicolon = 41, backslash = 42, comma = 43,
                            slash = 44, period = 47, grave = 50;
};

// The code of a key name: a-z, 0-9, f1-f20, left, right, up, down, return, tab, space, escape, delete,
// forwarddelete and the punctuation keys = - , . / ; ' [ ] \ `. Names are lower case.
std::optional<uint16_t> keyCodeForName(std::string_view name);
// The name of a code from the list above; empty for other codes.
std::string keyNameForCode(uint16_t code);
// The device-dependent flags a key's events carry besides the held modifiers: arrows carry the numeric-pad
// and function bits, function keys and forward delete the function bit.
uint64_t intrinsicKeyFlags(uint16_t code);

}  // namespace quillmere::platform
