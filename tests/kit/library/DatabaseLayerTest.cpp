// The thin SQLite layer: statements, transactions, the queue's accesses, hooks, backup and the migrator.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

#include "LibraryTestSupport.h"
#include "kit/library/sqlite/DatabaseError.h"
#include "kit/vocabulary/UUID.h"

namespace quillmere {
namespace {

using platform::TemporaryDirectory;
using namespace testing_support;

// Returns SQLITE_OK when f throws nothing, so a call that wrongly succeeds shows up as a code
// mismatch. Exceptions other than DatabaseError pass through and fail the test.
int primaryCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DatabaseError& e) {
    return e.primaryCode();
  }
  return SQLITE_OK;
}

TEST(DatabaseLayer, BoundParametersRoundTripEveryValueType) {
  auto db = DatabaseConnection::openInMemory();
  db.execute("CREATE TABLE t (a, b, c, d, e)");
  DatabaseBlob blob{{0, 1, 2, 255}};
  // The values expose lossy paths: -9007199254740993 lies just past 2^53, where a double would
  // round it to -9007199254740992, and the quotes and semicolon would break the statement if the
  // text were pasted into the SQL. The blob starts with a zero byte, where a C string would end.
  db.execute("INSERT INTO t VALUES (?, ?, ?, ?, ?)",
             {DatabaseValue(), std::int64_t{-9007199254740993}, 0.1, "it's \"quoted\"; DROP TABLE t", blob});
  Statement s = db.prepare("SELECT a, b, c, d, e FROM t");
  ASSERT_TRUE(s.step());
  EXPECT_TRUE(s.isNull(0));
  EXPECT_EQ(s.int64(1), -9007199254740993);
  EXPECT_EQ(s.real(2), 0.1);
  EXPECT_EQ(s.text(3), "it's \"quoted\"; DROP TABLE t");
  EXPECT_EQ(s.value(4), DatabaseValue(blob));
  EXPECT_EQ(s.text("d"), "it's \"quoted\"; DROP TABLE t");
  EXPECT_FALSE(s.step());
  EXPECT_EQ(rowCount(db, "t"), 1);
}

TEST(DatabaseLayer, PrepareRefusesTrailingStatementsAndReportsErrors) {
  auto db = DatabaseConnection::openInMemory();
  // SQLite compiles just the first statement of a text and hands back the rest, so without this
  // refusal SELECT 2 would be dropped silently. Trailing blanks after the semicolon are accepted
  // below.
  EXPECT_EQ(primaryCodeOf([&] { db.prepare("SELECT 1; SELECT 2"); }), SQLITE_MISUSE);
  EXPECT_EQ(primaryCodeOf([&] { db.prepare("SELECT nope FROM nowhere"); }), SQLITE_ERROR);
  EXPECT_NO_THROW(db.prepare("SELECT 1;  "));
}

TEST(DatabaseLayer, ColumnNamesOfAMissingTableFail) {
  auto db = DatabaseConnection::openInMemory();
  db.execute("CREATE TABLE t (x, \"Y\")");
  EXPECT_EQ(db.columnNames("t"), (std::vector<std::string>{"x", "Y"}));
  EXPECT_THROW(db.columnNames("missing"), DatabaseError);
}

TEST(DatabaseLayer, UUIDFunctionFillsTheIDColumnDefault) {
  auto queue = DatabaseQueue::openInMemory();
  queue->write([](DatabaseConnection& db) {
    // ON CONFLICT REPLACE makes SQLite put the default in place of an explicit NULL, so a NULL id
    // and a left-out id both get a fresh uuid(). Without it the first insert would fail on NOT
    // NULL. The function has to be registered on the connection, as core SQLite has none.
    db.execute("CREATE TABLE t (id TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()), v)");
    db.execute("INSERT INTO t (id, v) VALUES (NULL, 1)");
    db.execute("INSERT INTO t (v) VALUES (2)");
    db.execute("INSERT INTO t (id, v) VALUES ('given', 3)");
  });
  queue->read([](DatabaseConnection& db) {
    Statement s = db.prepare("SELECT id FROM t ORDER BY v");
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(s.step());
      auto id = UUID::parse(s.text(0));
      ASSERT_TRUE(id);
      // The stored text has to be lower case already: SQLite compares text by case unless told
      // otherwise, so an id written in capitals would miss a lookup by lowercaseText().
      EXPECT_EQ(id->lowercaseText(), s.text(0));
    }
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "given");
  });
}

TEST(DatabaseLayer, WriteCommitsOnReturnAndRollsBackOnThrow) {
  auto queue = DatabaseQueue::openInMemory();
  queue->write([](DatabaseConnection& db) { db.execute("CREATE TABLE t (v)"); });
  EXPECT_THROW(queue->write([](DatabaseConnection& db) {
    db.execute("INSERT INTO t VALUES (1)");
    EXPECT_EQ(rowCount(db, "t"), 1);  // a write reads its own changes
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  int answer = queue->write([](DatabaseConnection& db) {
    db.execute("INSERT INTO t VALUES (2)");
    return 42;
  });
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(queue->read([](DatabaseConnection& db) { return rowCount(db, "t"); }), 1);
}

TEST(DatabaseLayer, ReadsAreReadOnly) {
  auto queue = DatabaseQueue::openInMemory();
  queue->write([](DatabaseConnection& db) { db.execute("CREATE TABLE t (v)"); });
  int commits = 0;
  queue->addCommitObserver([&](const DatabaseCommit&) { ++commits; });
  EXPECT_EQ(primaryCodeOf([&] { queue->read([](DatabaseConnection& db) { db.execute("INSERT INTO t VALUES (1)"); }); }),
            SQLITE_READONLY);
  // Through a statement, the raw handle, or after ending the read's own transaction: nothing is kept.
  EXPECT_THROW(queue->read([](DatabaseConnection& db) { db.execute("UPDATE t SET v = 2", {}); }), DatabaseError);
  // The closure drops the result of sqlite3_exec and returns normally, so the exception has to
  // come from the read itself noticing the refused change.
  EXPECT_THROW(queue->read([](DatabaseConnection& db) { sqlite3_exec(db.handle(), "INSERT INTO t VALUES (3)", nullptr, nullptr, nullptr); }),
               DatabaseError);
  EXPECT_THROW(queue->read([](DatabaseConnection& db) {
    // After this COMMIT the insert would run in a transaction of its own and be kept, so the
    // refusal can't rest on rolling back the read's transaction alone.
    db.execute("COMMIT");
    db.execute("INSERT INTO t VALUES (4)");
  }),
               DatabaseError);
  EXPECT_EQ(queue->read([](DatabaseConnection& db) { return rowCount(db, "t"); }), 0);
  EXPECT_EQ(commits, 0);
  // The refusal does not stay behind.
  EXPECT_NO_THROW(queue->write([](DatabaseConnection& db) { db.execute("INSERT INTO t VALUES (1)"); }));
  EXPECT_EQ(queue->read([](DatabaseConnection& db) { return rowCount(db, "t"); }), 1);
  EXPECT_EQ(commits, 1);
}

// A read leaves the connection's prepared statements as they were: none is compiled again.
TEST(DatabaseLayer, ReadsKeepCachedStatementsCompiled) {
  auto queue = DatabaseQueue::openInMemory();
  queue->write([](DatabaseConnection& db) { db.execute("CREATE TABLE t (v); INSERT INTO t VALUES (1);"); });
  auto reprepares = [&] {
    return queue->read([](DatabaseConnection& db) {
      Statement& s = db.cachedStatement("SELECT v FROM t");
      while (s.step()) {
      }
      // The counter tells how often SQLite recompiled the statement on its own. The last argument
      // 0 leaves it standing, so equal values over several reads mean no recompile in between.
      return sqlite3_stmt_status(sqlite3_next_stmt(db.handle(), nullptr), SQLITE_STMTSTATUS_REPREPARE, 0);
    });
  };
  const int first = reprepares();
  EXPECT_EQ(reprepares(), first);
  EXPECT_EQ(reprepares(), first);
}

TEST(DatabaseLayer, ReentrantAccessThrowsInsteadOfDeadlocking) {
  auto queue = DatabaseQueue::openInMemory();
  // The inner read would wait for an access that its own thread still holds. The queue throws
  // std::logic_error instead, and the next line shows that it stays usable afterwards.
  EXPECT_THROW(queue->write([&](DatabaseConnection&) { queue->read([](DatabaseConnection&) {}); }), std::logic_error);
  EXPECT_NO_THROW(queue->read([](DatabaseConnection&) {}));
}

TEST(DatabaseLayer, AccessesFromSeveralThreadsAreSerialised) {
  auto queue = DatabaseQueue::openInMemory();
  queue->write([](DatabaseConnection& db) { db.execute("CREATE TABLE t (v INTEGER)"); db.execute("INSERT INTO t VALUES (0)"); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        queue->write([](DatabaseConnection& db) {
          // Two writes that overlapped here would read the same value and lose an increment, so 4
          // threads times 50 rounds reach 200 only if each write runs alone.
          std::int64_t v = db.fetchInt64("SELECT v FROM t");
          db.execute("UPDATE t SET v = ?", {v + 1});
        });
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(queue->read([](DatabaseConnection& db) { return db.fetchInt64("SELECT v FROM t"); }), 200);
}

TEST(DatabaseLayer, CommitObserversHearCommittedTablesOnly) {
  auto queue = DatabaseQueue::openInMemory();
  std::vector<std::set<std::string>> heard;
  auto token = queue->addCommitObserver([&](const DatabaseCommit& c) {
    heard.push_back(c.tables);
    // A nested access throws std::logic_error, so this call fails the test if the observer is
    // called from within the write.
    queue->read([](DatabaseConnection&) {});  // the access that committed has ended
  });
  queue->write([](DatabaseConnection& db) { db.execute("CREATE TABLE a (v); CREATE TABLE b (v);"); });
  queue->write([](DatabaseConnection& db) {
    db.execute("INSERT INTO a VALUES (1)");
    db.execute("INSERT INTO b VALUES (1)");
  });
  EXPECT_THROW(queue->write([](DatabaseConnection& db) {
    db.execute("INSERT INTO a VALUES (2)");
    throw std::runtime_error("no");
  }),
               std::runtime_error);
  queue->read([](DatabaseConnection& db) { db.fetchInt64("SELECT count(*) FROM a"); });
  // There has been one call so far: two inserts in one write arrive together as a set, and the
  // CREATE TABLE write, the rolled-back write and the read are not heard.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], (std::set<std::string>{"a", "b"}));
  queue->removeCommitObserver(token);
  queue->write([](DatabaseConnection& db) { db.execute("INSERT INTO a VALUES (3)"); });
  EXPECT_EQ(heard.size(), 1u);
}

// The change journal lists by table the rowids of every row a committed write inserted, updated or
// deleted: cascades and a DELETE without a condition included, nothing of a rolled-back write, and a
// table whole once it changed in more rows than the journal lists.
TEST(DatabaseLayer, ChangeJournalsListTheRowsOfCommittedWrites) {
  auto queue = DatabaseQueue::openInMemory();
  // Rowids count from 1 in insertion order, which the sets below rely on: 'a' is 1 and 'b' 2 in p,
  // and 'x', 'y', 'z' are 1 to 3 in c.
  queue->write([](DatabaseConnection& db) {
    db.execute("CREATE TABLE p (id TEXT PRIMARY KEY); CREATE TABLE c (id TEXT PRIMARY KEY, p TEXT REFERENCES p(id) ON DELETE CASCADE);"
               "CREATE TABLE t (v); INSERT INTO p VALUES ('a'), ('b'); INSERT INTO c VALUES ('x', 'a'), ('y', 'a'), ('z', 'b');"
               "INSERT INTO t VALUES (1), (2), (3);");
  });
  const auto token = queue->openChangeJournal();
  auto take = [&] { return queue->read([&](DatabaseConnection&) { return queue->takeChanges(token); }); };
  using Rows = std::set<std::int64_t>;

  queue->write([](DatabaseConnection& db) { db.execute("DELETE FROM p WHERE id = 'a'"); });
  queue->write([](DatabaseConnection& db) { db.execute("UPDATE t SET v = 5 WHERE v = 2"); });
  auto changes = take();
  EXPECT_EQ(changes.rows["p"], (Rows{1}));
  EXPECT_EQ(changes.rows["c"], (Rows{1, 2})) << "the cascade's rows";
  EXPECT_EQ(changes.rows["t"], (Rows{2}));
  EXPECT_TRUE(take().empty()) << "a take empties the journal";

  queue->write([](DatabaseConnection& db) { db.execute("DELETE FROM t"); });
  // SQLite can empty a table in one go without visiting its rows, which would leave nothing to
  // list; the three rowids show that this shortcut is not taken. The count after it checks that
  // the rows are gone all the same.
  EXPECT_EQ(take().rows["t"], (Rows{1, 2, 3})) << "a DELETE without a condition, row by row";
  EXPECT_EQ(queue->read([](DatabaseConnection& db) { return rowCount(db, "t"); }), 0);

  EXPECT_THROW(queue->write([](DatabaseConnection& db) {
    db.execute("INSERT INTO t VALUES (9)");
    throw std::runtime_error("no");
  }),
               std::runtime_error);
  EXPECT_TRUE(take().empty()) << "nothing of a rolled-back write";

  queue->write([](DatabaseConnection& db) {
    // The loop runs to rowBound inclusive, one row more than the journal lists, which is what tips
    // t over to a whole table. p changed in the same write and still gets its rowid, 3, the next
    // after 'b'.
    for (std::size_t i = 0; i <= DatabaseChanges::rowBound; ++i) db.execute("INSERT INTO t VALUES (?)", {static_cast<std::int64_t>(i)});
    db.execute("INSERT INTO p VALUES ('c')");
  });
  changes = take();
  EXPECT_TRUE(changes.wholeTables.count("t"));
  EXPECT_FALSE(changes.rows.count("t"));
  EXPECT_TRUE(changes.touches("t"));
  EXPECT_EQ(changes.rows["p"], (Rows{3}));

  EXPECT_THROW(queue->takeChanges(token), std::logic_error) << "only inside an access";
  queue->closeChangeJournal(token);

  // What makes a DELETE go row by row leaves the deletions a DROP asks for alone.
  queue->write([](DatabaseConnection& db) {
    db.execute("CREATE VIEW v AS SELECT 1; CREATE TRIGGER tr BEFORE INSERT ON t BEGIN SELECT 1; END; CREATE INDEX ix ON t(v);");
    db.execute("DROP TRIGGER tr; DROP INDEX ix; DROP VIEW v; DROP TABLE c; DROP TABLE t;");
  });
  // TEXT PRIMARY KEY makes SQLite keep an automatic index with its own sqlite_schema row, and
  // excluding 'p' by name leaves that one. The automatic index of c went with its table.
  EXPECT_EQ(queue->read([](DatabaseConnection& db) { return db.fetchInt64("SELECT count(*) FROM sqlite_schema WHERE name <> 'p'"); }),
            1) << "only p's own index is left";
}

TEST(DatabaseLayer, ForeignKeysAreEnforcedAndOnlyToggledOutsideTransactions) {
  auto queue = DatabaseQueue::openInMemory();
  queue->write([](DatabaseConnection& db) {
    EXPECT_TRUE(db.foreignKeysEnforced());
    // SQLite ignores a change of this setting inside a transaction without an error, so the setter
    // throws instead of leaving the caller to think that it worked.
    EXPECT_THROW(db.setForeignKeysEnforced(false), DatabaseError);
    db.execute("CREATE TABLE p (id TEXT PRIMARY KEY); CREATE TABLE c (p TEXT REFERENCES p(id) ON DELETE CASCADE);");
    EXPECT_EQ(primaryCodeOf([&] { db.execute("INSERT INTO c VALUES ('none')"); }), SQLITE_CONSTRAINT);
  });
}

// The online backup refuses a source connection that is in a write transaction (every write of the
// queue is one from its start); a read is fine. The normalizer copies through a second connection.
TEST(DatabaseLayer, BackupSucceedsInAReadAndFailsInAWrite) {
  TemporaryDirectory folder;
  auto queue = DatabaseQueue::open(folder / "source.sqlite");
  queue->write([](DatabaseConnection& db) { db.execute("CREATE TABLE t (v); INSERT INTO t VALUES (7);"); });
  queue->read([&](DatabaseConnection& db) {
    db.fetchInt64("SELECT count(*) FROM t");
    auto copy = DatabaseConnection::open(folder / "copy.sqlite");
    EXPECT_NO_THROW(db.backup(copy));
    EXPECT_EQ(copy.fetchInt64("SELECT v FROM t"), 7);
  });
  queue->write([&](DatabaseConnection& db) {
    db.fetchInt64("SELECT count(*) FROM t");
    auto copy = DatabaseConnection::open(folder / "copy1.sqlite");
    int code = primaryCodeOf([&] { db.backup(copy); });
    // Either code counts as the refusal. A backup that went through would give SQLITE_OK from
    // primaryCodeOf and fail here.
    EXPECT_TRUE(code == SQLITE_BUSY || code == SQLITE_LOCKED) << code;
  });
  queue->write([&](DatabaseConnection& db) {
    db.execute("INSERT INTO t VALUES (8)");
    auto copy = DatabaseConnection::open(folder / "copy2.sqlite");
    int code = primaryCodeOf([&] { db.backup(copy); });
    EXPECT_TRUE(code == SQLITE_BUSY || code == SQLITE_LOCKED) << code;
  });
}

TEST(DatabaseLayer, FileQueuesUseTheWriteAheadLogAndAbsolutePaths) {
  TemporaryDirectory folder;
  auto queue = DatabaseQueue::open(folder / "x.sqlite");
  EXPECT_EQ(queue->path(), (folder / "x.sqlite").string());
  EXPECT_EQ(queue->read([](DatabaseConnection& db) { return *db.fetchValue("PRAGMA journal_mode")->text(); }), "wal");
  EXPECT_EQ(DatabaseQueue::openInMemory()->path(), ":memory:");
}

TEST(DatabaseLayer, OpeningAFileThatIsNotADatabaseFailsWithNotADatabase) {
  TemporaryDirectory folder;
  std::FILE* f = std::fopen((folder / "x.sqlite").c_str(), "wb");
  std::fputs("this is not a database, not even close, but long enough to have a header...................", f);
  std::fclose(f);
  // SQLite opens files lazily and notices a bad header on first use, so open() has to touch the
  // content for the error to come from here and not from a later access.
  EXPECT_EQ(primaryCodeOf([&] { DatabaseQueue::open(folder / "x.sqlite"); }), SQLITE_NOTADB);
}

class MigratorTest : public ::testing::Test {
 protected:
  std::shared_ptr<DatabaseQueue> queue = DatabaseQueue::openInMemory();
  // Names of the steps whose closures ran. GoogleTest builds a new fixture for each test, so both
  // the database and this list start empty.
  std::vector<std::string> ran;
};

TEST_F(MigratorTest, RunsEachStepOnceInOrder) {
  DatabaseMigrator m;
  m.registerMigration("a", [&](DatabaseConnection& db) { ran.push_back("a"); db.execute("CREATE TABLE a (v)"); });
  m.registerMigration("b", [&](DatabaseConnection&) { ran.push_back("b"); });
  m.migrate(*queue);
  m.migrate(*queue);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(queue->read([](DatabaseConnection& db) { return DatabaseMigrator::appliedIdentifiers(db); }),
            (std::vector<std::string>{"a", "b"}));
}

TEST_F(MigratorTest, AFailingStepLeavesNoTraceAndStopsTheLadder) {
  DatabaseMigrator m;
  m.registerMigration("a", [](DatabaseConnection& db) { db.execute("CREATE TABLE a (v)"); });
  m.registerMigration("b", [](DatabaseConnection& db) {
    db.execute("CREATE TABLE b (v)");
    // Table b is created before this line fails, so the rollback has real work to undo. Each step
    // commits by itself, which is why a stays in place while b vanishes and c is not started.
    db.execute("INSERT INTO nowhere VALUES (1)");
  });
  m.registerMigration("c", [&](DatabaseConnection&) { ran.push_back("c"); });
  EXPECT_THROW(m.migrate(*queue), DatabaseError);
  queue->read([](DatabaseConnection& db) {
    EXPECT_TRUE(db.tableExists("a"));
    EXPECT_FALSE(db.tableExists("b"));
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), std::vector<std::string>{"a"});
    // The steps run with foreign keys off, so the migrator has to turn them back on also when it
    // leaves through an exception.
    EXPECT_TRUE(db.foreignKeysEnforced());
  });
  EXPECT_TRUE(ran.empty());
}

TEST_F(MigratorTest, StepsRunWithoutForeignKeysButAViolationFailsTheStep) {
  DatabaseMigrator m;
  m.registerMigration("schema", [](DatabaseConnection& db) {
    EXPECT_FALSE(db.foreignKeysEnforced());
    db.execute("CREATE TABLE p (id TEXT PRIMARY KEY); CREATE TABLE c (p TEXT REFERENCES p(id));");
  });
  // With enforcement off the insert itself goes through. The orphan is found by a check before the
  // step is kept, and the step is then rolled back without undoing "schema".
  m.registerMigration("dangling", [](DatabaseConnection& db) { db.execute("INSERT INTO c VALUES ('none')"); });
  EXPECT_EQ(primaryCodeOf([&] { m.migrate(*queue); }), SQLITE_CONSTRAINT);
  queue->read([](DatabaseConnection& db) {
    EXPECT_EQ(rowCount(db, "c"), 0);
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), std::vector<std::string>{"schema"});
  });
}

TEST_F(MigratorTest, RefusesADatabaseThatRecordsUnknownSteps) {
  DatabaseMigrator m;
  m.registerMigration("a", [&](DatabaseConnection&) { ran.push_back("a"); });
  // A recorded step z that this migrator does not know stands for a database written with another
  // set of steps. Nothing may run on it, so the pending step a is left alone too.
  queue->writeWithoutTransaction([](DatabaseConnection& db) { DatabaseMigrator::recordApplied(db, "z"); });
  EXPECT_THROW(m.migrate(*queue), DatabaseMigrator::UnknownStepsError);
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace quillmere
