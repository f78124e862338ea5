// What the preview overlay and the runtime toasts read of the platform, in one place: their texts (by
// key, English default), the screens, the pointer and modifier keys, the clock and main loop, the window
// bridge their panels show through, whether runtime surfaces show at all (not in a test host unless a
// test or the simulator turns them on), and the narrow hooks through which a toast's click reaches
// windows built elsewhere (the settings window, the workspace settings). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/vocabulary/UUID.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/Localizer.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::platform::ui {
class WindowBridge;
}

namespace quillmere {

// The installed platform's text for `key`, else the English default.
std::string localizedString(std::string_view key, std::string_view english, std::string_view comment = {});
std::string localizedFormat(std::string_view key, std::string_view english, std::string_view comment,
                            const std::vector<platform::LocalizedArgument>& arguments);

struct OverlayPlatform {
  // NSScreen.screens (primary first) and NSScreen.main; empty without a platform.
  static std::vector<platform::Screen> screens();
  static std::optional<platform::Screen> mainScreen();
  // NSEvent.mouseLocation (AppKit coordinates) and the modifier flags held now.
  static platform::Point mouseLocation();
  static std::uint64_t modifierFlags();
  // Seconds of absolute time, and the monotonic uptime, of the loop's clock.
  static double absoluteTime();
  static double uptime();
  static platform::MainLoop* mainLoop();
  // Runs `work` on the loop's next turn, or at once when there is no loop.
  static void post(std::function<void()> work);
  // Where the overlay panels show: the view layer's default bridge (none: panels live off-screen).
  static platform::ui::WindowBridge* windowBridge();
};

// Runtime toasts, floating panels and the cursor card show nothing in a test host; tests of those
// surfaces and the simulator turn them on.
struct RuntimeSurfaces {
  static bool suppressed();
};

class ScopedRuntimeSurfaces {
 public:
  explicit ScopedRuntimeSurfaces(bool shown = true);
  ~ScopedRuntimeSurfaces();
  ScopedRuntimeSurfaces(const ScopedRuntimeSurfaces&) = delete;
  ScopedRuntimeSurfaces& operator=(const ScopedRuntimeSurfaces&) = delete;

 private:
  std::optional<bool> previous_;
};

// Windows that toasts open and that other subsystems own; each does nothing until its owner installs it.
struct OverlayHooks {
  // The app shell's settings window controller: show the window.
  std::function<void()> showSettingsWindow;
  // The workspace settings router: select the workspace (a catalogue action id) and a window entry.
  std::function<void(const std::string& workspaceID, const std::optional<UUID>& slotID)> revealWorkspace;

  static OverlayHooks& shared();
};

}  // namespace quillmere
