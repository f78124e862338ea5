/*
 * Keeps log entries and signposts in two bounded queues and turns them into echo lines and paired
 * intervals on request. A logged message is stamped, filtered by type, numbered and stored under
 * the mutex, then passed to the sink after the lock is released. Interval begins, ends and events
 * all go through one recording step that stamps their uptime. Begins and ends are stored as
 * separate records and are paired only when intervals are queried. Readers get copies, so their
 * results stay valid while other threads go on logging.
 */
#include "platform/log/SystemLog.h"

#include <time.h>

#include <cstdio>

#include "platform/runloop/Clock.h"

namespace quillmere::platform {

namespace {
constexpr const char* kPrivate = "<private>";
}

const char* logTypeName(LogType type) {
  switch (type) {
    case LogType::debug: return "Debug";
    case LogType::info: return "Info";
    case LogType::notice: return "Default";
    case LogType::error: return "Error";
    case LogType::fault: return "Fault";
  }
  return "Default";
}

// A capacity of 0 becomes 1, so the trim after an append can't remove the entry just added.
SystemLog::SystemLog(const Clock* clock, std::size_t capacity) : clock_(clock), capacity_(capacity > 0 ? capacity : 1) {}

bool SystemLog::isEnabled(LogType type) const {
  std::lock_guard lock(mutex_);
  // Relies on the enumerators being declared from least to most severe: with a minimum of notice,
  // info is off and error is on.
  return type >= minimumType_;
}

void SystemLog::setMinimumType(LogType type) {
  std::lock_guard lock(mutex_);
  minimumType_ = type;
}

std::chrono::system_clock::time_point SystemLog::wallNow() const {
  return clock_ ? clock_->now() : std::chrono::system_clock::now();
}

std::chrono::nanoseconds SystemLog::uptimeNow() const {
  if (clock_) return clock_->uptime();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void SystemLog::log(std::string_view subsystem, std::string_view category, LogType type, std::string_view message,
                    bool isPublic) {
  SystemLogEntry entry{0, wallNow(), std::string(subsystem), std::string(category), type, std::string(message), isPublic};
  EchoSink echo;
  {
    std::lock_guard lock(mutex_);
    // Filtering happens before numbering, so a rejected message uses up no sequence number and
    // leaves no gap.
    if (type < minimumType_) return;
    entry.sequence = nextSequence_++;
    entries_.push_back(entry);
    if (entries_.size() > capacity_) entries_.pop_front();
    // Copied under the lock so that another thread can replace the sink during the call; a sink
    // just replaced may still receive this line.
    echo = echo_;
  }
  // Outside the lock: a sink may be slow, or may log.
  if (echo) echo(echoLine(entry));
}

void SystemLog::setEchoSink(EchoSink sink) {
  std::lock_guard lock(mutex_);
  echo_ = std::move(sink);
}

std::string SystemLog::echoLine(const SystemLogEntry& entry) {
  namespace chr = std::chrono;
  const auto sinceEpoch = chr::duration_cast<chr::milliseconds>(entry.timestamp.time_since_epoch());
  auto secondsPart = chr::duration_cast<chr::seconds>(sinceEpoch);
  auto millis = (sinceEpoch - secondsPart).count();
  // Division truncates toward zero, so times before 1970 leave a negative remainder. For -1500 ms
  // the parts are -1 s and -500 ms, which become -2 s and 500 ms, printed as 23:59:58.500.
  if (millis < 0) {
    millis += 1000;
    secondsPart -= chr::seconds(1);
  }
  const time_t t = static_cast<time_t>(secondsPart.count());
  tm parts{};
  gmtime_r(&t, &parts);
  char stamp[40];
  std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
  char millisText[8];
  std::snprintf(millisText, sizeof millisText, ".%03d", static_cast<int>(millis));
  std::string line(stamp, n);
  line += millisText;
  line += ' ';
  line += logTypeName(entry.type);
  line += " [" + entry.subsystem + ":" + entry.category + "] ";
  line += entry.isPublic ? entry.message : std::string(kPrivate);
  return line;
}

std::vector<SystemLogEntry> SystemLog::entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

std::vector<SystemLogEntry> SystemLog::entries(std::string_view category) const {
  std::lock_guard lock(mutex_);
  std::vector<SystemLogEntry> result;
  for (const auto& e : entries_) {
    if (e.category == category) result.push_back(e);
  }
  return result;
}

std::vector<SystemLogEntry> SystemLog::entries(std::string_view subsystem, std::string_view category) const {
  std::lock_guard lock(mutex_);
  std::vector<SystemLogEntry> result;
  for (const auto& e : entries_) {
    if (e.subsystem == subsystem && e.category == category) result.push_back(e);
  }
  return result;
}

void SystemLog::clear() {
  std::lock_guard lock(mutex_);
  // The sequence and signpost id counters keep running, so ids handed out before a clear aren't
  // issued again. An interval open at this point loses its begin, and its later end pairs with
  // nothing.
  entries_.clear();
  signposts_.clear();
}

SignpostID SystemLog::makeSignpostID() {
  std::lock_guard lock(mutex_);
  SignpostID id{nextSignpostID_++};
  if (id.value == SignpostID::kExclusive) id.value = nextSignpostID_++;
  return id;
}

void SystemLog::recordSignpost(SignpostRecord record) {
  record.uptime = uptimeNow();
  std::lock_guard lock(mutex_);
  signposts_.push_back(std::move(record));
  if (signposts_.size() > capacity_) signposts_.pop_front();
}

SignpostID SystemLog::beginInterval(std::string_view subsystem, std::string_view category, std::string_view name,
                                    std::optional<SignpostID> id, std::string_view message) {
  // makeSignpostID releases the mutex before recordSignpost takes it; holding it across both calls
  // would deadlock, as std::mutex isn't recursive.
  SignpostID chosen = id ? *id : makeSignpostID();
  recordSignpost(SignpostRecord{SignpostRecord::Kind::intervalBegin, std::string(subsystem), std::string(category),
                                std::string(name), chosen, {}, std::string(message)});
  return chosen;
}

void SystemLog::endInterval(std::string_view subsystem, std::string_view category, std::string_view name, SignpostID id,
                            std::string_view message) {
  recordSignpost(SignpostRecord{SignpostRecord::Kind::intervalEnd, std::string(subsystem), std::string(category),
                                std::string(name), id, {}, std::string(message)});
}

void SystemLog::event(std::string_view subsystem, std::string_view category, std::string_view name,
                      std::optional<SignpostID> id, std::string_view message) {
  // An event without an id gets the shared exclusive id and leaves the counter alone, whereas
  // beginInterval draws a fresh one.
  recordSignpost(SignpostRecord{SignpostRecord::Kind::event, std::string(subsystem), std::string(category),
                                std::string(name), id ? *id : SignpostID::exclusive(), {}, std::string(message)});
}

std::vector<SignpostRecord> SystemLog::signposts() const {
  std::lock_guard lock(mutex_);
  return {signposts_.begin(), signposts_.end()};
}

std::vector<SignpostInterval> SystemLog::intervals(std::string_view category) const {
  std::lock_guard lock(mutex_);
  std::vector<SignpostInterval> result;
  // Index into `result` of each interval still open, matched on its full identity.
  struct Open {
    // Points into signposts_, which can't change while this function holds the lock.
    const SignpostRecord* begin;
    std::size_t index;
  };
  std::vector<Open> open;
  for (const auto& r : signposts_) {
    if (!category.empty() && r.category != category) continue;
    if (r.kind == SignpostRecord::Kind::intervalBegin) {
      open.push_back({&r, result.size()});
      // Added at its begin with no end, so results keep begin order and unfinished intervals are
      // still reported. Begins at 10 and 20 with one identity, then ends at 30 and 40, give 10-40
      // and 20-30.
      result.push_back(SignpostInterval{r.name, r.id, r.uptime, std::nullopt});
    } else if (r.kind == SignpostRecord::Kind::intervalEnd) {
      // The most recent open begin with the same identity (intervals of one name may nest).
      for (auto it = open.rbegin(); it != open.rend(); ++it) {
        const SignpostRecord& b = *it->begin;
        if (b.subsystem == r.subsystem && b.category == r.category && b.name == r.name && b.id == r.id) {
          result[it->index].end = r.uptime;
          // std::next(it).base() is the forward iterator to the element that it refers to. Erasing
          // invalidates the reverse iterators, so the loop must stop here.
          open.erase(std::next(it).base());
          break;
        }
      }
    }
  }
  return result;
}

}  // namespace quillmere::platform
