// WorkspaceOnScreenEditingSession: the switch that holds automatic workspace restores and workspace
// keyboard shortcuts back while the on-screen editor is open. It only forwards to the two shared pause
// counts (the shortcut pause and the trigger coordinator's), both for the reason `onScreenEditor`; its
// owner pauses only while inactive and resumes only while active, so one editing session counts exactly
// one pause. Main thread.
#pragma once

#include <functional>

namespace quillmere {

class WorkspaceOnScreenEditingSession {
 public:
  WorkspaceOnScreenEditingSession(std::function<void()> pause, std::function<void()> resume)
      : pause_(std::move(pause)), resume_(std::move(resume)) {}

  // Over WorkspaceShortcutPause::shared() and the shared trigger system's coordinator.
  static WorkspaceOnScreenEditingSession live();

  void pause() const { pause_(); }
  void resume() const { resume_(); }

  // Set by the owner around pause() and resume().
  bool isActive{false};

 private:
  std::function<void()> pause_;
  std::function<void()> resume_;
};

}  // namespace quillmere
