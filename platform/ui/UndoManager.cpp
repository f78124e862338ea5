/*
 * Keeps undo and redo as two stacks of action groups, newest at the back. Registered actions land
 * in the innermost open group, or form a group of their own when none is open. Running a group
 * opens another to catch what its actions register, and that becomes the step for the opposite
 * stack.
 */
#include "platform/ui/UndoManager.h"

#include <algorithm>

namespace quillmere::platform::ui {

namespace {
// undoActionName returns a reference, so the empty case needs a string that outlives the call.
const std::string kEmpty;
}

void UndoManager::push(Group g) {
  auto& stack = undoing_ ? redo_ : undo_;
  stack.push_back(std::move(g));
  // Zero means no limit; with 3, a fourth group drops the oldest.
  if (levels_ && stack.size() > levels_) stack.erase(stack.begin());
}

void UndoManager::registerUndo(std::function<void()> undo) { registerUndo(nullptr, std::move(undo)); }

void UndoManager::registerUndo(const void* target, std::function<void()> undo) {
  if (!open_.empty()) {
    open_.back().actions.push_back(Action{target, std::move(undo)});
    return;
  }
  // A fresh change (not an undo or redo) makes the redo stack meaningless.
  if (!undoing_ && !redoing_) redo_.clear();
  Group g;
  g.actions.push_back(Action{target, std::move(undo)});
  push(std::move(g));
}

void UndoManager::setActionName(std::string name) {
  if (!open_.empty()) open_.back().name = std::move(name);
  else if (undoing_ && !redo_.empty()) redo_.back().name = std::move(name);
  else if (!undo_.empty()) undo_.back().name = std::move(name);
}

void UndoManager::beginUndoGrouping() { open_.push_back({}); }

void UndoManager::endUndoGrouping() {
  if (open_.empty()) return;
  Group g = std::move(open_.back());
  open_.pop_back();
  // An empty group adds no undo step and leaves the redo stack alone.
  if (g.actions.empty()) return;
  if (!open_.empty()) {
    // A nested group joins its parent in order, and its own name is dropped.
    for (auto& a : g.actions) open_.back().actions.push_back(std::move(a));
    return;
  }
  if (!undoing_ && !redoing_) redo_.clear();
  push(std::move(g));
}

const std::string& UndoManager::undoActionName() const { return undo_.empty() ? kEmpty : undo_.back().name; }

void UndoManager::undo() {
  if (undo_.empty()) return;
  // Moved off the stack first, so actions that change undo_ cannot disturb the loop below.
  Group g = std::move(undo_.back());
  undo_.pop_back();
  undoing_ = true;
  beginUndoGrouping();
  // Actions run in reverse order of registration.
  for (auto it = g.actions.rbegin(); it != g.actions.rend(); ++it) (*it)();
  Group redo = std::move(open_.back());
  open_.pop_back();
  if (!redo.actions.empty()) {
    // Replaces any name the actions set while running.
    redo.name = g.name;
    redo_.push_back(std::move(redo));
  }
  undoing_ = false;
}

void UndoManager::redo() {
  if (redo_.empty()) return;
  Group g = std::move(redo_.back());
  redo_.pop_back();
  redoing_ = true;
  beginUndoGrouping();
  for (auto it = g.actions.rbegin(); it != g.actions.rend(); ++it) (*it)();
  Group undo = std::move(open_.back());
  open_.pop_back();
  if (!undo.actions.empty()) {
    undo.name = g.name;
    undo_.push_back(std::move(undo));
  }
  redoing_ = false;
}

void UndoManager::removeAllActions() {
  undo_.clear();
  redo_.clear();
  open_.clear();
}

void UndoManager::removeAllActions(const void* withTarget) {
  // Null marks actions registered without a target, so they are kept.
  if (!withTarget) return;
  auto strip = [withTarget](std::vector<Group>& groups, bool keepEmpty) {
    for (auto& g : groups)
      std::erase_if(g.actions, [withTarget](const Action& a) { return a.target == withTarget; });
    if (!keepEmpty) std::erase_if(groups, [](const Group& g) { return g.actions.empty(); });
  };
  strip(undo_, false);
  strip(redo_, false);
  // An open group is still being filled; it stays, empty or not.
  strip(open_, true);
}

}  // namespace quillmere::platform::ui
