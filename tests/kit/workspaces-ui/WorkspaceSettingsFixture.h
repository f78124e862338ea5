// A library of workspaces on the simulated system for the workspace settings tests: an in-memory library
// graph bound to the test (its catalogue is ActionRegistry::current()'s and posts its changes), a router
// of the test's own, and helpers to save workspaces and read them back.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/actions/ActionRegistry.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/ui/ModalAlert.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "tests/kit/app/LibraryGraphFixture.h"

namespace quillmere::testing {

class WorkspaceSettingsTest : public LibraryGraphTest {
 protected:
  ~WorkspaceSettingsTest() override {
    ModalAlert::runner() = nullptr;
  }

  // One display at the origin: workspaces saved with it restore on the same display set.
  static WorkspaceContent onMainDisplay(bool autoApply, std::optional<std::set<WorkspaceTrigger>> triggers = std::nullopt) {
    WorkspaceContent c;
    DisplayTopology::DisplayInfo d;
    d.frame = platform::Rect{0, 0, 1440, 900};
    d.isPrimary = true;
    d.uuid = "00000000-0000-4000-8000-0000000000A1";
    c.displayTopology = DisplayTopology{{d}};
    c.autoApplyOnTopologyMatch = autoApply;
    c.triggers = std::move(triggers);
    WorkspaceSlot s;
    s.id = UUID::random();
    s.app.bundleID = "com.example.editor";
    s.app.fallbackName = "Editor";
    s.frameFraction = NormalizedRect{0, 0, 1, 1};
    c.slots.push_back(s);
    return c;
  }

  std::string save(const std::string& name, const WorkspaceContent& content) {
    const ActionID id = LibraryServices::createWorkspace(name, content);
    loop.runUntilIdle();
    // Each a second apart, so that the catalogue orders them by creation.
    loop.advance(platform::seconds(1));
    return id.rawValue();
  }
  WorkspaceContent stored(const std::string& id) { return WorkspaceLibrary::storedWorkspaceSnapshot(id).value().content; }
  // The catalogue's entry, as the views hold it.
  CatalogAction action(const std::string& id) {
    for (const auto& a : ActionRegistry::current()->catalog().workspaceActions())
      if (a.id.rawValue() == id) return a;
    ADD_FAILURE() << "no catalogue entry " << id;
    return {};
  }
  std::vector<CatalogAction> catalogue() { return ActionRegistry::current()->catalog().workspaceActions(); }

  WorkspaceSettingsRouter router;
};

}  // namespace quillmere::testing
