#include "platform/cg/KeyCodes.h"

#include <array>
#include <utility>

#include "platform/cg/Event.h"

namespace quillmere::platform {

namespace {

constexpr std::array<std::pair<std::string_view, uint16_t>, 60> kNames{{
    {"a", KeyCode::a},       {"b", KeyCode::b},
    {"c", KeyCode::c},       {"d", KeyCode::d},
    {"e", KeyCode::e},       {"f", KeyCode::f},
    {"g", KeyCode::g},       {"h", KeyCode::h},
    {"i", KeyCode::i},       {"j", KeyCode::j},
    {"k", KeyCode::k},       {"l", KeyCode::l},
    {"m", KeyCode::m},       {"n", KeyCode::n},
    {"o", KeyCode::o},       {"p", KeyCode::p},
    {"q", KeyCode::q},       {"r", KeyCode::r},
    {"s", KeyCode::s},       {"t", KeyCode::t},
    {"u", KeyCode::u},       {"v", KeyCode::v},
    {"w", KeyCode::w},       {"x", KeyCode::x},
    {"y", KeyCode::y},       {"z", KeyCode::z},
    {"0", KeyCode::zero},    {"1", KeyCode::one},
    {"2", KeyCode::two},     {"3", KeyCode::three},
    {"4", KeyCode::four},    {"5", KeyCode::five},
    {"6", KeyCode::six},     {"7", KeyCode::seven},
    {"8", KeyCode::eight},   {"9", KeyCode::nine},
    {"f1", KeyCode::f1},     {"f2", KeyCode::f2},
    {"f3", KeyCode::f3},     {"f4", KeyCode::f4},
    {"f5", KeyCode::f5},     {"f6", KeyCode::f6},
    {"f7", KeyCode::f7},     {"f8", KeyCode::f8},
    {"f9", KeyCode::f9},     {"f10", KeyCode::f10},
    {"f11", KeyCode::f11},   {"f12", KeyCode::f12},
    {"f13", KeyCode::f13},   {"f14", KeyCode::f14},
    {"f15", KeyCode::f15},   {"f16", KeyCode::f16},
    {"f17", KeyCode::f17},   {"f18", KeyCode::f18},
    {"f19", KeyCode::f19},   {"f20", KeyCode::f20},
    {"left", KeyCode::leftArrow}, {"right", KeyCode::rightArrow},
    {"up", KeyCode::upArrow}, {"down", KeyCode::downArrow},
}};

constexpr std::array<std::pair<std::string_view, uint16_t>, 18> kSpecialNames{{
    {"return", KeyCode::returnKey},
    {"tab", KeyCode::tab},
    {"space", KeyCode::space},
    {"escape", KeyCode::escape},
    {"delete", KeyCode::deleteKey},
    {"forwarddelete", KeyCode::forwardDelete},
    {"=", KeyCode::equal},
    {"-", KeyCode::minus},
    {",", KeyCode::comma},
    {".", KeyCode::period},
    {"/", KeyCode::slash},
    {";", KeyCode::semicolon},
    {"'", KeyCode::quote},
    {"[", KeyCode::leftBracket},
    {"]", KeyCode::rightBracket},
    {"\\", KeyCode::backslash},
    {"`", KeyCode::grave},
    {"grave", KeyCode::grave},
}};

}  // namespace

std::optional<uint16_t> keyCodeForName(std::string_view name) {
  for (const auto& [n, code] : kNames)
    if (n == name) return code;
  for (const auto& [n, code] : kSpecialNames)
    if (n == name) return code;
  return std::nullopt;
}

std::string keyNameForCode(uint16_t code) {
  for (const auto& [n, c] : kNames)
    if (c == code) return std::string(n);
  for (const auto& [n, c] : kSpecialNames)
    if (c == code) return std::string(n);
  return {};
}

uint64_t intrinsicKeyFlags(uint16_t code) {
  switch (code) {
    case KeyCode::leftArrow:
    case KeyCode::rightArrow:
    case KeyCode::upArrow:
    case KeyCode::downArrow:
      return EventFlags::numericPad | EventFlags::function;
    case KeyCode::forwardDelete:
    case KeyCode::f1: case KeyCode::f2: case KeyCode::f3: case KeyCode::f4: case KeyCode::f5:
    case KeyCode::f6: case KeyCode::f7: case KeyCode::f8: case KeyCode::f9: case KeyCode::f10:
    case KeyCode::f11: case KeyCode::f12: case KeyCode::f13: case KeyCode::f14: case KeyCode::f15:
    case KeyCode::f16: case KeyCode::f17: case KeyCode::f18: case KeyCode::f19: case KeyCode::f20:
      return EventFlags::function;
    default:
      return 0;
  }
}

}  // namespace quillmere::platform
