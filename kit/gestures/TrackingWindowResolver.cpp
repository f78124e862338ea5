/*
 * Decides whether a pointer position counts as a window's title bar, running the cheap tests
 * first. Plain geometry rejects most of a window, then the frames of its title-bar controls fix
 * where the row ends, and an Accessibility walk from the element under the pointer can still
 * refuse. The walk gathers roles, which pure rules then judge, and the row's source (measured
 * controls or fixed band) makes those rules looser or stricter. The cache in front of this keeps
 * one answer and skips the whole path while window, frame, position and time stay close to those
 * of the last full test.
 */
#include "kit/gestures/TrackingWindowResolver.h"

#include <algorithm>
#include <array>

namespace quillmere {

using platform::Point;
using platform::Rect;
using Source = TrackingWindowResolver::TitleRow::Source;

namespace {

// Least space assumed below the traffic-light button when the button sits almost against the
// window's top.
constexpr double kMinimumButtonGap = 4;

bool isWebContent(std::string_view r) { return r == "AXWebArea"; }
bool isTextInput(std::string_view r) {
  return r == "AXTextField" || r == "AXTextArea" || r == "AXComboBox" || r == "AXSearchField";
}
bool isScrollingContainer(std::string_view r) {
  return r == "AXScrollArea" || r == "AXTable" || r == "AXOutline" || r == "AXList" || r == "AXBrowser" ||
         r == "AXSplitGroup" || r == "AXLayoutArea";
}
bool isTitleBarContainer(std::string_view r) { return r == "AXToolbar" || r == "AXTabGroup"; }

template <typename Pred>
bool anyOf(const std::vector<std::string>& list, Pred pred) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return pred(s); });
}

// A missing key and a value of another type both give nullopt, so callers cannot tell them apart.
template <typename T>
std::optional<T> read(const std::map<std::string, AXValue, std::less<>>& values, std::string_view key) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  if (auto v = it->second.template get<T>()) return *v;
  return std::nullopt;
}

}  // namespace

// Without these two providers a resolver still works: it uses the fixed band and has no veto.
TrackingWindowResolver TrackingWindowResolver::live(double height) {
  TrackingWindowResolver r;
  r.titleBarHeight = height;
  r.titleRowFramesProvider = defaultTitleRowFrames;
  r.titleBarHitTestProvider = accessibilityTitleBarHitTest;
  return r;
}

bool TrackingWindowResolver::isInTitleBar(Point point, const Window& window, const Rect& frame) const {
  const double x = frame.minX(), y = frame.minY(), w = frame.width();
  if (point.x < x || point.y < y || point.x > x + w) return false;
  // Tested before any provider runs, as those may query the window. It also caps the row: with a
  // height of 50 the limit is 120, so a toolbar reaching 140 below the top still counts only down
  // to 120.
  if (!(point.y < y + std::max(titleBarHeight, quickBand))) return false;
  Window::TitleRowControlFrames controls = titleRowFramesProvider ? titleRowFramesProvider(window) : Window::TitleRowControlFrames{};
  TitleRow row = titleRow(controls, frame);
  if (!(point.x <= x + w && point.y < y + (row.bottom - frame.minY()))) return false;
  if (!titleBarHitTestProvider) return true;
  // No answer from the hit test leaves the geometric result standing; only an explicit false
  // refuses.
  return titleBarHitTestProvider(window, point, row.source).value_or(true);
}

// The row ends at the lowest bottom edge the controls suggest. With the window's top at 100 and a
// button from 106 to 120, the gap above is 6 and the row ends at 126; a toolbar ending at 152
// moves it to 152.
TrackingWindowResolver::TitleRow TrackingWindowResolver::titleRow(const Window::TitleRowControlFrames& controls,
                                                                  const Rect& window) const {
  std::optional<double> best;
  auto consider = [&](double candidate) {
    if (candidate <= window.minY()) return;  // not below the window's top
    if (!best || candidate > *best) best = candidate;
  };
  // Assumes the button is centred in its row, so the gap above it is repeated below.
  if (const auto& b = controls.trafficLightButton) consider(b->maxY() + std::max(kMinimumButtonGap, b->minY() - window.minY()));
  if (const auto& t = controls.toolbar) consider(t->maxY());
  // The source travels with the result because the veto rules are stricter when the row was not
  // measured.
  if (!best) return {window.minY() + titleBarHeight, Source::fallbackBand};
  return {std::min(window.maxY(), *best), Source::accessibility};
}

TrackingWindowResolver::CandidateAnswer TrackingWindowResolver::titleBarCandidate(
    Point point, const std::vector<TitleBarCandidateWindow>& windows, double bandHeight) {
  bool any = false;
  for (const auto& w : windows) {
    if (!w.frame.contains(point)) continue;
    any = true;
    if (w.frame.minX() <= point.x && point.x <= w.frame.maxX() && w.frame.minY() <= point.y &&
        point.y < w.frame.minY() + bandHeight)
      return std::optional<TitleBarCandidateWindow>(w);
  }
  // The caller treats the two empty answers differently: with no listed window it still asks for
  // the hovered one, while a window without the point in its band ends in false at once.
  if (!any) return std::nullopt;
  return std::optional<TitleBarCandidateWindow>();
}

// The order of the tests matters: refusals come before acceptances. An unfocused text field inside
// a toolbar is refused in the fallback band, but accepted through the toolbar when the row was
// measured. The roles exclude the window itself.
std::optional<bool> TrackingWindowResolver::chainRule(const AccessibilityChain& c, Source source) {
  if (anyOf(c.roles, isWebContent)) return false;
  const bool textInput = anyOf(c.roles, isTextInput) || anyOf(c.subroles, isTextInput);
  if (textInput && (source == Source::fallbackBand || c.hasFocusedTextInput)) return false;
  if (!textInput) {
    if (source == Source::fallbackBand && anyOf(c.roles, isScrollingContainer)) return false;
    if (c.roles.empty()) return true;  // the hit element is the window itself
  }
  if (anyOf(c.roles, isTitleBarContainer)) return true;
  // A single role means that the element hit is a direct child of the window.
  if (c.roles.size() == 1) return true;
  return std::nullopt;
}

// Catches web content and text inputs that cover the point although the hit test returned an
// element beside them.
bool TrackingWindowResolver::siblingVetoes(const std::vector<SiblingFacts>& siblings, Point point, Source source) {
  auto is = [](const SiblingFacts& s, bool (*pred)(std::string_view)) {
    return (s.role && pred(*s.role)) || (s.subrole && pred(*s.subrole));
  };
  for (const auto& s : siblings) {
    if (!s.frame.contains(point)) continue;
    if (is(s, isWebContent)) return true;
    if (is(s, isTextInput) && (source == Source::fallbackBand || s.isFocused)) return true;
  }
  return false;
}

std::vector<TrackingWindowResolver::SiblingFacts> TrackingWindowResolver::siblingFacts(const AXUIElement& element) {
  std::vector<SiblingFacts> out;
  static const std::array<std::string, 5> kNames{"AXRole", "AXSubrole", "AXPosition", "AXSize", "AXFocused"};
  auto children = element.children();
  // Bounds the cost, as the attributes of each child are read separately; children past the limit
  // are not considered.
  const std::size_t count = std::min<std::size_t>(children.size(), maximumSiblings);
  for (std::size_t i = 0; i < count; ++i) {
    auto values = children[i].attributeValues(kNames);
    if (!values) continue;
    auto position = read<Point>(*values, "AXPosition");
    auto size = read<platform::Size>(*values, "AXSize");
    // Without both values there is no frame to test against the point, so the child is left out.
    if (!position || !size) continue;
    SiblingFacts f;
    f.role = read<std::string>(*values, "AXRole");
    f.subrole = read<std::string>(*values, "AXSubrole");
    f.frame = Rect{position->x, position->y, size->width, size->height};
    f.isFocused = read<bool>(*values, "AXFocused").value_or(false);
    out.push_back(std::move(f));
  }
  return out;
}

// A failed read, a missing parent or a walk that never meets a window gives nullopt, which
// isInTitleBar takes as no objection.
std::optional<bool> TrackingWindowResolver::accessibilityTitleBarHitTest(const Window&, Point point, Source source) {
  static const std::array<std::string, 4> kNames{"AXRole", "AXSubrole", "AXFocused", "AXParent"};
  AXUIElement systemWide = AXUIElement::systemWide();
  auto hit = AXTimeoutPolicy::withTimeout(accessibilityTimeout, systemWide, [&] { return systemWide.element(point); });
  if (!hit || !*hit) return std::nullopt;
  AccessibilityChain chain;
  std::optional<AXUIElement> firstParent;
  AXUIElement current = **hit;
  bool reachedWindow = false;
  // The window counts towards the limit: with 12 steps, at most 11 elements may lie below it.
  for (int examined = 0; examined < maximumWalk; ++examined) {
    auto values = AXTimeoutPolicy::withTimeout(accessibilityTimeout, current, [&] { return current.attributeValues(kNames); });
    if (!values || values->empty()) return std::nullopt;
    auto role = read<std::string>(*values, "AXRole");
    if (!role) return std::nullopt;
    if (*role == "AXWindow") {
      reachedWindow = true;
      break;
    }
    chain.roles.push_back(*role);
    auto subrole = read<std::string>(*values, "AXSubrole");
    if (subrole) chain.subroles.push_back(*subrole);
    if (read<bool>(*values, "AXFocused").value_or(false) && (isTextInput(*role) || (subrole && isTextInput(*subrole))))
      chain.hasFocusedTextInput = true;
    auto parent = read<platform::AXElement>(*values, "AXParent");
    if (!parent) return std::nullopt;
    // Set on the first step only: the parent of the element hit, whose children are examined
    // below.
    if (!firstParent) firstParent = AXUIElement(*parent);
    current = AXUIElement(*parent);
  }
  if (!reachedWindow) return std::nullopt;
  auto decision = chainRule(chain, source);
  // Siblings can only turn an answer into false, so a refusal needs no further queries.
  if (decision == std::optional<bool>(false)) return false;
  // With fewer than two roles the parent would be the window itself, and its children are not
  // searched.
  if (chain.roles.size() < 2 || !firstParent) return decision;
  auto siblings = AXTimeoutPolicy::withTimeout(accessibilityTimeout, *firstParent, [&] { return siblingFacts(*firstParent); });
  if (siblingVetoes(siblings, point, source)) return false;
  return decision;
}

Window::TitleRowControlFrames TrackingWindowResolver::defaultTitleRowFrames(const Window& window) {
  return window.titleRowControlFrames();
}

bool TitleBarDecisionCache::decide(Point point, double timestamp, const std::vector<TitleBarCandidateWindow>& windows,
                                   const std::function<WindowRef(Point)>& hoveredWindow,
                                   const TrackingWindowResolver& resolver,
                                   const std::function<Rect(const Window&)>& frameOf) {
  // The same limit as the quick test in isInTitleBar, so a point rejected here would fail there as
  // well.
  const double band = std::max(resolver.titleBarHeight, TrackingWindowResolver::quickBand);
  auto candidate = TrackingWindowResolver::titleBarCandidate(point, windows, band);
  if (candidate && !*candidate) return false;  // windows under the pointer, none with it in its band
  if (candidate && entry) {
    const auto& c = **candidate;
    const double dx = point.x - entry->cursorPosition.x, dy = point.y - entry->cursorPosition.y;
    // Age and drift are measured from the last full test, since a reuse does not update the entry.
    // An offset of (3, 2) gives 13 and is reused; (3, 3) gives 18 and is tested again. A moved or
    // resized window misses through its frame.
    if (entry->windowID == c.id && entry->frame == c.frame && c.frame.contains(point) &&
        std::abs(timestamp - entry->timestamp) <= maximumAge && dx * dx + dy * dy <= maximumDriftSquared)
      return entry->decision;
  }
  WindowRef window = hoveredWindow ? hoveredWindow(point) : nullptr;
  if (!window) return false;
  const bool answer = resolver.isInTitleBar(point, *window, frameOf ? frameOf(*window) : window->frame());
  // Without a candidate there is no id or listed frame to compare later, so the answer is not
  // kept.
  if (candidate) entry = Entry{(*candidate)->id, (*candidate)->frame, point, timestamp, answer};
  return answer;
}

}  // namespace quillmere
