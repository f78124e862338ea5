/*
 * Moves damped springs by small time steps and supplies those steps from a display link. A frame
 * goes from the link to DisplayLinkTarget, which turns timestamps into a clamped step, and from
 * there to the driver's onUpdate. The link's callback holds the target weakly and the target
 * reaches the driver through the shared anchor, so a late frame finds nothing instead of a
 * destroyed object.
 */
#include "kit/windows/Springs.h"

#include <algorithm>
#include <cmath>

#include "platform/Platform.h"

namespace quillmere {

void Spring::step(double dt) {
  // With stiffness 100, damping 20, mass 1, value 0, target 10 and no velocity, the acceleration
  // is 1000; a step of 0.01 gives velocity 10 and value 0.1. The mass must not be zero.
  const double acceleration = (-config.damping * velocity - (value - target) * config.stiffness) / mass;
  velocity += acceleration * dt;
  value += velocity * dt;
}

namespace {

bool settled(const Spring& s) { return std::abs(s.velocity) < 1.0 && std::abs(s.value - s.target) < 0.5; }

}  // namespace

void RectSpring::step(double dt) {
  x.step(dt);
  y.step(dt);
  w.step(dt);
  h.step(dt);
}

bool RectSpring::isSettled() const { return settled(x) && settled(y) && settled(w) && settled(h); }

void DisplayLinkTarget::handleFrame(double timestamp) {
  const std::optional<double> previous = lastTimestamp_;
  lastTimestamp_ = timestamp;
  if (!previous) return;
  const double dt = std::max(std::min(timestamp - *previous, maximumStep), minimumStep);
  if (onFrame) onFrame(dt);
}

DisplayLinkDriver::DisplayLinkDriver() : anchor_(std::make_shared<Anchor>(Anchor{this})) {}

DisplayLinkDriver::~DisplayLinkDriver() {
  // Cleared first, so a callback that still holds the anchor sees no driver during the teardown.
  anchor_->driver = nullptr;
  if (link_) link_->stop();
  link_.reset();
  target_.reset();
}

void DisplayLinkDriver::makeLink(std::optional<platform::Screen> screen) {
  if (!screen) return;
  auto* screens = platform::Platform::current().screens;
  if (!screens) return;
  auto target = std::make_shared<DisplayLinkTarget>();
  std::weak_ptr<Anchor> anchor = anchor_;
  target->onFrame = [anchor](double dt) {
    auto a = anchor.lock();
    if (!a || !a->driver || !a->driver->onUpdate) return;
    a->driver->onUpdate(dt);
  };
  std::weak_ptr<DisplayLinkTarget> weakTarget = target;
  auto link = screens->makeDisplayLink(screen->displayID, [weakTarget](const platform::DisplayLinkFrame& frame) {
    if (auto t = weakTarget.lock()) t->handleFrame(platform::toSeconds(frame.timestamp));
  });
  if (link) link->stop();
  link_ = std::move(link);
  target_ = std::move(target);
  preferredScreen_ = std::move(screen);
}

void DisplayLinkDriver::setPreferredScreen(std::optional<platform::Screen> screen) {
  preferredScreen_ = screen;
  // Read before the old link is dropped, since isRunning() is false without a link.
  const bool wasRunning = isRunning();
  if (link_) link_->stop();
  link_.reset();
  target_.reset();
  makeLink(std::move(screen));
  if (wasRunning && link_ && target_) {
    target_->resetTimeBase();
    link_->start();
  }
}

void DisplayLinkDriver::start() {
  if (!link_) {
    std::optional<platform::Screen> screen = preferredScreen_;
    if (!screen) {
      if (auto* screens = platform::Platform::current().screens) screen = screens->mainScreen();
    }
    makeLink(std::move(screen));
  }
  if (!link_ || !target_) return;
  target_->resetTimeBase();
  link_->start();
}

void DisplayLinkDriver::setPaused(bool paused) {
  if (!link_) return;
  if (paused) {
    link_->stop();
  } else {
    // Resuming keeps the old time base, unlike start(), so the first step after a long pause is
    // clamped to maximumStep.
    link_->start();
  }
}

bool DisplayLinkDriver::isRunning() const { return link_ && link_->isRunning(); }

std::optional<std::uint32_t> DisplayLinkDriver::displayID() const {
  if (!link_) return std::nullopt;
  return link_->displayID();
}

}  // namespace quillmere
