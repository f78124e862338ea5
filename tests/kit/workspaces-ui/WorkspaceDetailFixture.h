// The detail pane's canvas and sections on the simulated system: two displays (1440 x 900 primary, 1920 x
// 1080 to its right), a real library with its workspaces, the view layer's windows on the simulated
// desktop, the runtime toasts shown, and the process-wide screen list, undo offer, write feedback,
// command runner and application names started afresh for each test (the session stays: the shared
// apply engine holds it).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {

class WorkspaceDetailTest : public WorkspaceSettingsTest {
 protected:
  WorkspaceDetailTest() {
    previousBridge = platform::ui::Window::defaultBridge();
    platform::ui::Window::setDefaultBridge(&bridge);
    resetShared();
    second = desktop.addDisplay(platform::Size{1920, 1080}, std::nullopt, 2.0, false, secondUUID);
    loop.runUntilIdle();
    WorkspaceCurrentScreens::resetShared();
    screens = WorkspaceScreenSnapshot::currentScreens();
  }
  ~WorkspaceDetailTest() override {
    loop.runUntilIdle();
    resetShared();
    platform::ui::Window::setDefaultBridge(previousBridge);
  }
  static void resetShared() {
    WorkspaceCommandRunner::resetShared();
    WorkspaceCurrentScreens::resetShared();
    DeletionUndoOffer::resetShared();
    RuntimeToastPresenter::shared().dropWindow();
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
    AppMetadataCache::shared().removeAll();
    WorkspaceEditorSeams::reset();
  }

  // The slot numbered n (its id ends in n, its app is com.example.appN).
 public:
  static WorkspaceSlot slot(std::uint8_t n, std::int64_t display, NormalizedRect fraction, std::optional<std::int64_t> desktopNumber = std::nullopt) {
    WorkspaceSlot s;
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-0000000000%02X", n);
    s.id = UUID::parse(id).value();
    s.app.bundleID = "com.example.app" + std::to_string(n);
    s.app.fallbackName = "App " + std::to_string(n);
    s.displayIndex = display;
    s.frameFraction = fraction;
    if (desktopNumber) s.desktop = WorkspaceDesktop{"desk-" + std::to_string(*desktopNumber), *desktopNumber};
    return s;
  }

 protected:
  // The two displays as saved, with `slots`.
  WorkspaceContent onBothDisplays(std::vector<WorkspaceSlot> slots) const {
    WorkspaceContent c;
    c.displayTopology = displayTopologyOf(screens);
    c.slots = std::move(slots);
    return c;
  }
  // Three desktops over the two displays: desktop 1 on both, desktop 2 on the primary only, desktop 3 on
  // the second only.
  static WorkspaceContent threeDesktops(WorkspaceContent c) {
    c.slots = {slot(1, 0, {0, 0, 0.5, 1}, 1), slot(2, 1, {0, 0, 1, 1}, 1), slot(3, 0, {0.5, 0, 0.5, 1}, 2), slot(4, 1, {0, 0, 0.5, 0.5}, 3)};
    return c;
  }
  // A display that was never connected here, alone.
  static WorkspaceContent onAbsentDisplay(std::vector<WorkspaceSlot> slots) {
    WorkspaceContent c;
    DisplayTopology::DisplayInfo d;
    d.frame = platform::Rect{0, 0, 2560, 1440};
    d.isPrimary = true;
    d.uuid = "00000000-0000-4000-8000-00000000FFFF";
    d.name = "Studio";
    c.displayTopology = DisplayTopology{{d}};
    c.slots = std::move(slots);
    return c;
  }
  void installApp(const std::string& bundleID, const std::string& name) {
    quillmere::sim::AppSpec app;
    app.bundleIdentifier = bundleID;
    app.name = name;
    desktop.installApplication(app);
  }

  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
  platform::ui::WindowBridge* previousBridge{nullptr};
  ScopedRuntimeSurfaces surfaces{true};
  static constexpr const char* secondUUID = "00000000-0000-4000-8000-0000000000B2";
  std::uint32_t second{0};
  std::vector<WorkspaceScreenSnapshot> screens;
};

}  // namespace quillmere::testing
