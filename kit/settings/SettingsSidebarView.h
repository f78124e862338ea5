// The settings window's left column: the visible panes as rows, selectable by pointer and by the arrow
// keys, under a strip that drags the window and above the application version. A selection shows at once
// and is stored ("selectedSettingsPrimaryTab") one main-loop turn later; a newer selection made before
// that turn supersedes it, so only the last of a quick run of selections is written.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/settings/SettingsPane.h"
#include "kit/ui/SidebarGlyph.h"
#include "platform/runloop/Observable.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform {
class MainLoop;
}

// The sidebar's not-yet-stored selection. Main thread.
class SidebarSelectionState {
 public:
  using WorkItem = std::function<void()>;
  using Deferral = std::function<void(WorkItem)>;

  // `deferCommit` runs a work item later (the sidebar's: on the next turn of the main loop); fixed for
  // the state's life.
  explicit SidebarSelectionState(Deferral deferCommit) : deferCommit_(std::move(deferCommit)) {}
  // Posts to `loop` (none: the installed platform's main loop; with neither the item runs at once).
  static Deferral mainLoopDeferral(platform::MainLoop* loop = nullptr);

  // The id of a pane the user selected whose selection is not stored yet; observers hear only changes.
  platform::Observable<std::optional<std::string>> highlighted;

  void deferCommit(WorkItem item) const { deferCommit_(std::move(item)); }
  // Stores `id` with `write` and clears the highlight, but only while `id` is still the highlight: an
  // older selection's work item finds a newer highlight and writes nothing.
  void commit(const std::string& id, const std::function<void(const std::string&)>& write);

 private:
  Deferral deferCommit_;
};

// The version line at the column's foot.
struct SettingsSidebarVersion {
  std::string version;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SettingsSidebarVersion&, const SettingsSidebarVersion&) = default;
};

// One row's look and pointer handling: selected on mouse-down, once per press.
struct SidebarItemRow {
  // The side of a row's icon, in points.
  static constexpr double kRowIconSide = 18;
  std::string title;  // localisation key
  SidebarIcon icon;
  platform::ui::Color tint;
  bool isSelected{false};
  bool showsFocusRing{false};
  platform::ui::Action action;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SidebarItemRow&, const SidebarItemRow&) = default;
};

// Maps a pane to its row.
struct SidebarRow {
  SettingsPane tab;
  bool isSelected{false};
  bool showsFocusRing{false};
  platform::ui::Action action;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};

struct SettingsSidebarView {
  static constexpr double dragStripHeight = 64;

  // The handles of one sidebar's state, as its body made them.
  struct Handles {
    platform::ui::AppStorage<std::string> selectedPrimaryTabRawValue;
    platform::ui::FocusState<bool> isFocused;
    platform::ui::State<bool> isKeyboardNavigating;
    std::shared_ptr<SidebarSelectionState> selection;
  };

  // The pane shown as selected: the highlight when there is one, else the stored selection, resolved
  // over the visible panes.
  static SettingsPane selectedPane(const Handles& handles);
  // A row's action.
  static void select(const Handles& handles, const SettingsPane& pane);
  // Arrow keys: all turn keyboard navigation on; up and down move within the list without wrapping.
  static void moveSelection(const Handles& handles, platform::ui::MoveDirection direction);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SettingsSidebarView&, const SettingsSidebarView&) = default;
};

}  // namespace quillmere
