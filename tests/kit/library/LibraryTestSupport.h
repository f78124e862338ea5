// Shared helpers of the library tests: a captured log, migrated databases in memory or in a temporary
// folder, and small row helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/services/Logger.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::testing_support {

// Installs a logger that keeps every entry for the scope of a test.
class CapturedLog {
 public:
  CapturedLog() : logger_(options()), scope_(logger_) {}

  std::vector<LogEntry> entries() const { return logger_.history(); }
  std::vector<std::string> messages(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : logger_.history())
      if (e.level == level) out.push_back(e.message);
    return out;
  }
  std::vector<std::string> errors() const { return messages(LogLevel::error); }

 private:
  static Logger::Options options() {
    Logger::Options o;
    o.debuggerAttached = true;  // keeps the in-memory history
    o.echoToStandardOutput = false;
    return o;
  }
  Logger logger_;
  Logger::ScopedShared scope_;
};

inline std::shared_ptr<DatabaseQueue> migratedMemoryLibrary() {
  auto queue = DatabaseQueue::openInMemory();
  LibraryDatabase::migrator().migrate(*queue);
  return queue;
}

inline std::int64_t rowCount(DatabaseConnection& db, const std::string& table) {
  return db.fetchInt64("SELECT count(*) FROM " + table);
}

}  // namespace quillmere::testing_support
