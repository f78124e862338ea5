// WorkspaceCanvasFrame: the drawing of one display of a saved workspace arrangement: the rounded tile,
// one block per saved window with its application's icon, a dashed placeholder for a window that failed,
// the moved badge, and the selection outline round the raised slot (the others dimmed on the floating
// card). WorkspaceCanvasIcon is an application's icon, or a window symbol when the application is not
// installed. Plain view values without gestures: clicks reach the view that contains them. On the canvas a
// tile whose blocks keep out of its rounded corners is drawn whole in one kept layer until a selection's
// fade first runs on it, and from then on is its kept face with each block kept over it, so that a fade
// composes kept pieces instead of drawing the tile anew. Main thread.
//
//   WorkspaceCanvasFrame{frame.raising(raised), raised, LayoutViewConfiguration::workspaceCanvas(), false}
#pragma once

#include <optional>
#include <string>

#include "kit/ui/CanvasLayoutRenderer.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "kit/vocabulary/UUID.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct WorkspaceCanvasIcon {
  std::string bundleID;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceCanvasIcon&, const WorkspaceCanvasIcon&) = default;
};

struct WorkspaceCanvasFrame {
  WorkspaceCanvasGeometry::Frame frame;
  std::optional<UUID> raisedSlotID;
  LayoutViewConfiguration configuration;
  bool dimsOthers{false};

  static constexpr double dimmedOpacity = 0.4;
  static constexpr double selectionFadeDuration = 0.15;

  // The corners of a window outline: half the shorter side, at most the tile's corner radius.
  static CanvasLayoutRenderer::Corners outlineCorners(const platform::Rect& windowRect);
  // What assistive technology reads for a block: the application's name (else its bundle identifier),
  // and "failed" or "Moved" (else nothing).
  static std::string accessibilityLabel(const std::string& bundleID);
  static std::string accessibilityValue(const WorkspaceCanvasGeometry::Block& block);
  // 0.4 for a block other than the raised one while others are dimmed, else 1.
  double blockOpacity(const UUID& slotID) const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceCanvasFrame&, const WorkspaceCanvasFrame&) = default;
};

}  // namespace quillmere
