#include "kit/settings/MouseGesturesGroup.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/execution/Action.h"
#include "kit/ui/GestureGlyphView.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "kit/ui/StrokedGlyphView.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Font.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

// Off gives one row, on gives four. The toggle comes first in both lists, so it stays in place
// while the others come and go.
std::vector<MouseGestureSection::Row> MouseGestureSection::rows(bool isOn) {
  if (!isOn) return {Row::toggle};
  return {Row::toggle, Row::swipe, Row::pinch, Row::forceClick};
}

// Built once, on first use, from allCases minus the two rotations. A gesture added to allCases
// enters the set by itself, and then also needs a case in tooltip() below.
const std::unordered_set<GestureType::Value>& MouseGestureSection::mouseGestures() {
  static const std::unordered_set<GestureType::Value> gestures = [] {
    std::unordered_set<GestureType::Value> set;
    for (GestureType::Value g : GestureType::allCases)
      if (g != GestureType::rotateClockwise && g != GestureType::rotateCounterClockwise) set.insert(g);
    return set;
  }();
  return gestures;
}

// Returns the localised pattern with its "%@" still in place; the overload that takes a modifier
// key fills it in. None means that the gesture has no mouse form.
std::optional<std::string> MouseGestureSection::tooltip(GestureType gesture) {
  const char* key = nullptr;
  const char* english = nullptr;
  // Each gesture needs a case here, because `key` and `english` start as null and only the cases
  // fill them in.
  switch (static_cast<GestureType::Value>(gesture)) {
    case GestureType::swipeLeft: key = "settings.gestures.mouse.tooltip.left", english = "%@ + move mouse left"; break;
    case GestureType::swipeRight: key = "settings.gestures.mouse.tooltip.right", english = "%@ + move mouse right"; break;
    case GestureType::swipeUp: key = "settings.gestures.mouse.tooltip.up", english = "%@ + move mouse up"; break;
    case GestureType::swipeDown: key = "settings.gestures.mouse.tooltip.down", english = "%@ + move mouse down"; break;
    case GestureType::swipeTopLeft:
      key = "settings.gestures.mouse.tooltip.upLeft", english = "%@ + move mouse up and left";
      break;
    case GestureType::swipeTopRight:
      key = "settings.gestures.mouse.tooltip.upRight", english = "%@ + move mouse up and right";
      break;
    case GestureType::swipeBottomLeft:
      key = "settings.gestures.mouse.tooltip.downLeft", english = "%@ + move mouse down and left";
      break;
    case GestureType::swipeBottomRight:
      key = "settings.gestures.mouse.tooltip.downRight", english = "%@ + move mouse down and right";
      break;
    // Both directions and both stages share one text, so this tooltip does not tell opening from
    // closing.
    case GestureType::magnifyOut:
    case GestureType::magnifyIn:
    case GestureType::magnifyOutSecondStage:
    case GestureType::magnifyInSecondStage: key = "settings.gestures.mouse.tooltip.scroll", english = "%@ + scroll"; break;
    case GestureType::forceClick: key = "settings.gestures.mouse.tooltip.middleClick", english = "%@ + middle-click"; break;
    case GestureType::rotateClockwise:
    case GestureType::rotateCounterClockwise: return std::nullopt;
  }
  return standardLocalize(key, english);
}

std::optional<std::string> MouseGestureSection::tooltip(GestureType gesture, GestureTriggerModifier key) {
  auto format = tooltip(gesture);
  if (!format) return std::nullopt;
  const std::string glyph(key.keyGlyph());
  // Replaces the two characters of the first "%@" with the key's glyph: if the glyph were ⌃,
  // swipeLeft would read "⌃ + move mouse left" in English. A translation without the placeholder
  // is returned unchanged.
  if (auto at = format->find("%@"); at != std::string::npos) format->replace(at, 2, glyph);
  return format;
}

ui::View modifierKeyCap(const std::string& glyph) {
  // The fill and the border share this shape, so a new corner radius reaches both. The border uses
  // a copy inset by 0.25, half of its 0.5 line.
  const ui::Shape cap = ui::Shape::roundedRectangle(6);
  return ui::Text(glyph)
      .font(ui::Font::system(DesignTokens::Typography::control.size, ui::FontWeight::medium))
      .frame(22, 22)
      .background(ui::Fill(cap, ui::ShapeStyle(DesignTokens::Color::controlRaised()))
                      .shadow(ui::Color::black().opacity(0.1), 1, 0, 0.5))
      .overlay(ui::StrokeBorder(cap.inset(0.25), ui::ShapeStyle(DesignTokens::Color::hairlineStrong()), ui::StrokeStyle(0.5)));
}

namespace {

// What sets one gesture row apart from the next. The pointers refer to string literals, so the
// struct can be copied and returned freely. motionPath must be drawn for a 12-unit square, since
// gestureRow passes that grid for it.
struct GestureRowLook {
  MouseGestureGlyphs::Input input;
  const char* motionPath;
  const char* labelKey;
  const char* label;
};

GestureRowLook rowLook(MouseGestureSection::Row row) {
  switch (row) {
    case MouseGestureSection::Row::pinch:
      return {MouseGestureGlyphs::Input::scrollWheel,
              "M6 3.5a1.25 1.25 0 0 1 1.25 1.25v2.5a1.25 1.25 0 0 1-1.25 1.25a1.25 1.25 0 0 1-1.25-1.25v-2.5a1.25 1.25 0 0 1 "
              "1.25-1.25zM4.5 1.8l1.5-1.3 1.5 1.3M4.5 10.2l1.5 1.3 1.5-1.3",
              "Pinch Open / Closed", "Pinch Open / Closed"};
    case MouseGestureSection::Row::forceClick:
      return {MouseGestureGlyphs::Input::middleButton,
              "M5 5L11 7.2 8.3 8.3 7.2 11ZM5 0.8v2.2M0.8 5h2.2M2 2l1.5 1.5M8 2.2l-1.3 1.3M2.2 8l1.3-1.3", "gesture.forceClick",
              "Force Click"};
    // Serves the swipe row. The toggle would land here too, but body draws that one itself and
    // never passes it to gestureRow.
    default:
      return {MouseGestureGlyphs::Input::move,
              "M6 1v10M1 6h10M4.5 2.5L6 1l1.5 1.5M4.5 9.5L6 11l1.5-1.5M2.5 4.5L1 6l1.5 1.5M9.5 4.5L11 6l-1.5 1.5",
              "Swipe \u00B7 8 directions", "Swipe \u00B7 8 directions"};
  }
}

// `grid` has to fit the coordinates in the path. The plus sign runs from 5 to 19 and is passed
// with 24, while the motion paths stay within 12 and are passed with 12.
ui::View secondaryGlyph(const char* path, double grid, double size, double width) {
  return ui::View(StrokedGlyphView{{{path, ui::Color::secondary(), false}}, grid, size, width}.body());
}

// Reads from left to right as an equation: key cap, plus sign, mouse part and its motion, then an
// arrow, then the trackpad gesture with its name.
ui::View gestureRow(MouseGestureSection::Row row, GestureTriggerModifier key) {
  const GestureRowLook look = rowLook(row);
  ui::View badge = ui::HStack({modifierKeyCap(std::string(key.keyGlyph())), secondaryGlyph("M5 12h14M12 5v14", 24, 12, 1),
                               MouseGestureGlyphs::path(look.input).body(), secondaryGlyph(look.motionPath, 12, 12, 1.33)},
                              ui::VerticalAlignment::center(), 6);
  ui::View arrow = secondaryGlyph("M5 12h14m-7-7 7 7-7 7", 24, 14, 7.0 / 6.0);
  std::vector<ui::View> trackpad;
  // Pinch shows a glyph for each direction. Swipe shows only the one to the right, standing for
  // the eight directions that its label mentions.
  switch (row) {
    case MouseGestureSection::Row::pinch:
      trackpad = {ui::View(GestureGlyphView{GestureType::magnifyIn, 20}), ui::View(GestureGlyphView{GestureType::magnifyOut, 20})};
      break;
    case MouseGestureSection::Row::forceClick: trackpad = {ui::View(GestureGlyphView{GestureType::forceClick, 20})}; break;
    default: trackpad = {ui::View(GestureGlyphView{GestureType::swipeRight, 20})};
  }
  trackpad.push_back(ui::Text(standardLocalize(look.labelKey, look.label)));
  ui::View label = ui::HStack(std::move(trackpad), ui::VerticalAlignment::center(), 6).lineLimit(1);
  // Combined so that assistive technology meets one element per row and not a run of separate
  // glyphs.
  return ui::HStack({std::move(badge), std::move(arrow), std::move(label)}, ui::VerticalAlignment::center(), 10)
      .accessibilityElement(ui::AccessibilityChildBehavior::combine);
}

}  // namespace

ui::View MouseGesturesGroup::body(ui::BodyContext&) const {
  const std::string title = standardLocalize("Mouse Gestures", "Mouse Gestures");
  ui::View labelLine =
      ui::HStack({ui::Text(title).accessibilityHidden(),
                  ui::View(HelpBadge{standardLocalize("settings.gestures.mouse.trackpadOnly.help",
                                                      "Mouse gestures stand in for trackpad gestures: hold the gesture "
                                                      "key and move, scroll or middle-click."),
                                     BadgeSize::rowLabel})},
                 ui::VerticalAlignment::center(), 6);
  std::vector<ui::View> rows;
  for (MouseGestureSection::Row row : MouseGestureSection::rows(isOn.get())) {
    if (row != MouseGestureSection::Row::toggle) {
      // The row's own enum value is its identity, so a row is recognised across redraws whatever
      // its position in the list.
      rows.push_back(gestureRow(row, gestureKey).id(ui::Identity(static_cast<int64_t>(row))));
      continue;
    }
    // Only one branch runs, so labelLine is moved once. That holds as long as rows() lists the
    // toggle a single time; a second toggle row would get an emptied label.
    ui::View label = gestureKeyEnabled
                         ? std::move(labelLine)
                         : ui::VStack({std::move(labelLine), typeStyle(ui::Text(standardLocalize("Set a gesture key first",
                                                                                                 "Set a gesture key first")),
                                                                       DesignTokens::Typography::callout, false, true)},
                                      ui::HorizontalAlignment::leading(), 2);
    ui::View toggle = ui::LabeledContent(std::move(label), ui::Toggle(title, isOn)
                                                               .toggleStyle(SettingsSwitchStyle::shared())
                                                               .labelsHidden())
                          .id(ui::Identity(static_cast<int64_t>(row)));
    // Tells the form style that this row has a second line. The condition must match the one that
    // adds the "Set a gesture key first" text above.
    if (!gestureKeyEnabled) toggle = toggle.containerValue(settingsFormRowIsSubtitled, true);
    rows.push_back(std::move(toggle));
  }
  // The demo is placed in the header's environment only, so it is meant for the header's badge and
  // not for the one beside the switch.
  ui::View header = ui::HStack({typeStyle(ui::Text(standardLocalize("Mouse", "Mouse")), DesignTokens::Typography::sectionHeader,
                                          false, true),
                                ui::View(HelpBadge{standardLocalize("settings.gestures.mouse.help",
                                                                    "Make window gestures with a mouse while you hold the "
                                                                    "gesture key."),
                                                   BadgeSize::sectionHeader})},
                               ui::VerticalAlignment::center(), 6)
                        .environment(helpDemo, std::optional<HelpDemo>(HelpDemo::mouseGestures));
  ui::View form = settingsFormStyleUnscrolled(ui::Form({ui::Section(std::move(rows), std::move(header))}), {0, 24, 28, 24})
                      .fixedSize(false, true);
  // The animation is tied to isOn, so flipping the switch animates the rows in and out. Disabling
  // and dimming are applied outside it and depend on the key alone: with isOn true and no key, the
  // gesture rows stay listed but dimmed.
  return form.animation(ui::Animation::easeOut(0.15), isOn.get())
      .disabled(!gestureKeyEnabled)
      .opacity(gestureKeyEnabled ? 1.0 : dimmedOpacity);
}

}  // namespace quillmere
