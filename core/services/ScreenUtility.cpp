/*
 * Places screens in global, y-down coordinates, picks the one that best holds a frame, and works
 * out where the Stage Manager strip sits. Screen lookup takes one snapshot of the screen list,
 * converts each entry to a global frame and passes the frames to the index chooser. The strip
 * probe reads two defaults suites and applies small predicates that accept a null suite. Nothing
 * is cached, and a missing platform service gives an empty, null or false result.
 */
#include "core/services/ScreenUtility.h"

#include <cassert>

#include "platform/Platform.h"
#include "platform/cg/WindowServer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::Platform;
using platform::Rect;
using platform::Screen;

namespace {

std::vector<Screen> currentScreens() {
  if (!Platform::installed() || !Platform::current().screens) return {};
  return Platform::current().screens->screens();
}

platform::WindowServer* windowServer() {
  return Platform::installed() ? Platform::current().windowServer : nullptr;
}

Rect globalFrame(const Screen& screen, const std::vector<Screen>& screens) {
  // The window server already reports global bounds, so no flip is needed. A screen with an id but
  // no server falls through to the flip.
  if (auto id = ScreenGeometry::displayID(screen)) {
    if (auto* server = windowServer()) return server->displayBounds(*id);
  }
  double reference = screens.empty() ? screen.frame.maxY() : screens.front().frame.maxY();
  // AppKit's y grows upwards, so a screen's top edge, maxY, becomes its global origin. With a
  // first screen whose maxY is 900, that screen gets y 0, and one spanning 900 to 1980 above it
  // gets 900 - 1980 = -1080.
  return Rect{screen.frame.x(), reference - screen.frame.maxY(), screen.frame.width(), screen.frame.height()};
}

}  // namespace

std::optional<std::uint32_t> ScreenGeometry::displayID(const Screen& screen) {
  if (screen.displayID == 0) return std::nullopt;
  return screen.displayID;
}

std::optional<DisplayMode> ScreenGeometry::displayMode(const Screen& screen) {
  auto id = displayID(screen);
  auto* server = windowServer();
  if (!id || !server) return std::nullopt;
  Rect bounds = server->displayBounds(*id);
  return DisplayMode{bounds.width(), bounds.height(), server->refreshRate(*id)};
}

Rect ScreenGeometry::globalFrame(const Screen& screen) {
  // Only the flip needs the screen list; a screen with a display id never reads it.
  if (displayID(screen) && windowServer()) return windowServer()->displayBounds(*displayID(screen));
  return quillmere::globalFrame(screen, currentScreens());
}

std::optional<Screen> ScreenUtility::screen(const Rect& frame) {
  assert((!Platform::installed() || !Platform::current().mainLoop || Platform::current().mainLoop->onMainThread()) &&
         "ScreenUtility::screen runs on the main thread");
  // One snapshot serves both the conversion and the final lookup: frames[i] must belong to
  // screens[i], or the chosen index would name another screen.
  std::vector<Screen> screens = currentScreens();
  std::vector<Rect> frames;
  frames.reserve(screens.size());
  for (const Screen& s : screens) frames.push_back(quillmere::globalFrame(s, screens));
  auto index = bestScreenIndex(frame, frames);
  if (!index) return std::nullopt;
  return screens[*index];
}

std::optional<std::size_t> ScreenUtility::bestScreenIndex(const Rect& frame, const std::vector<Rect>& candidates) {
  if (candidates.empty()) return std::nullopt;
  // A lone screen is the answer even when the frame lies wholly outside it.
  if (candidates.size() == 1) return 0;
  std::size_t best = 0;
  double bestArea = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Rect& candidate = candidates[i];
    // Containment ends the search at once, so among mirrored or overlapping candidates the earlier
    // one wins.
    if (candidate.contains(frame)) return i;
    Rect overlap = candidate.intersection(frame);
    double area = overlap.width() * overlap.height();
    // The strict comparison keeps the earlier candidate on a tie and index 0 when no area is
    // positive. A 100 by 100 frame with 60 columns on the first screen and 40 on the second scores
    // 6000 against 4000, so the first is kept.
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  return best;
}

namespace {

platform::UserDefaults* systemSuite(const char* name) {
  if (!Platform::installed() || !Platform::current().defaults) return nullptr;
  return Platform::current().defaults->suite(name);
}

// A Boolean as a property list would hand it over: a Boolean, or the number 0 or 1.
std::optional<bool> strictBool(const std::optional<platform::DefaultsValue>& value) {
  if (!value) return std::nullopt;
  if (auto b = value->getBool()) return *b;
  // Other integers are no Boolean: 2 gives none, not true.
  if (auto i = value->getInteger(); i && (*i == 0 || *i == 1)) return *i == 1;
  return std::nullopt;
}

}  // namespace

bool SystemWindowManager::StageManager::isEnabled(const platform::UserDefaults* windowManagerDefaults) {
  return windowManagerDefaults && windowManagerDefaults->boolForKey("GloballyEnabled");
}

bool SystemWindowManager::StageManager::isStripVisible(const platform::UserDefaults* windowManagerDefaults) {
  if (!windowManagerDefaults) return false;
  auto autoHide = strictBool(windowManagerDefaults->objectForKey("AutoHide"));
  // A missing or malformed value counts as hidden, so only an explicit false shows the strip.
  return autoHide.has_value() && !*autoHide;
}

SystemWindowManager::StageManager::Position SystemWindowManager::StageManager::position(
    const platform::UserDefaults* dockDefaults) {
  // The strip gives way to a Dock on the left edge. A missing suite or key does not compare equal
  // to "left" and ends in leading.
  if (dockDefaults && dockDefaults->stringForKey("orientation") == std::optional<std::string>("left")) {
    return Position::trailing;
  }
  return Position::leading;
}

std::optional<SystemWindowManager::StageManager::Position> SystemWindowManager::StageManager::stripPosition() {
  platform::UserDefaults* windowManager = systemSuite("com.apple.WindowManager");
  platform::UserDefaults* dock = systemSuite("com.apple.dock");
  if (!isEnabled(windowManager) || !isStripVisible(windowManager)) return std::nullopt;
  return position(dock);
}

}  // namespace quillmere
