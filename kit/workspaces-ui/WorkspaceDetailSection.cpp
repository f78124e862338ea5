#include "kit/workspaces-ui/WorkspaceDetailSection.h"

#include <memory>

#include "kit/actions/ActionRegistry.h"
#include "kit/actions/DeferredShortcutRecorder.h"
#include "kit/execution/Action.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/workspaces-ui/WorkspaceArrangementSection.h"
#include "kit/workspaces-ui/WorkspaceLastRestoreSection.h"
#include "kit/workspaces-ui/WorkspaceMovedScanReset.h"
#include "kit/workspaces-ui/WorkspaceMovedWindowsScan.h"
#include "kit/workspaces-ui/WorkspaceRestoreSection.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces-ui/WorkspaceWindowSections.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Detached.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Trigger = WorkspaceDetailSection::MovedRefreshTrigger;

namespace {

std::string shortcutTitle() { return standardLocalize("settings.workspaces.detail.shortcut", "Shortcut"); }

ui::View shortcutSection(const CatalogAction& workspace) {
  ui::View label = ui::HStack({ui::Text(shortcutTitle()),
                               ui::View(HelpBadge{standardLocalize("settings.workspaces.detail.shortcut.help",
                                                                   "Press this shortcut anywhere to restore the workspace."),
                                                  BadgeSize::rowLabel})},
                              ui::VerticalAlignment::center(), 6);
  // The chip becomes the recorder only once it is hovered or clicked, as the other shortcut chips do, so a
  // window that opens builds no recorder it does not use.
  const std::string name = workspace.id.rawValue();
  std::optional<platform::HotKeyShortcut> stored;
  if (platform::Platform::installed() && platform::Platform::current().hotKeys) stored = platform::Platform::current().hotKeys->shortcut(name);
  ui::View recorder = ui::View(DeferredShortcutRecorder{name, stored}).accessibilityIdentifier("shortcut." + name);
  return ui::Section({ui::LabeledContent(label, recorder)});
}

// The scan's trigger, kept so that only a change of the slots or the generation starts a new scan: the
// number it is known by changes with each new trigger.
struct RefreshIdentity {
  std::optional<Trigger> last;
  std::int64_t serial{0};
  std::int64_t serialFor(const Trigger& trigger) {
    if (last != trigger) {
      last = trigger;
      ++serial;
    }
    return serial;
  }
};

// The refresh's task on the view it hangs on, made anew each time the window's keeper restarts the scan
// (a kept window shown again) while nothing else is built again.
struct MovedRefreshTask {
  ui::View content;
  std::string identity;
  std::function<platform::Task<void>()> refresh;
  std::shared_ptr<WorkspaceMovedScanReset> scanReset;

  ui::View body(ui::BodyContext&) const {
    return content.task(ui::Identity(identity + "." + std::to_string(scanReset->starts())), refresh);
  }
};

}  // namespace

std::set<UUID> WorkspaceDetailSection::visibleMovedSlotIDs(const std::set<UUID>& moved, const std::optional<WorkspaceApplyReport>& lastReport) {
  std::set<UUID> failed;
  if (lastReport)
    for (const auto& slot : lastReport->failedSlots()) failed.insert(slot.slotID);
  std::set<UUID> visible;
  for (const UUID& id : moved)
    if (!failed.count(id)) visible.insert(id);
  return visible;
}

ui::View WorkspaceDetailSection::sections(ui::BodyContext& ctx) const {
  auto moved = ctx.stateObject<MovedState>([] { return std::make_shared<MovedState>(); });
  auto stamp = ctx.stateObject<RefreshIdentity>([] { return std::make_shared<RefreshIdentity>(); });
  // Redraws follow the pane's state through this version.
  auto version = ctx.state(0);
  (void)version.get();
  // The window's keeper may put the scan back where a new window starts it.
  std::shared_ptr<WorkspaceMovedScanReset> scanReset = ctx.environment(workspaceMovedScanReset);
  if (scanReset)
    scanReset->setReset([weakMoved = std::weak_ptr<MovedState>(moved), version] {
      std::shared_ptr<MovedState> m = weakMoved.lock();
      if (!m) return;
      m->movedSlotIDs = {};
      m->openSlotIDs = std::nullopt;
      m->scanWaiting = false;
      version.set(version.peek() + 1);
    });
  WorkspaceSettingsRouter* r = router;
  const WorkspaceContent* content = workspace.content.workspace();

  std::optional<WorkspaceApplyReport> lastReport;
  if (session) {
    const auto& reports = session->lastReports().get();
    if (auto it = reports.find(workspace.id.rawValue()); it != reports.end()) lastReport = it->second;
  }
  const std::set<UUID> visibleMoved = visibleMovedSlotIDs(moved->movedSlotIDs, lastReport);
  const bool isInUse = session && !session->isInUseDormant().get() && session->currentWorkspaceID().get() == workspace.id.rawValue();

  std::vector<ui::View> sections;
  sections.push_back(shortcutSection(workspace));
  if (content) {
    if (r) {
      sections.push_back(WorkspaceLastRestoreSection::section(workspace, lastReport, session && session->isApplying().get(), *r));
      WorkspaceArrangementSection::Inputs arrangement;
      arrangement.workspace = workspace;
      arrangement.router = r;
      if (lastReport)
        for (const auto& failed : lastReport->failedSlots()) arrangement.failedSlotIDs.insert(failed.slotID);
      arrangement.movedSlotIDs = moved->movedSlotIDs;
      arrangement.viewportHeight = viewportHeight;
      arrangement.onHoveredBlockVisibilityChange = onHoveredBlockVisibilityChange;
      arrangement.onArrangementWidthChange = onArrangementWidthChange;
      sections.push_back(WorkspaceArrangementSection::section(arrangement));
    }
    if (!content->slots.empty()) {
      WorkspaceWindowSections list;
      list.workspace = workspace;
      list.content = *content;
      list.report = lastReport;
      list.highlightedSlotID = router->highlightedSlotID();
      list.selectedSlotID = router->selectedSlotID();
      list.addedSlotIDs = router->addedSlotIDs();
      list.movedSlotIDs = moved->movedSlotIDs;
      list.openSlotIDs = moved->openSlotIDs;
      const ActionID id = workspace.id;
      const std::string name = workspace.name;
      list.onDetails = [id, r](const UUID& slotID) { r->openWindowDetails(slotID, id); };
      list.onUpdatePosition = [id, name, r](const UUID& slotID) {
        platform::runDetached(WorkspaceMovedWindowsSection::updateSlotPosition(id, name, slotID, r));
      };
      list.onRowHover = [r](const UUID& slotID, bool hovering) { r->setHovered(slotID, hovering); };
      list.onRowAppear = onSlotRowAppear;
      list.onToast = onToast;
      sections.push_back(list.sections());
    }
  }
  if (!visibleMoved.empty())
    sections.push_back(WorkspaceMovedWindowsSection{workspace, moved->movedSlotIDs.size(), router}.section());

  // The restore section closes the pane and carries the moved-window refresh and its two subscriptions.
  const Trigger trigger{content ? std::optional<std::vector<WorkspaceSlot>>(content->slots) : std::nullopt, moved->movedRefreshGeneration};
  const std::int64_t serial = stamp->serialFor(trigger);
  // Shared by the closures below, which the view copies as it is built; copied once when a scan starts.
  std::shared_ptr<const WorkspaceContent> scanned = content ? std::make_shared<const WorkspaceContent>(*content) : nullptr;
  ui::ViewHost* host = &ctx.host();
  const std::weak_ptr<bool> hostAlive = host->aliveToken();
  // The scan's own changes: counted as the scan's, or dropped while the window is kept.
  auto scanChange = [scanReset, host, hostAlive](const std::function<void()>& change) {
    if (scanReset) scanReset->scanChange(host, hostAlive, change);
    else change();
  };
  auto attachments = [moved, scanned, version, serial, scanChange, scanReset](ui::View header) {
    std::function<platform::Task<void>()> refresh = [moved, scanned, version, scanChange]() -> platform::Task<void> {
      std::optional<WorkspaceContent> content;
      if (scanned) content = *scanned;
      moved->scanWaiting = true;
      // Named, not a temporary of the awaited call (docs/COMPILERS.md).
      std::function<void()> reading = [moved] { moved->scanWaiting = false; };
      auto answer = co_await WorkspaceMovedWindowsScan::refresh(std::move(content), moved->movedSlotIDs, moved->openSlotIDs,
                                                                std::move(reading));
      // A scan cancelled in its pause never read: later notices must ask again.
      moved->scanWaiting = false;
      if (!answer) co_return;
      // An unchanged answer draws nothing again.
      if (answer->open == moved->openSlotIDs && answer->moved == moved->movedSlotIDs) co_return;
      scanChange([&] {
        moved->openSlotIDs = answer->open;
        moved->movedSlotIDs = answer->moved;
        version.set(version.peek() + 1);
      });
    };
    const std::string identity = "workspace.detail.movedRefresh." + std::to_string(serial);
    if (scanReset) header = ui::View(MovedRefreshTask{header, identity, std::move(refresh), scanReset});
    else header = header.task(ui::Identity(identity), std::move(refresh));
    if (!platform::Platform::installed() || !platform::Platform::current().notifications) return header;
    platform::NotificationCenter& center = *platform::Platform::current().notifications;
    // A restore's end or the program's return asks for a new scan, unless one has yet to read the windows
    // (the program becomes active as its window opens, while the window's first scan waits).
    auto bump = [moved, version, scanChange](const platform::Notification&) {
      if (moved->scanWaiting) return;
      scanChange([&] {
        ++moved->movedRefreshGeneration;
        version.set(version.peek() + 1);
      });
    };
    return header.onReceive(center, WorkspaceApplyReport::didFinishNotification, bump)
        .onReceive(center, platform::OwnApplication::didBecomeActiveNotification, bump);
  };
  ui::View restore = WorkspaceRestoreSection{workspace, router, isInUse, requestRestoreSwitch, nullptr}.section(attachments);
  sections.push_back(restore);
  return ui::Group(std::move(sections));
}

}  // namespace quillmere
