// SystemEventsDockWindowCatalog: the window catalogue of the System Events backend (the sandboxed flavour).
// It lists an application's windows through the window helper's "listWindows", remembers per card the
// helper's facts and a window object, runs card actions as the helper's confirmed window operations, and
// hands out window objects for cards. Its links to the outside are the five operations it is built with.
//
// Card ids: the window-server number when the helper matched one, else a fresh negative number from a
// counter that only counts down (a window without a number gets a new id at every listing and can never
// be acted on). A window whose identity token is unchanged keeps its cached facts and window object.
//
// Main thread; listings and actions suspend while the helper answers and check, after every answer, that
// the task still runs and the backend is still System Events.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/backends/WindowHelperWindowList.h"
#include "kit/dock/DockWindowCatalog.h"
#include "platform/foundation/Expected.h"

namespace quillmere {

class SystemEventsDockWindowCatalog final : public DockWindowCatalog {
 public:
  struct Operations {
    using ListResult = platform::Expected<WindowHelperWindowList, WindowWriteResult>;
    // The helper's window list of a process.
    std::function<platform::Task<ListResult>(pid_t)> read;
    // A confirmed window operation by name ("raiseWindow", "closeWindow", "minimizeWindow",
    // "unminimizeWindow", "toggleFullScreen") for the window with that token, run only while the guard allows.
    std::function<platform::Task<WindowWriteResult>(std::string op, pid_t, std::string token, ShouldExecute)> command;
    // Makes the process visible.
    std::function<platform::Task<WindowWriteResult>(pid_t, ShouldExecute)> setVisible;
    std::function<bool(pid_t)> isHidden;
    // True exactly while the backend is System Events.
    std::function<bool()> isAuthorized;

    // The bridge's listing, the helper commands through enqueueWindowOpConfirmed, the bridge's process
    // visibility, the workspace's hidden state and the process-wide backend.
    static Operations live();
  };

  SystemEventsDockWindowCatalog();
  explicit SystemEventsDockWindowCatalog(Operations operations);

  platform::Task<DockWindowListingResult> windows(pid_t pid) override;
  platform::Task<DockWindowListingResult> windows(pid_t pid, ShouldContinue shouldContinue) override;
  platform::Task<WindowWriteResult> perform(std::optional<DockPreviewCardAction> action, DockPreviewWindow window,
                                            pid_t pid, ShouldExecute shouldExecute) override;
  WindowRef window(const DockPreviewWindow& window, pid_t pid) override;
  WindowRef window(const DockPreviewWindow& window, pid_t pid, ShouldExecute shouldExecute) override;
  void prune(const std::set<pid_t>& keeping) override;

  std::int64_t nextUnresolvedID() const { return nextUnresolvedID_; }
  // Whether an application has a map of entries (possibly empty), and how many.
  std::optional<std::size_t> entryCount(pid_t pid) const;

 private:
  struct Entry {
    WindowHelperWindowFacts facts;
    WindowRef window;
  };
  const Entry* entry(const DockPreviewWindow& window, pid_t pid) const;
  // The entry of a card whose window id and token agree with it, while the backend is System Events.
  const Entry* matchingEntry(const DockPreviewWindow& window, pid_t pid) const;
  bool stillAuthorized(bool cancelled) const { return !cancelled && operations_.isAuthorized(); }

  Operations operations_;
  std::map<pid_t, std::map<std::int64_t, Entry>> entries_;
  std::int64_t nextUnresolvedID_{-1};
};

}  // namespace quillmere
