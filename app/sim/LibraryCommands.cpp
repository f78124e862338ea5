// quillmere-sim and the layout library: the host opens the library when the program starts (creating or
// recovering it), starts the library graph over it, and closes both when the host ends at quit.
// Nothing is printed unless the open reported an issue, which is told in one "library:" line.
//
//   library status     prints "library <path>" for the file in use, or "library in memory"
//   layouts            one line a custom layout, in catalogue order: ACTION_ID "NAME" X,Y,W,H (grid cells),
//                      then " shortcut COMBO" and " palette" where they apply
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>

#include "app/sim/ScriptHost.h"
#include "app/sim/SimLibrary.h"
#include "core/services/AppEnvironment.h"
#include "kit/app/AppDependencyContainer.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"

namespace quillmere::simhost {

namespace {
std::map<ScriptHost*, std::weak_ptr<SimLibrary>>& libraries() {
  static std::map<ScriptHost*, std::weak_ptr<SimLibrary>> map;
  return map;
}
}  // namespace

SimLibrary::~SimLibrary() {
  libraries().erase(&host_);
  if (graphInstalled_) LibraryGraph::installShared(nullptr);
}

LibraryGraph& SimLibrary::graph() {
  if (!graphInstalled_) {
    // Opened first: the issue is known only after the open. The graph is the composition root's.
    auto database = databaseHandle();
    LibraryGraph::installShared(AppDependencyContainer::makeLibraryGraph(std::move(database), issue()));
    graphInstalled_ = true;
    LibraryGraph::shared().bootstrap();
  }
  return LibraryGraph::shared();
}

std::shared_ptr<SimLibrary> SimLibrary::make(ScriptHost& host) {
  auto library = std::make_shared<SimLibrary>(host);
  libraries()[&host] = library;
  return library;
}

std::shared_ptr<SimLibrary> SimLibrary::of(ScriptHost& host) {
  auto it = libraries().find(&host);
  return it == libraries().end() ? nullptr : it->second.lock();
}

void SimLibrary::open() {
  if (result_.database) return;
  if (keepsAwayFromTheUsersFiles()) {
    result_.database = DatabaseQueue::openInMemory();
    LibraryDatabase::migrator().migrate(*result_.database);
    return;
  }
  result_ = LibraryDatabase::openOnDisk(std::nullopt, 3.0, host_.loop().now());
  if (!result_.issue) return;
  const LibraryOpenIssue& issue = *result_.issue;
  if (issue.kind == LibraryOpenIssue::Kind::replacedDamagedFile) {
    host_.out() << "library: the library file was damaged and a new, empty library was started; the damaged file is kept at "
                << issue.url->string() << '\n';
  } else if (issue.url) {
    host_.out() << "library: " << issue.url->string()
                << " could not be opened; the program runs on an empty library in memory and keeps no changes\n";
  } else {
    host_.out() << "library: the application-support folder could not be found; the program runs on an empty library "
                   "in memory and keeps no changes\n";
  }
}

bool SimLibrary::keepsAwayFromTheUsersFiles() const {
  const char* home = std::getenv("QUILLMERE_HOME");
  return TestProcess::isActive() && host_.options().home.empty() && !(home && *home);
}

void addLibraryCommands(ScriptHost& host) {
  // Owned by the command table, so the library closes with the host.
  auto library = SimLibrary::make(host);
  // The program's launch opens it and starts its graph (ProgramCommands.cpp).
  host.addCommand("library status", "library status", [library, h = &host](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    const std::string& path = library->database().path();
    if (path == ":memory:")
      h->out() << "library in memory\n";
    else
      h->out() << "library " << path << '\n';
  });
  host.addCommand("layouts", "layouts", [library, h = &host](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    LibraryGraph& graph = library->graph();
    const LibraryRuntimeSnapshot snapshot = graph.library().snapshotStore().snapshot();
    const auto& palette = snapshot.paletteConfig.orderedActionIDs;
    for (const auto& action : graph.catalog().customPlacementActions()) {
      const auto* custom = action.content.customPlacement();
      if (!custom) continue;
      const GridRect& r = custom->gridRect;
      h->out() << action.id.rawValue() << " \"" << action.name << "\" " << r.x << ',' << r.y << ',' << r.width << ','
               << r.height;
      if (auto it = snapshot.shortcutBindings.find(action.id); it != snapshot.shortcutBindings.end())
        h->out() << " shortcut " << keyComboText(platform::HotKeyShortcut(it->second.keyCode, it->second.modifierFlags));
      if (std::find(palette.begin(), palette.end(), action.id) != palette.end()) h->out() << " palette";
      h->out() << '\n';
    }
  });
}

}  // namespace quillmere::simhost
