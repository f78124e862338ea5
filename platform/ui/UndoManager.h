// UndoManager: a window's undo stack (NSUndoManager): registered undo actions with names, grouping,
// undo and redo (an action registered while undoing goes to the redo stack). Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quillmere::platform::ui {

class UndoManager {
 public:
  // Registers what undoes the change just made, under the current group (or a group of its own).
  void registerUndo(std::function<void()> undo);
  // The same, with a target by which removeAllActions(withTarget) finds the action again.
  void registerUndo(const void* target, std::function<void()> undo);
  void setActionName(std::string name);
  void beginUndoGrouping();
  void endUndoGrouping();

  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  const std::string& undoActionName() const;
  bool isUndoing() const { return undoing_; }
  void undo();
  void redo();
  void removeAllActions();
  // Drops every undo and redo action registered with this target; groups left empty go.
  void removeAllActions(const void* withTarget);

 private:
  struct Action {
    const void* target{nullptr};
    std::function<void()> run;
    void operator()() const { run(); }
  };
  struct Group {
    std::string name;
    std::vector<Action> actions;
  };
  void push(Group g);
  std::vector<Group> undo_, redo_;
  std::vector<Group> open_;
  bool undoing_{false}, redoing_{false};
  std::size_t levels_{0};
};

}  // namespace quillmere::platform::ui
