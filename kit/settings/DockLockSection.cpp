/*
 * Builds the settings section that keeps the Dock on one display: a switch with a help badge and
 * an optional status line, and a display popup while the switch is on. The section reads the
 * controller's state and displays together with the stored choice, and its bindings write back
 * through setLockEnabled and selectDisplay. A chosen display's label is stored beside its uuid, so
 * the popup and the status can still name it once it is disconnected.
 */
#include "kit/settings/DockLockSection.h"

#include "core/appearance/TypeStyleModifier.h"
#include "core/services/AppPreferences.h"
#include "core/services/FeatureGate.h"
#include "kit/execution/Action.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "kit/ui/StatusIcon.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

std::string DockLockPresentation::unknownDisplayName() {
  return standardLocalize("settings.dock.lock.display.unknown", "Disconnected Display");
}

// Labels are made for the whole kept list before displays without a uuid are dropped, because
// labels are matched by position. With A, B without a uuid, and C, the label at index 2 goes to C,
// and B is left out since it could not be stored as a choice.
std::vector<DockLockPresentation::DisplayEntry> DockLockPresentation::entries(const std::vector<DockLockDisplay>& displays) {
  const std::vector<DockLockDisplay> kept = DockLockController::independentDisplays(displays);
  DisplayTopology topology;
  for (const auto& d : kept)
    topology.displays.push_back({d.frame, d.frame.origin.x == 0 && d.frame.origin.y == 0, d.uuid, d.name, std::nullopt});
  const std::vector<std::string> labels = workspaceDisplayLabels(topology);
  std::vector<DisplayEntry> out;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (kept[i].uuid) out.push_back({*kept[i].uuid, i < labels.size() ? labels[i] : std::string()});
  return out;
}

// Lists the connected displays in order, then the selected one if it is not among them, so the
// popup's selection still has an entry. With A and B connected and C selected under the stored
// name "Desk", the result is A, B, "Desk", the last with false as its third value. Without a
// stored name it reads as a disconnected display.
std::vector<SettingsFormPopupOption<std::string>> DockLockPresentation::options(const std::vector<DisplayEntry>& entries,
                                                                                const std::optional<std::string>& selectedUUID,
                                                                                const std::optional<std::string>& storedName) {
  std::vector<SettingsFormPopupOption<std::string>> out;
  bool found = false;
  for (const auto& e : entries) {
    out.push_back({e.uuid, e.label, true});
    if (selectedUUID && e.uuid == *selectedUUID) found = true;
  }
  if (selectedUUID && !found) out.push_back({*selectedUUID, storedName ? *storedName : unknownDisplayName(), false});
  return out;
}

// The current label wins over the stored name, which may date from another arrangement of
// displays. A selected display that is neither connected nor named gives null, not the placeholder
// used in the popup.
std::optional<std::string> DockLockPresentation::targetLabel(const std::optional<std::string>& uuid,
                                                             const std::optional<std::string>& storedName,
                                                             const std::vector<DisplayEntry>& entries) {
  if (!uuid) return std::nullopt;
  for (const auto& e : entries)
    if (e.uuid == *uuid) return e.label;
  return storedName;
}

// The name is stored before the uuid, so code that reacts to the new uuid finds the matching
// label. Picking the disconnected entry matches no current display and leaves its stored name as
// it was.
void DockLockSection::selectDisplay(const std::string& uuid) const {
  for (const auto& e : DockLockPresentation::entries(controller->displays()))
    if (e.uuid == uuid) AppPreferences::setDockLockDisplayName(e.label);
  displayUUID.set(uuid);
}

void DockLockSection::setLockEnabled(bool value) const {
  // Turning the lock on with no display stored first stores the controller's target, so that the
  // choice is fixed from then on. If there is no target, or it has no uuid, the lock is enabled
  // with no display stored. Turning it off keeps the stored choice.
  if (value && !displayUUID.get()) {
    const auto target = DockLockController::targetDisplay(controller->displays());
    if (target && target->uuid) selectDisplay(*target->uuid);
  }
  isEnabled.set(value);
}

std::optional<std::string> DockLockSection::statusText() const {
  const auto label = DockLockPresentation::targetLabel(displayUUID.get(), AppPreferences::dockLockDisplayName(),
                                                       DockLockPresentation::entries(controller->displays()));
  return DockLockController::statusText(controller->state(), label, controller->dockIsOnTarget());
}

// A stored uuid is returned even when its display is disconnected, and matches the extra entry
// that options adds. With nothing stored, the controller's target is shown as selected without
// being stored.
std::string DockLockSection::displaySelection() const {
  if (auto stored = displayUUID.get()) return *stored;
  const auto target = DockLockController::targetDisplay(controller->displays());
  return target && target->uuid ? *target->uuid : std::string();
}

std::optional<ui::View> DockLockSection::section() const {
  if (!FeatureGate::isAvailable(Feature::dockLock)) return std::nullopt;
  controller->revision();  // the state, displays and position below redraw the reader

  const std::string title = standardLocalize("settings.dock.lock.toggle", "Keep the Dock on one display");
  // The visible title is hidden from accessibility because the toggle below carries the same
  // title; otherwise it would be read twice.
  std::vector<ui::View> label{
      ui::HStack({ui::Text(title).accessibilityHidden(),
                  ui::View(HelpBadge{standardLocalize("settings.dock.lock.footer",
                                                      "Pushing the pointer against the bottom edge of another display no "
                                                      "longer moves the Dock there."),
                                     BadgeSize::rowLabel})},
                 ui::VerticalAlignment::center(), 6)};
  // Icon and text are combined into one accessibility element, so the status is read as a single
  // item.
  if (auto status = statusText())
    label.push_back(ui::HStack({ui::View(StatusIcon(InlineToastMessage::Kind::warning, 14)),
                                typeStyle(ui::Text(*status), DesignTokens::Typography::callout, false, false)
                                    .foregroundStyle(ui::Color::secondary())},
                               ui::VerticalAlignment::center(), 10)
                        .accessibilityElement(ui::AccessibilityChildBehavior::combine));
  // The bindings can be called after this method has returned, so they capture a copy of the
  // section rather than a pointer to it.
  const DockLockSection self = *this;
  ui::Binding<bool> lock([self] { return self.isEnabled.get(); }, [self](bool v) { self.setLockEnabled(v); });
  std::vector<ui::View> rows{
      ui::LabeledContent(ui::VStack(std::move(label), ui::HorizontalAlignment::leading(), 2),
                         ui::Toggle(title, std::move(lock)).toggleStyle(SettingsSwitchStyle::shared()).labelsHidden())
          .id(ui::Identity("lock"))};
  // The popup row exists only while the lock is on. The explicit row ids let the switch row keep
  // its identity as this one comes and goes.
  if (isEnabled.get()) {
    const std::string displayTitle = standardLocalize("settings.dock.lock.display", "Display");
    ui::Binding<std::string> selection([self] { return self.displaySelection(); },
                                       [self](std::string uuid) { self.selectDisplay(uuid); });
    rows.push_back(ui::LabeledContent(displayTitle,
                                      ui::View(SettingsFormPopup<std::string>(
                                          displayTitle, std::move(selection),
                                          DockLockPresentation::options(DockLockPresentation::entries(controller->displays()),
                                                                        displayUUID.get(), AppPreferences::dockLockDisplayName()))))
                       .id(ui::Identity("display")));
  }
  // The header names the section only beside the other Dock sections.
  std::optional<ui::View> header;
  if (FeatureGate::isAvailable(Feature::dockPreviews) || FeatureGate::isAvailable(Feature::dockGestures))
    header = ui::Text(standardLocalize("settings.dock.display.header", "Display"));
  return ui::Section(std::move(rows), std::move(header)).id(ui::Identity("dockLock"));
}

}  // namespace quillmere
