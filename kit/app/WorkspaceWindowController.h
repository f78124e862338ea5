// WorkspaceWindowController: the windows in which single workspaces are edited, at most one per workspace
// (keyed by its id). A show builds the window around the workspace's content view, cascading it from the
// first open one, or brings the open one forward; titles follow the workspace names, the windows of
// deleted workspaces close, the shared Edit and Window menus stay installed while any window is open, and
// a window the user closes is forgotten by the router. A window the user closed as it was shown (no event
// sent to it, nothing in its content changed of itself, not moved or resized, no accessibility action) is
// the window a new build would make: it is kept, ordered out and its content held still, for a while, and
// a show of its workspace meanwhile that finds it still so brings it back instead of building another,
// its moved-windows scan started again from where a new window's starts (the scan's own answers are no
// one's touch). A kept window is not open. It is the router's presenter and the window the on-screen editor borrows for a
// workspace. Main thread.
//
//   WorkspaceWindowController::shared().show(ActionID("workspace.place.UUID"));
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/app/KeptWindowTouch.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/Window.h"

namespace quillmere::platform {
class MainLoop;
}

namespace quillmere {

class AppEditMenu;

class WorkspaceWindowController final : public WorkspaceDetailPresenting, public platform::ui::WindowDelegate {
 public:
  // The content's fixed width and least height; the height has no upper bound.
  static double windowWidth();
  static constexpr double minimumContentHeight = 320;
  // How long a window closed untouched is kept for the next show of its workspace: through the rest after
  // its close, and no longer, so that a program waiting in the menu bar holds no window for a show that may
  // not come (kept a minute, one of 50 workspaces held some 5 MiB past the rest). The rest itself lets it
  // go, so that what its content held goes back with that rest.
  static constexpr platform::Duration keptAfterClose = platform::seconds(platform::ui::MemoryAtRest::kRest);
  // The header strip's height: the sidebar's top inset less its item inset (64 - 12).
  static double titleBarHeight();

  struct Environment {
    std::function<std::unique_ptr<platform::ui::Window>(const ActionID&)> makeWindow;
    // Brings a window forward (later, on the main loop).
    std::function<void(platform::ui::Window&)> present;
    // The display name in the catalogue; none when the catalogue lacks the workspace.
    std::function<std::optional<std::string>(const ActionID&)> workspaceName;
    std::function<void(const ActionID&)> didClose;
    std::function<AppEditMenu*()> editMenu;
    std::function<platform::MainLoop*()> loop;
    // Whether something waits for a workspace's window to be built, for it to take at its first show (a
    // details sheet, a slot to reveal); a kept window would not take it again.
    std::function<bool(const ActionID&)> awaitsNewWindow;
    static Environment live();
  };

  static WorkspaceWindowController& shared();
  explicit WorkspaceWindowController(Environment environment);
  ~WorkspaceWindowController() override;
  WorkspaceWindowController(const WorkspaceWindowController&) = delete;
  WorkspaceWindowController& operator=(const WorkspaceWindowController&) = delete;

  // WorkspaceDetailPresenting
  void show(const ActionID& workspaceID) override;
  void close(const ActionID& workspaceID) override;
  // closeWindows(for:): closes the removed ids' windows and retitles the others.
  void updateWindows(const std::vector<CatalogAction>& workspaces, const std::set<ActionID>& removedIDs) override;
  std::optional<ActionID> keyWorkspaceID() const override;

  // The open window of a workspace, else null.
  platform::ui::Window* window(const ActionID& workspaceID) const;
  std::vector<ActionID> openWorkspaceIDs() const;

  // Closes every window and lets the kept ones go (the end of a scripted run); the router forgets none of
  // them.
  void closeAll();


  // The window around a content view: fixed width, no zoom, miniaturise, tabs or full screen.
  static std::unique_ptr<platform::ui::Window> makeWorkspaceWindow(platform::ui::View content);

  // Window delegate.
  bool windowShouldZoom(platform::ui::Window& window, const platform::Rect& toFrame) override;
  void windowWillClose(platform::ui::Window& window) override;

 private:
  void cascade(platform::ui::Window& window);
  // Out of `windows_`, out of the menu's holders; the window itself lives until the event under way is
  // over (EventDelivery).
  std::unique_ptr<platform::ui::Window> detach(std::map<ActionID, std::unique_ptr<platform::ui::Window>>::iterator it);
  static void letGo(std::unique_ptr<platform::ui::Window> window);

  static KeptWindowTouch touchOf(const platform::ui::Window& window);
  static uint64_t marksOf(platform::ui::PlatformView& content);
  struct Shown {
    KeptWindowTouch touch;
    // Its content's marks are counted once it settled into its first frame; until then it is not kept.
    bool settled{false};
  };
  void settle(const ActionID& workspaceID, uint64_t lastMarks);
  struct Kept {
    std::unique_ptr<platform::ui::Window> window;
    KeptWindowTouch shown;
    platform::ScopedTimer release;
  };
  // The kept window of a workspace when it is still as it was shown, else null (and a kept one goes).
  std::unique_ptr<platform::ui::Window> takeKept(const ActionID& workspaceID);
  void releaseKept(const ActionID& workspaceID);
  // Every kept window goes: at the rest after a close, before the rest gives memory back.
  void releaseAllKept();
  // Puts a window's moved-windows scan back as a new window starts it, its content brought up to date at
  // once (as it is kept); false without content.
  static bool resetScan(platform::ui::Window& window);
  // Runs its refresh again, as a new window's first runs (as it comes back).
  static void restartScan(platform::ui::Window& window);
  // Whether something in its content is still moving (from its reset): a new window shows nothing so.
  static bool isAnimating(platform::ui::Window& window);

  Environment env_;
  std::map<ActionID, std::unique_ptr<platform::ui::Window>> windows_;
  // Each open window as it was shown.
  std::map<ActionID, Shown> shown_;
  // Closed as they were shown, ordered out, for the next show.
  std::map<ActionID, Kept> kept_;
  platform::Point cascadePoint_{};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
