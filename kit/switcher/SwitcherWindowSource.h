// SwitcherWindowSource: which windows the switcher can show, and its actions on them. The live source
// reads the running regular applications, lists each one's windows through its own window catalogue,
// adds the application's windows on other desktops through the desktop service, caches the result per
// application, leaves an application that answers too slowly alone for a while, and carries out the
// item actions (select, close, minimize, full screen, bring back).
//
// Every operation is injected as a closure (tests replace them); live() gives the production ones.
// Main thread; refresh() yields after each application, so keys and drawing go on while windows are read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "core/services/AXAccess.h"
#include "kit/dock/DockPreviewCardAction.h"
#include "kit/dock/DockWindowAccess.h"
#include "kit/dock/DockWindowCatalog.h"
#include "kit/switcher/SwitcherServerWindow.h"
#include "kit/switcher/SwitcherSession.h"
#include "kit/windows/Window.h"
#include "kit/workspaces/WorkspaceSpacesService.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct SwitcherRunningApp {
  std::int32_t pid{0};
  std::optional<std::string> bundleIdentifier;
  std::string name;  // empty without a localized name
  bool isHidden{false};
  friend bool operator==(const SwitcherRunningApp&, const SwitcherRunningApp&) = default;
};

// Applications not read until a time of the uptime clock, because their last read was too slow.
struct SwitcherUnresponsiveApps {
  std::map<std::int32_t, double> skippedUntil;
  friend bool operator==(const SwitcherUnresponsiveApps&, const SwitcherUnresponsiveApps&) = default;
};

// The applications one opening of the switcher has read: a read handed the record skips them, leaving
// their windows as that opening's earlier read left them, and adds each application it reads. An opening
// makes its own record, so nothing read for one opening stands in for a read of the next. The window
// server's list its first read took serves its later reads (each application's windows on other
// desktops) and the recency order's seed after each: an opening copies the server's whole list once.
struct SwitcherOpeningReads {
  std::set<std::int32_t> readPIDs;
  std::optional<std::vector<SwitcherServerWindow>> serverWindows;
};

// What the cache holds now: the items application by application in the running applications' order,
// those applications, and the ones read successfully at least once (possibly with no windows).
struct SwitcherWindowSnapshot {
  std::vector<SwitcherItem> items;
  std::vector<SwitcherRunningApp> apps;
  std::set<std::int32_t> readPIDs;
};

class SwitcherWindowSource {
 public:
  using ShouldExecute = std::function<bool()>;
  // The longest read of one application before it is skipped, and how long it is skipped.
  static constexpr double readBudget = 0.25;
  static constexpr double skipDuration = 10;

  virtual ~SwitcherWindowSource() = default;
  // From the cache alone.
  virtual SwitcherWindowSnapshot snapshot() = 0;
  // Reads the given applications (none: every running one) and answers the new snapshot; with an
  // opening's record, only those the opening has not read yet.
  virtual platform::Task<SwitcherWindowSnapshot> refresh(std::optional<std::vector<std::int32_t>> pids,
                                                         std::shared_ptr<SwitcherOpeningReads> opening = nullptr) = 0;
  virtual WindowRef window(const SwitcherItem& item) = 0;
  virtual bool isAlive(const SwitcherItem& item) = 0;
  virtual platform::Task<WindowWriteResult> perform(std::optional<DockPreviewCardAction> action, SwitcherItem item,
                                                    ShouldExecute shouldExecute) = 0;
};

class LiveSwitcherWindowSource final : public SwitcherWindowSource {
 public:
  struct Operations {
    std::shared_ptr<DockWindowCatalog> catalog;
    std::shared_ptr<DockWindowAccessing> access;
    std::function<std::vector<SwitcherRunningApp>()> runningApps;
    std::function<WorkspaceSpacesService*()> spaces;
    std::function<double()> clock;  // uptime, seconds
    std::function<void(const WindowRef&)> activate;
    std::function<std::vector<SwitcherServerWindow>()> serverWindowList;
    std::function<void(const AXUIElement&)> unminimize;
    std::function<void(std::int32_t pid)> unhide;

    static Operations live();
  };

  struct OtherSpaceWindow {
    WindowRef window;
    AXUIElement element;
  };

  explicit LiveSwitcherWindowSource(Operations operations = Operations::live());

  SwitcherWindowSnapshot snapshot() override;
  platform::Task<SwitcherWindowSnapshot> refresh(std::optional<std::vector<std::int32_t>> pids,
                                                 std::shared_ptr<SwitcherOpeningReads> opening = nullptr) override;
  WindowRef window(const SwitcherItem& item) override;
  bool isAlive(const SwitcherItem& item) override;
  platform::Task<WindowWriteResult> perform(std::optional<DockPreviewCardAction> action, SwitcherItem item,
                                            ShouldExecute shouldExecute) override;

  // The application's windows on other desktops that the listing did not give: layer 0, off screen, on
  // some desktop, resolved to an element within 0.1 s, a listed subrole and at least 100 x 50 points.
  std::vector<std::pair<SwitcherItem, OtherSpaceWindow>> otherSpaceItems(std::int32_t pid, WorkspaceSpacesService& spaces,
                                                                          const std::vector<SwitcherServerWindow>& serverWindows,
                                                                          const std::set<std::uint32_t>& listed);

  const SwitcherUnresponsiveApps& unresponsive() const { return unresponsive_; }
  DockWindowCatalog& catalog() { return *ops_.catalog; }

  // The window server's list with windows on and off screen, desktop elements left out.
  static std::vector<SwitcherServerWindow> liveServerWindowList();
  // The regular running applications that have not terminated, without this program.
  static std::vector<SwitcherRunningApp> liveRunningApps();

 private:
  void bringBack(const SwitcherItem& item, const AXUIElement& element);
  bool isHiddenNow(std::int32_t pid);

  Operations ops_;
  std::map<std::int32_t, std::vector<SwitcherItem>> itemsByPID_;
  std::unordered_map<SwitcherItem::ID, OtherSpaceWindow> otherSpaceWindows_;
  SwitcherUnresponsiveApps unresponsive_;
};

}  // namespace quillmere
