// DockLayout: which side of the screens the Dock sits on and which screen areas belong to it, for every
// Dock feature and for the gesture engine, which refuses gestures over the Dock. The strips the Dock
// reserves and the bands next to it are kept in global top-left coordinates (the space of event-tap
// locations and Accessibility positions), so callers compare pointer locations with them directly.
//
//   const DockLayout& layout = DockLayout::current();        // measured at most every 5 s
//   bool overDock = inAny(layout.reservedStrips, p) ||
//                   (inAny(layout.nearDockBands, p) && DockLayout::containsDockElement(p));
//
// measure() and current() belong to the main thread; orientation reads and the element test do not.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere {

class DockOrientation {
 public:
  enum Value : std::uint8_t { bottom, left, right };
  static constexpr Value allCases[] = {bottom, left, right};
  constexpr DockOrientation(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }        // NOLINT

  // Exactly "bottom", "left" or "right".
  static std::optional<DockOrientation> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  // The Dock's "orientation" preference, read anew: "left" and "right" as named, anything else bottom.
  static DockOrientation current();

 private:
  Value value_;
};

// One screen in AppKit coordinates (origin at the primary screen's bottom-left, y up).
struct DockScreenFrames {
  platform::Rect frame;
  platform::Rect visibleFrame;
  friend bool operator==(const DockScreenFrames&, const DockScreenFrames&) = default;
};

struct DockLayout {
  DockOrientation orientation{DockOrientation::bottom};
  std::vector<platform::Rect> reservedStrips;  // global top-left; one per screen the Dock cuts
  std::vector<platform::Rect> nearDockBands;   // global top-left; where the Dock may show

  // A screen has a Dock when its inset is at least this thick.
  static constexpr double minimumInset = 16;
  // Bands reach this far past the Dock's inset; without any Dock they are this thick.
  static constexpr double bandMargin = 40;
  static constexpr double bandWithoutDock = 120;
  // current() reuses a measurement younger than this (seconds).
  static constexpr double cacheLifetime = 5;

  static DockLayout empty() { return DockLayout{}; }
  // The layout of these screens (the primary one first) with the Dock on that side.
  static DockLayout compute(const std::vector<DockScreenFrames>& screens, DockOrientation orientation);
  // A fresh reading of the screens and the Dock side, without the cache.
  static DockLayout measure();
  // The cached layout: measured anew when older than 5 s or after the screens changed.
  static const DockLayout& current();
  // Drops the cached layout and the screens observation; the next current() starts over (tests, between
  // two installed platforms).
  static void invalidateCache();
  // Whether the Accessibility element at a global point belongs to the running Dock process.
  static bool containsDockElement(platform::Point point);

  // The Dock's inset of one screen for a side; never negative.
  static double inset(const DockScreenFrames& screen, DockOrientation orientation);

  friend bool operator==(const DockLayout&, const DockLayout&) = default;
};

}  // namespace quillmere
