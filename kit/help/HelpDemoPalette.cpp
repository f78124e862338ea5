/*
 * Builds the small action card shown beside the pointer and supplies the demos' palette with its
 * layout, card contents and aim points. Layouts combine one shared grid geometry with a drawing
 * scale, and card rectangles follow from them in canvas points. The geometry has four slots even
 * when fewer actions resolve.
 */
#include "kit/help/HelpDemoPalette.h"

#include <algorithm>

#include "core/backends/WindowControlBackend.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/dock/DockGestureBubbleView.h"
#include "kit/help/HelpDemoStage.h"
#include "kit/ui/ActionView.h"
#include "kit/ui/ActionViewConfiguration.h"
#include "kit/vocabulary/DefaultPaletteActions.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

platform::Size HelpDemoCursorPreview::cardSize() const {
  return mode == CursorPreviewOverlay::OverlayMode::centered ? platform::Size{88, 55} : platform::Size{46, 27.5};
}

// An action without a descriptor draws nothing. The outer frame is needed because scaling leaves
// the layout size alone: at 0.75 a centred card takes up 66 x 41.25, not 88 x 55.
ui::View HelpDemoCursorPreview::body(ui::BodyContext&) const {
  const auto descriptor = actionViewDescriptor(actionID);
  if (!descriptor) return ui::EmptyView();
  const platform::Size size = cardSize();
  const bool centered = mode == CursorPreviewOverlay::OverlayMode::centered;
  return ui::View(ActionView(*descriptor, false, false,
                             ActionViewConfiguration::cursorOverlay(centered, descriptor->content, size.width, size.height)))
      .frame(size.width, size.height)
      .scaleEffect(scale)
      .frame(size.width * scale, size.height * scale);
}

platform::Rect HelpDemoPaletteLayout::cardRect(platform::Point origin, int index) const {
  const platform::Rect frame = geometry.itemFrame(index);
  return {origin.x + scale * frame.origin.x, origin.y + scale * frame.origin.y, scale * frame.size.width,
          scale * frame.size.height};
}

namespace HelpDemoPalette {

namespace {
constexpr int kCardCount = 4;
const ActionID& leftHalf() {
  static const ActionID id("layout.place.preset.leftHalf");
  return id;
}
}  // namespace

const PaletteGridMetrics& metrics() {
  static const PaletteGridMetrics m = PaletteGridMetrics::standard(PixelGrid(2));
  return m;
}

HelpDemoPaletteLayout layout(double scale) { return {scale, PaletteGeometry(kCardCount, metrics())}; }

// The unscaled plate width is kept after the first call. Were it 440, a width of 220 would give
// scale 0.5.
HelpDemoPaletteLayout layoutFittingWidth(double width) {
  static const double total = PaletteGeometry(kCardCount, metrics()).totalWidth;
  return layout(width / total);
}

std::vector<ActionID> actionIDs() {
  std::vector<ActionID> ids = ActionCatalog::defaultPaletteActionIDs(WindowControlBackend::isSystemEvents());
  if (ids.size() > kCardCount) ids.resize(kCardCount);
  return ids;
}

// A dropped id moves later cards forward, so positions here can differ from those in actionIDs().
std::vector<ActionViewContent> items() {
  std::vector<ActionViewContent> out;
  for (const ActionID& id : actionIDs()) {
    if (auto descriptor = actionViewDescriptor(id)) out.push_back(descriptor->content);
  }
  return out;
}

int highlightedIndex() {
  static const int index = [] {
    const std::vector<ActionID> ids = DefaultPaletteActions::defaultPaletteActionIDs(false);
    // The search stops after four ids, or sooner in a shorter list, so the result fits the
    // four-slot geometry.
    const auto end = ids.begin() + std::min<std::ptrdiff_t>(kCardCount, static_cast<std::ptrdiff_t>(ids.size()));
    const auto found = std::find(ids.begin(), end, leftHalf());
    return found == end ? 0 : static_cast<int>(found - ids.begin());
  }();
  return index;
}

platform::Point dropPoint(const platform::Rect& card) {
  const platform::Size hand = HelpDemoPointer::image(HelpDemoPointer::Kind::closedHand).size;
  // The hand counts at three quarters of its 16 x 16 box, so 12 x 12. A card of 30 x 18.75 at the
  // origin gives (15, 9.625).
  const double cw = hand.width * 0.75, ch = hand.height * 0.75;
  const double w = card.size.width, h = card.size.height;
  return {card.origin.x + w / 2, card.origin.y + h * w / (3 * std::min(w, cw)) - ch / 2};
}

}  // namespace HelpDemoPalette

}  // namespace quillmere
