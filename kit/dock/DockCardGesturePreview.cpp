/*
 * Works out where a card's window lies, where an action would move it, and how both look inside
 * the card's thumbnail slot. Window-server bounds and the screen list become places; a place and
 * an action become a plan; a place and a slot become a miniature, into which the plan's target is
 * mapped. Each step may answer none, and a none at any step means no preview, so the feedback
 * covers the card instead. Places hold rectangles rather than screens, so planning has to find the
 * screen again by its frame. The session bridge at the end stands apart and only ends the gesture
 * being tracked.
 */
#include "kit/dock/DockCardGesturePreview.h"

#include <algorithm>

#include "core/services/FeatureGate.h"
#include "core/services/Geometry.h"
#include "core/services/ScreenUtility.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/FramePlanner.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/cg/WindowServer.h"

namespace quillmere {

using platform::Rect;
using platform::Size;

namespace {

// Without a screen service the list is empty, and then no window gets a place and no plan finds
// its screen.
std::vector<platform::Screen> systemScreens() {
  platform::Screens* screens = platform::Platform::current().screens;
  return screens ? screens->screens() : std::vector<platform::Screen>{};
}

// All four numbers must be present; a missing one gives none rather than a zero, which would pass
// for a real position or size.
std::optional<Rect> boundsOf(const platform::WindowDict& description) {
  auto it = description.find(platform::WindowKey::bounds);
  if (it == description.end()) return std::nullopt;
  const auto* dict = it->second.dictionary();
  if (!dict) return std::nullopt;
  auto read = [&](const char* key) -> std::optional<double> {
    auto v = dict->find(key);
    if (v == dict->end()) return std::nullopt;
    return v->second;
  };
  auto x = read("X"), y = read("Y"), w = read("Width"), h = read("Height");
  if (!x || !y || !w || !h) return std::nullopt;
  return Rect{*x, *y, *w, *h};
}

// Turns negative sizes round without changing the area covered: x 100 with width -40 becomes x 60
// with width 40.
Rect standardized(const Rect& r) {
  Rect s = r;
  if (s.size.width < 0) {
    s.origin.x += s.size.width;
    s.size.width = -s.size.width;
  }
  if (s.size.height < 0) {
    s.origin.y += s.size.height;
    s.size.height = -s.size.height;
  }
  return s;
}

}  // namespace

// ---- Places -------------------------------------------------------------------------------------------

std::optional<DockCardWindowPlace> DockCardWindowPlace::find(const DockPreviewWindow& window,
                                                             const std::map<std::uint32_t, DockCardWindowPlace>& places) {
  // Tested before the lookup, so an entry under this number is not used for a window that is not
  // on screen.
  if (window.isMinimized || window.isAppHidden || !window.windowID || *window.windowID == 0) return std::nullopt;
  auto it = places.find(*window.windowID);
  if (it == places.end()) return std::nullopt;
  return it->second;
}

std::map<std::uint32_t, DockCardWindowPlace> DockCardWindowPlace::places(const std::vector<std::uint32_t>& windowIDs) {
  if (windowIDs.empty()) return {};
  std::vector<Display> displays;
  for (const platform::Screen& screen : systemScreens()) {
    displays.push_back(Display{ScreenGeometry::globalFrame(screen), ScreenSafeFrame::safeFrame(screen)});
  }
  std::vector<platform::WindowDict> descriptions;
  // A missing server or a refused request leaves the descriptions empty; the result is then an
  // empty map, not an error.
  if (platform::WindowServer* server = platform::Platform::current().windowServer) {
    if (auto answered = server->copyWindowDescriptions(windowIDs)) descriptions = std::move(*answered);
  }
  return places(descriptions, displays);
}

std::map<std::uint32_t, DockCardWindowPlace> DockCardWindowPlace::places(
    const std::vector<platform::WindowDict>& descriptions, const std::vector<Display>& displays) {
  std::map<std::uint32_t, Rect> frames;
  for (const platform::WindowDict& description : descriptions) {
    auto number = description.find(platform::WindowKey::number);
    if (number == description.end()) continue;
    auto id = number->second.integer();
    auto bounds = boundsOf(description);
    // The range is checked before the cast, which would wrap a larger number onto another key:
    // 4294967296 would become 0.
    if (!id || *id < 0 || *id > 0xFFFFFFFFll || !bounds) continue;
    frames[static_cast<std::uint32_t>(*id)] = *bounds;  // a repeated number: the later bounds win
  }
  std::map<std::uint32_t, DockCardWindowPlace> result;
  for (const auto& [id, frame] : frames) {
    if (!isUsable(frame) || frame.isEmpty()) continue;
    const platform::Point centre = frame.center();
    // The centre decides for a window lying across two displays. With displays spanning x 0 to
    // 1000 and 1000 to 2000, a frame at x 700 of width 800 has its centre at 1100 and belongs to
    // the second. The first display that contains the centre and has a usable area wins.
    for (const Display& display : displays) {
      if (display.bounds.contains(centre) && !display.area.isEmpty()) {
        result[id] = DockCardWindowPlace{display, frame};
        break;
      }
    }
  }
  return result;
}

// ---- Miniature ----------------------------------------------------------------------------------------

Rect DockCardMiniature::mapRect(const Rect& rect, const Rect& from, const Rect& to) {
  // Offsets are taken from the source's corner, scaled, and added to the target's corner, so a
  // source display that does not start at 0, 0 maps correctly. For a source of 1000 x 500 at x
  // 1000 and a target of 200 x 100 at 0, an x of 1500 becomes 100.
  const Rect a = standardized(from), b = standardized(to);
  const double sx = b.width() / a.width();
  const double sy = b.height() / a.height();
  return Rect{b.minX() + (rect.minX() - a.minX()) * sx, b.minY() + (rect.minY() - a.minY()) * sy,
              rect.width() * sx, rect.height() * sy};
}

std::optional<DockCardMiniature> DockCardMiniature::make(const DockCardWindowPlace& place, Size slot) {
  // Written as a negated comparison so that NaN is refused too; a test for <= 0 would let it
  // through.
  if (!(slot.width > 0) || !(slot.height > 0)) return std::nullopt;
  const Rect& area = place.display.area;
  if (!(area.width() > 0) || !(area.height() > 0)) return std::nullopt;
  // The smaller scale fits both axes and keeps the proportions. An area of 1600 x 1000 in a slot
  // of 200 x 150 gives min(0.125, 0.15) = 0.125, so 200 x 125, centred with 12.5 above and below.
  const double k = std::min(slot.width / area.width(), slot.height / area.height());
  const Size size{area.width() * k, area.height() * k};
  const Rect display{(slot.width - size.width) / 2, (slot.height - size.height) / 2, size.width, size.height};
  return DockCardMiniature{display, mapRect(place.frame, area, display)};
}

// ---- Plan ---------------------------------------------------------------------------------------------

std::optional<DockCardGestureFramePlan> DockCardGestureFramePlan::plan(const ActionID& actionID, const WindowRef& window,
                                                                       const DockCardWindowPlace& place) {
  return plan(actionID, window, place, ActionRegistry::current());
}

std::optional<DockCardGestureFramePlan> DockCardGestureFramePlan::plan(const ActionID& actionID, const WindowRef& window,
                                                                       const DockCardWindowPlace& place,
                                                                       const ActionRegistry* registry) {
  if (!registry || !window) return std::nullopt;
  const RegisteredAction* entry = registry->find(actionID);
  if (!entry) return std::nullopt;
  switch (entry->action.kind()) {
    case Action::Kind::layout:
    case Action::Kind::screen:
    case Action::Kind::restore:
    case Action::Kind::cycle: break;
    default: return std::nullopt;
  }
  if (auto feature = actionID.requiredFeature(); feature && !FeatureGate::isAvailable(*feature)) return std::nullopt;
  std::optional<platform::Screen> screen;
  // Exact equality is enough, since places() took the bounds from the same globalFrame. If the
  // display has since moved or changed size, no screen matches and there is no preview.
  for (const platform::Screen& s : systemScreens()) {
    if (ScreenGeometry::globalFrame(s) == place.display.bounds) {
      screen = s;
      break;
    }
  }
  if (!screen) return std::nullopt;
  // Planned from the frame in the place, the same one the miniature draws as the resting window,
  // so both pictures start from one reading.
  auto preview = FramePlanner().previewPlan(entry->action, window, *screen, place.frame);
  if (!preview) return std::nullopt;
  // The miniature draws a single display, so a target on another one has nowhere to appear.
  if (ScreenGeometry::globalFrame(preview->screen) != place.display.bounds) return std::nullopt;
  if (!isUsable(preview->frame)) return std::nullopt;
  // A target reaching past the area is cut at its edge: with the area ending at x 1000, one at x
  // 900 of width 300 keeps a width of 100. One wholly outside leaves nothing and gives no plan.
  const Rect clipped = preview->frame.intersection(place.display.area);
  if (!(clipped.width() > 0) || !(clipped.height() > 0)) return std::nullopt;
  return DockCardGestureFramePlan{place, clipped};
}

// ---- Card action --------------------------------------------------------------------------------------

std::optional<ActionID> cardActionID(const ExplicitGesture& gesture, const GestureBindingTable& bindings,
                                     const ActionRegistry* registry) {
  auto type = gesture.gestureType();
  // The force click is turned away before the bindings are read, so binding an action to it
  // changes nothing on a card.
  if (!type || *type == GestureType::forceClick) return std::nullopt;
  auto action = resolvedGestureAction(*type, GestureLevel{0}, bindings, registry);
  if (!action) return std::nullopt;
  return action->actionID();
}

// ---- Feedback -----------------------------------------------------------------------------------------

DockCardGestureFeedback::DockCardGestureFeedback(WindowRef window, PlaceReader place, Planner planner,
                                                 SlotReader thumbnailSlot, Update update, SetCovered setCovered)
    : window_(std::move(window)),
      place_(std::move(place)),
      planner_(std::move(planner)),
      thumbnailSlot_(std::move(thumbnailSlot)),
      update_(std::move(update)),
      setCovered_(std::move(setCovered)) {}

// The slot is asked for first, so a card without one costs neither a place nor a plan. An empty
// function counts as an answer of none, and the place is read anew on each call.
std::optional<DockCardGesturePreview> DockCardGestureFeedback::previewFor(const ActionID& actionID) const {
  auto slot = thumbnailSlot_ ? thumbnailSlot_() : std::nullopt;
  if (!slot) return std::nullopt;
  auto place = place_ ? place_() : std::nullopt;
  if (!place) return std::nullopt;
  auto plan = planner_ ? planner_(actionID, window_, *place) : std::nullopt;
  if (!plan) return std::nullopt;
  auto resting = DockCardMiniature::make(plan->place, *slot);
  if (!resting) return std::nullopt;
  // Uses the same area and miniature display as the resting window, so the two rectangles can be
  // compared directly: at a scale of 0.125, a target 800 wide is drawn 100 wide.
  return DockCardGesturePreview{*resting, DockCardMiniature::mapRect(plan->target, plan->place.display.area, resting->display)};
}

// Leaves the card in one of three states: no action clears both preview and cover, an action that
// can be previewed shows its preview uncovered, and any other action covers the card.
bool DockCardGestureFeedback::showAction(const std::optional<ActionID>& actionID) {
  std::optional<DockCardGesturePreview> preview = actionID ? previewFor(*actionID) : std::nullopt;
  if (update_) update_(preview);
  // Comes after the update because DockCardGesturePreviews::setPreview also clears the card's
  // cover when given none; a cover set before such a call would be lost.
  if (setCovered_) setCovered_(actionID.has_value() && !preview);
  return preview.has_value();
}

// ---- Sessions -----------------------------------------------------------------------------------------

LiveDockPreviewGestureSessions::LiveDockPreviewGestureSessions(std::function<GestureStateMachine*()> stateMachine)
    : stateMachine_(std::move(stateMachine)) {}

// The machine is asked for on each call, and a null one means there is nothing to cancel.
void LiveDockPreviewGestureSessions::cancelActiveSession() {
  GestureStateMachine* machine = stateMachine_ ? stateMachine_() : nullptr;
  if (!machine) return;
  auto target = machine->resetSession();
  if (!target) return;
  // The lock keeps the provider alive for the length of the call; when it is already gone the
  // session is still reset, and no one is told.
  if (auto provider = machine->explicitTargetProvider.lock()) provider->explicitGestureSessionDidEnd(*target);
}

}  // namespace quillmere
