// The Gestures pane: whether trackpad and mouse gestures are on, how a gesture's action is presented,
// the gesture key, the gesture levels (up to four, each further level with its own additional key) and,
// for the selected level, the action of each gesture in the mapping grid.
//
// GesturesSettingsView::Model is the pane's state: local copies of the gesture key, the levels and the
// bindings, which follow every publication of the store (sync, an import, another window) without
// writing anything back; the pane writes only when the user chooses. Every write goes through the
// library's operations with the shared write feedback; a refused write re-reads the copies. Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/actions/SelectorGrid.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/ui/SettingsFormPopup.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/vocabulary/UUID.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Subscription.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

inline constexpr const char* gestureDefaultOptionID = "__gesture_default__";
inline constexpr const char* gestureDisabledOptionID = "__gesture_disabled__";

// "Level %d" of index + 1.
std::string gestureLevelName(std::int64_t index);
// The modifier's localised name ("Option") and its pop-up title (glyph, space, name).
std::string modifierKeyName(GestureTriggerModifier modifier);
std::string modifierPopupTitle(GestureTriggerModifier modifier);
// The additional-key hint of a level; none for level 0 or without the level's key glyph.
std::optional<std::string> additionalKeyHint(std::int64_t level, const std::optional<std::string>& gestureKeyGlyph,
                                             const std::optional<std::string>& levelKeyGlyph);
std::string missingLevelKeysWarning(std::int64_t level);
// Puts the id first in "recentGestureActionIDs", without repeats, at most five.
void rememberRecentGestureAction(const std::string& actionID);

struct GesturesSettingsView {
  using Mappings = LibraryRuntimeSnapshot::GestureMappings;
  using KeyChoice = std::optional<GestureTriggerModifier::Value>;

  class Model {
   public:
    explicit Model(const LibrarySnapshotStore& store);

    const LibrarySnapshotStore& store() const { return *store_; }

    // Local copies, following the store.
    const platform::Observable<bool>& triggerHotKeyEnabled() const { return triggerHotKeyEnabled_; }
    const platform::Observable<Mappings>& gestureMappings() const { return gestureMappings_; }
    const platform::Observable<GestureLevels>& gestureLevels() const { return gestureLevels_; }
    const platform::Observable<GestureTriggerModifier::Value>& gestureTriggerModifier() const { return gestureTriggerModifier_; }
    const platform::Observable<int>& selectedLevel() const { return selectedLevel_; }
    const platform::Observable<bool>& levelSlidesForward() const { return levelSlidesForward_; }
    // The level whose grid is on show. It takes selectedLevel one update after it changes, so that the
    // leaving grid has been given the new slide direction before it goes.
    const platform::Observable<int>& gridLevel() const { return gridLevel_; }
    void showSelectedLevel();

    // The gesture-key pop-up: the modifier while a key is set, else none; choosing writes both values.
    KeyChoice gestureKeyChoice() const;
    void chooseGestureKey(KeyChoice choice);
    std::vector<std::vector<SettingsFormPopupOption<KeyChoice>>> gestureKeySections() const;
    SettingsFormPopupOption<KeyChoice> gestureKeyOption(GestureTriggerModifier modifier) const;
    std::optional<std::string> gestureKeyGlyph() const;
    void writeTriggerSettings();

    // Levels.
    void selectLevel(int index);
    // selectedLevel when it names a level, else 0.
    int levelUsed() const;
    bool canAddLevel() const;
    bool canRemoveLevel() const;
    void addLevel();
    void removeHighestLevel();
    bool selectedLevelHasKey() const;
    std::optional<std::string> additionalKeyHint() const;
    int boundGestureCount(int level) const;
    KeyChoice additionalKey() const;
    std::vector<SettingsFormPopupOption<KeyChoice>> additionalKeyOptions() const;
    void chooseAdditionalKey(KeyChoice choice);
    void writeGestureLevels(const GestureLevels& levels);

    // The grid.
    std::vector<GestureType> shownGestures() const;
    static std::unordered_set<std::string> eligibleIDs();
    std::string selectionID(GestureType gesture, const std::unordered_set<std::string>& eligibleIDs) const;
    std::optional<ActionViewDescriptor> cardDescriptor(GestureType gesture, const std::unordered_set<std::string>& eligibleIDs) const;
    // As above at a given level (clamped to the levels as the level used is).
    std::string selectionID(GestureType gesture, const std::unordered_set<std::string>& eligibleIDs, int level) const;
    std::optional<ActionViewDescriptor> cardDescriptor(GestureType gesture, const std::unordered_set<std::string>& eligibleIDs,
                                                       int level) const;
    std::optional<std::string> mouseTooltip(GestureType gesture) const;
    SelectorGridSection bindingSection(GestureType gesture) const;
    // The selector's configuration for the gesture, kept as the pane's open request until dismissed.
    SelectorGridConfiguration selectorConfiguration(GestureType gesture);
    void openSelector(GestureType gesture);
    const std::optional<SelectorGridConfiguration>& selectorRequest() const { return selectorRequest_; }
    const platform::Observable<std::optional<UUID>>& selectorRequestID() const { return selectorRequestID_; }
    void dismissSelector();
    void select(const std::string& optionID, GestureType gesture);
    static void writeBindings(const std::map<std::string, ActionID>& bindings, GestureType gesture);

   private:
    void followStore();
    void takeLevels(const GestureLevels& levels);
    void rereadTriggerSettings();
    int levelIndex(int level) const;

    const LibrarySnapshotStore* store_;
    platform::Observable<bool> triggerHotKeyEnabled_{true};
    platform::Observable<Mappings> gestureMappings_{{}};
    platform::Observable<GestureLevels> gestureLevels_{{}};
    platform::Observable<GestureTriggerModifier::Value> gestureTriggerModifier_{GestureTriggerModifier::option};
    platform::Observable<int> selectedLevel_{0};
    platform::Observable<bool> levelSlidesForward_{true};
    platform::Observable<int> gridLevel_{0};
    std::optional<SelectorGridConfiguration> selectorRequest_;
    platform::Observable<std::optional<UUID>> selectorRequestID_{std::nullopt};
    std::vector<platform::Subscription> subscriptions_;
    // The selector's choice handler holds this weakly: the sheet may close after the pane.
    std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
  };

  // The pane reads the store of the current library; the model is made once per shown pane.
  const LibrarySnapshotStore* snapshotStore{nullptr};

  // The model of the pane on screen, if one is: the scripts choose in its grid as a click would.
  static std::shared_ptr<Model> shownModel();

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const GesturesSettingsView&, const GesturesSettingsView&) = default;
};

}  // namespace quillmere
