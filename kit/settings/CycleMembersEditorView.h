// The cycle editor sheet: one cycle's name (a field for a custom cycle in edit mode), a preview of the
// selected step with a control bar to step through or play the cycle, the step column (add, select,
// replace, remove, reorder by dragging), and Delete Cycle and Done. Built-in cycles open in preview mode:
// no editing, no deletion.
//
// CycleMembersEditorView::Editor is the sheet's state, shared by the canvas and the step column: the
// selection, playback (one advance every 0.9 s on the main loop's clock while playing), the dragged row
// and the open selector. It follows the library's change notifications, clamps the selection when steps
// go, and clears a drag whose row a reload took away. Main thread.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/actions/SelectorGrid.h"
#include "kit/settings/CycleMembersEditorViewModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

// "%d/%d": the position of a step among the cycle's steps.
std::string cycleStepStatus(int position, int count);
// from + translation / pitch rounded half away from zero, clamped to the steps; `from` with no steps or a
// pitch that is not positive.
int cycleStepTargetIndex(int count, int from, double translation, double pitch);

struct CycleMembersEditorView {
  enum class Mode { edit, preview };

  static constexpr double width = 720;
  static constexpr double height = 480;
  static constexpr double headerHeight = 24;
  static constexpr double contentHeight = 348;
  static constexpr double rowControlsWidth = 44;
  static constexpr double rowHeight = 48;
  static constexpr double rowPitch = 52;
  static constexpr int maximumSteps = 20;
  static constexpr double playbackInterval = 0.9;
  static double stepColumnWidth(Mode mode) { return mode == Mode::edit ? 116 + rowControlsWidth : 104; }
  static double canvasWidth(Mode mode) { return 652 - stepColumnWidth(mode); }
  // The window's rectangle on the stage, in fractions of the display: a layout placement's rectangle, else
  // the default window (0.25, 0.15, 0.5, 0.7).
  static platform::Rect stageWindowRect(const Action& action);

  class Editor : public std::enable_shared_from_this<Editor> {
   public:
    struct DragContext {
      int count{0};
      int from{0};
      double pitch{rowPitch};
    };

    Editor(ActionID cycleActionID, Mode mode);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Starts following the library's notifications (after the shared pointer exists).
    void start();

    Mode mode() const { return mode_; }
    CycleMembersEditorViewModel& viewModel() { return model_; }
    const CycleMembersEditorViewModel& viewModel() const { return model_; }
    const platform::Observable<int>& selectedIndex() const { return selectedIndex_; }
    const platform::Observable<bool>& isPlaying() const { return isPlaying_; }
    const platform::Observable<std::string>& editingName() const { return editingName_; }
    const platform::Observable<std::optional<UUID>>& draggedRowID() const { return draggedRowID_; }
    const platform::Observable<double>& dragTranslation() const { return dragTranslation_; }
    const std::optional<SelectorGridConfiguration>& selectorRequest() const { return selectorRequest_; }
    const platform::Observable<std::optional<UUID>>& selectorRequestID() const { return selectorRequestID_; }

    int clampedSelectedIndex() const;
    // Whether the step at `index` is the selected one, as a value of its own: a change of selection
    // notifies the two rows it concerns. Null past the most steps a cycle holds.
    const platform::Observable<bool>* isRowSelected(int index) const;
    void setEditingName(std::string name) { editingName_.set(std::move(name)); }
    void setPlaying(bool playing);

    // The selector.
    void presentSelector(int index, bool adding);
    std::vector<SelectorGridSection> selectorSections(const std::unordered_set<ActionID>& prioritizing) const;
    void applySelection(const std::string& actionID, int index, bool adding);
    void dismissSelector();

    // Name, Done and Delete Cycle. `dismiss` closes the sheet.
    void commitName();
    void finishEditing(const std::function<void()>& dismiss);
    void deleteCycle(const std::function<void()>& dismiss);

    // The canvas and the step column.
    void step(int delta);
    // One advance of playback, from the selected step, wrapping; false once playback should end.
    bool advancePlayback();
    void select(int index);
    void moveStep(int from, int to);
    void dragChanged(const UUID& rowID, double translation);
    void dragEnded(const UUID& rowID, double translation);
    std::optional<DragContext> dragContext() const;
    void finishDrag();
    // The offset of a row that is not dragged while another is.
    double rowOffset(int index) const;
    // The appearance's reorder spring, or none with reduce motion: the rows making room and the dropped
    // row settling move with it. The step column sets it from its environment.
    const std::optional<platform::ui::Animation>& reorderAnimation() const { return reorderAnimation_; }
    void setReorderAnimation(std::optional<platform::ui::Animation> animation) { reorderAnimation_ = std::move(animation); }

   private:
    void membersChanged();
    void syncName();
    void restartPlayback();
    void syncRowSelection();

    ActionID cycleActionID_;
    Mode mode_;
    CycleMembersEditorViewModel model_;
    platform::Observable<int> selectedIndex_{0};
    platform::Observable<bool> isPlaying_{false};
    std::array<platform::Observable<bool>, maximumSteps> rowSelected_{};
    platform::Observable<std::string> editingName_{std::string()};
    platform::Observable<std::optional<UUID>> draggedRowID_{std::nullopt};
    platform::Observable<double> dragTranslation_{0};
    std::optional<SelectorGridConfiguration> selectorRequest_;
    platform::Observable<std::optional<UUID>> selectorRequestID_{std::nullopt};
    std::vector<platform::Subscription> subscriptions_;
    std::vector<platform::ObserverToken> observers_;
    platform::ScopedTask playback_;
    std::optional<platform::ui::Animation> reorderAnimation_;
  };

  ActionID cycleActionID;
  Mode mode{Mode::edit};
  // Closes the sheet (the presenter's dismissal).
  std::function<void()> dismiss;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// A cycle editor asked for by id and mode; the presenter shows the sheet while it holds one.
struct CycleMembersEditorRequest {
  ActionID id;
  CycleMembersEditorView::Mode mode{CycleMembersEditorView::Mode::edit};
  friend bool operator==(const CycleMembersEditorRequest&, const CycleMembersEditorRequest&) = default;
};

// The cycle editor on the settings window: the settings detail column shows the sheet while a request is
// held, and closing the sheet drops it. The Actions pane's cards and its new-cycle command present it.
struct CycleEditorPresentation {
  static const platform::Observable<std::optional<CycleMembersEditorRequest>>& request();
  static void present(CycleMembersEditorRequest request);
  static void dismiss();
  // The sheet of a request, keyed on its cycle.
  static platform::ui::View sheet();
};

}  // namespace quillmere
