// WindowServer: the window list, the displays and their reconfigurations, and the input and capture
// permissions, as Core Graphics offers them. Main thread only; reconfiguration callbacks run on the main
// loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/cg/WindowList.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/Geometry.h"

namespace quillmere::platform {

// Core Graphics error numbers.
struct CGError {
  static constexpr int success = 0;
  static constexpr int failure = 1000;
  static constexpr int illegalArgument = 1001;
  static constexpr int invalidConnection = 1002;
  static constexpr int noneAvailable = 1011;
};

// The flags of a display reconfiguration callback. A change is announced twice per display: first with
// beginConfiguration alone, then with what changed.
struct DisplayChange {
  static constexpr uint32_t beginConfiguration = 1;
  static constexpr uint32_t moved = 2;
  static constexpr uint32_t setMain = 4;
  static constexpr uint32_t setMode = 8;
  static constexpr uint32_t added = 16;
  static constexpr uint32_t removed = 32;
  static constexpr uint32_t enabled = 256;
  static constexpr uint32_t disabled = 512;
  static constexpr uint32_t mirror = 1024;
  static constexpr uint32_t unMirror = 2048;
  static constexpr uint32_t desktopShapeChanged = 4096;
};

using DisplayReconfigurationCallback = std::function<void(uint32_t display, uint32_t flags)>;

class WindowServer {
 public:
  virtual ~WindowServer() = default;

  // CGWindowListCopyWindowInfo: entries front to back (higher layers first, then stacking order), the
  // system's surfaces (menu bar, Dock, desktop pictures) and the program's own windows included.
  // `relativeTo` matters for the above/below/including options. nullopt when the list cannot be read.
  virtual std::optional<std::vector<WindowDict>> copyWindowList(uint32_t options, uint32_t relativeTo) = 0;
  // The same list, shared and immutable, as the system hands out its array: a reader that only looks at
  // the entries copies none of them. Null when the list cannot be read.
  virtual std::shared_ptr<const std::vector<WindowDict>> sharedWindowList(uint32_t options, uint32_t relativeTo);
  // CGWindowListCreateDescriptionFromArray: the entries of the given window numbers, whatever their state,
  // in the order asked and read in one request; numbers the server does not know are left out, a number
  // asked twice is answered twice. nullopt when the list cannot be read.
  virtual std::optional<std::vector<WindowDict>> copyWindowDescriptions(const std::vector<uint32_t>& windowIDs);
  // The layer of ordinary windows (CGWindowLevelForKey(kCGNormalWindowLevelKey)): 0.
  virtual int normalWindowLevel() = 0;

  // CGGetActiveDisplayList: the ids of the active displays, the main display first; a CGError on failure.
  virtual Expected<std::vector<uint32_t>, int> activeDisplays() = 0;
  // CGDisplayBounds: global coordinates; an empty rectangle for an unknown display.
  virtual Rect displayBounds(uint32_t display) = 0;
  // CGMainDisplayID: the display with the menu bar.
  virtual uint32_t mainDisplay() = 0;
  // The refresh rate of the display's current mode in Hz; nullopt for an unknown display.
  virtual std::optional<double> refreshRate(uint32_t display) = 0;
  // CGDisplayCreateUUIDFromDisplayID as a string (CFUUIDCreateString): the display's stable UUID text;
  // nullopt for an unknown display.
  virtual std::optional<std::string> displayUUID(uint32_t display) = 0;
  // CGDisplayMirrorsDisplay: the display this one mirrors; nullopt when it mirrors none.
  virtual std::optional<uint32_t> mirrorSource(uint32_t /*display*/) { return std::nullopt; }
  // CGDisplayRegisterReconfigurationCallback; the registration lasts as long as the token.
  virtual ObserverToken onDisplayReconfiguration(DisplayReconfigurationCallback callback) = 0;

  // Permission to post events into other applications (CGPreflightPostEventAccess): never prompts.
  virtual bool preflightPostEvent() = 0;
  // CGRequestPostEventAccess: prompts the user when not yet granted; answers whether it is granted now.
  virtual bool requestPostEvent() = 0;
  // Permission to capture the screen (CGPreflightScreenCaptureAccess): never prompts. A grant given
  // while the program runs takes effect from its next launch.
  virtual bool preflightScreenCapture() = 0;
  // CGRequestScreenCaptureAccess: prompts the user when not yet granted; answers the preflight's value.
  virtual bool requestScreenCapture() = 0;
};

}  // namespace quillmere::platform
