/*
 * Derives three views of the default shortcuts from one constant table. Rows become registrar
 * shortcuts in table order, and both the lookup map and the KeyboardShortcut pairs are built from
 * that result, so a change to a row reaches all three. Each view is a function-local static, built
 * on first call and returned by reference for the life of the program.
 */
#include "kit/vocabulary/DefaultShortcuts.h"

namespace quillmere {

namespace {
// Each mask is a union of modifier bits. 0x1C0000 is 0xC0000 plus the Command bit 0x100000, which
// 0x1A0000 contains too.
constexpr std::uint64_t kControlOptionCommand = 0x1C0000;
constexpr std::uint64_t kControlOption = 0xC0000;
constexpr std::uint64_t kShiftOptionCommand = 0x1A0000;

struct Row {
  const char* id;
  std::uint16_t keyCode;
  std::uint64_t flags;
};

// Key codes repeat, but no code and mask pair does: 123 appears once under each of the three
// masks, for core.screen.left, leftHalf and position.left. A new row needs an unused pair, or two
// actions would share a combination, and an unused id, because the map holds one entry per id.
constexpr Row kRows[] = {
    {"core.screen.left", 123, kControlOptionCommand},
    {"core.screen.right", 124, kControlOptionCommand},
    {"core.screen.top", 126, kControlOptionCommand},
    {"core.screen.bottom", 125, kControlOptionCommand},
    {"layout.resize.step.larger", 24, kControlOption},
    {"layout.resize.step.smaller", 27, kControlOption},
    {"core.restore.undo", 51, kControlOption},
    {"layout.place.preset.leftHalf", 123, kControlOption},
    {"layout.place.preset.rightHalf", 124, kControlOption},
    {"layout.place.preset.topHalf", 126, kControlOption},
    {"layout.place.preset.bottomHalf", 125, kControlOption},
    {"layout.place.preset.fill", 36, kControlOption},
    {"layout.place.preset.center", 8, kControlOption},
    {"layout.place.preset.topLeftQuarter", 32, kControlOption},
    {"layout.place.preset.topRightQuarter", 34, kControlOption},
    {"layout.place.preset.bottomLeftQuarter", 38, kControlOption},
    {"layout.place.preset.bottomRightQuarter", 40, kControlOption},
    {"layout.place.preset.leftThird", 2, kControlOption},
    {"layout.place.preset.horizontalCenterThird", 3, kControlOption},
    {"layout.place.preset.rightThird", 5, kControlOption},
    {"layout.place.preset.leftTwoThirds", 14, kControlOption},
    {"layout.place.preset.centerTwoThirds", 15, kControlOption},
    {"layout.place.preset.rightTwoThirds", 17, kControlOption},
    {"layout.move.position.top", 126, kShiftOptionCommand},
    {"layout.move.position.right", 124, kShiftOptionCommand},
    {"layout.move.position.bottom", 125, kShiftOptionCommand},
    {"layout.move.position.left", 123, kShiftOptionCommand},
    {"layout.move.position.topLeft", 32, kShiftOptionCommand},
    {"layout.move.position.topRight", 34, kShiftOptionCommand},
    {"layout.move.position.bottomLeft", 38, kShiftOptionCommand},
    {"layout.move.position.bottomRight", 40, kShiftOptionCommand},
    {"layout.move.position.center", 8, kShiftOptionCommand},
};
}  // namespace

const std::vector<std::pair<ActionID, platform::HotKeyShortcut>>& DefaultShortcuts::defaultShortcutTable() {
  static const std::vector<std::pair<ActionID, platform::HotKeyShortcut>> table = [] {
    std::vector<std::pair<ActionID, platform::HotKeyShortcut>> t;
    for (const auto& r : kRows) t.emplace_back(ActionID(r.id), platform::HotKeyShortcut(r.keyCode, r.flags));
    return t;
  }();
  return table;
}

// For lookup by id only; iteration order is unspecified, so callers that need the fixed order use
// the table.
const std::unordered_map<ActionID, platform::HotKeyShortcut>& DefaultShortcuts::defaultShortcuts() {
  static const std::unordered_map<ActionID, platform::HotKeyShortcut> map(defaultShortcutTable().begin(),
                                                                          defaultShortcutTable().end());
  return map;
}

const std::vector<std::pair<ActionID, KeyboardShortcut>>& DefaultShortcuts::defaultKeyBindings() {
  static const std::vector<std::pair<ActionID, KeyboardShortcut>> bindings = [] {
    std::vector<std::pair<ActionID, KeyboardShortcut>> b;
    // Converting from the registrar form, not from the raw rows, keeps both representations of a
    // shortcut in step.
    for (const auto& [id, shortcut] : defaultShortcutTable()) b.emplace_back(id, KeyboardShortcut::fromRegistrar(shortcut));
    return b;
  }();
  return bindings;
}

}  // namespace quillmere
