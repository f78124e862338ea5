/*
 * Keeps the configured tables of a local database in step with one zone of a cloud database.
 * Temporary triggers journal local changes; reconcileJournal() turns the journal into pending
 * marks in an attached metadata file, and sendChanges() uploads the marked rows. fetch() downloads
 * what changed since the stored tokens, and writeFetched() applies it and stores the new tokens in
 * one transaction. Records that cannot be applied are set aside with a reason, to be retried or
 * left until they change. Passes suspend during requests, so they carry the generation they began
 * with and stop once it is no longer current.
 */
#include "platform/cloud/SQLiteSyncEngine.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "platform/Platform.h"
#include "platform/cloud/CloudSQLite.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Clock.h"

namespace quillmere::platform {

namespace sql = cloudsql;

namespace {

constexpr const char* kApplyingTable = "temp.quillmere_sync_applying";
constexpr const char* kNowFunction = "quillmere_sync_now";

std::string metadataFileFor(const std::string& databasePath) {
  // A database without a file gets metadata without one. A file gets a hidden neighbour:
  // "/data/library.sqlite" gives "/data/.library.metadata.sqlite".
  if (databasePath.empty() || databasePath == ":memory:") return ":memory:";
  std::filesystem::path path(databasePath);
  return (path.parent_path() / ("." + path.stem().string() + ".metadata.sqlite")).string();
}

// Milliseconds since the epoch, from the platform's clock when there is one, so a replaced clock
// also governs the times the triggers write. sendChanges() compares such times for equality,
// applyRefiled() for order.
std::int64_t nowMillis() {
  const Clock* clock = Platform::installed() ? Platform::current().clock : nullptr;
  auto now = clock ? clock->now() : std::chrono::system_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

void nowFunction(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int64(context, nowMillis()); }

std::string meta() { return std::string(SQLiteSyncEngine::kMetadataSchema) + "." + SQLiteSyncEngine::kRecordTable; }

std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
  // The schema is named so that a table of the same name in an attached file is not described
  // instead. A table that does not exist yields an empty list, not an error.
  sql::Statement s(db, "SELECT name FROM pragma_table_info(?, 'main')");
  s.bind(1, table);
  std::vector<std::string> names;
  while (s.step()) names.push_back(s.text(0));
  return names;
}

// The caller must filter out NULL: the default case reads the blob alternative and would throw
// std::bad_variant_access on it. A record expresses NULL by leaving the field out, as
// sendChanges() does.
CloudValue toCloud(const sql::Value& value) {
  switch (value.v.index()) {
    case 1: return std::get<1>(value.v);
    case 2: return std::get<2>(value.v);
    case 3: return std::get<3>(value.v);
    default: return std::get<4>(value.v);
  }
}

// The way back: a missing field arrives as a null pointer and becomes NULL, so a column cleared on
// another computer is cleared here too. Dates become whole milliseconds, 1.5 seconds after the
// epoch giving 1500. An asset has no column form and also becomes NULL.
sql::Value fromCloud(const CloudValue* value) {
  if (!value) return {};
  switch (value->index()) {
    case 0: return sql::Value{std::get<std::string>(*value)};
    case 1: return sql::Value{std::get<std::int64_t>(*value)};
    case 2: return sql::Value{std::get<double>(*value)};
    case 3:
      return sql::Value{static_cast<std::int64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::get<CloudDate>(*value).time_since_epoch()).count())};
    case 4: return sql::Value{std::get<CloudBytes>(*value)};
    default: return {};
  }
}

// Marks that the rows written by this access come from the server, for as long as it lives.
struct ApplyingScope {
  sqlite3* db;
  // Throws when the mark cannot be set, so that no server row is written without it: the triggers
  // would journal such a row as a local change, and it would be sent back.
  explicit ApplyingScope(sqlite3* d) : db(d) { sql::execute(db, std::string("INSERT INTO ") + kApplyingTable + " VALUES (1)"); }
  // Clears the whole table, so two scopes must not overlap on one connection: the end of the inner
  // one would lift the mark for the outer. The raw call ignores a failure because a destructor
  // must not throw.
  ~ApplyingScope() { sqlite3_exec(db, (std::string("DELETE FROM ") + kApplyingTable).c_str(), nullptr, nullptr, nullptr); }
};

}  // namespace

// One marked entry of the metadata, copied out so that the send can go on after the read access
// ends. modifiedAt is the time the entry had then; sendChanges() compares it afterwards to notice
// a row edited while the request was under way.
struct SQLiteSyncEngine::Pending {
  std::string type;
  std::string key;
  std::optional<std::string> changeTag;
  bool isDeleted{false};
  std::optional<std::int64_t> modifiedAt;
};

SQLiteSyncEngine::SQLiteSyncEngine(Configuration configuration)
    : configuration_(std::move(configuration)), metadataPath_(metadataFileFor(configuration_.database->path())) {
  if (!Platform::installed() || !Platform::current().cloud) throw std::runtime_error("no cloud service is available");
  container_ = Platform::current().cloud->container(configuration_.containerIdentifier);
  configuration_.database->withoutTransaction([this](sqlite3* db) {
    // An earlier engine on this connection may have left its schema attached, when its destructor
    // could not get at the database; attaching the same name twice would fail.
    sql::Statement attached(db, "SELECT EXISTS (SELECT 1 FROM pragma_database_list WHERE name = ?)");
    attached.bind(1, kMetadataSchema);
    attached.step();
    if (attached.int64(0) == 0) {
      sql::Statement attach(db, std::string("ATTACH DATABASE ? AS ") + kMetadataSchema);
      attach.bind(1, metadataPath_);
      attach.run();
    }
    installCapture(db);
  });
  // Changes journalled by a run that ended before its send are marked now, before this engine can
  // be asked to send.
  reconcileJournal();
  knownUser_ = container_->currentUserRecordName();
  if (auto* center = Platform::current().notifications)
    accountObserver_ = center->addObserver(kCloudAccountChangedNotification, [this](const Notification&) { handleAccountNotification(); });
}

SQLiteSyncEngine::~SQLiteSyncEngine() {
  // The observer goes first: its callback captures this and would reach an engine half taken down.
  accountObserver_.reset();
  try {
    configuration_.database->withoutTransaction([this](sqlite3* db) {
      removeCapture(db);
      sqlite3_exec(db, (std::string("DETACH DATABASE ") + kMetadataSchema).c_str(), nullptr, nullptr, nullptr);
    });
  } catch (...) {
    // The database is busy with another access: its connection keeps the capture until it closes.
  }
}

void SQLiteSyncEngine::installCapture(sqlite3* db) {
  const std::string m = meta();
  sql::Statement existing(db, std::string("SELECT EXISTS (SELECT 1 FROM ") + kMetadataSchema + ".sqlite_master WHERE name = ?)");
  existing.bind(1, kRecordTable);
  existing.step();
  // Has to be asked before the CREATE TABLE below, after which the table exists in either case.
  const bool fresh = existing.int64(0) == 0;
  // IF NOT EXISTS lets a later engine on the same files find its tables and go on. In the record
  // table, changeTag is NULL while no server version is known, isPending marks work for the next
  // send, and isDeleted tells whether that work is a deletion.
  sql::execute(db, "CREATE TABLE IF NOT EXISTS " + m +
                       " (recordType TEXT NOT NULL, recordPrimaryKey TEXT NOT NULL, zoneName TEXT NOT NULL,"
                       " userModificationTime INTEGER, changeTag TEXT, isPending INTEGER NOT NULL DEFAULT 0,"
                       " isDeleted INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (recordType, recordPrimaryKey));"
                       "CREATE TABLE IF NOT EXISTS " + std::string(kMetadataSchema) +
                       ".engineState (key TEXT PRIMARY KEY, value TEXT);"
                       "CREATE TABLE IF NOT EXISTS " + std::string(kMetadataSchema) + "." + kSetAsideTable +
                       " (recordType TEXT NOT NULL, recordPrimaryKey TEXT NOT NULL, reason TEXT NOT NULL,"
                       " waitsForChange INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (recordType, recordPrimaryKey));"
                       "CREATE TABLE IF NOT EXISTS " + std::string(kMetadataSchema) + "." + kRefiledTable +
                       " (recordType TEXT NOT NULL, recordPrimaryKey TEXT NOT NULL, filedAs TEXT NOT NULL,"
                       " PRIMARY KEY (recordType, recordPrimaryKey));"
                       "CREATE TABLE IF NOT EXISTS main." + kJournalTable +
                       " (recordType TEXT NOT NULL, recordPrimaryKey TEXT NOT NULL, userModificationTime INTEGER,"
                       " PRIMARY KEY (recordType, recordPrimaryKey));"
                       "CREATE TEMP TABLE IF NOT EXISTS quillmere_sync_applying (flag INTEGER)");
  {
    // A metadata file of an earlier version lacks the column.
    sql::Statement column(db, std::string("SELECT EXISTS (SELECT 1 FROM pragma_table_info(?, ?) WHERE name = 'waitsForChange')"));
    column.bind(1, kSetAsideTable).bind(2, kMetadataSchema);
    column.step();
    if (column.int64(0) == 0)
      sql::execute(db, std::string("ALTER TABLE ") + kMetadataSchema + "." + kSetAsideTable +
                           " ADD COLUMN waitsForChange INTEGER NOT NULL DEFAULT 0");
  }
  // Registered per connection, and before the insert further down calls it or a trigger can fire.
  if (sqlite3_create_function(db, kNowFunction, 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot register the sync clock: ") + sqlite3_errmsg(db));
  const std::string zone = configuration_.zoneName;
  // The triggers write the journal alone, inside the synchronised database: a change then commits in one
  // file, so a failed commit (a full disk) never hides a change that landed. The marks in the metadata
  // follow from the journal before each send (reconcileJournal).
  for (const auto& table : configuration_.tables) {
    const std::string t = sql::quoteIdentifier(table.name);
    const std::string key = sql::quoteIdentifier(table.primaryKey);
    // Table names are our own identifiers, spliced as quoted identifiers and quoted literals.
    std::string literal = "'" + table.name + "'";
    std::string guard = std::string(" WHEN NOT EXISTS (SELECT 1 FROM ") + kApplyingTable + ")";
    std::string base = "quillmere_sync_" + table.name;
    // The journal line of a change to the row keyed `row`, committed with the change in the same file.
    auto journal = [&](const std::string& row) {
      // A key has a single line, holding the time of its latest change: edits at 1000 and 1500
      // leave one line with 1500. The journal's name stands without a schema because SQLite allows
      // none on the target of an INSERT inside a trigger.
      return std::string(" INSERT INTO ") + kJournalTable + " VALUES (" + literal + ", " + row + ", " + kNowFunction +
             "()) ON CONFLICT(recordType, recordPrimaryKey) DO UPDATE SET userModificationTime = excluded.userModificationTime;";
    };
    sql::execute(db, "CREATE TEMP TRIGGER IF NOT EXISTS " + sql::quoteIdentifier(base + "_insert") + " AFTER INSERT ON main." + t +
                         guard + " BEGIN" + journal("NEW." + key) + " END");
    // An update may change the primary key, so both keys are journalled. Renaming a to b leaves
    // lines for both; reconcileJournal() then finds no row a and marks it deleted, and finds b and
    // marks it for saving.
    sql::execute(db, "CREATE TEMP TRIGGER IF NOT EXISTS " + sql::quoteIdentifier(base + "_update") + " AFTER UPDATE ON main." + t +
                         guard + " BEGIN" + journal("OLD." + key) + journal("NEW." + key) + " END");
    sql::execute(db, "CREATE TEMP TRIGGER IF NOT EXISTS " + sql::quoteIdentifier(base + "_delete") + " AFTER DELETE ON main." + t +
                         guard + " BEGIN" + journal("OLD." + key) + " END");
  }
  // Rows that predate the capture are local changes too: a new metadata file records them all.
  if (fresh)
    for (const auto& table : configuration_.tables) {
      sql::Statement insert(db, "INSERT OR IGNORE INTO " + m + " SELECT ?1, " + sql::quoteIdentifier(table.primaryKey) + ", ?2, " +
                                    kNowFunction + "(), NULL, 1, 0 FROM main." + sql::quoteIdentifier(table.name));
      insert.bind(1, table.name).bind(2, zone).run();
    }
}

// Folds the journal into the metadata as pending marks. A line read twice, after a crash between
// the two steps, costs at most a repeated send. It runs outside a transaction because it opens its
// own, and BEGIN cannot be nested.
void SQLiteSyncEngine::reconcileJournal() {
  configuration_.database->withoutTransaction([this](sqlite3* db) {
    // First the marks (this write changes the metadata file only), then the journal (the database only):
    // a crash between the two leaves the journal, which the next engine reads again.
    sql::execute(db, "BEGIN IMMEDIATE");
    try {
      // For a known record the upsert leaves changeTag alone: it must still name the server
      // version the edit started from, or the next save would be refused as a conflict.
      for (const auto& table : configuration_.tables) {
        const std::string key = sql::quoteIdentifier(table.primaryKey);
        // Whether the change was a deletion is what the table holds now, not what the journal saw.
        sql::Statement mark(db, "INSERT INTO " + meta() + " SELECT j.recordType, j.recordPrimaryKey, ?2, j.userModificationTime, NULL, 1,"
                                    " NOT EXISTS (SELECT 1 FROM main." + sql::quoteIdentifier(table.name) + " WHERE " + key +
                                    " = j.recordPrimaryKey) FROM main." + kJournalTable + " j WHERE j.recordType = ?1"
                                    " ON CONFLICT(recordType, recordPrimaryKey) DO UPDATE SET isPending = 1, isDeleted = excluded.isDeleted,"
                                    " userModificationTime = excluded.userModificationTime");
        mark.bind(1, table.name).bind(2, configuration_.zoneName).run();
      }
      sql::execute(db, "COMMIT");
    } catch (...) {
      // The raw call keeps the first error: an exception from the rollback would replace it.
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  });
  clearJournal();
}

void SQLiteSyncEngine::clearJournal() {
  // Only the lines whose mark (or a later one) is in the metadata: another process on the same library may
  // have journalled a change since the marks were written.
  configuration_.database->withoutTransaction([](sqlite3* db) {
    // With a mark at 1000, a line at 1000 goes, while one rewritten at 1200 stays for the next
    // reconcile.
    sql::execute(db, std::string("DELETE FROM main.") + kJournalTable + " AS j WHERE EXISTS (SELECT 1 FROM " + meta() +
                         " m WHERE m.recordType = j.recordType AND m.recordPrimaryKey = j.recordPrimaryKey"
                         " AND m.userModificationTime >= j.userModificationTime)");
  });
}

void SQLiteSyncEngine::removeCapture(sqlite3* db) noexcept {
  for (const auto& table : configuration_.tables)
    for (const char* kind : {"_insert", "_update", "_delete"})
      sqlite3_exec(db, ("DROP TRIGGER IF EXISTS temp." + sql::quoteIdentifier("quillmere_sync_" + table.name + kind)).c_str(), nullptr,
                   nullptr, nullptr);
}

// The position in the configured list doubles as the order of sending and applying: callers sort
// by it, so parents have to be listed before their children to be written first. None marks a type
// this engine does not handle, and sorts before any index.
std::optional<std::size_t> SQLiteSyncEngine::tableIndex(const std::string& name) const {
  for (std::size_t i = 0; i < configuration_.tables.size(); ++i)
    if (configuration_.tables[i].name == name) return i;
  return std::nullopt;
}

std::optional<std::string> SQLiteSyncEngine::state(sqlite3* db, const std::string& key) {
  sql::Statement s(db, std::string("SELECT value FROM ") + kMetadataSchema + ".engineState WHERE key = ?");
  s.bind(1, key);
  if (!s.step()) return std::nullopt;
  return s.optionalText(0);
}

// Storing none deletes the row, so that state() answers none and the step that depends on it
// starts afresh.
void SQLiteSyncEngine::setState(sqlite3* db, const std::string& key, const std::optional<std::string>& value) {
  if (!value) {
    sql::Statement(db, std::string("DELETE FROM ") + kMetadataSchema + ".engineState WHERE key = ?").bind(1, key).run();
    return;
  }
  sql::Statement(db, std::string("INSERT OR REPLACE INTO ") + kMetadataSchema + ".engineState (key, value) VALUES (?, ?)")
      .bind(1, key)
      .bind(2, *value)
      .run();
}

bool SQLiteSyncEngine::hasPendingChanges() const {
  try {
    configuration_.database->read([this](sqlite3* db) {
      // The journal counts as well: a change has no mark until the next reconcile.
      sql::Statement s(db, "SELECT EXISTS (SELECT 1 FROM " + meta() + " WHERE isPending = 1) OR EXISTS (SELECT 1 FROM main." +
                               kJournalTable + ")");
      s.step();
      lastPending_ = s.int64(0) != 0;
    });
  } catch (...) {
    // Asked from inside another access of the database: the last answer stands.
  }
  return lastPending_;
}

void SQLiteSyncEngine::log(LogType type, const std::string& message) const {
  if (Platform::installed() && Platform::current().systemLog)
    Platform::current().systemLog->log(configuration_.logSubsystem, configuration_.logCategory, type, message, true);
}

Task<void> SQLiteSyncEngine::start() {
  // A second start changes nothing; in particular it does not bump generation_, which would end a
  // pass already under way.
  if (running_) co_return;
  running_ = true;
  ++generation_;
  log(LogType::info, "Sync engine started");
}

TaskHandle SQLiteSyncEngine::stop() {
  if (running_) log(LogType::info, "Sync engine stopped");
  running_ = false;
  // A pass suspended on a request is not interrupted: when it resumes, it hands its old number to
  // current() and leaves before writing the reply.
  ++generation_;
  struct Done {
    Task<void> operator()() const { co_return; }
  };
  return spawn(*Platform::current().mainLoop, Done{}());
}

// Compares tables and metadata in full, for differences the triggers did not see. Rows without an
// entry get a pending one, entries with a server version but no row become deletions, and live
// entries without a server version are marked again.
Task<void> SQLiteSyncEngine::enqueueLocalChanges() {
  if (!running_) co_return;
  configuration_.database->write([this](sqlite3* db) {
    const std::string m = meta();
    for (const auto& table : configuration_.tables) {
      const std::string t = sql::quoteIdentifier(table.name);
      const std::string key = sql::quoteIdentifier(table.primaryKey);
      sql::Statement insert(db, "INSERT INTO " + m + " SELECT ?1, " + key + ", ?2, " + kNowFunction + "(), NULL, 1, 0 FROM main." + t +
                                    " WHERE " + key + " NOT IN (SELECT recordPrimaryKey FROM " + m + " WHERE recordType = ?1)");
      insert.bind(1, table.name).bind(2, configuration_.zoneName).run();
      // Rows the server has, deleted before the capture existed.
      sql::Statement gone(db, "UPDATE " + m + " SET isPending = 1, isDeleted = 1 WHERE recordType = ?1 AND isDeleted = 0 AND changeTag IS NOT NULL"
                                  " AND recordPrimaryKey NOT IN (SELECT " + key + " FROM main." + t + ")");
      // An entry without a tag is passed over: no server version is known that would need
      // deleting.
      gone.bind(1, table.name).run();
    }
    sql::execute(db, "UPDATE " + m + " SET isPending = 1 WHERE changeTag IS NULL AND isDeleted = 0");
  });
  co_return;
}

Task<void> SQLiteSyncEngine::fetchChanges() {
  if (!running_) co_return;
  co_await fetch(generation_);
}

Task<void> SQLiteSyncEngine::syncChanges() {
  if (!running_) co_return;
  std::uint64_t generation = generation_;
  // Sending first lets the fetch recognise these records by the change tags just stored and skip
  // them. An error thrown here ends the pass before the fetch.
  co_await sendChanges(generation);
  if (!current(generation)) co_return;
  // Cleared after the send, so that only a re-filing from here on causes the second send.
  refiled_ = false;
  co_await fetch(generation);
  if (!current(generation) || !refiled_) co_return;
  // What the fetch filed under other names goes back now, so that the other computers file it so too.
  refiled_ = false;
  co_await sendChanges(generation);
}

namespace {
// A counter rather than a flag, because passes may overlap; the destructor lowers it on a
// co_return and on an exception alike.
struct SynchronizingScope {
  int& counter;
  explicit SynchronizingScope(int& c) : counter(c) { ++counter; }
  ~SynchronizingScope() { --counter; }
};
}  // namespace

Task<void> SQLiteSyncEngine::sendChanges(std::uint64_t generation) {
  SynchronizingScope synchronizing(synchronizing_);
  // Brings the marks up to date first: the query below reads the metadata alone and would miss
  // changes still in the journal.
  reconcileJournal();
  std::vector<Pending> pending;
  std::vector<CloudRecord> saves;
  std::vector<CloudRecordID> deletes;
  bool zoneReady = false;
  configuration_.database->read([&](sqlite3* db) {
    zoneReady = state(db, "zone").has_value();
    sql::Statement s(db, "SELECT recordType, recordPrimaryKey, changeTag, isDeleted, userModificationTime FROM " + meta() +
                             " WHERE isPending = 1");
    while (s.step())
      pending.push_back(Pending{s.text(0), s.text(1), s.optionalText(2), s.int64(3) != 0,
                                s.isNull(4) ? std::nullopt : std::optional<std::int64_t>(s.int64(4))});
    // Orders the records by configured table. Types that are not configured come first and are
    // then passed over, their marks kept.
    std::stable_sort(pending.begin(), pending.end(),
                     [this](const Pending& a, const Pending& b) { return tableIndex(a.type) < tableIndex(b.type); });
    for (const auto& change : pending) {
      auto index = tableIndex(change.type);
      if (!index) continue;
      CloudRecordID id{change.key, configuration_.zoneName};
      if (change.isDeleted) {
        deletes.push_back(id);
        continue;
      }
      const SyncTable& table = configuration_.tables[*index];
      sql::Statement row(db, "SELECT * FROM main." + sql::quoteIdentifier(table.name) + " WHERE " +
                                 sql::quoteIdentifier(table.primaryKey) + " = ?");
      row.bind(1, change.key);
      // The row is gone although its entry does not say so: the table decides, and a deletion is
      // sent.
      if (!row.step()) {
        deletes.push_back(id);
        continue;
      }
      // Columns become fields of the same name, and NULL columns are left out; applyRecord() binds
      // NULL for a field it misses, so the value survives the round trip.
      CloudRecord record(table.name, id);
      for (int c = 0; c < row.columnCount(); ++c) {
        sql::Value value = row.value(c);
        if (!value.isNull()) record.set(row.columnName(c), toCloud(value));
      }
      if (change.modifiedAt) record.set(kModificationField, *change.modifiedAt);
      // The tag is the server version this row was last known to match. The save policy compares
      // it with the server's and answers serverRecordChanged when another computer got in between.
      record.setSystemFields(std::nullopt, std::nullopt, change.changeTag);
      saves.push_back(std::move(record));
    }
  });
  if (saves.empty() && deletes.empty()) co_return;
  // The zone is created once and then remembered in the metadata; a zoneNotFound reply further
  // down forgets it, and the next send creates it again.
  if (!zoneReady) {
    co_await container_->privateDatabase().saveZone(configuration_.zoneName);
    if (!current(generation)) co_return;
    configuration_.database->write([this](sqlite3* db) { setState(db, "zone", configuration_.zoneName); });
  }
  log(LogType::info, "Sending " + std::to_string(saves.size()) + " records and " + std::to_string(deletes.size()) + " deletions");
  CloudModifyResult result =
      co_await container_->privateDatabase().modify(std::move(saves), std::move(deletes), CloudSavePolicy::ifServerRecordUnchanged);
  // If the engine was stopped meanwhile, the reply is dropped and the marks stay, so the records
  // are sent again later.
  if (!current(generation)) co_return;
  std::map<std::string, std::optional<std::int64_t>> sentTimes;
  for (const auto& change : pending) sentTimes[change.type + "\n" + change.key] = change.modifiedAt;
  // The first error that is not settled below. It is thrown after the write, so that the outcomes
  // of the other records are committed first.
  std::optional<CloudError> failure;
  configuration_.database->write([&](sqlite3* db) {
    ApplyingScope applying(db);
    // A child may be written before its parent, so foreign keys are checked at the commit instead
    // of at each statement. SQLite drops this setting at every commit, hence it is set in each
    // transaction that applies records.
    sql::execute(db, "PRAGMA defer_foreign_keys = ON");
    for (const auto& saved : result.saved) {
      if (saved.record) {
        const auto& record = *saved.record;
        // The new tag is stored in either case, but the mark is lifted only if the time is still
        // the one sent: sent with 1000 and now at 1200, the row stays pending. IS rather than =
        // lets two missing times match.
        sql::Statement s(db, "UPDATE " + meta() + " SET changeTag = ?, isPending = CASE WHEN userModificationTime IS ? THEN 0 ELSE 1 END"
                                                   " WHERE recordType = ? AND recordPrimaryKey = ?");
        s.bind(1, record.changeTag().value_or(""));
        auto sent = sentTimes[record.recordType() + "\n" + saved.id.recordName];
        if (sent) s.bind(2, *sent);
        else s.bindNull(2);
        s.bind(3, record.recordType()).bind(4, saved.id.recordName).run();
      } else if (saved.error && saved.error->code() == CloudError::serverRecordChanged && saved.error->serverRecord()) {
        // A conflict is settled for the server: its record overwrites the local row and lifts the
        // mark.
        applyRecord(db, *saved.error->serverRecord());
      } else if (saved.error && saved.error->code() == CloudError::unknownItem) {
        // The server no longer has the record this save meant to change, so the deletion is
        // carried out here too.
        applyDeletion(db, saved.id);
      } else if (saved.error) {
        if (saved.error->code() == CloudError::zoneNotFound) setState(db, "zone", std::nullopt);
        if (!failure) failure = *saved.error;
      }
    }
    for (const auto& deleted : result.deleted) {
      // unknownItem counts as success: the record is gone either way.
      if (deleted.error && deleted.error->code() != CloudError::unknownItem) {
        if (!failure) failure = *deleted.error;
        continue;
      }
      // The reply names no type, so the key selects; isDeleted = 1 spares an entry that has come
      // back to life under that key.
      sql::Statement(db, "DELETE FROM " + meta() + " WHERE recordPrimaryKey = ? AND isDeleted = 1").bind(1, deleted.id.recordName).run();
    }
  });
  if (failure) throw *failure;
}

// Writes a server record over the local row and its entry. The columns come from the table itself,
// so a field without a column is dropped and a column without a field is set to NULL. The caller
// must hold an ApplyingScope and have deferred the foreign keys.
void SQLiteSyncEngine::applyRecord(sqlite3* db, const CloudRecord& record) {
  auto index = tableIndex(record.recordType());
  if (!index) return;
  const SyncTable& table = configuration_.tables[*index];
  std::vector<std::string> columns = columnsOf(db, table.name);
  std::string names, placeholders, updates;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::string q = sql::quoteIdentifier(columns[i]);
    names += (i ? ", " : "") + q;
    placeholders += (i ? ", ?" : "?");
    if (columns[i] != table.primaryKey) updates += (updates.empty() ? "" : ", ") + q + " = excluded." + q;
  }
  // An upsert, not a replace: a replace deletes the row first and would cascade into its children.
  std::string statement = "INSERT INTO main." + sql::quoteIdentifier(table.name) + " (" + names + ") VALUES (" + placeholders + ")" +
                          " ON CONFLICT(" + sql::quoteIdentifier(table.primaryKey) + ") DO " +
                          (updates.empty() ? std::string("NOTHING") : "UPDATE SET " + updates);
  sql::Statement upsert(db, statement);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The key comes from the record name, not from a field, so the row is found under the id the
    // server uses.
    if (columns[i] == table.primaryKey) upsert.bind(static_cast<int>(i + 1), record.recordID().recordName);
    else upsert.bind(static_cast<int>(i + 1), fromCloud(record.field(columns[i])));
  }
  upsert.run();
  // The two zeros mean neither pending nor deleted, even if a local change was waiting. An absent
  // tag is stored as empty text, so that enqueueLocalChanges() does not take the record for one
  // without a server version.
  sql::Statement s(db, "INSERT INTO " + meta() + " VALUES (?, ?, ?, ?, ?, 0, 0) ON CONFLICT(recordType, recordPrimaryKey) DO UPDATE SET"
                                                 " changeTag = excluded.changeTag, isPending = 0, isDeleted = 0,"
                                                 " userModificationTime = excluded.userModificationTime");
  s.bind(1, table.name).bind(2, record.recordID().recordName).bind(3, configuration_.zoneName);
  if (auto modified = record.int64(kModificationField)) s.bind(4, *modified);
  else s.bindNull(4);
  s.bind(5, record.changeTag().value_or("")).run();
}

// Applies a record that the hook files under another primary key. Say B arrives and is filed as A:
// row A takes the content if it is the newer one, and is marked for saving under its own name. B
// gets an entry that is pending and deleted, so the next send removes it from the server, and the
// refiled table remembers that B became A.
void SQLiteSyncEngine::applyRefiled(sqlite3* db, const CloudRecord& record, const CloudRecord& filed) {
  const std::string& type = record.recordType();
  const std::string& from = record.recordID().recordName;
  const std::string& to = filed.recordID().recordName;
  // Same name: the hook changed the content at most. It is applied, and the mark set at the end
  // sends it back.
  if (from == to) {
    applyRecord(db, filed);
  } else {
    // The row's own entry keeps the version of its own record on the server (none when it has none yet):
    // the fetched version belongs to the record that came under the other name.
    std::optional<std::string> ownTag;
    std::optional<std::int64_t> ownModified;
    {
      sql::Statement known(db, "SELECT changeTag, userModificationTime FROM " + meta() + " WHERE recordType = ? AND recordPrimaryKey = ?");
      known.bind(1, type).bind(2, to);
      if (known.step()) {
        ownTag = known.optionalText(0);
        if (!known.isNull(1)) ownModified = known.int64(1);
      }
    }
    // Two records of one row: the more recent change wins, as when the library merges its own duplicates;
    // a tie, or a row without a time, goes to the server's.
    const auto fetchedModified = record.int64(kModificationField);
    // With an own time of 300 against a fetched 200 the local row stays; with 200 against 200 it
    // is overwritten. An entry whose row is gone does not count.
    const bool keepsOwn = ownModified && (!fetchedModified || *ownModified > *fetchedModified) && rowExists(db, type, to);
    if (!keepsOwn) {
      applyRecord(db, filed);
      // applyRecord() has just stored the other record's tag. Left there, the next save of this
      // row would present a version that belongs to a different record, so its own tag is put
      // back, or NULL when it had none.
      sql::Statement tag(db, "UPDATE " + meta() + " SET changeTag = ? WHERE recordType = ? AND recordPrimaryKey = ?");
      if (ownTag && !ownTag->empty()) tag.bind(1, *ownTag);
      else tag.bindNull(1);
      tag.bind(2, type).bind(3, to).run();
    }
    sql::Statement gone(db, "INSERT INTO " + meta() + " VALUES (?, ?, ?, ?, ?, 1, 1) ON CONFLICT(recordType, recordPrimaryKey) DO UPDATE SET"
                                                      " changeTag = excluded.changeTag, isPending = 1, isDeleted = 1,"
                                                      " userModificationTime = excluded.userModificationTime");
    gone.bind(1, type).bind(2, from).bind(3, configuration_.zoneName);
    if (auto modified = record.int64(kModificationField)) gone.bind(4, *modified);
    else gone.bindNull(4);
    gone.bind(5, record.changeTag().value_or("")).run();
    sql::Statement(db, std::string("INSERT OR REPLACE INTO ") + kMetadataSchema + "." + kRefiledTable +
                           " (recordType, recordPrimaryKey, filedAs) VALUES (?, ?, ?)")
        .bind(1, type)
        .bind(2, from)
        .bind(3, to)
        .run();
    sql::Statement(db, std::string("DELETE FROM ") + kMetadataSchema + "." + kSetAsideTable + " WHERE recordType = ? AND recordPrimaryKey = ?")
        .bind(1, type)
        .bind(2, from)
        .run();
  }
  // Needed after applyRecord(), which cleared the mark: the server has yet to get this row under
  // this name.
  sql::Statement(db, "UPDATE " + meta() + " SET isPending = 1 WHERE recordType = ? AND recordPrimaryKey = ?").bind(1, type).bind(2, to).run();
  refiled_ = true;
}

bool SQLiteSyncEngine::rowExists(sqlite3* db, const std::string& type, const std::string& key) const {
  auto index = tableIndex(type);
  if (!index) return false;
  const SyncTable& table = configuration_.tables[*index];
  sql::Statement s(db, "SELECT EXISTS (SELECT 1 FROM main." + sql::quoteIdentifier(table.name) + " WHERE " +
                           sql::quoteIdentifier(table.primaryKey) + " = ?)");
  s.bind(1, key);
  s.step();
  return s.int64(0) != 0;
}

std::optional<std::string> SQLiteSyncEngine::refiledName(sqlite3* db, const std::string& type, const std::string& recordName) {
  sql::Statement s(db, std::string("SELECT filedAs FROM ") + kMetadataSchema + "." + kRefiledTable +
                           " WHERE recordType = ? AND recordPrimaryKey = ?");
  s.bind(1, type).bind(2, recordName);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// Takes each record through cleaning, the test for an own save, the content check, re-filing and
// the check against the database before it is written. One that is refused or fails is set aside
// and the rest go on. The result lists type and final name of the rows written, for
// forgetSetAside().
std::vector<std::pair<std::string, std::string>> SQLiteSyncEngine::applyRecords(sqlite3* db, const std::vector<const CloudRecord*>& unordered) {
  std::vector<std::pair<std::string, std::string>> applied;
  std::vector<const CloudRecord*> records = unordered;
  std::stable_sort(records.begin(), records.end(), [this](const CloudRecord* a, const CloudRecord* b) {
    return tableIndex(a->recordType()) < tableIndex(b->recordType());
  });
  for (const CloudRecord* fetched : records) {
    if (!tableIndex(fetched->recordType())) continue;
    std::optional<CloudRecord> cleaned;
    if (configuration_.cleanRecord) cleaned = configuration_.cleanRecord(*fetched);
    const CloudRecord* record = cleaned ? &*cleaned : fetched;
    const std::string& key = record->recordID().recordName;
    sql::Statement known(db, "SELECT changeTag FROM " + meta() + " WHERE recordType = ? AND recordPrimaryKey = ?");
    known.bind(1, record->recordType()).bind(2, key);
    // Our own save coming back: the row already holds it.
    if (known.step() && known.optionalText(0) == record->changeTag()) continue;
    if (configuration_.checkRecordContent) {
      if (auto refused = configuration_.checkRecordContent(*record)) {
        // The true makes it wait for a change. The refusals further down may depend on what this
        // database holds, so they keep the default and are retried.
        setAside(db, record->recordType(), key, *refused, true);
        continue;
      }
    }
    std::optional<CloudRecord> refiled;
    if (configuration_.refileRecord) refiled = configuration_.refileRecord(*record, db);
    // A row this database already holds under the record's name stays under it: moving it would leave
    // the rows that name it behind.
    if (refiled && refiled->recordID().recordName != key && rowExists(db, record->recordType(), key)) refiled.reset();
    const CloudRecord* filed = refiled ? &*refiled : record;
    if (configuration_.checkRecord) {
      if (auto refused = configuration_.checkRecord(*filed, db)) {
        setAside(db, record->recordType(), key, *refused);
        continue;
      }
    }
    // Gives the record its own undo point: a failure takes back its row and entries, while the
    // others in the transaction remain.
    sql::execute(db, "SAVEPOINT quillmere_sync_record");
    try {
      if (refiled) applyRefiled(db, *record, *filed);
      else applyRecord(db, *record);
      sql::execute(db, "RELEASE quillmere_sync_record");
    } catch (const std::exception& error) {
      // ROLLBACK TO undoes the work but leaves the savepoint open, so it is released as well. The
      // note is written after that, or it would be undone too.
      sqlite3_exec(db, "ROLLBACK TO quillmere_sync_record; RELEASE quillmere_sync_record", nullptr, nullptr, nullptr);
      setAside(db, record->recordType(), key, error.what());
      continue;
    }
    applied.emplace_back(record->recordType(), filed->recordID().recordName);
  }
  return applied;
}

void SQLiteSyncEngine::forgetSetAside(sqlite3* db, const std::vector<std::pair<std::string, std::string>>& applied) {
  for (const auto& [type, key] : applied) {
    auto index = tableIndex(type);
    if (!index) continue;
    const SyncTable& table = configuration_.tables[*index];
    // Only a record whose row stayed: the orphan sweep may have taken it out again.
    sql::Statement(db, std::string("DELETE FROM ") + kMetadataSchema + "." + kSetAsideTable +
                           " WHERE recordType = ?1 AND recordPrimaryKey = ?2 AND EXISTS (SELECT 1 FROM main." +
                           sql::quoteIdentifier(table.name) + " WHERE " + sql::quoteIdentifier(table.primaryKey) + " = ?2)")
        .bind(1, type)
        .bind(2, key)
        .run();
  }
}

void SQLiteSyncEngine::setAside(sqlite3* db, const std::string& type, const std::string& key, const std::string& reason,
                                bool untilChanged) {
  const std::string table = std::string(kMetadataSchema) + "." + kSetAsideTable;
  // The old reason is read before the REPLACE overwrites it; a record that now fails for another
  // reason is logged again.
  sql::Statement known(db, "SELECT reason FROM " + table + " WHERE recordType = ? AND recordPrimaryKey = ?");
  known.bind(1, type).bind(2, key);
  const bool already = known.step() && known.text(0) == reason;
  sql::Statement(db, "INSERT OR REPLACE INTO " + table + " (recordType, recordPrimaryKey, reason, waitsForChange) VALUES (?, ?, ?, ?)")
      .bind(1, type)
      .bind(2, key)
      .bind(3, reason)
      .bind(4, static_cast<std::int64_t>(untilChanged ? 1 : 0))
      .run();
  // Logged once per record and reason, not at every retry.
  if (!already) log(LogType::error, "Set aside the record " + type + " " + key + " from the server: " + reason);
}

// Takes out rows whose parent is absent, so that the deferred foreign keys do not make the whole
// commit fail for them. The metadata entry goes with the row, so enqueueLocalChanges() cannot take
// the removal for a local deletion, and the note lets later fetches ask for the record again.
void SQLiteSyncEngine::setAsideOrphans(sqlite3* db) {
  // Removing an orphan may orphan its own children: look again until none is left.
  for (int round = 0; round < 8; ++round) {
    // If C refers to B and B to a missing A, the first round removes B and the second finds C. The
    // list is completed before the deletes, because the check reads the same tables while it
    // steps.
    std::vector<std::pair<std::string, std::int64_t>> orphans;
    {
      sql::Statement check(db, "PRAGMA main.foreign_key_check");
      while (check.step())
        if (!check.isNull(1)) orphans.emplace_back(check.text(0), check.int64(1));
    }
    if (orphans.empty()) return;
    for (const auto& [tableName, rowid] : orphans) {
      auto index = tableIndex(tableName);
      const std::string t = sql::quoteIdentifier(tableName);
      if (!index) {
        // Not one of ours: the commit refuses it as before.
        continue;
      }
      const SyncTable& table = configuration_.tables[*index];
      sql::Statement keyOf(db, "SELECT " + sql::quoteIdentifier(table.primaryKey) + " FROM main." + t + " WHERE rowid = ?");
      keyOf.bind(1, rowid);
      // A row that breaks two foreign keys is listed twice; the second time it is already gone.
      if (!keyOf.step()) continue;
      const std::string key = keyOf.text(0);
      sql::Statement(db, "DELETE FROM main." + t + " WHERE rowid = ?").bind(1, rowid).run();
      sql::Statement(db, "DELETE FROM " + meta() + " WHERE recordType = ? AND recordPrimaryKey = ?").bind(1, tableName).bind(2, key).run();
      setAside(db, tableName, key, "its parent record is missing");
    }
  }
}

void SQLiteSyncEngine::applyFetchedRecords(const std::vector<CloudRecord>& records) {
  configuration_.database->write([&](sqlite3* db) {
    ApplyingScope applying(db);
    sql::execute(db, "PRAGMA defer_foreign_keys = ON");
    std::vector<const CloudRecord*> pointers;
    for (const auto& record : records) pointers.push_back(&record);
    const auto applied = applyRecords(db, pointers);
    if (!pointers.empty()) setAsideOrphans(db);
    forgetSetAside(db, applied);
  });
}

std::size_t SQLiteSyncEngine::setAsideUntilChangedCount() const {
  std::size_t count = 0;
  configuration_.database->read([&](sqlite3* db) {
    sql::Statement s(db, std::string("SELECT count(*) FROM ") + kMetadataSchema + "." + kSetAsideTable + " WHERE waitsForChange <> 0");
    s.step();
    count = static_cast<std::size_t>(s.int64(0));
  });
  return count;
}

std::vector<std::string> SQLiteSyncEngine::setAsideRecords() const {
  std::vector<std::string> out;
  configuration_.database->read([&](sqlite3* db) {
    sql::Statement s(db, std::string("SELECT recordType, recordPrimaryKey, reason FROM ") + kMetadataSchema + "." + kSetAsideTable);
    while (s.step()) out.push_back(s.text(0) + " " + s.text(1) + ": " + s.text(2));
  });
  return out;
}

// A deletion names no type, so the types are looked up by key; without an entry no table is
// touched. The list is read to its end before the deletes, which change the table it comes from.
void SQLiteSyncEngine::applyDeletion(sqlite3* db, const CloudRecordID& id) {
  std::vector<std::string> types;
  {
    sql::Statement s(db, "SELECT recordType FROM " + meta() + " WHERE recordPrimaryKey = ?");
    s.bind(1, id.recordName);
    while (s.step()) types.push_back(s.text(0));
  }
  for (const auto& type : types) {
    auto index = tableIndex(type);
    if (index) {
      const SyncTable& table = configuration_.tables[*index];
      sql::Statement(db, "DELETE FROM main." + sql::quoteIdentifier(table.name) + " WHERE " + sql::quoteIdentifier(table.primaryKey) + " = ?")
          .bind(1, id.recordName)
          .run();
    }
    sql::Statement(db, "DELETE FROM " + meta() + " WHERE recordType = ? AND recordPrimaryKey = ?").bind(1, type).bind(2, id.recordName).run();
  }
  // Done even without an entry: a record set aside may never have been applied, yet its note has
  // to go.
  sql::Statement(db, std::string("DELETE FROM ") + kMetadataSchema + "." + kSetAsideTable + " WHERE recordPrimaryKey = ?").bind(1, id.recordName).run();
}

// Requests first, writes last: the replies are collected in memory with no database access held
// open, then writeFetched() commits them together with the tokens.
Task<void> SQLiteSyncEngine::fetch(std::uint64_t generation) {
  SynchronizingScope synchronizing(synchronizing_);
  std::optional<std::string> databaseToken, zoneToken;
  configuration_.database->read([&](sqlite3* db) {
    databaseToken = state(db, "databaseToken");
    zoneToken = state(db, "zoneToken");
  });
  CloudDatabase& database = container_->privateDatabase();
  CloudDatabaseChanges changes;
  try {
    changes = co_await database.databaseChanges(databaseToken);
  } catch (const CloudError& error) {
    // An expired token is not a failure: both tokens are dropped and the full list is requested
    // below. That request cannot be made here, as C++ allows no co_await in a handler.
    if (error.code() != CloudError::changeTokenExpired) throw;
    databaseToken.reset();
    zoneToken.reset();
  }
  if (!current(generation)) co_return;
  if (!databaseToken) {
    CloudDatabaseChanges all = co_await database.databaseChanges(std::nullopt);
    if (!current(generation)) co_return;
    changes = std::move(all);
  }
  bool zoneChanged = std::find(changes.changedZones.begin(), changes.changedZones.end(), configuration_.zoneName) != changes.changedZones.end();
  std::optional<CloudZoneChanges> zone;
  if (zoneChanged) {
    try {
      zone = co_await database.zoneChanges(configuration_.zoneName, zoneToken);
    } catch (const CloudError& error) {
      // Leaving zone empty is the signal for the full request that follows the handler.
      if (error.code() != CloudError::changeTokenExpired) throw;
    }
    if (!current(generation)) co_return;
    if (!zone) {
      zone = co_await database.zoneChanges(configuration_.zoneName, std::nullopt);
      if (!current(generation)) co_return;
    }
  }
  // The records set aside by earlier fetches, asked for again: a missing parent may have arrived since. One
  // refused for its own fields stays as it is until it changes, and the zone's changes bring it then.
  std::vector<std::pair<std::string, std::string>> setAside;
  configuration_.database->read([&](sqlite3* db) {
    sql::Statement s(db, std::string("SELECT recordType, recordPrimaryKey FROM ") + kMetadataSchema + "." + kSetAsideTable +
                             " WHERE waitsForChange = 0 LIMIT ?");
    s.bind(1, static_cast<std::int64_t>(kRetriesPerFetch));
    while (s.step()) setAside.emplace_back(s.text(0), s.text(1));
  });
  std::vector<CloudRecord> retried;
  std::vector<std::pair<std::string, std::string>> vanished;
  for (const auto& entry : setAside) {
    const std::string& type = entry.first;
    const std::string& key = entry.second;
    const bool inThisFetch =
        zone && std::any_of(zone->changed.begin(), zone->changed.end(), [&key](const CloudRecord& r) { return r.recordID().recordName == key; });
    if (inThisFetch) continue;
    std::optional<CloudRecord> record;
    bool gone = false;
    // Named: g++ 12 destroys a temporary aggregate inside a co_await expression twice.
    CloudRecordID id{key, configuration_.zoneName};
    try {
      record = co_await database.fetch(id);
    } catch (const CloudError& error) {
      // Any other failure leaves the record aside for the next fetch.
      gone = error.code() == CloudError::unknownItem;
    }
    if (!current(generation)) co_return;
    // A record of another type under this name is neither retried nor taken as gone, and its note
    // stays.
    if (record && record->recordType() == type) retried.push_back(std::move(*record));
    else if (gone) vanished.emplace_back(type, key);
  }
  std::string newDatabaseToken = changes.token;
  // SQLite commits the database's file before the metadata's: a commit that fails in the second (a full
  // disk) has still put the server's changes into the library. Another connection sees whether it did,
  // from the version it read at the end of the write's body: a write that failed before its commit (a
  // record set aside whose note found the disk full) rolled everything back, whatever the file's version
  // did meanwhile (a large write may spill pages into the log and restart it before its commit).
  // A version that cannot be read after the write (the other connection failing on that disk) claims
  // nothing either.
  std::optional<std::int64_t> versionAtCommit;
  // Called on both ways out of the write. With 41 read inside the write and 42 afterwards, the
  // file took a commit, so the fetch is counted even if the write threw.
  auto countIfLanded = [&] {
    const std::optional<std::int64_t> after = versionAtCommit ? databaseFileVersion() : std::nullopt;
    if (after && *after != *versionAtCommit) ++landedFetches_;
  };
  try {
    writeFetched(zone, retried, vanished, newDatabaseToken, versionAtCommit);
  } catch (...) {
    countIfLanded();
    throw;
  }
  countIfLanded();
}

std::optional<std::int64_t> SQLiteSyncEngine::databaseFileVersion() {
  // This connection's own view would not move for a commit whose second file failed: SQLite counts a
  // commit only once every file has taken it, though the first file's log already holds it.
  const std::string path = configuration_.database->path();
  if (path.empty() || path == ":memory:") return std::nullopt;
  // Opened once and kept: SQLite's data_version values can be compared only when they come from
  // the same connection. The value changes there when another connection commits, here the
  // library's own.
  if (!fileWatch_) {
    sqlite3* opened = nullptr;
    if (sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      sqlite3_close(opened);
      return std::nullopt;
    }
    sqlite3_busy_timeout(opened, 1000);
    fileWatch_.reset(opened);
  }
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(fileWatch_.get(), "PRAGMA data_version", -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::nullopt;
  }
  std::optional<std::int64_t> version;
  if (sqlite3_step(raw) == SQLITE_ROW) version = sqlite3_column_int64(raw, 0);
  sqlite3_finalize(raw);
  return version;
}

void SQLiteSyncEngine::WatchClose::operator()(sqlite3* db) const { sqlite3_close(db); }

void SQLiteSyncEngine::writeFetched(const std::optional<CloudZoneChanges>& zone, const std::vector<CloudRecord>& retried,
                                    const std::vector<std::pair<std::string, std::string>>& vanished, const std::string& newDatabaseToken,
                                    std::optional<std::int64_t>& versionAtCommit) {
  // Rows, notes and tokens share one transaction: if it is rolled back, the old tokens remain and
  // the next fetch brings the same changes again.
  configuration_.database->write([&](sqlite3* db) {
    ApplyingScope applying(db);
    sql::execute(db, "PRAGMA defer_foreign_keys = ON");
    for (const auto& [type, key] : vanished)
      sql::Statement(db, std::string("DELETE FROM ") + kMetadataSchema + "." + kSetAsideTable + " WHERE recordType = ? AND recordPrimaryKey = ?")
          .bind(1, type)
          .bind(2, key)
          .run();
    std::vector<const CloudRecord*> records;
    if (zone)
      for (const auto& record : zone->changed) records.push_back(&record);
    for (const auto& record : retried) records.push_back(&record);
    const auto applied = applyRecords(db, records);
    if (zone)
      for (const auto& unreadable : zone->unreadable)
        if (tableIndex(unreadable.recordType))
          this->setAside(db, unreadable.recordType, unreadable.id.recordName, "the service cannot read it: " + unreadable.reason, true);
    if (zone) {
      for (const auto& id : zone->deleted) applyDeletion(db, id);
    }
    if (!records.empty()) setAsideOrphans(db);
    forgetSetAside(db, applied);
    if (zone) {
      setState(db, "zoneToken", zone->token);
      if (!zone->changed.empty() || !zone->deleted.empty())
        log(LogType::info, "Applied " + std::to_string(zone->changed.size()) + " records and " + std::to_string(zone->deleted.size()) +
                               " deletions from the server");
    }
    // Stored even when the zone had no changes, so that the next fetch starts after what was
    // already listed.
    setState(db, "databaseToken", newDatabaseToken);
    versionAtCommit = databaseFileVersion();
  });
}

// Acts only when the user differs from the last known one, so a repeated notification for the same
// account is ignored. From none to A is signIn, from A to none signOut, from A to B
// switchAccounts.
void SQLiteSyncEngine::handleAccountNotification() {
  std::optional<std::string> user = container_->currentUserRecordName();
  if (user == knownUser_) return;
  SyncAccountChange change = !knownUser_ ? SyncAccountChange::signIn : !user ? SyncAccountChange::signOut : SyncAccountChange::switchAccounts;
  // Stored before the delegate runs, so that a notification arriving during its call is compared
  // with the new user.
  knownUser_ = user;
  if (configuration_.delegate) configuration_.delegate->accountChanged(change);
}

}  // namespace quillmere::platform
