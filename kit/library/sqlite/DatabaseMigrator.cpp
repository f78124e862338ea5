/*
 * Brings a database up to the registered list of schema steps by comparing that list with the
 * identifiers stored in the database. Both migrate overloads enter run with exclusive use of the
 * queue; run rejects a database that holds unknown identifiers, then hands each step not yet
 * recorded to runStep. runStep keeps the order that matters: enforcement off, transaction, step
 * body, record, check, commit, enforcement back on. The record is written in the same transaction
 * as the step's changes, so the two are kept or lost together.
 */
#include "kit/library/sqlite/DatabaseMigrator.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "kit/library/sqlite/DatabaseError.h"
#include "kit/library/sqlite/DatabaseQueue.h"

namespace quillmere {
namespace {

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

void createBookkeeping(DatabaseConnection& connection) {
  connection.execute(std::string("CREATE TABLE IF NOT EXISTS ") + DatabaseMigrator::kBookkeepingTable +
                     " (identifier TEXT NOT NULL PRIMARY KEY)");
}

// Fails with the first violation PRAGMA foreign_key_check reports.
void checkForeignKeys(DatabaseConnection& connection) {
  Statement check = connection.prepare("PRAGMA foreign_key_check");
  if (!check.step()) return;
  std::string table = check.text(0);
  std::string rowid = check.isNull(1) ? "?" : std::to_string(check.int64(1));
  std::string parent = check.text(2);
  throw DatabaseError(SQLITE_CONSTRAINT_FOREIGNKEY,
                      "FOREIGN KEY constraint violation - from " + table + "(rowid " + rowid + ") to " + parent);
}

}  // namespace

// The base class is initialised before the member, so joined reads the list before it is moved
// away.
DatabaseMigrator::UnknownStepsError::UnknownStepsError(std::vector<std::string> unknown)
    : std::runtime_error("the database was written by a newer version of the program (unknown schema steps: " +
                         joined(unknown) + ")"),
      steps(std::move(unknown)) {}

void DatabaseMigrator::registerMigration(std::string identifier, Body body) {
  for (const auto& step : steps_)
    if (step.identifier == identifier) throw std::logic_error("migration registered twice: " + identifier);
  steps_.push_back(Step{std::move(identifier), std::move(body)});
}

std::vector<std::string> DatabaseMigrator::identifiers() const {
  std::vector<std::string> ids;
  for (const auto& step : steps_) ids.push_back(step.identifier);
  return ids;
}

void DatabaseMigrator::migrate(DatabaseQueue& queue) const {
  queue.writeWithoutTransaction([&](DatabaseConnection& connection) { run(connection, nullptr); });
}

void DatabaseMigrator::migrate(DatabaseQueue& queue, const std::string& lastIdentifier) const {
  queue.writeWithoutTransaction([&](DatabaseConnection& connection) { run(connection, &lastIdentifier); });
}

std::vector<std::string> DatabaseMigrator::appliedIdentifiers(DatabaseConnection& connection) {
  std::vector<std::string> ids;
  if (!connection.tableExists(kBookkeepingTable)) return ids;
  // A text primary key does not replace the rowid, so this gives the order of insertion, not the
  // alphabetical one.
  Statement select = connection.prepare(std::string("SELECT identifier FROM ") + kBookkeepingTable + " ORDER BY rowid");
  while (select.step()) ids.push_back(select.text(0));
  return ids;
}

void DatabaseMigrator::recordApplied(DatabaseConnection& connection, const std::string& identifier) {
  createBookkeeping(connection);
  connection.execute(std::string("INSERT INTO ") + kBookkeepingTable + " (identifier) VALUES (?)", {identifier});
}

void DatabaseMigrator::run(DatabaseConnection& connection, const std::string* lastIdentifier) const {
  // The bookkeeping table is made inside the first step's transaction: a file whose first step fails
  // (a foreign database) keeps its bytes.
  std::vector<std::string> appliedList = appliedIdentifiers(connection);
  std::set<std::string> applied(appliedList.begin(), appliedList.end());
  std::vector<std::string> unknown;
  for (const auto& id : appliedList)
    if (std::none_of(steps_.begin(), steps_.end(), [&](const Step& s) { return s.identifier == id; }))
      unknown.push_back(id);
  if (!unknown.empty()) throw UnknownStepsError(std::move(unknown));

  for (const auto& step : steps_) {
    if (!applied.count(step.identifier)) runStep(connection, step);
    // Tested for skipped steps too, so the run stops at the named step even when it was applied
    // earlier: with steps a, b, c and a, b applied, stopping at b runs nothing. A name that
    // matches no step lets the whole list run.
    if (lastIdentifier && step.identifier == *lastIdentifier) break;
  }
}

void DatabaseMigrator::runStep(DatabaseConnection& connection, const Step& step) const {
  bool enforced = connection.foreignKeysEnforced();
  if (enforced) connection.setForeignKeysEnforced(false);
  try {
    Transaction transaction(connection, TransactionKind::immediate);
    // Read again under the write lock: another process opening the same new file may have run the step
    // since this run read the bookkeeping.
    const auto applied = appliedIdentifiers(connection);
    if (std::find(applied.begin(), applied.end(), step.identifier) != applied.end()) {
      transaction.commit();
      if (enforced) connection.setForeignKeysEnforced(true);
      return;
    }
    createBookkeeping(connection);
    step.body(connection);
    connection.execute(std::string("INSERT INTO ") + kBookkeepingTable + " (identifier) VALUES (?)", {step.identifier});
    // Must come before the commit, so that a violation rolls back the step and its record
    // together. Violations that were there before the step count as well.
    checkForeignKeys(connection);
    transaction.commit();
  } catch (...) {
    // The transaction object is already destroyed when this handler runs. A failure to restore
    // enforcement is swallowed, so that the caller gets the step's own error.
    if (enforced && !connection.isInsideTransaction()) {
      try {
        connection.setForeignKeysEnforced(true);
      } catch (...) {
      }
    }
    throw;
  }
  if (enforced) connection.setForeignKeysEnforced(true);
}

}  // namespace quillmere
