// TrackingWindowResolver: whether a pointer position lies in a window's title bar, which changes what a
// pointer gesture does there. The title row ends below the window's title-bar controls (or a fixed band
// without them), and Accessibility vetoes text fields, web content and scrolling views inside a tall title
// area. TitleBarDecisionCache keeps the last answer so that a stream of events over one window costs one
// Accessibility walk.
//
//   TrackingWindowResolver resolver = TrackingWindowResolver::live(50);
//   bool inTitle = resolver.isInTitleBar(point, *window, window->frame());
//
// Main thread. Coordinates are global, top-left origin, y down.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/services/AXAccess.h"
#include "kit/windows/Window.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct TitleBarCandidateWindow {
  std::uint32_t id{0};
  platform::Rect frame;  // window-list bounds
  friend bool operator==(const TitleBarCandidateWindow&, const TitleBarCandidateWindow&) = default;
};

struct TrackingWindowResolver {
  struct TitleRow {
    enum class Source { accessibility, fallbackBand };
    double bottom{0};
    Source source{Source::fallbackBand};
    friend bool operator==(const TitleRow&, const TitleRow&) = default;
  };

  struct SiblingFacts {
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    platform::Rect frame;
    bool isFocused{false};
    friend bool operator==(const SiblingFacts&, const SiblingFacts&) = default;
  };

  // What an Accessibility walk from the element under the pointer up to its window recorded.
  struct AccessibilityChain {
    std::vector<std::string> roles;
    std::vector<std::string> subroles;
    bool hasFocusedTextInput{false};
  };

  // Three outcomes: no window under the point (nullopt), windows but none with the point in its band
  // (an empty inner optional), or the candidate.
  using CandidateAnswer = std::optional<std::optional<TitleBarCandidateWindow>>;

  using TitleRowFramesProvider = std::function<Window::TitleRowControlFrames(const Window&)>;
  using TitleBarHitTestProvider = std::function<std::optional<bool>(const Window&, platform::Point, TitleRow::Source)>;

  double titleBarHeight{50};
  TitleRowFramesProvider titleRowFramesProvider;
  TitleBarHitTestProvider titleBarHitTestProvider;

  // The quick band: no point further than this below a window's top is a title bar.
  static constexpr double quickBand = 120;
  static constexpr float accessibilityTimeout = 0.1f;
  static constexpr int maximumWalk = 12;
  static constexpr int maximumSiblings = 16;

  // The resolver with the two default providers.
  static TrackingWindowResolver live(double titleBarHeight);

  bool isInTitleBar(platform::Point point, const Window& window, const platform::Rect& frame) const;
  TitleRow titleRow(const Window::TitleRowControlFrames& controls, const platform::Rect& windowFrame) const;
  static CandidateAnswer titleBarCandidate(platform::Point point, const std::vector<TitleBarCandidateWindow>& windows,
                                           double bandHeight);

  // The default providers.
  static std::optional<bool> accessibilityTitleBarHitTest(const Window& window, platform::Point point, TitleRow::Source source);
  static Window::TitleRowControlFrames defaultTitleRowFrames(const Window& window);
  static std::vector<SiblingFacts> siblingFacts(const AXUIElement& element);

  // The rules of the Accessibility veto, over what a walk found.
  static std::optional<bool> chainRule(const AccessibilityChain& chain, TitleRow::Source source);
  static bool siblingVetoes(const std::vector<SiblingFacts>& siblings, platform::Point point, TitleRow::Source source);
};

// The last title-bar decision, reused for events over the same window within one second and 4 points.
struct TitleBarDecisionCache {
  struct Entry {
    std::uint32_t windowID{0};
    platform::Rect frame;
    platform::Point cursorPosition;
    double timestamp{0};  // event seconds
    bool decision{false};
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::optional<Entry> entry;

  static constexpr double maximumAge = 1.0;
  static constexpr double maximumDriftSquared = 16;

  // The cached decision for a pointer event at `point` (the state machine's title-bar safe zone): the
  // windows under the pointer come front to back, the hovered window is the one the test runs on, at its
  // current frame (`frameOf`, Window::frame when empty).
  bool decide(platform::Point point, double timestamp, const std::vector<TitleBarCandidateWindow>& windowsUnderCursor,
              const std::function<WindowRef(platform::Point)>& hoveredWindow, const TrackingWindowResolver& resolver,
              const std::function<platform::Rect(const Window&)>& frameOf = nullptr);
  void clear() { entry.reset(); }
};

}  // namespace quillmere
