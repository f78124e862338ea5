// WorkspaceOnScreenEditorModel: the observable model behind the on-screen workspace editor, one while the
// editor is open, shared by its panels. It holds the edited workspace and the displays it is shown on,
// the live windows and applications the picker offers, the pointer gesture in progress and its draft, the
// keyboard edit not yet written, the picker's state, the status line and every edit written in this
// session. Each change is written to the library at once through the store; Escape (cancel()) writes
// back the inverse of every edit, newest first.
//
//   auto model = WorkspaceOnScreenEditorModel::make(inputs);
//   model->press(point, false); model->drag(to, true); model->release();   // writes the slot's frame
//
// Observed fields notify only when the new value differs (pickerQuery's setter always resets the
// highlight). Timers: the keyboard edit's 0.8 s commit sleeps on the model's loop (its clock's uptime,
// the run loop's monotonic time); `now` reads the same clock. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorGeometry.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorStore.h"
#include "kit/workspaces/WorkspaceSlotEdits.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class WorkspaceOnScreenEditorModel : public std::enable_shared_from_this<WorkspaceOnScreenEditorModel> {
 public:
  using G = WorkspaceOnScreenEditorGeometry;
  using Rect = platform::Rect;
  using Point = platform::Point;

  // The pointer gesture; only the fields of its kind are set (the others keep their defaults).
  struct Interaction {
    enum class Kind : std::uint8_t { pressedEmpty, drawing, pressedBlock, moving, resizing, pressedRemoveButton, idle };
    Kind kind{Kind::idle};
    UUID slotID;
    Point start;
    std::int64_t display{0};
    Point grab;  // fractions of the block's width and height
    G::Handle handle{G::Handle::topLeft};
    Rect original;

    static Interaction idle() { return {}; }
    static Interaction pressedEmpty(Point start, std::int64_t display);
    static Interaction drawing(Point start, std::int64_t display);
    static Interaction pressedBlock(const UUID& slotID, Point start, std::int64_t display, Point grab);
    static Interaction moving(const UUID& slotID, std::int64_t display, Point grab);
    static Interaction resizing(const UUID& slotID, G::Handle handle, std::int64_t display, const Rect& original);
    static Interaction pressedRemoveButton(const UUID& slotID);
    // The slot being moved or resized.
    std::optional<UUID> activeSlot() const;
    friend bool operator==(const Interaction&, const Interaction&) = default;
  };

  struct Draft {
    Rect rect;
    std::int64_t display{0};  // index into displays
    G::Guides guides;
    Point pointer;  // the pointer as it was, not clamped
    bool isTooSmall{false};
    friend bool operator==(const Draft&, const Draft&) = default;
  };

  struct PendingSelection {
    Rect rect;
    std::int64_t display{0};
    friend bool operator==(const PendingSelection&, const PendingSelection&) = default;
  };

  struct KeyboardEdit {
    UUID slotID;
    std::int64_t display{0};
    G::ArrowKey arrow{G::ArrowKey::left};
    bool isResize{false};
    Rect rect;
    platform::Duration lastPress{0};  // the loop clock's uptime
    std::int64_t serial{0};           // names the commit task that may write it
    friend bool operator==(const KeyboardEdit&, const KeyboardEdit&) = default;
  };

  struct PickerRow {
    enum class Kind : std::uint8_t { window, app, otherApp };
    Kind kind{Kind::otherApp};
    WorkspaceWindowSnapshot window;
    G::PickerApp app;

    static PickerRow forWindow(WorkspaceWindowSnapshot w) { return {Kind::window, std::move(w), {}}; }
    static PickerRow forApp(G::PickerApp a) { return {Kind::app, {}, std::move(a)}; }
    static PickerRow otherApp() { return {}; }
    friend bool operator==(const PickerRow& a, const PickerRow& b) {
      if (a.kind != b.kind) return false;
      if (a.kind == Kind::window) return a.window == b.window;
      if (a.kind == Kind::app) return a.app == b.app;
      return true;
    }
  };

  struct KeyCommand {
    enum class Kind : std::uint8_t { cycle, arrow, cancel, done, remove, add, undo };
    Kind kind{Kind::done};
    bool backward{false};  // cycle
    G::ArrowKey arrow{G::ArrowKey::left};
    bool shift{false};
    bool option{false};

    static KeyCommand cycle(bool backward) { return {Kind::cycle, backward, G::ArrowKey::left, false, false}; }
    static KeyCommand arrowKey(G::ArrowKey key, bool shift, bool option) { return {Kind::arrow, false, key, shift, option}; }
    static KeyCommand of(Kind kind) { return {kind, false, G::ArrowKey::left, false, false}; }
    friend bool operator==(const KeyCommand&, const KeyCommand&) = default;
  };

  struct DisplayDesktopState {
    enum class Kind : std::uint8_t { unknown, fullScreenSpace, desktop };
    Kind kind{Kind::unknown};
    std::optional<WorkspaceDesktop> desktop;
    // The desktop of `desktop`; none for unknown and a full-screen space.
    std::optional<WorkspaceDesktop> placementDesktop() const { return kind == Kind::desktop ? desktop : std::nullopt; }
    friend bool operator==(const DisplayDesktopState&, const DisplayDesktopState&) = default;
  };

  struct BlockCommand {
    enum class Kind : std::uint8_t { select, move, resize, remove };
    Kind kind{Kind::select};
    G::ArrowKey arrow{G::ArrowKey::left};
    static BlockCommand of(Kind kind, G::ArrowKey arrow = G::ArrowKey::left) { return {kind, arrow}; }
    friend bool operator==(const BlockCommand&, const BlockCommand&) = default;
  };

  struct SessionRemoval {
    WorkspaceSlotEditRecord edit;
    std::shared_ptr<DeletionRestore> restore;
  };

  using Localize = std::function<std::string(const std::string& key, const std::string& englishDefault)>;
  using WindowLoader = std::function<platform::Task<std::vector<WorkspaceWindowSnapshot>>()>;
  // Shows the undo offer of a removed block; the restore answers whether it wrote.
  using RemovedOffer = std::function<std::shared_ptr<DeletionRestore>(const std::string& title, std::uint32_t displayID,
                                                                      std::function<bool()> restore)>;

  // What the controller gives a new model.
  struct Inputs {
    std::string workspaceID;
    std::vector<G::Display> displays;
    std::vector<WorkspaceScreenSnapshot> screens;
    std::vector<WorkspaceWindowSnapshot> liveWindows;
    std::vector<G::PickerApp> runningApps;
    std::int64_t toolbarDisplay{0};
    std::string workspaceName;
    WorkspaceContent content;
    std::shared_ptr<WorkspaceOnScreenEditorStore> store;
    Localize localize;                // default: the platform's localizer
    std::function<platform::Duration()> now;  // default: the loop clock's uptime
    WindowLoader loadLiveWindows;     // none: the picker offers liveWindows as they are
    std::function<std::optional<WorkspaceSpacesLayout>()> readSpaces;  // default: the desktop service's layout now
    WorkspacePlacementLayouts placementLayouts;
    platform::MainLoop* loop{nullptr};  // default: the platform's main loop
  };

  // Merge window and commit delay of keyboard edits, in seconds.
  static constexpr double keyboardCommitDelay = 0.8;
  static constexpr double dragThreshold = 4;
  static constexpr double minimumWidth = 120;
  static constexpr double minimumHeight = 80;

  static std::shared_ptr<WorkspaceOnScreenEditorModel> make(Inputs inputs);
  ~WorkspaceOnScreenEditorModel();
  WorkspaceOnScreenEditorModel(const WorkspaceOnScreenEditorModel&) = delete;
  WorkspaceOnScreenEditorModel& operator=(const WorkspaceOnScreenEditorModel&) = delete;

  // ---- Constant inputs
  const std::string workspaceID;
  const std::vector<G::Display> displays;
  const std::vector<WorkspaceScreenSnapshot> screens;
  const std::vector<G::PickerApp> runningApps;
  const std::int64_t toolbarDisplay;
  const std::shared_ptr<WorkspaceOnScreenEditorStore> store;
  const WorkspacePlacementLayouts placementLayouts;

  // ---- Observed state
  platform::Observable<std::vector<WorkspaceWindowSnapshot>> liveWindows;
  platform::Observable<std::string> workspaceName;
  platform::Observable<WorkspaceContent> content;
  platform::Observable<Interaction> interaction;
  platform::Observable<std::optional<Draft>> draft;
  platform::Observable<std::optional<Draft>> refusedSelection;
  platform::Observable<std::optional<PendingSelection>> pendingSelection;
  platform::Observable<bool> isChoosingOtherApp{false};
  platform::Observable<std::optional<UUID>> selectedSlotID;
  platform::Observable<std::optional<KeyboardEdit>> keyboardEdit;
  platform::Observable<std::optional<std::string>> status;
  platform::Observable<std::optional<std::string>> statusSymbol;
  platform::Observable<std::int64_t> statusSerial{0};
  platform::Observable<std::vector<UUID>> addedSlotIDs;
  platform::Observable<std::vector<WorkspaceSlotEditRecord>> sessionRecords;
  platform::Observable<bool> isAppActive{true};
  platform::Observable<std::optional<WorkspaceSpacesLayout>> spaces;

  const std::string& pickerQuery() const { return pickerQuery_.get(); }
  // Always puts the highlight back on the first row.
  void setPickerQuery(std::string query);
  std::int64_t pickerHighlight() const { return pickerHighlight_.get(); }

  // ---- Set by the controller
  std::function<void()> onDone;
  std::function<void()> onChooseOtherApp;
  std::function<void(std::int64_t display)> onPickerOpened;
  RemovedOffer onRemoved;
  std::function<bool()> onUndo;

  // Plain state.
  const std::vector<SessionRemoval>& sessionRemovals() const { return sessionRemovals_; }
  // Set by a cancel() whose revert was not written (the library refused it, or the workspace is gone):
  // the controller reports it after the close.
  bool revertFailed() const { return revertFailed_; }
  std::string localized(const std::string& key, const std::string& englishDefault) const { return localize_(key, englishDefault); }
  std::optional<WorkspaceSpacesLayout> readSpaces() const { return readSpaces_(); }

  // ---- Loading and derived values
  void reload();
  std::vector<G::Block> storedBlocks(std::int64_t display) const;
  std::vector<G::Block> blocks(std::int64_t display) const;
  // The moved or resized block first, at its draft, on the display of the draft only.
  std::vector<G::Block> visibleBlocks(std::int64_t display) const;
  std::optional<std::pair<std::int64_t, G::Block>> block(const UUID& slotID) const;
  bool showsDraftSelection() const;
  std::string appName(const UUID& slotID) const;
  DisplayDesktopState currentDesktop(std::int64_t display) const;
  std::int64_t otherDesktopSlotCount() const;
  std::optional<std::string> otherDesktopsText() const;
  // "1 more window on another desktop or in full screen", "3 more windows on other desktops or in full screen".
  static std::string otherDesktopsText(std::int64_t count);
  std::pair<std::vector<G::SnapLine>, std::vector<G::SnapLine>> snapLines(std::int64_t display, const std::optional<UUID>& excluding) const;
  void record(const std::optional<WorkspaceSlotEditRecord>& record);
  void commitKeyboardEdit(std::optional<std::int64_t> serial);
  void closePicker();

  // ---- Pointer
  void press(Point point, bool optionDown);
  void drag(Point point, bool snaps);
  void release();

  // ---- Keys and new blocks
  bool handleKey(const KeyCommand& command);
  void addBlock(std::optional<std::int64_t> display);

  // ---- Removal and revert
  void remove(const UUID& slotID);
  // Writes the inverse of one removal; answers whether it was written (a failed one stays in the session
  // for Escape and keeps its offer entry).
  bool restoreRemoval(const WorkspaceSlotEditRecord& record);
  void cancel();
  void dismissRefusedSelection(const std::optional<Draft>& expected);

  // ---- Picker and status
  void openPicker(const PendingSelection& selection);
  std::vector<PickerRow> pickerRows() const;
  void presentPicker(const PendingSelection& selection);
  void moveHighlight(std::int64_t by);
  void chooseHighlighted();
  void choose(const PickerRow& row);
  void add(const WorkspaceSlotSource& chosen);
  void showStatus(const std::string& text, std::optional<std::string> symbol);

  // ---- Keyboard editing
  bool nudge(const UUID& slotID, G::ArrowKey arrow, bool isResize, bool fine);
  void perform(const BlockCommand& command, const UUID& slotID);
  void cycleSelection(bool backward);

 private:
  explicit WorkspaceOnScreenEditorModel(Inputs inputs);
  void dragDrawing(const Interaction& drawing, Point point, bool snaps);
  void dragMoving(const Interaction& moving, Point point, bool snaps);
  void dragResizing(const Interaction& resizing, Point point, bool snaps);
  void placeAndRecord(const UUID& slotID, const Rect& rect, std::int64_t display, bool movesDisplay);
  std::optional<std::int64_t> displayUnder(Point point) const;
  bool isFullScreen(std::int64_t display) const;
  bool isDisplay(std::int64_t display) const { return display >= 0 && static_cast<std::size_t>(display) < displays.size(); }

  platform::Observable<std::string> pickerQuery_;
  platform::Observable<std::int64_t> pickerHighlight_{0};
  Localize localize_;
  std::function<platform::Duration()> now_;
  WindowLoader loadLiveWindows_;
  std::function<std::optional<WorkspaceSpacesLayout>()> readSpaces_;
  platform::MainLoop* loop_{nullptr};
  platform::TaskHandle pickerLoad_;
  std::vector<SessionRemoval> sessionRemovals_;
  std::optional<Point> lastPointer_;
  bool revertFailed_{false};
  std::int64_t lastSerial_{0};  // the newest keyboard press's serial
};

}  // namespace quillmere
