// SimLibrary: the layout library of one quillmere-sim run, shared by the command files that need it.
// The host opens the database on the main loop's first turn (so that `--help` touches no files) and then
// starts the run's one library graph over it, as the program's start-up does: seeded, published, its
// shortcuts projected into the registrar, installed as the process-wide graph and library environment.
// A command that needs either before then opens it first. The library commands make it
// (addLibraryCommands); other command files find it with SimLibrary::of().
#pragma once

#include <memory>
#include <optional>

#include "app/sim/ScriptHost.h"
#include "kit/library/LibraryDatabase.h"

namespace quillmere {
class DatabaseQueue;
class LibraryGraph;
}

namespace quillmere::simhost {

class SimLibrary {
 public:
  explicit SimLibrary(ScriptHost& host) : host_(host) {}
  ~SimLibrary();
  SimLibrary(const SimLibrary&) = delete;
  SimLibrary& operator=(const SimLibrary&) = delete;

  DatabaseQueue& database() { return *databaseHandle(); }
  const std::shared_ptr<DatabaseQueue>& databaseHandle() {
    if (!result_.database) open();
    return result_.database;
  }
  const std::optional<LibraryOpenIssue>& issue() const { return result_.issue; }
  void open();
  // The run's library graph over this database, made and bootstrapped on first use; it ends with the host.
  LibraryGraph& graph();

  // Makes the host's library and registers it for of().
  static std::shared_ptr<SimLibrary> make(ScriptHost& host);
  // The host's library; none before make().
  static std::shared_ptr<SimLibrary> of(ScriptHost& host);

 private:
  // A test process that names no home of its own would otherwise write into the user's real folder.
  bool keepsAwayFromTheUsersFiles() const;

  ScriptHost& host_;
  LibraryOpenResult result_;
  bool graphInstalled_{false};
};

}  // namespace quillmere::simhost
