// DatabaseMigrator: named schema steps run once each, in order. The identifiers of the steps that have
// run are kept in the database itself (table "schema_migrations"); a step runs with foreign-key
// enforcement off, in its own transaction, and the whole database is checked for foreign-key
// violations before that transaction commits. A failing step leaves no trace and ends the run; the
// steps before it stay. Each step's immediate transaction reads the bookkeeping again before it runs,
// so two processes migrating one file at once run every step once.
//
// A database that records a step this migrator does not know was written by a newer program: migrate
// refuses it (DatabaseMigrator::UnknownStepsError) without touching it.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/library/sqlite/DatabaseConnection.h"

namespace quillmere {

class DatabaseQueue;

class DatabaseMigrator {
 public:
  using Body = std::function<void(DatabaseConnection&)>;

  struct UnknownStepsError : std::runtime_error {
    explicit UnknownStepsError(std::vector<std::string> steps);
    std::vector<std::string> steps;
  };

  static constexpr const char* kBookkeepingTable = "schema_migrations";

  // Steps run in registration order; identifiers must be unique.
  void registerMigration(std::string identifier, Body body);

  // Runs every registered step that has not run on the database, with exclusive use of the queue.
  void migrate(DatabaseQueue& queue) const;
  // The same, stopping after the step `lastIdentifier` (fixtures of older databases, tests).
  void migrate(DatabaseQueue& queue, const std::string& lastIdentifier) const;

  std::vector<std::string> identifiers() const;
  // The recorded identifiers, in the order they were recorded; none when nothing has run.
  static std::vector<std::string> appliedIdentifiers(DatabaseConnection& connection);
  // Records `identifier` as run without running it (fixtures of older databases).
  static void recordApplied(DatabaseConnection& connection, const std::string& identifier);

 private:
  struct Step {
    std::string identifier;
    Body body;
  };
  void run(DatabaseConnection& connection, const std::string* lastIdentifier) const;
  void runStep(DatabaseConnection& connection, const Step& step) const;

  std::vector<Step> steps_;
};

}  // namespace quillmere
