/*
 * Holds the state of one workspace's on-screen editing session and derives from it the blocks each
 * display shows. Those are built in layers: storedBlocks follows the content, blocks lays the
 * pending keyboard edit over it, and visibleBlocks adds the rectangle being dragged. A keyboard
 * edit is written to the store by commitKeyboardEdit and then passes through record, which notes
 * it for the session and reloads, so the model shows what was really stored. Display arguments are
 * positions in `displays`, while the store is given the workspace's own display numbers.
 */
#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"

#include <algorithm>
#include <set>

#include "kit/workspaces/WorkspaceCapture.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces/WorkspaceSpacesService.h"
#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using Model = WorkspaceOnScreenEditorModel;
using G = WorkspaceOnScreenEditorGeometry;

// ---- Interaction

Model::Interaction Model::Interaction::pressedEmpty(Point start, std::int64_t display) {
  // Each of these makers fills in the fields its kind needs and leaves the others at their
  // defaults.
  Interaction i;
  i.kind = Kind::pressedEmpty;
  i.start = start;
  i.display = display;
  return i;
}

Model::Interaction Model::Interaction::drawing(Point start, std::int64_t display) {
  Interaction i = pressedEmpty(start, display);
  i.kind = Kind::drawing;
  return i;
}

Model::Interaction Model::Interaction::pressedBlock(const UUID& slotID, Point start, std::int64_t display, Point grab) {
  Interaction i;
  i.kind = Kind::pressedBlock;
  i.slotID = slotID;
  i.start = start;
  i.display = display;
  i.grab = grab;
  return i;
}

Model::Interaction Model::Interaction::moving(const UUID& slotID, std::int64_t display, Point grab) {
  Interaction i;
  i.kind = Kind::moving;
  i.slotID = slotID;
  i.display = display;
  i.grab = grab;
  return i;
}

Model::Interaction Model::Interaction::resizing(const UUID& slotID, G::Handle handle, std::int64_t display, const Rect& original) {
  Interaction i;
  i.kind = Kind::resizing;
  i.slotID = slotID;
  i.handle = handle;
  i.display = display;
  i.original = original;
  return i;
}

Model::Interaction Model::Interaction::pressedRemoveButton(const UUID& slotID) {
  Interaction i;
  i.kind = Kind::pressedRemoveButton;
  i.slotID = slotID;
  return i;
}

std::optional<UUID> Model::Interaction::activeSlot() const {
  // A mere press is not active: the block is still drawn from its content until it is really moved
  // or resized, when visibleBlocks puts the draft in its place.
  if (kind == Kind::moving || kind == Kind::resizing) return slotID;
  return std::nullopt;
}

// ---- Creation

std::shared_ptr<Model> Model::make(Inputs inputs) { return std::shared_ptr<Model>(new Model(std::move(inputs))); }

// make() puts the object into a shared_ptr at once, which the picker scan and the delayed commit
// rely on: they hold the model through weak_from_this(). Inputs left empty get platform defaults
// in the body.
Model::WorkspaceOnScreenEditorModel(Inputs in)
    : workspaceID(std::move(in.workspaceID)),
      displays(std::move(in.displays)),
      screens(std::move(in.screens)),
      runningApps(std::move(in.runningApps)),
      toolbarDisplay(in.toolbarDisplay),
      store(std::move(in.store)),
      placementLayouts(std::move(in.placementLayouts)),
      liveWindows(std::move(in.liveWindows)),
      workspaceName(std::move(in.workspaceName)),
      content(std::move(in.content)),
      interaction(Interaction::idle()),
      localize_(std::move(in.localize)),
      now_(std::move(in.now)),
      loadLiveWindows_(std::move(in.loadLiveWindows)),
      readSpaces_(std::move(in.readSpaces)),
      loop_(in.loop) {
  // Settled before the clock, because the default clock below captures this loop.
  if (!loop_ && platform::Platform::installed()) loop_ = platform::Platform::current().mainLoop;
  if (!localize_) {
    localize_ = [](const std::string& key, const std::string& english) {
      return platform::Platform::currentLocalizer().string(key, english);
    };
  }
  if (!now_) {
    platform::MainLoop* loop = loop_;
    // Without a loop the time stands at zero, so nudge sees no pause between presses and merges
    // all that match.
    now_ = [loop] { return loop ? loop->clock().uptime() : platform::Duration{0}; };
  }
  if (!readSpaces_) readSpaces_ = [] { return WorkspaceSpaces::currentLayout(WorkspaceScreenSnapshot::currentScreens()); };
  // Comes last, since it calls the reader that may just have been filled in.
  spaces.set(readSpaces());
}

// A running scan holds only a weak pointer and could not deliver its result any more, so it is
// stopped.
Model::~WorkspaceOnScreenEditorModel() { pickerLoad_.cancel(); }

void Model::setPickerQuery(std::string query) {
  pickerQuery_.set(std::move(query));
  // A new query changes the rows, and the old index would point at some other row.
  pickerHighlight_.set(0);
}

// ---- Loading

void Model::reload() {
  const auto stored = store->workspace();
  // The workspace no longer exists: the editor is told to finish and the old content stays as it
  // is.
  if (!stored) {
    if (onDone) onDone();
    return;
  }
  workspaceName.set(stored->name);
  content.set(stored->content);
  // Whatever refers to a slot that has disappeared is dropped below: the selection, the pending
  // keyboard edit, which would otherwise be written to a missing slot, and the list of added
  // slots.
  std::set<UUID> ids;
  for (const auto& slot : stored->content.slots) ids.insert(slot.id);
  if (const auto& selected = selectedSlotID.peek(); selected && !ids.count(*selected)) selectedSlotID.set(std::nullopt);
  if (const auto& edit = keyboardEdit.peek(); edit && !ids.count(edit->slotID)) keyboardEdit.set(std::nullopt);
  addedSlotIDs.edit([&](std::vector<UUID>& added) {
    added.erase(std::remove_if(added.begin(), added.end(), [&](const UUID& id) { return !ids.count(id); }), added.end());
  });
}

std::vector<G::Block> Model::storedBlocks(std::int64_t display) const {
  if (!isDisplay(display)) return {};
  return G::blocks(content.get(), displays[static_cast<std::size_t>(display)], screens, placementLayouts, spaces.get());
}

std::vector<G::Block> Model::blocks(std::int64_t display) const {
  auto out = storedBlocks(display);
  // Only the rectangle is replaced; the block keeps its place in the order and on its stored
  // display.
  if (const auto& edit = keyboardEdit.get()) {
    for (auto& b : out)
      if (b.slotID == edit->slotID) b.rect = edit->rect;
  }
  return out;
}

// Finds the block together with the position of its display, searching the displays in order.
// Slots on other desktops are not drawn and so are not found.
std::optional<std::pair<std::int64_t, G::Block>> Model::block(const UUID& slotID) const {
  for (std::size_t d = 0; d < displays.size(); ++d) {
    for (const auto& b : blocks(static_cast<std::int64_t>(d)))
      if (b.slotID == slotID) return std::pair{static_cast<std::int64_t>(d), b};
  }
  return std::nullopt;
}

std::vector<G::Block> Model::visibleBlocks(std::int64_t display) const {
  const auto active = interaction.get().activeSlot();
  auto all = blocks(display);
  std::vector<G::Block> out;
  out.reserve(all.size() + 1);
  if (active) {
    const auto& d = draft.get();
    // The draft decides the display. A block dragged from display 0 to display 1 appears in the
    // list for 1 and is left out of the list for 0 by the loop below.
    if (d && d->display == display) {
      // Looked up across all displays, because the content still has the block where the drag
      // began.
      if (auto located = block(*active)) {
        located->second.rect = d->rect;
        // First: the overlay draws in reverse order and the hit test takes the first block, so the
        // dragged block is drawn on top and hit first.
        out.push_back(located->second);
      }
    }
  }
  for (auto& b : all)
    if (!active || b.slotID != *active) out.push_back(std::move(b));
  return out;
}

bool Model::showsDraftSelection() const {
  // During a move or resize the draft is the block itself, which visibleBlocks already returns;
  // showing it as a selection too would draw it twice.
  const auto kind = interaction.get().kind;
  if (kind == Interaction::Kind::moving || kind == Interaction::Kind::resizing) return false;
  return draft.get().has_value();
}

std::string Model::appName(const UUID& slotID) const {
  // The bundle ID stands in when no name is saved; an unknown slot gives an empty string.
  for (const auto& slot : content.get().slots)
    if (slot.id == slotID) return slot.app.fallbackName ? *slot.app.fallbackName : slot.app.bundleID;
  return {};
}

Model::DisplayDesktopState Model::currentDesktop(std::int64_t display) const {
  const auto& layout = spaces.get();
  // A missing layout, display or space gives the default state without a desktop, instead of a
  // guess.
  if (!layout || !isDisplay(display)) return {};
  const auto* entry = layout->display(displays[static_cast<std::size_t>(display)].screen.uuid);
  if (!entry) return {};
  const auto space = layout->windowSpace(entry->currentSpaceID);
  if (!space) return {};
  // A space that has no desktop is taken as a full-screen space, where addBlock refuses to add.
  if (!space->desktop) return {DisplayDesktopState::Kind::fullScreenSpace, std::nullopt};
  return {DisplayDesktopState::Kind::desktop, space->desktop};
}

// Counts the slots of the connected displays that their current spaces do not show. With desktop 1
// in front, a full-screen slot, a slot on desktop 2 and a slot on desktop 1 give 2.
std::int64_t Model::otherDesktopSlotCount() const {
  const auto& layout = spaces.get();
  const auto& slots = content.get().slots;
  std::int64_t count = 0;
  for (const auto& display : displays) {
    const WorkspaceSpacesLayout::Display* entry = layout ? layout->display(display.screen.uuid) : nullptr;
    std::optional<WorkspaceWindowSpace> current;
    if (entry) current = layout->windowSpace(entry->currentSpaceID);
    for (const auto& slot : slots) {
      if (slot.displayIndex != display.displayIndex) continue;
      // Full-screen slots count whatever is in front, even if the spaces are unknown.
      if (slot.isFullScreen.value_or(false)) {
        ++count;
        continue;
      }
      // With the current space unknown, an ordinary slot is not counted. Past this line `layout`
      // and `entry` are both set, because `current` was read through them.
      if (!current) continue;
      // A full-screen space is in front, so every ordinary slot of this display is out of sight.
      if (!current->desktop) {
        ++count;
        continue;
      }
      const auto target = layout->desktopTarget(slot.desktop, entry->displayUUID);
      if (target && target->spaceID != target->currentSpaceID) ++count;
    }
  }
  return count;
}

std::optional<std::string> Model::otherDesktopsText() const {
  const std::int64_t count = otherDesktopSlotCount();
  if (count <= 0) return std::nullopt;
  return otherDesktopsText(count);
}

std::string Model::otherDesktopsText(std::int64_t count) {
  return appshell::localizedPlural("workspace.editor.otherDesktops", count,
                                   platform::PluralForms("%d more window on another desktop or in full screen",
                                                         "%d more windows on other desktops or in full screen"),
                                   {}, {count});
}

std::pair<std::vector<G::SnapLine>, std::vector<G::SnapLine>> Model::snapLines(std::int64_t display,
                                                                             const std::optional<UUID>& excluding) const {
  // The position must be valid: at() throws for one outside `displays`.
  const Rect usable = displays.at(static_cast<std::size_t>(display)).screen.visibleFrame;
  std::vector<Rect> blockRects, windowRects;
  // The block being edited is left out, or it would snap to its own old edges.
  for (const auto& b : storedBlocks(display))
    if (!excluding || b.slotID != *excluding) blockRects.push_back(b.rect);
  for (const auto& w : liveWindows.get())
    if (w.frame.intersects(usable)) windowRects.push_back(w.frame);
  return {G::xSnapLines(blockRects, windowRects, usable.minX(), usable.width()),
          G::ySnapLines(blockRects, windowRects, usable.minY(), usable.height())};
}

void Model::record(const std::optional<WorkspaceSlotEditRecord>& written) {
  // A write without a record adds nothing to the session, but the reload still runs, so a refused
  // edit goes back to its stored place on screen.
  if (written) sessionRecords.edit([&](auto& records) { records.push_back(*written); });
  reload();
}

void Model::commitKeyboardEdit(std::optional<std::int64_t> serial) {
  const auto& pending = keyboardEdit.peek();
  if (!pending) return;
  // No serial means commit now. With one, only the task of the latest press gets through: after
  // presses 7, 8 and 9, the tasks of 7 and 8 stop here.
  if (serial && *serial != pending->serial) return;
  // Copied before the clearing, since `pending` refers into the value being reset. Clearing comes
  // before the write, so the reloaded blocks are not covered by the old rectangle.
  const KeyboardEdit edit = *pending;
  keyboardEdit.set(std::nullopt);
  if (!isDisplay(edit.display)) return;
  const auto& target = displays[static_cast<std::size_t>(edit.display)];
  const NormalizedRect frame = fractionalFrame(edit.rect, target.screen.visibleFrame);
  std::optional<WorkspaceSlotEditRecord> written;
  // A resize passes on the frame alone, while a move also names the display and its current
  // desktop.
  if (edit.isResize) written = store->placeSlot(edit.slotID, frame, std::nullopt, std::nullopt);
  else written = store->placeSlot(edit.slotID, frame, target.displayIndex, currentDesktop(edit.display).placementDesktop());
  record(written);
}

void Model::closePicker() {
  // Cancelled first, so that a scan still under way cannot present the picker again after it was
  // closed.
  pickerLoad_.cancel();
  pickerLoad_ = {};
  pendingSelection.set(std::nullopt);
  setPickerQuery("");
  isChoosingOtherApp.set(false);
}

std::optional<std::int64_t> Model::displayUnder(Point point) const {
  const auto position = G::displayPosition(point, displays);
  if (!position) return std::nullopt;
  return static_cast<std::int64_t>(*position);
}

bool Model::isFullScreen(std::int64_t display) const {
  return currentDesktop(display).kind == DisplayDesktopState::Kind::fullScreenSpace;
}

}  // namespace quillmere
