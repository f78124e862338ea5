// The Dock gesture bubble's drawing: the model the bubble controller writes, the bubble view (glass chrome
// around a standard action card, or a compact medallion or miniature card when the bubble sits on a card)
// with its cross-fade between the outgoing and the incoming action, and the content view of one action.
// Also the lookup of an action's card descriptor in the current registry, shared with the feedback state.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kit/ui/ActionViewDescriptor.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/runloop/Observable.h"
#include "platform/ui/LayoutTypes.h"
#include "platform/ui/View.h"

namespace quillmere {

// The point the bubble scales about.
enum class DockBubbleAnchor : std::uint8_t { bottom, leading, trailing, center };
platform::ui::UnitPoint unitPoint(DockBubbleAnchor anchor);

enum class DockGestureBubbleContentStyle : std::uint8_t { standard, medallion, miniature };

// The card descriptor of an action registered in the current library's registry; none when unknown.
std::optional<ActionViewDescriptor> actionViewDescriptor(const ActionID& actionID);
// Standard beside the Dock; on a card a 20-point medallion for the window-control kinds of content, else
// a 46 x 27.5 miniature card (also for an unknown action).
DockGestureBubbleContentStyle contentStyle(const std::optional<ActionID>& actionID, bool centresOnCard);

// Written only by the bubble controller. Writes notify only on a real change; contentRevision on every
// increment, so a reveal from an older transition can tell it lost.
class DockGestureBubbleModel {
 public:
  platform::Observable<std::optional<ActionID>> actionID{std::nullopt};
  platform::Observable<std::optional<ActionID>> outgoingActionID{std::nullopt};
  platform::Observable<double> incomingOpacity{1};
  platform::Observable<std::int64_t> contentRevision{0};
  platform::Observable<double> scale{1};
  platform::Observable<double> opacity{0};
  platform::Observable<DockBubbleAnchor> anchor{DockBubbleAnchor::bottom};
  platform::Observable<bool> centresOnCard{false};

  // Shows `action` alone at full opacity.
  void reset(const ActionID& action);
  // The current action becomes the outgoing one; `action` comes in at opacity 0. Answers the new revision.
  std::int64_t beginTransition(const ActionID& action);
  // Fades the incoming content in, unless a newer transition owns the content.
  void revealIncoming(std::int64_t revision);
  // Drops the outgoing action once its transition is the current one and over.
  void clearOutgoing(std::int64_t revision);
};

struct DockGestureBubbleContentView {
  std::optional<ActionID> actionID;
  bool centresOnCard{false};
  bool showsCardShadow{true};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct DockGestureBubbleView {
  std::shared_ptr<DockGestureBubbleModel> model;
  // The corner radius of the chrome: a palette card's radius at the standard card's scale plus the 6
  // points the card is padded by (about 17.02 with the current tokens).
  static double cornerRadius();
  // The opacity of the chrome for the two styles at an incoming opacity: it fades with standard content.
  static double chromeOpacity(std::optional<DockGestureBubbleContentStyle> incoming,
                              std::optional<DockGestureBubbleContentStyle> outgoing, double incomingOpacity);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
