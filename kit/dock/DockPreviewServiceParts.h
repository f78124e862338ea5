// What the files of DockPreviewService share: its timing constants, the log helpers and the small tasks its
// phases start. Included only by those files.
#pragma once

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include <sys/types.h>

#include "core/services/Logger.h"
#include "kit/dock/DockPreviewService.h"
#include "kit/dock/DockWindowCatalog.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/EventSystem.h"

namespace quillmere::dockpreview {

using platform::Point;
using platform::Rect;
using Phase = DockPreviewSession::Phase;
using Kind = DockPreviewSession::Phase::Kind;
using Effects = DockPreviewSession::Effects;

constexpr double kHealthInterval = 5;
constexpr double kPrefetchLifetime = 1;
constexpr double kCloseRecheckWaits[] = {0.1, 0.2, 0.3, 0.4};
constexpr const char* kCloseWindowAction = "core.window.closeWindow";
constexpr platform::EventMask kPointerMask = 0x60;        // mouse moved, left mouse dragged
constexpr platform::EventMask kMouseDownMask = 0x200000A;  // left, right and other mouse down

// Each line names where it was written, not this helper.
inline void info(std::string text, const char* function, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  Logger::info(std::move(text), file, function, line);
}

inline std::string pidText(std::optional<pid_t> pid) { return pid ? std::to_string(*pid) : std::string("?"); }

inline std::string number(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

inline long long wholeMilliseconds(double seconds) { return std::llround(seconds * 1000); }


inline bool isProcessTrusted() {
  if (!platform::Platform::installed() || !platform::Platform::current().accessibility) return false;
  return platform::Platform::current().accessibility->isProcessTrusted(false);
}

inline platform::Task<bool> hasListedWindows(std::shared_ptr<DockWindowCatalog> catalog, pid_t pid) {
  DockWindowListingResult listing = co_await catalog->windows(pid);
  if (!listing) throw listing.error();
  co_return !listing->windows.empty();
}

inline platform::Task<WindowWriteResult> activateThroughActivator(WindowRef window) {
  if (window) WindowActivator::shared().activate(*window, true);
  co_return WindowWriteResult(WindowWriteResult::success);
}

}  // namespace quillmere::dockpreview
