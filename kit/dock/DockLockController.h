// The Dock lock: keeps the Dock on one chosen display by holding the pointer a few points above the
// bottom edge of every other display, where pushing into the edge would move the Dock there.
//
// DockLockController decides (the pure functions: the display list, the target, the fence zones, the
// state and its settings text) and runs the lock (observers, a one-second probe while it matters, and the
// fence tap). DockLockTapState is the part the tap thread touches: the zones behind a lock, and the
// per-event fence. Main thread, except DockLockTapState::handle (the event-tap thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "kit/gestures/InputTap.h"
#include "platform/cg/Event.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

struct DockLockDisplay {
  std::uint32_t id{0};
  std::optional<std::string> uuid;
  platform::Rect frame;                       // global top-left
  std::optional<std::uint32_t> mirrorSourceID;  // the display this one mirrors
  std::optional<platform::Rect> visibleFrame;   // global top-left; none without a matching screen
  std::optional<std::string> name;
  bool isIndependent() const { return !mirrorSourceID; }
  friend bool operator==(const DockLockDisplay&, const DockLockDisplay&) = default;
};

// One fenced stretch of a bottom edge: minX <= x < maxX at edgeY.
struct DockLockZone {
  double minX{0};
  double maxX{0};
  double edgeY{0};
  friend bool operator==(const DockLockZone&, const DockLockZone&) = default;
};

enum class DockLockPauseReason : std::uint8_t {
  accessibilityMissing,
  dockNotAtBottom,
  dockPositionUnknown,
  singleDisplay,
  mirrored,
  targetDisconnected
};
std::string_view toString(DockLockPauseReason reason);

struct DockLockState {
  enum class Kind : std::uint8_t { off, paused, guarding };
  Kind kind{Kind::off};
  DockLockPauseReason reason{DockLockPauseReason::accessibilityMissing};  // paused
  std::vector<DockLockZone> zones;                                         // guarding
  std::uint32_t targetID{0};                                               // guarding

  static DockLockState off() { return {}; }
  static DockLockState paused(DockLockPauseReason r) { return {Kind::paused, r, {}, 0}; }
  static DockLockState guarding(std::vector<DockLockZone> zones, std::uint32_t targetID) {
    return {Kind::guarding, DockLockPauseReason::accessibilityMissing, std::move(zones), targetID};
  }
  bool isGuarding() const { return kind == Kind::guarding; }
  bool isPaused(DockLockPauseReason r) const { return kind == Kind::paused && reason == r; }
  // "off", "paused(reason)", "guarding(zones: N, targetID: T)".
  std::string description() const;
  friend bool operator==(const DockLockState& a, const DockLockState& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::paused) return a.reason == b.reason;
    if (a.kind == Kind::guarding) return a.targetID == b.targetID && a.zones == b.zones;
    return true;
  }
};

enum class DockPosition : std::uint8_t { bottom, notBottom, unknown };

class DockLockTapState {
 public:
  struct Snapshot {
    std::vector<DockLockZone> zones;
    bool warpsCursor{false};
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  struct Environment {
    std::function<void(platform::Point)> warpCursor;  // tap thread
    static Environment live();
  };

  static constexpr double kFenceOffset = 3;  // the pointer stays this far above a fenced edge

  explicit DockLockTapState(Environment environment);

  void setSnapshot(Snapshot snapshot);
  Snapshot snapshot() const;
  // The fence, for one motion event; allocates nothing (the zones are copied into reused storage).
  void handle(platform::Event& event);

 private:
  Environment environment_;
  mutable std::mutex mutex_;
  Snapshot state_;
  std::vector<DockLockZone> scratch_;  // tap thread only
};

class DockLockController {
 public:
  struct Environment {
    std::function<WindowControlBackend()> backend;
    std::function<std::optional<std::string>()> dockOrientation;
    std::function<bool()> isFeatureAvailable;
    std::function<bool()> isExecutionAvailable;
    std::function<bool()> isAccessibilityGranted;
    std::function<std::unique_ptr<InputTapLifecycle>(std::shared_ptr<DockLockTapState>)> makeTap;
    static Environment live();
  };
  using DisplaysProvider = std::function<std::vector<DockLockDisplay>()>;

  static DockLockController& shared();
  // Stops and drops the shared instance (a scripted run ends; tests).
  static void resetShared();

  DockLockController(DisplaysProvider displaysProvider, Environment environment,
                     std::shared_ptr<DockLockTapState> tapState = nullptr);
  ~DockLockController();
  DockLockController(const DockLockController&) = delete;
  DockLockController& operator=(const DockLockController&) = delete;

  void start();
  void stop();
  void refresh();
  bool installTapIfNeeded(const DockLockTapState::Snapshot& snapshot);
  void removeTap();

  const DockLockState& state() const { return state_; }
  bool dockIsOnTarget() const { return dockIsOnTarget_; }
  const std::vector<DockLockDisplay>& displays() const { return displays_; }
  bool isStarted() const { return isStarted_; }
  bool hasTap() const { return static_cast<bool>(monitor_); }
  bool isProbing() const { return probeTimer_.isActive(); }
  const std::shared_ptr<DockLockTapState>& tapState() const { return tapState_; }
  // Called whenever state, displays or dockIsOnTarget change.
  std::function<void()> onChange;
  // Counts those changes; a read inside a tracking scope subscribes the reader (the settings pane).
  std::uint64_t revision() const { return revision_.get(); }

  // ---- The decisions ----
  static std::vector<DockLockDisplay> liveDisplays();
  static std::vector<DockLockDisplay> independentDisplays(const std::vector<DockLockDisplay>& displays);
  static std::optional<DockLockDisplay> dockDisplay(const std::vector<DockLockDisplay>& displays);
  static std::optional<DockLockDisplay> targetDisplay(const std::vector<DockLockDisplay>& displays);
  static std::optional<DockLockDisplay> display(const std::string& uuid, const std::vector<DockLockDisplay>& displays);
  static DockPosition inferredDockPosition(const std::vector<DockLockDisplay>& displays);
  static std::vector<DockLockZone> zones(std::uint32_t excludingTargetID, const std::vector<DockLockDisplay>& displays);
  struct Inputs {
    bool isEnabled{false};
    bool isFeatureAvailable{false};
    bool isExecutionAvailable{false};
    bool isAccessibilityGranted{false};
    DockPosition dockPosition{DockPosition::unknown};
    std::vector<DockLockDisplay> displays;
    std::optional<std::string> savedTargetUUID;
  };
  static DockLockState evaluateState(const Inputs& inputs);
  static std::optional<std::string> statusText(const DockLockState& state, const std::optional<std::string>& targetName,
                                               bool dockIsOnTarget);

 private:
  enum class Reads : std::uint8_t { orientation, nothing };
  void observe(platform::ObserverToken token) { observers_.push_back(std::move(token)); }
  void deliver(Reads reads);
  void readOrientation();
  void startProbing();
  void stopProbing();
  void probeTick();
  void changed();

  DockLockState state_;
  platform::Observable<std::uint64_t> revision_{0};
  bool dockIsOnTarget_{true};
  std::vector<DockLockDisplay> displays_;
  std::unique_ptr<InputTapLifecycle> monitor_;
  std::shared_ptr<DockLockTapState> tapState_;
  std::optional<std::string> dockOrientation_;
  std::vector<platform::ObserverToken> observers_;
  platform::ScopedTimer probeTimer_;
  int probeCount_{0};
  bool isStarted_{false};
  DisplaysProvider displaysProvider_;
  Environment environment_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
