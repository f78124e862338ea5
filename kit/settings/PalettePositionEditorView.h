// PalettePositionEditorView: the sheet in which the user places the layout palette by hand. It shows the
// usable area of one screen scaled into a canvas, a preview of the palette at its real proportions for
// the current cards, and the nine anchors; the preview is dragged (snapping to anchors within 14 screen
// points) or an anchor clicked, then Save writes the stored custom position. It never touches following
// the mouse: the Layouts pane switches that off when "palettePositionDidChange" arrives, which is posted
// only after the position was written, so a failed save changes no other setting. Main thread.
//
//   view.sheet(isEditingPosition.binding(), [] { return View(PalettePositionEditorView{}); })
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/palette/PaletteLayoutEngine.h"
#include "kit/settings/PositionCanvasGeometry.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform {
class NotificationCenter;
}

class LibraryWriteFeedback;

struct PalettePositionEditorView {
  static constexpr double canvasWidth = 552;
  static constexpr double canvasHeight = 345;  // 552 / 1.6, rounded half away from zero
  static constexpr double anchorDotDiameter = 8;
  static constexpr double selectedAnchorDotDiameter = 12;
  static constexpr double anchorRingWidth = 2;
  static constexpr double anchorHitDiameter = 20;
  static constexpr double magnetThreshold = 14;  // screen points
  static constexpr const char* coordinateSpaceName = "palettePositionCanvas";
  static constexpr const char* saveFailureMessage = "PalettePositionEditorView palette-position update failed";

  // The anchor shown selected: the first preset within 0.001 of the position on both axes.
  static std::optional<PaletteAnchor> selectedAnchor(double relativeX, double relativeY);
  // The localised name of an anchor ("settings.position.anchor.<id>").
  static std::string anchorName(const PaletteAnchor& anchor);
  // The editor's pixel scale for a pixel length: 10000 at 0.0001 or less, else at least 1.
  static double pixelScale(double pixelLength);
  // The geometry of this moment: the reference screen of the installed platform and the palette's cards.
  static PositionCanvasGeometry currentGeometry(double pixelScale);

  // Writes the position; true when it was stored. Only then is "palettePositionDidChange" posted on
  // `notifications` (when given). A failure is logged and shown through `feedback`.
  static bool save(double relativeX, double relativeY, LibraryWriteFeedback& feedback,
                   platform::NotificationCenter* notifications);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const PalettePositionEditorView&, const PalettePositionEditorView&) = default;
};

}  // namespace quillmere
