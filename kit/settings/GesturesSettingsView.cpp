/*
 * Holds the Gestures pane: a model that mirrors the library's trigger settings, mappings and
 * levels, and view builders that read it. An edit changes the mirror or a copy, then goes through
 * LibraryWrite to LibraryServices; store publications flow back through observers, and a failed
 * write rereads the store so the pane shows what is really saved. Levels are counted from 0 in the
 * code and from 1 on screen. The selected level and the level of the grid are separate values,
 * because the grid follows one update later to slide in the right direction.
 */
#include "kit/settings/GesturesSettingsView.h"

#include <algorithm>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/AppPreferences.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/execution/Action.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/settings/GestureMappingOption.h"
#include "kit/settings/HapticsToggleRow.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/settings/MouseGesturesGroup.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/GestureCard.h"
#include "kit/ui/GestureGlyphView.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/SegmentedTabs.h"
#include "kit/ui/SettingsScrollView.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "kit/ui/WarningBadge.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using TriggerSettings = LibraryRuntimeSnapshot::TriggerSettings;

namespace {

// The number of actions rememberRecentGestureAction keeps.
constexpr std::size_t recentLimit = 5;

std::string fmt(std::string_view key, std::string_view english, std::vector<platform::LocalizedArgument> arguments) {
  return appshell::localizedFormat(key, english, {}, arguments);
}

}  // namespace

// Index 0 is shown as "Level 1", so every index passed here is the zero-based one.
std::string gestureLevelName(std::int64_t index) { return fmt("Level %d", "Level %d", {index + 1}); }

std::string modifierKeyName(GestureTriggerModifier modifier) {
  switch (static_cast<GestureTriggerModifier::Value>(modifier)) {
    case GestureTriggerModifier::option: return standardLocalize("Option", "Option");
    case GestureTriggerModifier::control: return standardLocalize("Control", "Control");
    case GestureTriggerModifier::shift: return standardLocalize("Shift", "Shift");
    case GestureTriggerModifier::command: return standardLocalize("Command", "Command");
  }
  return {};
}

std::string modifierPopupTitle(GestureTriggerModifier modifier) {
  return std::string(modifier.keyGlyph()) + " " + modifierKeyName(modifier);
}

// Gives no hint for the first level, which needs no additional key, or for a level without a key.
// For index 1 with both keys set, the result is two lines: how to hold the two keys for "Level 2",
// then that the level's key alone works over a title bar or Dock icon.
std::optional<std::string> additionalKeyHint(std::int64_t level, const std::optional<std::string>& gestureKeyGlyph,
                                             const std::optional<std::string>& levelKeyGlyph) {
  if (level < 1 || !levelKeyGlyph) return std::nullopt;
  const std::string name = gestureLevelName(level);
  // Without a gesture key the level can be reached only over a title bar or a Dock icon, so the
  // hint says that and how to widen it.
  if (!gestureKeyGlyph)
    return fmt("settings.gestures.levelKeys.auxOnly",
               "Over a title bar or a Dock icon, hold %2$@ to use %1$@\nSet a gesture key to use it anywhere in a window",
               {name, *levelKeyGlyph});
  // The placeholders are numbered so that a translation can put the level and the keys in another
  // order.
  const std::string combination =
      fmt("settings.gestures.levelKeys.combination",
          "Hold %2$@ + %3$@ while you make a gesture to use %1$@; mouse gestures use the same keys",
          {name, *gestureKeyGlyph, *levelKeyGlyph});
  const std::string alone = fmt("settings.gestures.levelKeys.titleBarAlone",
                                "Over a title bar or a Dock icon, %@ alone also works", {*levelKeyGlyph});
  return fmt("settings.gestures.levelKeys.sentences", "%1$@\n%2$@", {combination, alone});
}

std::string missingLevelKeysWarning(std::int64_t level) {
  return fmt("settings.gestures.levelKeys.missing", "%@ can\u2019t be used until you choose an additional key",
             {gestureLevelName(level)});
}

// Moves the action to the front without leaving a duplicate. From a, b, c, d, e the choice of c
// gives c, a, b, d, e, and the choice of f gives f, a, b, c, d, where e falls off the end.
void rememberRecentGestureAction(const std::string& actionID) {
  auto recent = AppPreferences::recentGestureActionIDs();
  recent.erase(std::remove(recent.begin(), recent.end(), actionID), recent.end());
  recent.insert(recent.begin(), actionID);
  if (recent.size() > recentLimit) recent.resize(recentLimit);
  AppPreferences::setRecentGestureActionIDs(recent);
}

// ---- Model --------------------------------------------------------------------------------------------

using Model = GesturesSettingsView::Model;
using KeyChoice = GesturesSettingsView::KeyChoice;

// Fills the mirror from the store's present values before it starts to observe, so the first body
// already shows the saved settings. The store is kept as a plain pointer and must outlive the
// model.
Model::Model(const LibrarySnapshotStore& store) : store_(&store) {
  const TriggerSettings& settings = store.triggerSettings().peek();
  triggerHotKeyEnabled_.set(settings.triggerHotkeyEnabled);
  gestureTriggerModifier_.set(settings.gestureTriggerModifier);
  gestureMappings_.set(store.gestureMappings().peek());
  gestureLevels_.set(store.gestureLevels().peek());
  followStore();
}

// The observers capture this, so the subscriptions are kept in the model and must not outlast it.
void Model::followStore() {
  // Copies only: a publication is never written back.
  subscriptions_.push_back(store_->triggerSettings().observe([this](const TriggerSettings& settings) {
    triggerHotKeyEnabled_.set(settings.triggerHotkeyEnabled);
    gestureTriggerModifier_.set(settings.gestureTriggerModifier);
  }));
  subscriptions_.push_back(
      store_->gestureMappings().observe([this](const Mappings& mappings) { gestureMappings_.set(mappings); }));
  subscriptions_.push_back(store_->gestureLevels().observe([this](const GestureLevels& levels) { takeLevels(levels); }));
}

// Takes new levels and keeps the selection inside them. With level index 2 selected and two levels
// left, index 1 becomes selected and the grid slides backward. An empty list leaves the selection
// alone; levelIndex then answers 0.
void Model::takeLevels(const GestureLevels& levels) {
  gestureLevels_.set(levels);
  const int count = static_cast<int>(levels.levels.size());
  const int selected = selectedLevel_.peek();
  if (count > 0 && std::min(count - 1, selected) != selected) {
    // Set before the selection, so that the redraw the selection causes already finds the right
    // direction.
    levelSlidesForward_.set(false);
    selectedLevel_.set(count - 1);
  }
}

// The way back after a failed write: it replaces the values chosen in the pane with those the
// store holds.
void Model::rereadTriggerSettings() {
  const TriggerSettings& settings = store_->triggerSettings().peek();
  triggerHotKeyEnabled_.set(settings.triggerHotkeyEnabled);
  gestureTriggerModifier_.set(settings.gestureTriggerModifier);
}

// An empty choice is the "None" entry. The modifier stays in its own field meanwhile.
GesturesSettingsView::KeyChoice Model::gestureKeyChoice() const {
  if (!triggerHotKeyEnabled_.get()) return std::nullopt;
  return gestureTriggerModifier_.get();
}

// Changes the mirror first, so the pop-up shows the choice at once, then writes. "None" only
// clears the enabled flag: with Option chosen before, the settings written still hold Option, now
// disabled.
void Model::chooseGestureKey(KeyChoice choice) {
  if (choice) {
    triggerHotKeyEnabled_.set(true);
    gestureTriggerModifier_.set(*choice);
  } else {
    triggerHotKeyEnabled_.set(false);
  }
  writeTriggerSettings();
}

// A modifier that already serves as a level's additional key stays in the list but is disabled,
// and its title tells where it is used. If Shift belongs to level index 1, its entry ends in
// "(used by Level 2)".
SettingsFormPopupOption<GesturesSettingsView::KeyChoice> Model::gestureKeyOption(GestureTriggerModifier modifier) const {
  const std::string title = modifierPopupTitle(modifier);
  const auto level = gestureLevels_.get().levelIndex(modifier);
  if (!level) return {modifier, title, true};
  return {modifier,
          fmt("settings.gestures.gestureKey.usedBy", "%1$@ (used by %2$@)", {title, gestureLevelName(*level)}),
          false};
}

// Two sections, so that "None" stands apart from the modifiers.
std::vector<std::vector<SettingsFormPopupOption<GesturesSettingsView::KeyChoice>>> Model::gestureKeySections() const {
  std::vector<SettingsFormPopupOption<KeyChoice>> modifiers;
  for (GestureTriggerModifier::Value m : GestureTriggerModifier::allCases) modifiers.push_back(gestureKeyOption(m));
  return {{{std::nullopt, standardLocalize("None", "None"), true}}, std::move(modifiers)};
}

std::optional<std::string> Model::gestureKeyGlyph() const {
  if (!triggerHotKeyEnabled_.get()) return std::nullopt;
  return std::string(GestureTriggerModifier(gestureTriggerModifier_.get()).keyGlyph());
}

// Writes both fields together from the mirror. The values are read before the write starts, and
// the inner function captures them by reference, so it relies on LibraryWrite::perform running it
// before it returns.
void Model::writeTriggerSettings() {
  const bool enabled = triggerHotKeyEnabled_.peek();
  const GestureTriggerModifier modifier = gestureTriggerModifier_.peek();
  LibraryWrite::perform("Failed to update trigger settings", LibraryWriteFeedback::shared(), [this] { rereadTriggerSettings(); },
                        [&] {
                          LibraryServices::updateTriggerSettings([&](TriggerSettings& settings) {
                            settings.triggerHotkeyEnabled = enabled;
                            settings.gestureTriggerModifier = modifier;
                          });
                        });
}

// The direction is compared with the old selection and must therefore be set before the new one.
// Going from 0 to 2 slides forward, from 2 to 1 backward; choosing the same level again counts as
// forward.
void Model::selectLevel(int index) {
  levelSlidesForward_.set(index >= selectedLevel_.peek());
  selectedLevel_.set(index);
}

// Runs after the selection has changed. In the update between the two, the old grid is built once
// more with the new direction, so it leaves towards the correct edge.
void Model::showSelectedLevel() { gridLevel_.set(selectedLevel_.peek()); }

int Model::levelUsed() const { return levelIndex(selectedLevel_.get()); }

// Maps an index outside the present levels to 0, so that callers can look up bindings without a
// range test. With two levels, 1 stays 1, while 2 and -1 become 0.
int Model::levelIndex(int level) const {
  const int count = static_cast<int>(gestureLevels_.get().levels.size());
  return level >= 0 && level < count ? level : 0;
}

// A new level needs room below the maximum and a modifier still free for it. The index asked about
// is the present count, which is the index the new level would get.
bool Model::canAddLevel() const {
  const GestureLevels& levels = gestureLevels_.get();
  const auto count = static_cast<std::int64_t>(levels.levels.size());
  return levels.levels.size() < GestureLevels::maximumCount &&
         !levels.availableAuxModifiers(count, gestureTriggerModifier_.get()).empty();
}

// Only the highest level can go, it has to be the selected one, and the first two always stay.
// With three levels the button works at index 2 only; with two levels it is disabled.
bool Model::canRemoveLevel() const {
  const int selected = selectedLevel_.get();
  return selected >= 2 && selected == static_cast<int>(gestureLevels_.get().levels.size()) - 1;
}

// Works on a copy, so nothing changes if appendLevel adds no level; the comparison of counts
// detects that. With two levels before, n is 2, which is also the index of the added level to
// select.
void Model::addLevel() {
  const std::size_t n = gestureLevels_.peek().levels.size();
  GestureLevels copy = gestureLevels_.peek();
  copy.appendLevel(gestureTriggerModifier_.peek());
  if (copy.levels.size() <= n) return;
  writeGestureLevels(copy);
  levelSlidesForward_.set(true);
  selectedLevel_.set(static_cast<int>(n));
}

// The name and the number of bound gestures are taken before the removal, because the level and
// its mappings may be gone from the mirror afterwards. With three levels, the one removed has
// index 2 and the name "Level 3".
void Model::removeHighestLevel() {
  const auto n = static_cast<std::int64_t>(gestureLevels_.peek().levels.size());
  if (n < 1) return;
  const std::string name = gestureLevelName(n - 1);
  const int bound = boundGestureCount(static_cast<int>(n - 1));
  // The screen of the key window is noted for the undo offer; without a key window the offer gets
  // none.
  std::optional<platform::Screen> screen;
  if (ui::Window* key = ui::Window::keyWindow()) screen = key->screen();
  std::optional<LibraryDeletion> deletion;
  LibraryWrite::perform("Failed to remove highest gesture level", LibraryWriteFeedback::shared(),
                        [this] { takeLevels(store_->gestureLevels().peek()); },
                        [&] { deletion = LibraryServices::removeHighestGestureLevel(); });
  // The deletion is unset when the write did not complete. A level that no gesture was bound on is
  // removed without an undo offer.
  if (!deletion || bound < 1 || deletion->isEmpty()) return;
  DeletionUndoOffer::shared().offer(*deletion, DeletionUndoOffer::gestureLevelRemovedMessage(name), name, screen,
                                    LibraryWriteFeedback::shared(), LibraryServices::restoreDeletion);
}

// The first level counts as having its key, since it needs none. An index outside the levels gives
// false.
bool Model::selectedLevelHasKey() const {
  const int selected = selectedLevel_.get();
  const auto& levels = gestureLevels_.get().levels;
  if (selected == 0) return true;
  if (selected > 0 && selected < static_cast<int>(levels.size())) return levels[static_cast<std::size_t>(selected)].aux.has_value();
  return false;
}

// Passes the unclamped selection on, so a level out of range has no key and yields no hint. The
// call is qualified because this method hides the free function of the same name.
std::optional<std::string> Model::additionalKeyHint() const {
  const int selected = selectedLevel_.get();
  const auto& levels = gestureLevels_.get().levels;
  std::optional<std::string> levelGlyph;
  if (selected > 0 && selected < static_cast<int>(levels.size()))
    if (const auto& aux = levels[static_cast<std::size_t>(selected)].aux) levelGlyph = std::string(aux->keyGlyph());
  return quillmere::additionalKeyHint(selected, gestureKeyGlyph(), levelGlyph);
}

// Counts gestures that have an entry for the level, including those switched off there, since that
// too is a stored choice.
int Model::boundGestureCount(int level) const {
  int count = 0;
  for (const auto& [gesture, levels] : gestureMappings_.get())
    if (levels.count(level)) ++count;
  return count;
}

// Empty for the first level as well as for a level whose key is not chosen; the pop-up shows
// "None" for both.
GesturesSettingsView::KeyChoice Model::additionalKey() const {
  const int index = levelUsed();
  const auto& levels = gestureLevels_.get().levels;
  if (index <= 0 || index >= static_cast<int>(levels.size())) return std::nullopt;
  const auto& aux = levels[static_cast<std::size_t>(index)].aux;
  if (!aux) return std::nullopt;
  return static_cast<GestureTriggerModifier::Value>(*aux);
}

// Offers just the modifiers that are free for this level given the gesture key, so unlike the
// gesture key's pop-up it has no disabled entries.
std::vector<SettingsFormPopupOption<GesturesSettingsView::KeyChoice>> Model::additionalKeyOptions() const {
  std::vector<SettingsFormPopupOption<KeyChoice>> options{{std::nullopt, standardLocalize("None", "None"), true}};
  for (GestureTriggerModifier m : gestureLevels_.get().availableAuxModifiers(levelUsed(), gestureTriggerModifier_.get()))
    options.push_back({static_cast<GestureTriggerModifier::Value>(m), modifierPopupTitle(m), true});
  return options;
}

// The gesture key is handed to setAux along with the choice. The change is made on a copy, and the
// mirror itself is not touched here.
void Model::chooseAdditionalKey(KeyChoice choice) {
  GestureLevels copy = gestureLevels_.peek();
  std::optional<GestureTriggerModifier> key;
  if (choice) key = *choice;
  copy.setAux(key, levelUsed(), gestureTriggerModifier_.peek());
  writeGestureLevels(copy);
}

// On failure the levels go back through takeLevels instead of a plain set, so the selection is
// clamped as well.
void Model::writeGestureLevels(const GestureLevels& levels) {
  LibraryWrite::perform("Failed to update gesture levels", LibraryWriteFeedback::shared(),
                        [this] { takeLevels(store_->gestureLevels().peek()); },
                        [&] { LibraryServices::updateGestureLevels(levels); });
}

// Which cards exist depends on the mouse gesture flag and on whether a gesture key is set, so the
// grid can change with either.
std::vector<GestureType> Model::shownGestures() const {
  return GestureType::availableCases(store_->triggerSettings().get().triggerMouseGestureEnabled, triggerHotKeyEnabled_.get());
}

// Walks all registered actions, which is why the grid computes the set once and hands it to every
// card. It is empty without a registry.
std::unordered_set<std::string> Model::eligibleIDs() {
  std::unordered_set<std::string> ids;
  if (const ActionRegistry* registry = ActionRegistry::current())
    for (const RegisteredAction& action : registry->cachedAllActions())
      if (GestureMappingOption::isGestureBindable(action)) ids.insert(action.id.rawValue());
  return ids;
}

std::string Model::selectionID(GestureType gesture, const std::unordered_set<std::string>& eligible) const {
  return selectionID(gesture, eligible, levelUsed());
}

// Turns the stored binding into the option to mark as selected. No entry for the gesture or for
// the level means Default, and Off is returned as it is. An id that can no longer be bound is also
// shown as Default, but the stored binding is left untouched.
std::string Model::selectionID(GestureType gesture, const std::unordered_set<std::string>& eligible, int level) const {
  const auto& mappings = gestureMappings_.get();
  const auto found = mappings.find(std::string(gesture.rawValue()));
  if (found == mappings.end()) return gestureDefaultOptionID;
  const auto entry = found->second.find(levelIndex(level));
  if (entry == found->second.end()) return gestureDefaultOptionID;
  const std::string& id = entry->second.rawValue();
  if (id == gestureDisabledOptionID) return id;
  if (eligible.count(id)) return id;
  return gestureDefaultOptionID;
}

std::optional<ActionViewDescriptor> Model::cardDescriptor(GestureType gesture, const std::unordered_set<std::string>& eligible) const {
  return cardDescriptor(gesture, eligible, levelUsed());
}

// Finds the picture of a card: none for Off, the level's default action for Default, else the
// bound action. There is also none when the level has no default for the gesture or the action
// cannot be resolved.
std::optional<ActionViewDescriptor> Model::cardDescriptor(GestureType gesture, const std::unordered_set<std::string>& eligible,
                                                          int level) const {
  const std::string selection = selectionID(gesture, eligible, level);
  if (selection == gestureDisabledOptionID) return std::nullopt;
  ActionID id(selection);
  if (selection == gestureDefaultOptionID) {
    auto fallback = GestureLevels::defaultActionID(gesture, levelIndex(level));
    if (!fallback) return std::nullopt;
    id = *fallback;
  }
  auto option = GestureMappingOption::option(gesture, id);
  if (!option) return std::nullopt;
  return option->descriptor;
}

// Mouse gestures need both their own flag and a gesture key, so the tooltip is absent when either
// is missing, or when the gesture has no mouse form.
std::optional<std::string> Model::mouseTooltip(GestureType gesture) const {
  if (!store_->triggerSettings().get().triggerMouseGestureEnabled || !triggerHotKeyEnabled_.get()) return std::nullopt;
  if (!MouseGestureSection::mouseGestures().count(gesture)) return std::nullopt;
  return MouseGestureSection::tooltip(gesture, gestureTriggerModifier_.get());
}

// Builds the entries that precede the actions. Default appears only if this level has a default
// action that resolves, and borrows that action's picture and title; Off is always there.
SelectorGridSection Model::bindingSection(GestureType gesture) const {
  SelectorGridSection section{"gesture-binding", "", {}};
  if (auto fallback = GestureLevels::defaultActionID(gesture, levelUsed()))
    if (auto option = GestureMappingOption::option(gesture, *fallback))
      section.options.push_back({gestureDefaultOptionID, standardLocalize("settings.gestures.binding.default", "Default"),
                                 option->descriptor, option->title, option->title, std::nullopt});
  const std::string off = standardLocalize("settings.gestures.binding.off", "Off");
  section.options.push_back({gestureDisabledOptionID, off, std::nullopt, off, std::nullopt, std::nullopt});
  return section;
}

SelectorGridConfiguration Model::selectorConfiguration(GestureType gesture) {
  std::unordered_set<ActionID> recent;
  for (const std::string& id : AppPreferences::recentGestureActionIDs()) recent.insert(ActionID(id));
  SelectorGridSection leading = bindingSection(gesture);
  SelectorGridConfiguration configuration;
  configuration.title = standardLocalize("settings.selector.selectAction", "Select Action");
  configuration.selectedOptionID = selectionID(gesture, eligibleIDs());
  configuration.allowsCustomLayoutCreation = false;
  // Captures copies, so the sections can be loaded without the model.
  configuration.loadSections = [recent, leading] {
    return loadSelectorGridSections(recent, leading, TriggerSource::trackpadGesture);
  };
  // The selector may outlive the pane's state for a moment while its sheet closes.
  auto alive = std::weak_ptr<bool>(alive_);
  configuration.onSelect = [this, alive, gesture](const std::string& optionID) {
    if (alive.expired()) return;
    select(optionID, gesture);
  };
  return configuration;
}

// The configuration is stored before it is presented, and the new id marks a selector as open. The
// callback at closing clears both, unless the model is gone by then.
void Model::openSelector(GestureType gesture) {
  selectorRequest_ = selectorConfiguration(gesture);
  selectorRequestID_.set(UUID::random());
  // The sheet goes over the window the pane is in; it clears the request when it closes.
  auto alive = std::weak_ptr<bool>(alive_);
  ActionSelectorPresenter::shared().present(ui::Window::keyWindow(), *selectorRequest_, [this, alive] {
    if (alive.expired()) return;
    selectorRequest_.reset();
    selectorRequestID_.set(std::nullopt);
  });
}

// Dismisses the shared presenter only if this model has a request of its own, so a selector opened
// elsewhere is left alone. The request is cleared here too, whether or not a sheet was showing.
void Model::dismissSelector() {
  if (selectorRequest_ && ActionSelectorPresenter::shared().isPresented()) ActionSelectorPresenter::shared().dismiss();
  selectorRequest_.reset();
  selectorRequestID_.set(std::nullopt);
}

// Starts from the gesture's bindings on all levels and changes one, so the other levels are
// written along with it. Default is stored as the absence of an entry, Off as an entry with its
// own id. With bindings on levels 0 and 1, Default on level 1 leaves the map with "0" alone.
void Model::select(const std::string& optionID, GestureType gesture) {
  std::map<std::string, ActionID> bindings;
  const auto& mappings = gestureMappings_.peek();
  if (auto found = mappings.find(std::string(gesture.rawValue())); found != mappings.end())
    for (const auto& [level, id] : found->second) bindings[std::to_string(level)] = id;
  const std::string level = std::to_string(levelUsed());
  if (optionID == gestureDefaultOptionID)
    bindings.erase(level);
  else
    bindings[level] = ActionID(optionID);
  // Becomes true only after writeBindings has returned, so a failed write does not enter the
  // recent actions. Default and Off are not actions and are never remembered.
  bool written = false;
  LibraryWrite::perform("Failed to update gesture binding", LibraryWriteFeedback::shared(),
                        [this] { gestureMappings_.set(store_->gestureMappings().peek()); },
                        [&] {
                          writeBindings(bindings, gesture);
                          written = true;
                        });
  if (written && optionID != gestureDefaultOptionID && optionID != gestureDisabledOptionID) rememberRecentGestureAction(optionID);
}

// An empty map means Default on every level, so the gesture's record is removed instead of being
// stored empty.
void Model::writeBindings(const std::map<std::string, ActionID>& bindings, GestureType gesture) {
  if (bindings.empty())
    LibraryServices::removeGestureBinding(std::string(gesture.rawValue()));
  else
    LibraryServices::setGestureBinding(std::string(gesture.rawValue()), bindings);
}

}  // namespace quillmere

// ---- View ---------------------------------------------------------------------------------------------

namespace quillmere {

namespace {

// The title is hidden from accessibility because the control beside it carries the same label and
// would otherwise be read twice. The demo reaches the badge through the environment.
ui::View labelWithBadge(const std::string& title, const std::string& help, HelpDemo demo) {
  return ui::HStack({ui::Text(title).accessibilityHidden(), ui::View(HelpBadge{help, BadgeSize::rowLabel})},
                    ui::VerticalAlignment::center(), 6)
      .environment(helpDemo, std::optional<HelpDemo>(demo));
}

// The bindings made here hold the model by shared pointer, which keeps it alive as long as a
// control can still call it.
ui::View triggersForm(const std::shared_ptr<Model>& model) {
  const LibrarySnapshotStore& store = model->store();
  std::vector<ui::View> rows;
  const std::string trackpad = standardLocalize("settings.gestures.trackpad.toggle", "Trackpad gestures");
  rows.push_back(ui::LabeledContent(ui::Text(trackpad).accessibilityHidden(),
                                    ui::Toggle(trackpad, triggerFlagBinding(store, &TriggerSettings::triggerTrackpadGestureEnabled))
                                        .toggleStyle(SettingsSwitchStyle::shared())
                                        .labelsHidden()));

  std::vector<TriggerPresentation> all;
  for (TriggerPresentation::Value v : TriggerPresentation::allCases) all.push_back(v);
  auto presentations = SettingsPresentationPicker::options(all);
  // With fewer than two presentations there is nothing to choose, so the row is left out.
  if (presentations.size() >= 2) {
    const std::string label = standardLocalize("settings.gestures.presentation.label", "Presentation");
    // The getter keeps a plain pointer to the store, so the store must outlive the form.
    const LibrarySnapshotStore* s = &store;
    ui::Binding<TriggerPresentation::Value> stored(
        [s] { return static_cast<TriggerPresentation::Value>(triggerPresentation(*s, &TriggerSettings::gesturePresentation)); },
        [](TriggerPresentation::Value v) { setTriggerPresentation(v, &TriggerSettings::gesturePresentation); });
    rows.push_back(ui::LabeledContent(
        labelWithBadge(label,
                       standardLocalize("settings.gestures.presentation.footer",
                                        "How a gesture shows its action: at once, animated, or as a preview first."),
                       HelpDemo::executionModes),
        ui::View(SettingsFormPopup<TriggerPresentation::Value>(label, SettingsPresentationPicker::selection(stored),
                                                               std::move(presentations)))));
  }
  rows.push_back(ui::View(HapticsToggleRow{HapticPlace::windowGesture, &store}));

  const std::string keyLabel = standardLocalize("settings.gestures.gestureKey.label", "Gesture Key");
  ui::Binding<GesturesSettingsView::KeyChoice> keyChoice([model] { return model->gestureKeyChoice(); },
                                                         [model](GesturesSettingsView::KeyChoice c) { model->chooseGestureKey(c); });
  rows.push_back(ui::LabeledContent(
      labelWithBadge(keyLabel,
                     standardLocalize("settings.gestures.gestureKey.footer",
                                      "Hold this key to start a gesture anywhere in a window, not only over its title bar."),
                     HelpDemo::windowGestures),
      ui::View(SettingsFormPopup<GesturesSettingsView::KeyChoice>(keyLabel, keyChoice, model->gestureKeySections()))));

  ui::View header = ui::Text(standardLocalize("settings.gestures.triggers.header", "Triggers"));
  return settingsFormStyleUnscrolled(ui::Form({ui::Section(std::move(rows), std::move(header))}),
                           {DesignTokens::Sheet::contentSpacing, 24, 28, 24});
}

ui::View levelsHeader() {
  return ui::HStack({typeStyle(ui::Text(standardLocalize("Gesture Levels", "Gesture Levels")),
                               DesignTokens::Typography::sectionHeader, false, true),
                     ui::View(HelpBadge{standardLocalize("settings.gestures.levels.explainer",
                                                         "Each level holds its own set of gestures: hold the level's "
                                                         "additional key with the gesture key to use it."),
                                        BadgeSize::sectionHeader})},
                    ui::VerticalAlignment::center(), 6)
      .environment(helpDemo, std::optional<HelpDemo>(HelpDemo::gestureLevels))
      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))
      .frame(std::nullopt, 18)
      .padding(ui::Edges::horizontal, 24);
}

// The button shows just a symbol, so the label serves as both its tooltip and its accessibility
// name.
ui::View levelButton(const char* symbol, const std::string& label, bool enabled, std::function<void()> action) {
  return ui::Button(ui::Image::system(symbol), std::move(action))
      .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::regular, ControlButtonStyle::Role::secondary, true,
                                            std::nullopt, false))
      .help(label)
      .accessibilityLabel(label)
      .disabled(!enabled);
}

// The tabs come from the mirrored levels and their index is the level index, so the tab order must
// stay that of the levels.
ui::View levelsForm(const std::shared_ptr<Model>& model) {
  const auto& levels = model->gestureLevels().get().levels;
  const int selected = model->selectedLevel().get();
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < levels.size(); ++i) titles.push_back(gestureLevelName(static_cast<std::int64_t>(i)));
  ui::Binding<int> selection([model] { return model->selectedLevel().get(); }, [model](int i) { model->selectLevel(i); });

  std::vector<ui::View> row;
  row.push_back(ui::View(SegmentedTabs{titles, selection}).frame(280, DesignTokens::SettingsControl::height));
  row.push_back(ui::Spacer(0));
  // The first level has no additional key, so the label and pop-up exist from index 1 on.
  if (selected >= 1) {
    const std::string keyLabel = standardLocalize("Additional Key", "Additional Key");
    // A level with a key explains how to hold it; one without a key warns that it cannot be used
    // yet.
    ui::View badge = model->selectedLevelHasKey()
                         ? ui::View(HelpBadge{model->additionalKeyHint().value_or(std::string()), BadgeSize::rowLabel})
                         : ui::View(WarningBadge{WarningBadge::Content::verbatim(missingLevelKeysWarning(selected)),
                                                 BadgeSize::rowLabel});
    ui::Binding<GesturesSettingsView::KeyChoice> key([model] { return model->additionalKey(); },
                                                     [model](GesturesSettingsView::KeyChoice c) { model->chooseAdditionalKey(c); });
    row.push_back(ui::HStack({ui::HStack({ui::Text(keyLabel), std::move(badge)},
                                         ui::VerticalAlignment::center(), 6),
                              ui::View(SettingsFormPopup<GesturesSettingsView::KeyChoice>(keyLabel, key,
                                                                                          model->additionalKeyOptions()))},
                             ui::VerticalAlignment::center(), 12)
                      .fixedSize(true, false)
                      .transition(ui::Transition::opacity()));
  }
  row.push_back(ui::HStack({levelButton("plus", standardLocalize("settings.gestures.level.add", "Add Level"), model->canAddLevel(),
                                        [model] { model->addLevel(); }),
                            levelButton("minus", standardLocalize("settings.gestures.level.remove", "Remove Level"),
                                        model->canRemoveLevel(), [model] { model->removeHighestLevel(); })},
                           ui::VerticalAlignment::center(), 8));
  // The animated value is the comparison, not the index: going from level 0 to 1 fades the key
  // controls in, while going from 1 to 2 leaves the value true and does not animate the row.
  ui::View content = ui::HStack(std::move(row), ui::VerticalAlignment::center(), 24)
                         .containerValue(settingsFormRowIsSubtitled, true)
                         .animation(ui::Animation::easeOut(0.15), selected >= 1);
  return settingsFormStyleUnscrolled(ui::Form({ui::Section({std::move(content)})}), {6, 24, 16, 24});
}

// A level change slides the new grid in from the trailing edge and the old one out to the leading edge
// (the reverse going back), each fading; with reduce motion both only fade.
ui::Transition gridTransition(bool reduceMotion, bool forward) {
  if (reduceMotion) return ui::Transition::opacity();
  const ui::Edge in = forward ? ui::Edge::trailing : ui::Edge::leading;
  const ui::Edge out = forward ? ui::Edge::leading : ui::Edge::trailing;
  return ui::Transition::asymmetric(ui::Transition::move(in).combined(ui::Transition::opacity()),
                                    ui::Transition::move(out).combined(ui::Transition::opacity()));
}

// Reads gridLevel and not the selected level, so during a change it still shows the old level for
// one update.
ui::View mappingGrid(const std::shared_ptr<Model>& model, bool reduceMotion) {
  const int level = model->gridLevel().get();
  const auto eligible = Model::eligibleIDs();
  std::vector<ui::View> cards;
  for (GestureType gesture : model->shownGestures())
    cards.push_back(ui::View(GestureCard(model->cardDescriptor(gesture, eligible, level), gesture.localizedName(),
                                         GestureGlyphView{gesture, 20}, false, ActionViewConfiguration::standard(),
                                         model->mouseTooltip(gesture), GestureCautions::forGesture(gesture),
                                         [model, gesture] { model->openSelector(gesture); }, GestureCard::identifier(gesture)))
                        .id(ui::Identity(std::string(gesture.rawValue()))));
  ui::GridItem column = ui::GridItem::adaptive(180, 240);
  column.spacing = 12;
  // The level is the grid's identity, so another level counts as another grid and the transition
  // runs, where otherwise the cards would just change in place.
  return ui::LazyVGrid({column}, std::move(cards), ui::HorizontalAlignment::leading(), 12)
      .padding(ui::EdgeInsets{0, 24, 24, 24})
      .transition(gridTransition(reduceMotion, model->levelSlidesForward().get()))
      .id(ui::Identity(static_cast<int64_t>(level)));
}

}  // namespace

namespace {
// A weak reference, so that remembering the model does not keep it alive after the pane has gone.
std::weak_ptr<Model>& shown() {
  static std::weak_ptr<Model> model;
  return model;
}
}  // namespace

// Null when no pane has been shown or its model has been released.
std::shared_ptr<Model> GesturesSettingsView::shownModel() { return shown().lock(); }

// Gets the model from the context's state, notes it for shownModel and stacks the parts from top
// to bottom. snapshotStore is dereferenced without a test and must not be null.
ui::View GesturesSettingsView::body(ui::BodyContext& ctx) const {
  const LibrarySnapshotStore* store = snapshotStore;
  auto model = ctx.stateObject<Model>([store] { return std::make_shared<Model>(*store); });
  shown() = model;
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  std::vector<ui::View> content;
  content.push_back(triggersForm(model));
  content.push_back(ui::View(MouseGesturesGroup{triggerFlagBinding(*store, &TriggerSettings::triggerMouseGestureEnabled),
                                                model->gestureTriggerModifier().get(), model->triggerHotKeyEnabled().get()}));
  content.push_back(levelsHeader());
  content.push_back(levelsForm(model));
  content.push_back(mappingGrid(model, reduceMotion));
  const double duration = reduceMotion ? DesignTokens::Animation::reducedMotionDuration : 0.15;
  // The grid changes one update after the selection (gridLevel), and that change animates as well.
  const int selected = model->selectedLevel().get();
  const int shown = model->gridLevel().get();
  // Joins both levels into one number so that a change of either animates. Going from level 0 to 1
  // the value runs 0, 8, 9: first the selection changes, then onChange moves the grid after it.
  // Pairs stay distinct while the grid's level is below 8.
  return ui::View(SettingsScrollView{ui::VStack(std::move(content), ui::HorizontalAlignment::center(), 0)
                                         .animation(ui::Animation::easeOut(duration), selected * 8 + shown)
                                         .onChange(selected, std::function<void()>([model] { model->showSelectedLevel(); }))});
}

}  // namespace quillmere
