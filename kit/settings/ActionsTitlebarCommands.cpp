/*
 * Makes the two command objects on first use and draws the title-bar controls that write to them.
 * Each object sits behind a function-local static that shared() fills and resetShared() only looks
 * at, so a reset never creates one. The controls hold a plain pointer to their object, and their
 * closures do nothing when it is null. Registration ties this together: its closures fetch the
 * object when the header asks for its controls.
 */
#include "kit/settings/ActionsTitlebarCommands.h"

#include "core/backends/WindowControlBackend.h"
#include "core/services/FeatureGate.h"
#include "kit/execution/Action.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/settings/SettingsDetailView.h"
#include "kit/actions/ActionCatalog.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// Returns the holder itself rather than the object, so callers can tell whether one has been made
// yet.
std::unique_ptr<ActionsPaneCommands>& actionsInstance() {
  static std::unique_ptr<ActionsPaneCommands> instance;
  return instance;
}

std::unique_ptr<PalettePaneCommands>& paletteInstance() {
  static std::unique_ptr<PalettePaneCommands> instance;
  return instance;
}

}  // namespace

ActionsPaneCommands& ActionsPaneCommands::shared() {
  auto& instance = actionsInstance();
  // Made without a lock, which relies on the main-thread rule. Once made, the object is never
  // replaced, so references and pointers to it stay good.
  if (!instance) instance = std::make_unique<ActionsPaneCommands>();
  return *instance;
}

void ActionsPaneCommands::resetShared() {
  // Values, not the object: views holding the shared object keep a live one.
  if (auto& instance = actionsInstance()) {
    instance->isResetConfirmationPresented_.set(false);
    instance->isNewCustomLayoutRequested_.set(false);
    instance->actionFilter_.set(ActionFilter::allActions());
    // Dropped after the request above is withdrawn, so the pair never reads as a standing request
    // that nobody has shown.
    instance->isConfirmationShown_ = false;
  }
}

PalettePaneCommands& PalettePaneCommands::shared() {
  auto& instance = paletteInstance();
  if (!instance) instance = std::make_unique<PalettePaneCommands>();
  return *instance;
}

// Nothing to do before the first shared(), as a new object already has the initial values.
void PalettePaneCommands::resetShared() {
  if (auto& instance = paletteInstance()) {
    instance->isResetConfirmationPresented_.set(false);
    instance->isConfirmationShown_ = false;
  }
}

std::vector<ToolbarCapsule::Item> ActionsTitlebarCommands::items() const {
  // A local copy, so the closures hold the command object's address and not `this`; a view value
  // may be gone when its button is pressed.
  ActionsPaneCommands* target = commands;
  std::vector<ToolbarCapsule::Item> out;
  out.push_back(ToolbarCapsule::Item::make("reset", IconGlyph::symbol("arrow.counterclockwise"),
                                           standardLocalize("settings.shortcuts.resetAll.help", "Reset All Shortcuts"),
                                           [target] {
                                             if (target) target->isResetConfirmationPresented().set(true);
                                           }));
  // Asked on each call, so the New button follows the feature's availability whenever the items
  // are built again.
  if (FeatureGate::isAvailable(Feature::customLayouts))
    out.push_back(ToolbarCapsule::Item::make("new", IconGlyph::symbol("plus"),
                                             standardLocalize("settings.library.add", "New Custom Layout"), [target] {
                                               if (target) target->isNewCustomLayoutRequested().set(true);
                                             }));
  return out;
}

ui::View ActionsTitlebarCommands::body(ui::BodyContext&) const {
  ActionsPaneCommands* target = commands;
  // Presents the shared filter as a binding for the button. Without a command object it reads as
  // all actions, and writes are dropped.
  ui::Binding<ActionFilter> filter([target] { return target ? target->actionFilter().get() : ActionFilter::allActions(); },
                                   [target](ActionFilter f) {
                                     if (target) target->actionFilter().set(std::move(f));
                                   });
  return ui::HStack({ui::View(ActionFilterButton{filter}).accessibilityIdentifier("actions.filterBar"), ui::View(ToolbarCapsule{items()})},
                    ui::VerticalAlignment::center(), 12);
}

bool PaletteTitlebarCommands::isPaletteAtDefault(const LibrarySnapshotStore& store) {
  // Any backend other than accessibility counts as lite and is measured against the lite list of
  // defaults.
  const bool isLite = WindowControlBackend::current() != WindowControlBackend::accessibility;
  // The lists are compared whole, so the default layouts in another order count as changed, and
  // restoring stays possible.
  return store.paletteConfig().get().orderedActionIDs == ActionCatalog::defaultPaletteActionIDs(isLite);
}

std::vector<ToolbarCapsule::Item> PaletteTitlebarCommands::items() const {
  PalettePaneCommands* target = commands;
  auto item = ToolbarCapsule::Item::make("resetPaletteLayouts", IconGlyph::symbol("arrow.counterclockwise"),
                                         standardLocalize("settings.palette.resetLayouts.help", "Restore Default Layouts"),
                                         [target] {
                                           if (target) target->isResetConfirmationPresented().set(true);
                                         });
  // Nothing to restore, so the button is greyed. The flag was worked out when the view was made
  // and is not read again here.
  item.isEnabled = !isAtDefault;
  return {std::move(item)};
}

ui::View PaletteTitlebarCommands::body(ui::BodyContext&) const { return ui::View(ToolbarCapsule{items()}); }

void registerPaneTitlebarCommands() {
  SettingsPaneViews::setTrailingCommands(SettingsPrimaryTab::actions,
                                         [] { return ui::View(ActionsTitlebarCommands{&ActionsPaneCommands::shared()}); });
  // hasCurrent() comes first because && then skips current() when no library is open; the palette
  // counts as changed in that case and the button stays enabled.
  SettingsPaneViews::setTrailingCommands(SettingsPrimaryTab::palette, [] {
    // The header's view is made again on each publication of the palette it reads here.
    const bool atDefault = LibraryEnvironment::hasCurrent() &&
                           PaletteTitlebarCommands::isPaletteAtDefault(LibraryEnvironment::current().library().snapshotStore());
    return ui::View(PaletteTitlebarCommands{&PalettePaneCommands::shared(), atDefault});
  });
}

}  // namespace quillmere
