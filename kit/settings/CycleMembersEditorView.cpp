/*
 * Runs the editor sheet for the steps of a cycle, from the request that opens it to the last
 * write. One Editor, shared by the views here, keeps the selection, playback, name draft and drag
 * state around a model of the members; the views read those values and send presses and gestures
 * back to it. Library changes reload the model, and observers then bring the selection and any
 * drag back in line. Editor::start has to follow construction, because the observers need the
 * shared pointer. Stepping, picking a row, reordering and closing with the sheet's buttons stop
 * playback.
 */
#include "kit/settings/CycleMembersEditorView.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/Logger.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/help/CycleDemo.h"
#include "kit/help/HelpDemoStage.h"
#include "kit/ui/ActionView.h"
#include "kit/ui/AddActionTile.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/IconButtonStyle.h"
#include "kit/ui/IconControls.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Transaction.h"
#include "core/appearance/AppearanceEnvironment.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using Editor = CycleMembersEditorView::Editor;

// `position` counts from 1, so callers add one to their index: index 1 of three steps is passed as
// 2 and reads "2/3".
std::string cycleStepStatus(int position, int count) {
  return appshell::localizedFormat("settings.cycle.editor.stepStatus", "%d/%d", "Cycle editor step position, e.g. 1/3",
                                   {std::int64_t{position}, std::int64_t{count}});
}

// The result is in fractions of the screen, from 0 to 1. An action without a descriptor, whose
// preview is not a layout, or whose layout has neither a preset nor a custom layout, gets the
// centred default: 0.25 is left free on both sides and 0.15 above and below.
platform::Rect CycleMembersEditorView::stageWindowRect(const Action& action) {
  if (auto descriptor = ActionViewDescriptor::make(action))
    if (const auto* layout = descriptor->content.get<LayoutPreviewContent>())
      if (layout->preset() || layout->customLayout()) {
        const NormalizedRect r = layout->unitRect();
        return platform::Rect{r.x, r.y, r.width, r.height};
      }
  return platform::Rect{0.25, 0.15, 0.5, 0.7};
}

// Finds the slot a dragged row would drop into, by rounding the distance to whole rows. With four
// rows, a pitch of 50 and a drag of 70 from row 1, 70 / 50 = 1.4 rounds to 1, which gives row 2; a
// drag of -200 gives 1 - 4 = -3, held at 0. An exact half rounds away from the start.
int cycleStepTargetIndex(int count, int from, double translation, double pitch) {
  // Without rows the clamp below would have an upper bound under its lower one, which std::clamp
  // does not allow, and a pitch of zero would divide by zero.
  if (count <= 0 || pitch <= 0) return from;
  const int target = from + static_cast<int>(std::round(translation / pitch));
  return std::clamp(target, 0, count - 1);
}

namespace {

// The playback loop: one advance each interval while the editor lives and the task is not cancelled.
platform::Task<void> playCycle(std::weak_ptr<Editor> weak, platform::MainLoop* loop) {
  for (;;) {
    // The wait comes before the advance, so the step selected when playback starts stays for a
    // full interval.
    const bool slept = co_await platform::sleep(*loop, platform::seconds(CycleMembersEditorView::playbackInterval));
    if (!slept) co_return;
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return;
    // The editor is locked after the wait and released at the end of the turn, so the sleeping
    // loop does not keep a closed editor alive.
    auto editor = weak.lock();
    if (!editor) co_return;
    if (!editor->advancePlayback()) co_return;
  }
}

}  // namespace

// The parameter is copied into cycleActionID_ and then moved into model_. Members are initialised
// in the order of their declaration, so cycleActionID_ has to be declared before model_, or it
// would copy a moved-from id. No observer can be attached here: weak_from_this() stays empty until
// a shared_ptr owns the editor.
Editor::Editor(ActionID cycleActionID, Mode mode) : cycleActionID_(cycleActionID), mode_(mode), model_(std::move(cycleActionID)) {
  editingName_.set(model_.cycleName().peek());
  syncRowSelection();
}

Editor::~Editor() = default;

// Call it once, on an editor already held by a shared_ptr; a second call would add a second set of
// observers. The callbacks hold weak pointers because the editor owns the subscriptions, and a
// strong one would form a cycle that keeps it alive.
void Editor::start() {
  std::weak_ptr<Editor> weak = weak_from_this();
  subscriptions_.push_back(model_.members().observe([weak](const std::vector<Action>&) {
    if (auto self = weak.lock()) self->membersChanged();
  }));
  // The row ids are watched as well as the members, because membersChanged() checks a running drag
  // against the ids and the selection against the count.
  subscriptions_.push_back(model_.rowIDs().observe([weak](const std::vector<UUID>&) {
    if (auto self = weak.lock()) self->membersChanged();
  }));
  subscriptions_.push_back(selectedIndex_.observe([weak](int) {
    if (auto self = weak.lock()) self->syncRowSelection();
  }));
  subscriptions_.push_back(model_.cycleName().observe([weak](const std::string&) {
    if (auto self = weak.lock()) self->syncName();
  }));
  // Without an installed platform or its notification centre the editor still works, but does not
  // reload when the library or the action catalog changes.
  if (platform::Platform::installed() && platform::Platform::current().notifications) {
    auto& center = *platform::Platform::current().notifications;
    for (const char* name : {kLibrarySnapshotDidChangeNotification, ActionCatalog::didChangeNotification.data()})
      observers_.push_back(center.addObserver(name, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->model_.reload();
      }));
  }
}

// Turns the stored index, which may lie past the end, into one that fits the current members: a
// stored 5 with three steps reads as 2. An empty list also gives 0, so a caller has to check the
// count before it indexes with the result.
int Editor::clampedSelectedIndex() const {
  const int count = static_cast<int>(model_.members().get().size());
  if (count == 0) return 0;
  return std::clamp(selectedIndex_.get(), 0, count - 1);
}

// A null result means that no flag exists for the index; isSelected() in the views then compares
// against the selected index itself.
const platform::Observable<bool>* Editor::isRowSelected(int index) const {
  if (index < 0 || index >= maximumSteps) return nullptr;
  return &rowSelected_[static_cast<std::size_t>(index)];
}

// Splits the one selected index into a flag per row, so that a row can follow its own flag. All
// maximumSteps flags are written, also those past the current count, so a removed row leaves no
// flag set. An empty list uses -1, which matches no row.
void Editor::syncRowSelection() {
  const int count = static_cast<int>(model_.members().peek().size());
  const int selected = count == 0 ? -1 : std::clamp(selectedIndex_.peek(), 0, count - 1);
  for (int i = 0; i < maximumSteps; ++i) rowSelected_[static_cast<std::size_t>(i)].set(i == selected);
}

void Editor::setPlaying(bool playing) {
  // set() tells whether the value changed. Asking for the state already in force leaves the
  // running task alone, so its interval does not start over.
  if (!isPlaying_.set(playing)) return;
  restartPlayback();
}

void Editor::restartPlayback() {
  // The old task is dropped before the checks below, because pausing comes through here too and
  // returns on the next line. With fewer than two steps there is nothing to play, so no task is
  // spawned.
  playback_ = platform::ScopedTask();
  if (!isPlaying_.peek() || model_.members().peek().size() < 2) return;
  if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return;
  platform::MainLoop* loop = platform::Platform::current().mainLoop;
  playback_ = platform::spawn(*loop, playCycle(weak_from_this(), loop));
}

// Brings what depends on the list back in line after the members or the row ids change. The row
// flags are renewed first even if the selected index stays the same, since a changed count can
// move the clamped selection.
void Editor::membersChanged() {
  syncRowSelection();
  const int count = static_cast<int>(model_.members().peek().size());
  const int selected = selectedIndex_.peek();
  // When the third of three steps is removed, the index 2 becomes 1. An empty or single-step list
  // goes to 0 on the next line instead, because count - 1 would be -1 for an empty one. Setting
  // the index runs syncRowSelection() again through its observer.
  if (count >= 2 && selected >= count) selectedIndex_.set(count - 1);
  if (count <= 1 && selected >= 1) selectedIndex_.set(0);
  // A reload that renewed the row ids took the dragged row away: nothing is dragged any more.
  if (const auto& dragged = draggedRowID_.peek()) {
    const auto& ids = model_.rowIDs().peek();
    if (std::find(ids.begin(), ids.end(), *dragged) == ids.end()) {
      draggedRowID_.set(std::nullopt);
      dragTranslation_.set(0);
    }
  }
}

// A stored name that changes while the field is being edited replaces the draft, which is then no
// longer there to commit.
void Editor::syncName() {
  if (model_.cycleName().peek() != editingName_.peek()) editingName_.set(model_.cycleName().peek());
}

// Opens the action selector to add a step or to replace the one at `index`. While adding, the
// index is not used and callers pass 0; applySelection() works out the place from the selection
// when the choice is made.
void Editor::presentSelector(int index, bool adding) {
  std::unordered_set<ActionID> prioritized;
  const auto& members = model_.members().peek();
  // The current members' ids are copied into the section loader, so the priority given to them is
  // that of the moment of opening, even if the sections load later.
  for (const Action& member : members) prioritized.insert(member.actionID());
  SelectorGridConfiguration configuration;
  configuration.title = standardLocalize("settings.selector.selectAction", "Select Action");
  if (!adding && index >= 0 && index < static_cast<int>(members.size()))
    configuration.selectedOptionID = members[static_cast<std::size_t>(index)].actionID().rawValue();
  configuration.allowsCustomLayoutCreation = false;
  std::weak_ptr<Editor> weak = weak_from_this();
  configuration.loadSections = [weak, prioritized] {
    auto self = weak.lock();
    return self ? self->selectorSections(prioritized) : std::vector<SelectorGridSection>{};
  };
  configuration.onSelect = [weak, index, adding](const std::string& id) {
    if (auto self = weak.lock()) self->applySelection(id, index, adding);
  };
  // The request is stored before it is presented because the call below passes the stored copy.
  // The random id differs for each opening, so opening the selector twice for the same step still
  // changes the observed value.
  selectorRequest_ = std::move(configuration);
  selectorRequestID_.set(UUID::random());
  // Over the settings window, which holds the editor's sheet; the request goes when the selector closes.
  ActionSelectorPresenter::shared().present(ui::Window::keyWindow(), *selectorRequest_, [weak] {
    if (auto self = weak.lock()) {
      self->selectorRequest_.reset();
      self->selectorRequestID_.set(std::nullopt);
    }
  });
}

// Lists the actions that can become steps. An option is dropped if its id starts with
// "layout.cycle.", if the registry does not know it, or if it has no placement or an inline grid
// one. A section left without options goes too, so no bare heading remains; without a registry the
// list is empty.
std::vector<SelectorGridSection> Editor::selectorSections(const std::unordered_set<ActionID>& prioritizing) const {
  const ActionRegistry* registry = ActionRegistry::current();
  if (!registry) return {};
  auto sections = buildSelectorGridSections(registry->cachedAllActions(), prioritizing);
  std::vector<SelectorGridSection> out;
  for (auto& section : sections) {
    std::vector<SelectorGridOption> kept;
    for (auto& option : section.options) {
      if (ActionID(option.id).hasPrefix("layout.cycle.")) continue;
      const RegisteredAction* action = registry->find(ActionID(option.id));
      const PlacementSpec* placement = action ? action->action.placement() : nullptr;
      if (!placement || placement->kind() == PlacementSpec::Kind::inlineGrid) continue;
      kept.push_back(std::move(option));
    }
    if (kept.empty()) continue;
    // The kept options were moved out of the old vector, which now holds moved-from entries, so it
    // has to be replaced before the section is passed on.
    section.options = std::move(kept);
    out.push_back(std::move(section));
  }
  return out;
}

void Editor::applySelection(const std::string& actionID, int index, bool adding) {
  if (adding) {
    // A new step goes right after the selected one: with row 1 selected it lands at 2. An empty
    // list needs its own case, as the clamped index is 0 there and adding one would point past the
    // end.
    const int target = model_.members().peek().empty() ? 0 : clampedSelectedIndex() + 1;
    // The insertion comes before the selection, because syncRowSelection() clamps to the count it
    // finds: selecting index 3 while there are still three steps would highlight row 2.
    model_.insert(ActionID(actionID), target);
    selectedIndex_.set(target);
  } else {
    model_.replace(index, ActionID(actionID));
    selectedIndex_.set(index);
  }
}

void Editor::dismissSelector() {
  selectorRequest_.reset();
  selectorRequestID_.set(std::nullopt);
}

// Writes the draft as the cycle's name. Submitting, losing focus, the field disappearing and
// finishing the edit all lead here, so a single edit can write the same name more than once, and
// the rename has to accept that.
void Editor::commitName() {
  const std::string name = editingName_.peek();
  LibraryWrite::perform("CycleMembersEditorViewModel rename failed", LibraryWriteFeedback::shared(), {},
                        [&] { LibraryServices::renameCycle(cycleActionID_, name); });
}

// The Done button and the Escape key both end here, so either one commits the name; neither
// discards the draft. A preview writes nothing. `dismiss` may be empty.
void Editor::finishEditing(const std::function<void()>& dismiss) {
  if (mode_ == Mode::edit) commitName();
  setPlaying(false);
  if (dismiss) dismiss();
}

void Editor::deleteCycle(const std::function<void()>& dismiss) {
  // The name and the screen are read before the deletion, while the cycle is still in the model
  // and the sheet's window is still the key one. The undo offer needs both afterwards.
  const std::string name = model_.cycleName().peek();
  std::optional<platform::Screen> screen;
  if (ui::Window* key = ui::Window::keyWindow()) screen = key->screen();
  std::optional<LibraryDeletion> deletion;
  LibraryWrite::perform("CycleMembersEditorView delete failed", LibraryWriteFeedback::shared(), {},
                        [&] { deletion = LibraryServices::deleteAction(cycleActionID_); });
  // If the write produced no deletion, there is nothing to undo: the sheet stays open and playback
  // goes on as it was.
  if (!deletion) return;
  DeletionUndoOffer::shared().offer(*deletion, DeletionUndoOffer::deletedTitle(name), name, screen, LibraryWriteFeedback::shared(),
                                    LibraryServices::restoreDeletion);
  setPlaying(false);
  if (dismiss) dismiss();
}

// Moves the selection by `delta` and wraps at both ends. Fewer than two steps leave it as it is.
void Editor::step(int delta) {
  const int count = static_cast<int>(model_.members().peek().size());
  if (count < 2) return;
  const int current = std::clamp(selectedIndex_.peek(), 0, count - 1);
  setPlaying(false);
  // In C++ the remainder of a negative number is negative, hence the second addition. From step 0
  // of three with a delta of -1: -1 % 3 is -1, plus 3 is 2, and 2 % 3 is 2, the last step.
  selectedIndex_.set(((current + delta) % count + count) % count);
}

// Selects the next step for the playback loop, going from the last to the first; false ends the
// loop. It does not go through step() or select(), because those stop playback and would drop the
// very task that is calling.
bool Editor::advancePlayback() {
  const int count = static_cast<int>(model_.members().peek().size());
  if (!isPlaying_.peek() || count == 0) return false;
  selectedIndex_.set((clampedSelectedIndex() + 1) % count);
  return true;
}

// The index is stored unchecked; whatever shows the selection clamps it to the list.
void Editor::select(int index) {
  setPlaying(false);
  selectedIndex_.set(index);
}

// Serves the move up and move down accessibility actions. The selection follows the moved step, so
// a repeated command keeps acting on the same one.
void Editor::moveStep(int from, int to) {
  setPlaying(false);
  model_.move(from, to);
  const int count = static_cast<int>(model_.members().peek().size());
  selectedIndex_.set(count == 0 ? 0 : std::clamp(to, 0, count - 1));
}

// The first change claims the drag for its row. Changes from another row are ignored until the
// claim is cleared, which also covers the short time in which a dropped row is still settling.
void Editor::dragChanged(const UUID& rowID, double translation) {
  if (mode_ != Mode::edit) return;
  if (!draggedRowID_.peek()) draggedRowID_.set(rowID);
  if (draggedRowID_.peek() == rowID) dragTranslation_.set(translation);
}

void Editor::dragEnded(const UUID& rowID, double translation) {
  if (draggedRowID_.peek() != rowID) return;
  // The final translation is stored first, because finishDrag() works from the stored value and
  // the gesture can end somewhere other than its last reported change.
  dragTranslation_.set(translation);
  finishDrag();
}

// Finds the dragged row by its id and not by a remembered index, so a list that changed during the
// drag still gives the row's present place. The result is empty when nothing is dragged or the id
// is gone.
std::optional<Editor::DragContext> Editor::dragContext() const {
  const auto& dragged = draggedRowID_.peek();
  if (!dragged) return std::nullopt;
  const auto& ids = model_.rowIDs().peek();
  const auto found = std::find(ids.begin(), ids.end(), *dragged);
  if (found == ids.end()) return std::nullopt;
  return DragContext{static_cast<int>(model_.members().peek().size()), static_cast<int>(found - ids.begin()), rowPitch};
}

// Drops the dragged row in two stages: the order changes with the picture standing still, then the
// row glides into its slot. The context is taken before the move, since afterwards the row's own
// index is already the new one.
void Editor::finishDrag() {
  const auto context = dragContext();
  if (!context) {
    // The dragged row is gone (a reload renewed the ids): let the next drag start.
    draggedRowID_.set(std::nullopt);
    dragTranslation_.set(0);
    return;
  }
  const int target = cycleStepTargetIndex(context->count, context->from, dragTranslation_.peek(), context->pitch);
  // What is left of the drag once the row has its new slot. With a pitch of 50 and a drag of 70
  // from row 1 to row 2, 70 - 50 leaves 20: the row is drawn 20 below its new slot, which is where
  // it was 70 below the old one. Past the end of the list the rest is larger, and the row glides
  // back from there.
  const double residual = dragTranslation_.peek() - context->pitch * (target - context->from);
  setPlaying(false);
  // The rows take their new slots where they are drawn now: the dragged one under the pointer, the
  // others already a pitch away. Nothing may animate here.
  ui::withTransaction(ui::Transaction::none(), [&] {
    // The dragged id stays set during the move, so the row is still drawn as lifted and placed by
    // its translation. The move has to keep the row's id, or membersChanged() would take the row
    // for gone and end the drag here.
    if (target != context->from) model_.move(context->from, target);
    selectedIndex_.set(target);
    dragTranslation_.set(residual);
  });
  // The row settles into its slot on the next turn, with the reorder spring.
  std::weak_ptr<Editor> weak = weak_from_this();
  // Clearing the id inside the animation ends the lifted look together with the offset. By the
  // time this runs the editor may be closed, hence the weak pointer.
  auto settle = [weak] {
    if (auto self = weak.lock())
      ui::withAnimation(self->reorderAnimation_, [&] {
        self->dragTranslation_.set(0);
        self->draggedRowID_.set(std::nullopt);
      });
  };
  // Without a main loop there is no next turn to wait for, so the drag is cleared at once;
  // otherwise the next drag could not claim its row.
  if (platform::Platform::installed() && platform::Platform::current().mainLoop)
    platform::Platform::current().mainLoop->post(settle);
  else
    settle();
}

// How far a row makes room for the dragged one. When row 1 is dragged to 3, rows 2 and 3 move up
// one pitch; when row 3 is dragged to 1, rows 1 and 2 move down one. The dragged row gets 0, since
// the column places it by the translation. After the drop, a rest below half a pitch rounds to no
// movement, so the neighbours stand at 0 in their new slots.
double Editor::rowOffset(int index) const {
  const auto context = dragContext();
  if (!context || index == context->from) return 0;
  const int target = cycleStepTargetIndex(context->count, context->from, dragTranslation_.get(), context->pitch);
  if (target > context->from && index > context->from && index <= target) return -context->pitch;
  if (target < context->from && index >= target && index < context->from) return context->pitch;
  return 0;
}

}  // namespace quillmere

// ---- View ---------------------------------------------------------------------------------------------

namespace quillmere {

namespace {

using Mode = CycleMembersEditorView::Mode;

// The buttons show an icon alone, so the one label serves as both tooltip and accessibility label
// and must not be left empty.
ui::View iconButton(const std::string& symbol, double size, const std::string& label, double hit, bool restsSecondary,
                    bool enabled, std::function<void()> action) {
  return ui::Button(ui::Image::system(symbol, ui::ImageOptions(false, size)), std::move(action))
      .buttonStyle(IconButtonStyle::make(hit, restsSecondary))
      .help(label)
      .accessibilityLabel(label)
      .disabled(!enabled);
}

// Gives the title as text or as an editable field. The built-in test comes first, so a built-in
// cycle shows plain text in edit mode too; its stored name serves as the localisation key and as
// the fallback. A preview shows the stored name untranslated.
ui::View titleView(const std::shared_ptr<Editor>& editor, ui::BodyContext& ctx) {
  const auto& model = editor->viewModel();
  const std::string stored = model.cycleName().get();
  if (model.isBuiltin().get())
    return typeStyle(ui::Text(standardLocalize(stored, stored)).lineLimit(1), DesignTokens::Typography::sheetTitle, false, true);
  if (editor->mode() == Mode::preview)
    return typeStyle(ui::Text(stored).lineLimit(1), DesignTokens::Typography::sheetTitle, false, true);
  const std::string placeholder = standardLocalize("settings.cycle.new", "New Cycle");
  const std::string text = editor->editingName().get();
  auto focus = ctx.focusState<bool>();
  ui::Binding<std::string> name([editor] { return editor->editingName().get(); },
                                [editor](std::string value) { editor->setEditingName(std::move(value)); });
  // The hidden text sets the width, so it needs the same font and size as the field above it. When
  // the draft is empty it measures the placeholder, which would otherwise have no room.
  ui::View sizer = ui::Text(text.empty() ? placeholder : text)
                       .font(ui::Font::system(DesignTokens::Typography::sheetTitle.size, ui::FontWeight::bold))
                       .lineLimit(1)
                       .padding(ui::Edges::trailing, 2)
                       .hidden();
  // A plain field over the hidden text, as wide as the text: it grows with what is typed.
  ui::View field = ui::TextField(placeholder, name, ui::TextFieldOptions({}, false))
                       .font(ui::Font::system(DesignTokens::Typography::sheetTitle.size, ui::FontWeight::bold))
                       .focused(focus)
                       .accessibilityLabel(standardLocalize("settings.cycle.editor.nameLabel", "Cycle name"))
                       .onSubmit([editor] { editor->commitName(); })
                       .onChange(focus.get(), std::function<void(const bool&, const bool&)>([editor](const bool&, const bool& now) {
                                   if (!now) editor->commitName();
                                 }))
                       .onDisappear([editor] { editor->commitName(); });
  return std::move(sizer).overlay(std::move(field), ui::Alignment::leading());
}

// Reads the row's own flag where there is one. The fallback follows the shared index, so a row
// past the flags is evaluated whenever the selection moves.
bool isSelected(const Editor& editor, int index) {
  if (const platform::Observable<bool>* selected = editor.isRowSelected(index)) return selected->get();
  return editor.clampedSelectedIndex() == index;
}

// The step's number and the row's fill, which show whether the step is selected. They follow their own
// row's selection, so a step of playback evaluates the two pairs that change, not the rows and the column.
struct CycleStepNumber {
  std::shared_ptr<Editor> editor;
  int index{0};

  ui::View body(ui::BodyContext&) const {
    const bool selected = isSelected(*editor, index);
    return ui::Text(std::to_string(index + 1))
        .font(ui::Font::system(DesignTokens::Typography::caption.size, ui::FontWeight::medium))
        .monospacedDigit()
        .foregroundColor(selected ? DesignTokens::Color::accentSelection() : ui::Color::secondary())
        .lineLimit(1)
        .fixedSize()
        .frame(16, std::nullopt);
  }
  friend bool operator==(const CycleStepNumber&, const CycleStepNumber&) = default;
};

// The step's accessibility element over the number and the thumbnail: a button, selected with its row.
// It alone follows the row's selection; its content is made by the row.
struct CycleStepElement {
  std::shared_ptr<Editor> editor;
  int index{0};
  ui::View content;

  ui::View body(ui::BodyContext&) const {
    return content.accessibilityAddTraits(ui::kTraitButton)
        .accessibilityAddTraits(isSelected(*editor, index) ? ui::kTraitSelected : ui::kTraitNone);
  }
};

// The states rank as lifted, selected, hovered: a row being dragged keeps the control background
// even when it is also selected.
struct CycleStepRowFill {
  std::shared_ptr<Editor> editor;
  int index{0};
  bool lifted{false};
  bool hovered{false};

  ui::View body(ui::BodyContext&) const {
    const bool selected = isSelected(*editor, index);
    const ui::Color fill = lifted     ? ui::Color::system(ui::SystemColor::controlBackground)
                           : selected ? DesignTokens::Color::rowActive()
                           : hovered  ? DesignTokens::Color::rowHover()
                                      : ui::Color::clear();
    return ui::Fill(ui::Shape::roundedRectangle(12), ui::ShapeStyle(fill));
  }
  friend bool operator==(const CycleStepRowFill&, const CycleStepRowFill&) = default;
};

// One step's row; its inputs are fields, so a row whose inputs are unchanged is not evaluated again.
struct CycleStepRow {
  std::shared_ptr<Editor> editor;
  CycleStepItem item;
  int index{0};
  int count{0};
  bool lifted{false};
  double offset{0};

  ui::View body(ui::BodyContext& ctx) const;
  friend bool operator==(const CycleStepRow&, const CycleStepRow&) = default;
};

ui::View CycleStepRow::body(ui::BodyContext& ctx) const {
  const bool edits = editor->mode() == Mode::edit;
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  auto hovering = ctx.state(false);
  // Local copies let the lambdas below capture the editor and the index by value; they run after
  // this row value may be gone.
  const auto& editor = this->editor;
  const int index = this->index;
  const std::string title = item.action.localizedTitle();
  auto descriptor = ActionViewDescriptor::make(item.action).value_or(ActionViewDescriptor::placeholder());
  ActionViewConfiguration thumbnail = ActionViewConfiguration::standard();
  thumbnail.cardSize = platform::Size{64, 40};
  ui::View number(CycleStepNumber{editor, index});
  ui::View leading = ui::HStack({std::move(number), ui::View(ActionView(descriptor, false, false, thumbnail)).reusingDrawing().frame(64, 40)},
                                ui::VerticalAlignment::center(), 8)
                         .accessibilityElement(ui::AccessibilityChildBehavior::ignore)
                         .accessibilityLabel(title)
                         .accessibilityValue(cycleStepStatus(index + 1, count))
                         .accessibilityAction([editor, index] { editor->select(index); });
  // These actions offer reordering without a drag. The first row gets no move up and the last no
  // move down, so the targets stay inside the list the row was built for.
  if (edits && index >= 1)
    leading = leading.accessibilityAction(standardLocalize("settings.cycle.editor.moveUp", "Move up"),
                                          [editor, index] { editor->moveStep(index, index - 1); });
  if (edits && index < count - 1)
    leading = leading.accessibilityAction(standardLocalize("settings.cycle.editor.moveDown", "Move down"),
                                          [editor, index] { editor->moveStep(index, index + 1); });
  std::vector<ui::View> row{ui::View(CycleStepElement{editor, index, std::move(leading)}), ui::Spacer(0)};
  if (edits)
    row.push_back(ui::HStack({iconButton("arrow.2.squarepath", 13, standardLocalize("settings.cycle.editor.replace", "Replace"), 20,
                                         true, true, [editor, index] { editor->presentSelector(index, false); }),
                              ui::View(RowDeleteButton{removeNamedLabel(title), [editor, index] { editor->viewModel().remove(index); }})},
                             ui::VerticalAlignment::center(), 4));
  const bool hovered = hovering.get();
  ui::View view = ui::HStack(std::move(row), ui::VerticalAlignment::center(), 0)
                      .padding(ui::Edges::horizontal, 8)
                      .frame(std::nullopt, CycleMembersEditorView::rowHeight)
                      .background(ui::View(CycleStepRowFill{editor, index, lifted, hovered}))
                      .animation(ui::Animation::easeOut(0.15), hovered)
                      .contentShape(ui::Shape::roundedRectangle(12))
                      .onTapGesture([editor, index] { editor->select(index); })
                      .onHover([hovering](bool inside) { hovering.set(inside); })
                      .help(title);
  // The lifted row follows the pointer exactly; the others make room with the reorder spring.
  if (lifted)
    view = view.scaleEffect(reduceMotion ? 1.0 : 1.04)
               .shadow(ui::Color::black().opacity(0.22), 14, 0, 8)
               .offset(0, offset)
               .animation(std::nullopt, offset)
               .zIndex(1);
  else
    view = view.offset(0, offset).animation(editor->reorderAnimation(), offset);
  if (edits) {
    const UUID id = item.id;
    // The translation is measured in the list's space, since the row itself moves with its offset
    // and would distort its own reading. The name has to match the one CycleStepColumn sets. The
    // gesture starts after 4 points, so a plain click still selects, and it carries the row's id
    // because the index can change on the way.
    view = view.gesture(ui::DragGesture(4, ui::CoordinateSpace::named("cycleStepList"))
                            .onChanged([editor, id](const ui::DragValue& v) { editor->dragChanged(id, v.translation.height); })
                            .onEnded([editor, id](const ui::DragValue& v) { editor->dragEnded(id, v.translation.height); }));
  }
  return view;
}

struct CycleStepColumn {
  std::shared_ptr<Editor> editor;
  ui::View body(ui::BodyContext& ctx) const;
  friend bool operator==(const CycleStepColumn&, const CycleStepColumn&) = default;
};

ui::View CycleStepColumn::body(ui::BodyContext& ctx) const {
  const auto& editor = this->editor;
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  // Stored on the editor before the rows are made, as their bodies and the end of a drag both take
  // the animation from there. With reduced motion it is empty, and rows change places without one.
  editor->setReorderAnimation(reduceMotion ? std::nullopt
                                           : std::optional<ui::Animation>(
                                                 ctx.environment(env::appearanceSettings).motion.paletteReorderSpring.animation()));
  const auto items = editor->viewModel().stepItems();
  const int count = static_cast<int>(items.size());
  std::vector<ui::View> header{typeStyle(ui::Text(standardLocalize("settings.cycle.editor.stepsTitle", "Steps")),
                                         DesignTokens::Typography::sectionHeader, false, true),
                               ui::Spacer()};
  if (editor->mode() == Mode::edit && count < CycleMembersEditorView::maximumSteps)
    header.push_back(iconButton("plus", 13, standardLocalize("settings.cycle.editor.addStep", "Add step"), 20, true, true,
                                [editor] { editor->presentSelector(0, true); }));
  std::vector<ui::View> rows;
  const auto dragged = editor->draggedRowID().get();
  const double translation = editor->dragTranslation().get();
  for (int i = 0; i < count; ++i) {
    const CycleStepItem& item = items[static_cast<std::size_t>(i)];
    // With no drag the optional is empty and equals no id, so no row is lifted.
    const bool lifted = dragged == item.id;
    // The lifted row gets the raw translation, the others their offset in whole pitches. A
    // neighbour's fields thus stay the same until the target slot changes, which spares it an
    // evaluation for each pointer move. The identity comes from the step's id, so a moved row
    // stays the same row to the view tree.
    rows.push_back(ui::View(CycleStepRow{editor, item, i, count, lifted, lifted ? translation : editor->rowOffset(i)})
                       .id(ui::Identity(item.id.uppercaseText())));
  }
  // The spacing of 4 between rows is part of the drag arithmetic: Editor::rowPitch has to equal
  // the row height plus this spacing, or the drop target drifts further off with every row passed.
  return ui::VStack({ui::HStack(std::move(header), ui::VerticalAlignment::center(), 0).padding(ui::Edges::horizontal, 8).frame(std::nullopt, 18),
                     ui::ScrollView(ui::VStack(std::move(rows), ui::HorizontalAlignment::leading(), 4).coordinateSpace("cycleStepList"))},
                    ui::HorizontalAlignment::leading(), 6)
      .frame(CycleMembersEditorView::stepColumnWidth(editor->mode()), CycleMembersEditorView::contentHeight, ui::Alignment::top());
}

// Previous, Play or Pause, and Next. They follow playback and the number of steps, not the selection, so a
// step of playback leaves them as they are.
struct CycleEditorControls {
  std::shared_ptr<Editor> editor;
  ui::View body(ui::BodyContext&) const {
    const auto& editor = this->editor;
    const bool playing = editor->isPlaying().get();
    // One step has nothing before or after it, so all three buttons need at least two.
    const bool steps = editor->viewModel().members().get().size() >= 2;
    return ui::HStack(
        {iconButton("chevron.left", 13, standardLocalize("settings.cycle.editor.previousStep", "Previous step"), 24, true, steps,
                    [editor] { editor->step(-1); }),
         iconButton(playing ? "pause.fill" : "play.fill", 11,
                    playing ? standardLocalize("settings.cycle.editor.pause", "Pause") : standardLocalize("settings.cycle.editor.play", "Play"),
                    24, false, steps, [editor, playing] { editor->setPlaying(!playing); }),
         iconButton("chevron.right", 13, standardLocalize("settings.cycle.editor.nextStep", "Next step"), 24, true, steps,
                    [editor] { editor->step(+1); })},
        ui::VerticalAlignment::center(), 8);
  }
  friend bool operator==(const CycleEditorControls&, const CycleEditorControls&) = default;
};

// Where the stage shows the display, framed and magnified as the stage is, centred in the canvas.
ui::View stagePlaced(ui::View display) {
  return std::move(display).frame(128, 80).scaleEffect(3).frame(384, 240).frame(
      ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity));
}

// The canvas' desktop with the display's screen on it: both stand still while the window moves, so they
// are kept as one picture and composed once per frame. Neither is seen through the other (the screen
// lies well inside the desktop's opaque area), so the picture gives the pixels of the two drawn in turn.
struct CycleEditorBackdrop {
  double radius{16};
  bool showsDisplay{true};
  friend bool operator==(const CycleEditorBackdrop&, const CycleEditorBackdrop&) = default;
  ui::View body(ui::BodyContext&) const {
    std::vector<ui::View> layers{ui::View(HelpDemoDesktop{radius})};
    if (showsDisplay) layers.push_back(stagePlaced(CycleDemoDisplay::screen()));
    return ui::ZStack(std::move(layers), ui::Alignment::bottom()).compositingGroup();
  }
};

struct CycleEditorCanvas {
  std::shared_ptr<Editor> editor;
  ui::View body(ui::BodyContext& ctx) const;
  friend bool operator==(const CycleEditorCanvas&, const CycleEditorCanvas&) = default;
};

ui::View CycleEditorCanvas::body(ui::BodyContext& ctx) const {
  const auto& editor = this->editor;
  const int count = static_cast<int>(editor->viewModel().members().get().size());
  ui::View stage = ui::ColorView(ui::Color::clear()).frame(384, 240);
  // An empty cycle shows a tile for adding its first step in place of the display, and a preview
  // disables it. This branch also guards the member lookup below, because the clamped index is 0
  // even for an empty list.
  if (count == 0) {
    const std::string add = standardLocalize("settings.cycle.editor.addStep", "Add step");
    stage = ui::Button(ui::View(AddActionTile{}).frame(384, 240), [editor] { editor->presentSelector(0, true); })
                .buttonStyle(ui::plainButtonStyle())
                .help(add)
                .accessibilityLabel(add)
                .disabled(editor->mode() == Mode::preview);
  } else {
    const Action& current = editor->viewModel().members().get()[static_cast<std::size_t>(editor->clampedSelectedIndex())];
    const platform::Rect window = CycleMembersEditorView::stageWindowRect(current);
    const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
    // The screen is drawn with the backdrop.
    stage = ui::View(CycleDemoDisplay{platform::Size{128, 80}, window, false})
                .animation(reduceMotion ? std::optional<ui::Animation>() : std::optional<ui::Animation>(ui::Animation::easeInOut(0.3)),
                           window.origin.x + 10 * window.origin.y + 100 * window.size.width + 1000 * window.size.height)
                .frame(128, 80)
                .scaleEffect(3)
                .frame(384, 240)
                .accessibilityElement()
                .accessibilityLabel(current.localizedTitle());
  }
  // The controls are centred by their spacers, and the counter lies over them at the trailing end;
  // its width therefore does not push the controls aside.
  std::vector<ui::View> bar{ui::HStack({ui::Spacer(), ui::View(CycleEditorControls{editor}), ui::Spacer()})};
  if (count > 0)
    bar.push_back(typeStyle(ui::Text(cycleStepStatus(editor->clampedSelectedIndex() + 1, count)).lineLimit(1),
                            DesignTokens::Typography::caption, true, true));
  ui::View controls = ui::ZStack(std::move(bar), ui::Alignment::trailing()).padding(ui::Edges::horizontal, 16).padding(ui::Edges::bottom, 12);
  const double width = CycleMembersEditorView::canvasWidth(editor->mode());
  // The corner radius follows the canvas' shorter side. From 200 upwards t is 1 and the radius 16;
  // at 100 t is 0.5, the root of 0.75 is about 0.87 and the radius about 13.9. It does not fall
  // below 4.
  const double t = std::min(1.0, std::min(CycleMembersEditorView::contentHeight, width) / 200);
  const double radius = std::max(4.0, 16 * std::sqrt(2 * t - t * t));
  return ui::ZStack({std::move(stage).frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity)), std::move(controls)},
                    ui::Alignment::bottom())
      .frame(width, CycleMembersEditorView::contentHeight)
      .background(ui::View(CycleEditorBackdrop{radius, count > 0}).reusingDrawing());
}

}  // namespace

ui::View CycleMembersEditorView::body(ui::BodyContext& ctx) const {
  const ActionID id = cycleActionID;
  const Mode m = mode;
  // The editor is made once and kept as the view's state, so the selection, draft and drag survive
  // later evaluations of this body. start() runs here because make_shared has just given the
  // editor its owner.
  auto editor = ctx.stateObject<Editor>([id, m] {
    auto made = std::make_shared<Editor>(id, m);
    made->start();
    return made;
  });
  auto& model = editor->viewModel();
  const auto close = dismiss;
  std::vector<ui::View> footer;
  if (mode == Mode::edit)
    footer.push_back(ui::Button(standardLocalize("settings.cycle.editor.deleteCycle", "Delete Cycle"),
                                [editor, close] { editor->deleteCycle(close); }, ui::ButtonRole::destructive)
                         .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::large, ControlButtonStyle::Role::destructive,
                                                               false, 80, false)));
  footer.push_back(ui::Spacer());
  footer.push_back(ui::Button(standardLocalize("common.done", "Done"), [editor, close] { editor->finishEditing(close); })
                       .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::large, ControlButtonStyle::Role::primary, false,
                                                             80, false))
                       .keyboardShortcut(ui::KeyboardShortcut::defaultAction()));
  // An invisible button that gives the cancel key the same effect as Done, which already holds the
  // default key. It takes no clicks and is hidden from accessibility, so it does not appear as a
  // second Done.
  ui::View escape = ui::Button("Done", [editor, close] { editor->finishEditing(close); })
                        .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                        .opacity(0)
                        .allowsHitTesting(false)
                        .accessibilityHidden();
  ui::View main = ui::VStack({ui::HStack({titleView(editor, ctx), ui::Spacer(0)}).frame(std::nullopt, headerHeight),
                              ui::HStack({ui::View(CycleEditorCanvas{editor}), ui::View(CycleStepColumn{editor})}, ui::VerticalAlignment::top(), 20)},
                             ui::HorizontalAlignment::leading(), 20)
                      .padding(ui::EdgeInsets{24, 24, 16, 24});
  // The flags live in the model, and the setters write back to them, so closing an alert lowers
  // its flag and the same alert can be raised again.
  ui::Binding<bool> minimum([&model] { return model.isShowingMinimumMemberAlert().get(); },
                            [&model](bool on) { model.isShowingMinimumMemberAlert().set(on); });
  ui::Binding<bool> duplicate([&model] { return model.isShowingDuplicateMemberAlert().get(); },
                              [&model](bool on) { model.isShowingDuplicateMemberAlert().set(on); });
  const std::string ok = standardLocalize("editor.alert.ok", "OK");
  return ui::VStack({std::move(main), ui::ZStack({ui::HStack(std::move(footer), ui::VerticalAlignment::center(), 8), std::move(escape)})
                                          .padding(ui::Edges::horizontal, 24)
                                          .frame(std::nullopt, 28)
                                          .padding(ui::Edges::bottom, 20)},
                    ui::HorizontalAlignment::leading(), 0)
      .frame(width, height)
      .alert(standardLocalize("settings.cycle.minimumCount.title", "Can\u2019t Remove Step"), minimum,
             {ui::Button(ok, [] {}, ui::ButtonRole::cancel)},
             ui::Text(appshell::localizedFormat("settings.cycle.minimumCount.message", "A cycle needs at least %d steps", {},
                                                {std::int64_t{CycleMembersEditorViewModel::minimumMemberCount}})))
      .alert(standardLocalize("settings.cycle.duplicateMember.title", "Already in the Cycle"), duplicate,
             {ui::Button(ok, [] {}, ui::ButtonRole::cancel)},
             ui::Text(standardLocalize("settings.cycle.duplicateMember.message", "This action is already a step of the cycle")));
}

namespace {
// Holds the one request for the whole process, made on first use. Presenting while another is open
// replaces it, and an empty value means that no editor is shown.
platform::Observable<std::optional<CycleMembersEditorRequest>>& presented() {
  static platform::Observable<std::optional<CycleMembersEditorRequest>> request{std::nullopt};
  return request;
}
}  // namespace

const platform::Observable<std::optional<CycleMembersEditorRequest>>& CycleEditorPresentation::request() { return presented(); }
void CycleEditorPresentation::present(CycleMembersEditorRequest request) { presented().set(std::move(request)); }
void CycleEditorPresentation::dismiss() { presented().set(std::nullopt); }

ui::View CycleEditorPresentation::sheet() {
  const auto& request = presented().get();
  if (!request) return ui::EmptyView();
  // The cycle's id is the identity of the sheet's content, so a request for a different cycle gets
  // an editor of its own and not the state of the one before.
  return ui::View(CycleMembersEditorView{request->id, request->mode, [] { CycleEditorPresentation::dismiss(); }})
      .id(ui::Identity(request->id.rawValue()));
}

}  // namespace quillmere
