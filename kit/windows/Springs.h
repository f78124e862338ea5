// The spring kit behind the program's preview overlay: a display-link driver that calls back once per
// display frame with a clamped time step, and a rectangle made of four damped springs integrated with
// semi-implicit Euler steps.
//
//   DisplayLinkDriver driver;
//   driver.onUpdate = [weak](double dt) { if (auto o = weak.lock()) o->tick(dt); };
//   driver.makeLink(screen); driver.start();      // the first frame after a start only records its time
//   spring.step(dt); if (spring.isSettled()) driver.setPaused(true);
//
// Main thread: the display link calls back on the main loop (its uptime). The time step is kept within
// 0.001 ... 0.1 s, so a stalled main thread cannot make a spring jump or explode.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/appkit/Screens.h"

namespace quillmere {

struct SpringConfiguration {
  double stiffness{0};
  double damping{0};
  friend bool operator==(const SpringConfiguration&, const SpringConfiguration&) = default;
};

struct Spring {
  double value{0};
  double target{0};
  double velocity{0};
  SpringConfiguration config;
  double mass{1};
  friend bool operator==(const Spring&, const Spring&) = default;

  // One explicit Euler step: acceleration from damping and stiffness, then velocity, then the value
  // moved by the new velocity.
  void step(double dt);
};

struct RectSpring {
  Spring x, y, w, h;  // origin x, origin y, width, height

  // Each spring on its own: acceleration from damping and stiffness, then velocity, then the value moved
  // by the new velocity.
  void step(double dt);
  // Every spring slower than 1 point a second and within half a point of its target (both strict).
  bool isSettled() const;
  friend bool operator==(const RectSpring&, const RectSpring&) = default;
};

// Receives the display link's frames and turns them into time steps.
class DisplayLinkTarget {
 public:
  static constexpr double minimumStep = 0.001;
  static constexpr double maximumStep = 0.1;

  // The frame's time (seconds of the loop clock's uptime). The first frame after a reset only records it.
  void handleFrame(double timestamp);
  void resetTimeBase() { lastTimestamp_.reset(); }
  std::optional<double> lastTimestamp() const { return lastTimestamp_; }

  std::function<void(double)> onFrame;

 private:
  std::optional<double> lastTimestamp_;
};

class DisplayLinkDriver {
 public:
  DisplayLinkDriver();
  ~DisplayLinkDriver();
  DisplayLinkDriver(const DisplayLinkDriver&) = delete;
  DisplayLinkDriver& operator=(const DisplayLinkDriver&) = delete;

  // Called with each time step while the link runs.
  std::function<void(double)> onUpdate;

  // Moves the link to `screen`, keeping it running when it was.
  void setPreferredScreen(std::optional<platform::Screen> screen);
  // Makes the link on the preferred screen (else the main screen) when there is none, then runs it with a
  // fresh time base.
  void start();
  // A new, paused link on `screen` (nothing without a screen); the old one is released.
  void makeLink(std::optional<platform::Screen> screen);
  void setPaused(bool paused);
  bool isRunning() const;
  std::optional<std::uint32_t> displayID() const;
  const std::optional<platform::Screen>& preferredScreen() const { return preferredScreen_; }

 private:
  // What the link's callback reaches: the driver while it lives.
  struct Anchor {
    DisplayLinkDriver* driver{nullptr};
  };

  std::shared_ptr<Anchor> anchor_;
  std::unique_ptr<platform::DisplayLink> link_;
  std::shared_ptr<DisplayLinkTarget> target_;
  std::optional<platform::Screen> preferredScreen_;
};

}  // namespace quillmere
