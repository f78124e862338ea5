/*
 * Keeps named sets of key-value preferences in memory and mirrors each writable set to a JSON
 * file. A write cleans its input, reads back a file changed from outside, skips values already
 * stored, then saves at once or through a timer, and last tells observers. Two flags of state
 * steer this: dirty_ means a save is still owed and memory outranks the file, while writesDue_
 * holds changes waiting for the timer. Methods ending in Locked expect the caller to hold mutex_,
 * which is not recursive. Observers have a mutex of their own, and handlers run with neither held.
 */
#include "platform/foundation/UserDefaults.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DefaultsValueJSON.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/log/SystemLog.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

namespace fs = std::filesystem;

namespace {

// Deeper files are treated as damaged rather than risking the stack while decoding them.
constexpr int kMaximumDepth = 256;

// How long a Write::soon change waits for its file write: past the frame it was made for.
constexpr auto kSoonWriteDelay = std::chrono::milliseconds(500);

// Rebuilds strings, arrays and dictionaries recursively so that text and keys at every level have
// passed through sanitizedUtf8; other kinds are returned as they are. If two keys become equal by
// cleaning, emplace keeps the one visited first.
DefaultsValue sanitized(const DefaultsValue& value) {
  using Kind = DefaultsValue::Kind;
  switch (value.kind()) {
    case Kind::string: return DefaultsValue(sanitizedUtf8(*value.getString()));
    case Kind::array: {
      DefaultsValue::Array array;
      array.reserve(value.getArray()->size());
      for (const auto& e : *value.getArray()) array.push_back(sanitized(e));
      return DefaultsValue(std::move(array));
    }
    case Kind::dictionary: {
      DefaultsValue::Dictionary dictionary;
      for (const auto& [k, e] : *value.getDictionary()) dictionary.emplace(sanitizedUtf8(k), sanitized(e));
      return DefaultsValue(std::move(dictionary));
    }
    default: return value;
  }
}

}  // namespace

// Shared by a UserDefaultsSystem and its suites through a shared_ptr, so it lasts as long as the
// last of them. The three raw pointers are borrowed: what they point to must outlive every suite,
// whose destructor may still report a failed save.
struct UserDefaults::Context {
  fs::path directory;
  MainLoop* mainLoop{nullptr};
  NotificationCenter* center{nullptr};
  SystemLog* log{nullptr};

  void report(const std::string& message) const {
    if (log) {
      log->log(kSubsystem, "defaults", LogType::error, message, true);
    } else {
      std::fprintf(stderr, "[defaults] %s\n", message.c_str());
    }
  }
  static constexpr const char* kSubsystem = "com.brindlow.quillmere";
};

// Held by shared_ptr so that a delivery under way can keep it after its token removed it from the
// list. The flag is atomic because the token may clear it on one thread while deliverChange reads
// it on another.
struct UserDefaults::Observer {
  std::string key;  // empty: every key
  ChangeHandler handler;
  std::atomic<bool> active{true};
};

// A read-only suite starts empty and never looks at the disk. For the others a missing or damaged
// file leaves the loaded dictionary empty, and no file is created until something is written.
UserDefaults::UserDefaults(PassKey, std::shared_ptr<Context> context, std::string name, bool readOnly)
    : context_(std::move(context)), name_(std::move(name)), readOnly_(readOnly) {
  if (readOnly_) return;
  std::lock_guard lock(mutex_);
  DefaultsValue::Dictionary loaded;
  readFileLocked(loaded);
  persisted_ = std::move(loaded);
}

// Changes still left to the timer are written here, since the timer holds only a weak pointer and
// will find no suite.
UserDefaults::~UserDefaults() {
  std::lock_guard lock(mutex_);
  persistDueLocked();
}

std::optional<fs::path> UserDefaults::filePath() const {
  if (readOnly_) return std::nullopt;
  return context_->directory / (name_ + ".json");
}

// Must not be called on a read-only suite, whose filePath() is empty. Any failure of stat counts
// as a missing file. The time is joined into one number: 2 s and 5 ns give 2,000,000,005. The
// inode helps to tell a file replaced by a rename from its predecessor when size and time agree.
UserDefaults::FileStamp UserDefaults::stampOfFile() const {
  struct stat st {};
  if (::stat(filePath()->c_str(), &st) != 0) return FileStamp{};
  return FileStamp{true, static_cast<std::uintmax_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(st.st_ino)};
}

// Fills `into` only when the file loads; on a missing or damaged file the caller's dictionary is
// left untouched, so the caller decides what to keep.
UserDefaults::LoadOutcome UserDefaults::readFileLocked(DefaultsValue::Dictionary& into) {
  const fs::path path = *filePath();
  // The stamp is taken before the contents are read. If another instance replaces the file in
  // between, the stamp is the older one and the next check reads the file again; taken afterwards,
  // it would hide that change.
  lastStamp_ = stampOfFile();
  if (!lastStamp_.exists) return LoadOutcome::missing;
  auto contents = readWholeFile(path);
  bool tooDeep = false;
  nlohmann::json json;
  if (contents) {
    // Depth 256 still passes and 257 sets the flag. From then on the callback refuses everything,
    // so no further values are kept.
    nlohmann::json::parser_callback_t limitDepth = [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      if (depth > kMaximumDepth) tooDeep = true;
      return !tooDeep;
    };
    // Without exceptions a syntax error comes back as a discarded value, which is tested below.
    json = nlohmann::json::parse(*contents, limitDepth, /*allow_exceptions=*/false);
  }
  std::string problem;
  if (!contents) {
    // An unreadable file is set aside like a damaged one, so that the next write cannot replace it.
    problem = "unreadable: " + contents.error().description();
  } else if (tooDeep) {
    // This case comes before the test for a discarded value, because the callback's refusals can
    // discard the root too and the log would then give the wrong reason.
    problem = "nested deeper than " + std::to_string(kMaximumDepth) + " levels";
  } else if (json.is_discarded()) {
    problem = "not valid JSON";
  } else if (!json.is_object()) {
    problem = "not a JSON object";
  }
  if (problem.empty()) {
    into.clear();
    for (const auto& [key, value] : json.items()) {
      DefaultsValue decoded = fromJSON(value);
      // Nulls are dropped to keep the invariant of persisted_: in writesDue_ and in a write, null
      // means removal.
      if (!decoded.isNull()) into.emplace(key, std::move(decoded));
    }
    return LoadOutcome::loaded;
  }

  // Keep the damaged file for inspection under a name nothing else uses; never delete it.
  fs::path aside = path;
  aside += ".damaged";
  std::error_code ec;
  // Looks for the first free name: with ".damaged" and ".damaged.2" taken, the file becomes
  // ".damaged.3".
  for (int n = 2; fs::exists(aside, ec) && n < 10000; ++n) {
    aside = path;
    aside += ".damaged." + std::to_string(n);
  }
  fs::rename(path, aside, ec);
  if (ec) {
    context_->report("Preferences file \"" + path.string() + "\" is damaged (" + problem +
                     ") and could not be moved aside (" + ec.message() + "); starting suite \"" + name_ + "\" empty");
  } else {
    context_->report("Preferences file \"" + path.string() + "\" is damaged (" + problem + "); kept it as \"" +
                     aside.string() + "\" and started suite \"" + name_ + "\" empty");
  }
  // Stamps the path as it is after the rename, normally as missing. If the rename failed, the
  // damaged file's own stamp is stored, so it is not read and reported again until it changes.
  lastStamp_ = stampOfFile();
  return LoadOutcome::damaged;
}

void UserDefaults::reloadIfChangedOnDiskLocked() {
  // With unsaved changes of our own, memory wins; the next successful write settles the file.
  if (readOnly_ || dirty_) return;
  // Two missing files compare equal, so a suite that was never saved does not reload on each
  // write.
  if (stampOfFile() == lastStamp_) return;
  DefaultsValue::Dictionary loaded;
  // After a damaged file persisted_ stays as it was, and dirty_ makes the next save write it out
  // again.
  switch (readFileLocked(loaded)) {
    case LoadOutcome::loaded: persisted_ = std::move(loaded); break;
    case LoadOutcome::missing: persisted_.clear(); break;  // removed from outside: a reset
    case LoadOutcome::damaged: dirty_ = true; break;        // what we hold is the last good state
  }
  // The reload may have replaced persisted_ with contents that lack the changes waiting for the
  // timer, so they are applied again, a null as a removal. Without this a read would suddenly
  // return the old value.
  for (const auto& [key, value] : writesDue_) {
    if (value.isNull()) {
      if (auto it = persisted_.find(key); it != persisted_.end()) persisted_.erase(it);
    } else {
      persisted_.insert_or_assign(key, value);
    }
  }
}

// Writes the whole suite, not single keys, so callers reload first unless dirty_ says that memory
// wins. On failure dirty_ is set and writesDue_ kept, for a later attempt.
bool UserDefaults::persistLocked() {
  // Values of a system suite stay in memory; clearing the flag lets setSystemValue skip unchanged
  // values the next time.
  if (readOnly_) {
    dirty_ = false;
    return true;
  }
  auto folder = FileLocations::createDirectories(context_->directory);
  if (!folder) {
    dirty_ = true;
    context_->report("Could not save preferences of suite \"" + name_ + "\": " + folder.error().description());
    return false;
  }
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : persisted_) object[key] = toJSON(value);
  // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler would
  // throw.
  std::string text = object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  auto written = writeFileAtomically(*filePath(), text);
  if (!written) {
    dirty_ = true;
    context_->report("Could not save preferences of suite \"" + name_ + "\": " + written.error().description());
    return false;
  }
  dirty_ = false;
  // persisted_ already contained these changes, so the file now holds them, whichever kind of
  // write caused the save.
  writesDue_.clear();
  // Records our own write, so that the next check does not take it for another instance's change.
  lastStamp_ = stampOfFile();
  return true;
}

// With nothing due it writes nothing and only tells whether a save is still owed. A timer that
// fires after an immediate write has saved its changes ends here.
bool UserDefaults::persistDueLocked() {
  if (writesDue_.empty()) return !dirty_;
  // What another instance wrote since is read back first, the changes due laid over it.
  reloadIfChangedOnDiskLocked();
  return persistLocked();
}

// Returns a copy, because a reference into the dictionaries would not be protected once the caller
// releases the mutex. A removed key falls back to its registered default.
std::optional<DefaultsValue> UserDefaults::lookupLocked(std::string_view key) const {
  if (auto it = persisted_.find(key); it != persisted_.end()) return it->second;
  if (auto it = registered_.find(key); it != registered_.end()) return it->second;
  return std::nullopt;
}

std::optional<DefaultsValue> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return lookupLocked(key);
}

// The typed reads take the mutex only inside objectForKey and convert their own copy after it is
// released.
bool UserDefaults::boolForKey(std::string_view key) const {
  auto v = objectForKey(key);
  return v && v->coercedBool();
}
std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  auto v = objectForKey(key);
  return v ? v->coercedInteger() : 0;
}
double UserDefaults::doubleForKey(std::string_view key) const {
  auto v = objectForKey(key);
  return v ? v->coercedDouble() : 0.0;
}
std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  auto v = objectForKey(key);
  return v ? v->coercedString() : std::nullopt;
}
std::optional<DefaultsValue::Array> UserDefaults::arrayForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (v && v->getArray()) return *v->getArray();
  return std::nullopt;
}
std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(std::string_view key) const {
  auto v = objectForKey(key);
  return v ? v->getStringArray() : std::nullopt;
}
std::optional<DefaultsValue::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (v && v->getDictionary()) return *v->getDictionary();
  return std::nullopt;
}
std::optional<DefaultsValue::Data> UserDefaults::dataForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (v && v->getData()) return *v->getData();
  return std::nullopt;
}
std::optional<DefaultsValue::Date> UserDefaults::dateForKey(std::string_view key) const {
  auto v = objectForKey(key);
  return v ? v->getDate() : std::nullopt;
}

// True means accepted, not changed: storing an equal value or removing an absent key also returns
// true.
bool UserDefaults::set(std::string_view key, DefaultsValue value, Write write) {
  if (readOnly_) {
    context_->report("Refused to write \"" + std::string(key) + "\" to the system's suite \"" + name_ + "\"");
    return false;
  }
  applyChange(key, std::move(value), write);
  return true;
}

bool UserDefaults::remove(std::string_view key) { return set(key, DefaultsValue()); }

// Goes past the read-only check in set(), so it can change a system suite; persistLocked then
// keeps the value off the disk.
void UserDefaults::setSystemValue(std::string_view key, DefaultsValue value) { applyChange(key, std::move(value)); }

void UserDefaults::applyChange(std::string_view key, DefaultsValue value, Write write) {
  std::string cleanKey = sanitizedUtf8(key);
  {
    std::lock_guard lock(mutex_);
    // Done before the comparison, so that "already stored" is judged against the current file and
    // another instance's keys survive the save.
    reloadIfChangedOnDiskLocked();
    const auto it = persisted_.find(cleanKey);
    // Both early returns below also require dirty_ to be false: while a save is owed, even a write
    // that changes nothing goes on and retries it.
    if (value.isNull()) {
      // Removing what is not there changes nothing.
      if (it == persisted_.end() && !dirty_) return;
      if (it != persisted_.end()) persisted_.erase(it);
    } else {
      // Cleaned before the comparison, because stored values are clean: a raw string with invalid
      // bytes would differ from its stored form each time and cause a write.
      DefaultsValue clean = sanitized(value);
      // The value already stored changes nothing: the file is not written again nor anyone told.
      if (it != persisted_.end() && it->second == clean && !dirty_) return;
      persisted_.insert_or_assign(cleanKey, clean);
      value = std::move(clean);
    }
    // A delayed write needs the main loop and its thread; otherwise, or when an earlier save
    // failed, the change is saved now.
    if (write == Write::soon && !dirty_ && context_->mainLoop && context_->mainLoop->onMainThread()) {
      writeSoonLocked(cleanKey, value);
    } else {
      // Set first and cleared by persistLocked on success, so a failed save leaves it standing.
      dirty_ = true;
      persistLocked();
    }
  }
  // Called after the mutex is released. Without a main loop the handlers run right here, and one
  // that reads this suite would otherwise lock the same mutex twice.
  notifyChanged(std::move(cleanKey));
}

// One timer serves all changes made while it runs, and a repeated key keeps its last value. With
// changes at 0 ms and 300 ms, both are written at about 500 ms.
void UserDefaults::writeSoonLocked(const std::string& key, const DefaultsValue& value) {
  writesDue_.insert_or_assign(key, value);
  if (writeTimed_) return;
  writeTimed_ = true;
  std::weak_ptr<UserDefaults> weakSelf = weak_from_this();
  (void)context_->mainLoop->after(kSoonWriteDelay, [weakSelf] {
    auto self = weakSelf.lock();
    if (!self) return;
    std::lock_guard lock(self->mutex_);
    // Cleared before the write, even if that fails, so that the next delayed change starts a new
    // timer.
    self->writeTimed_ = false;
    self->persistDueLocked();
  });
}

// Merges key by key: registering a, then b, leaves both. A null takes back an earlier registration
// instead of being stored, so look-ups do not return it.
void UserDefaults::registerDefaults(const DefaultsValue::Dictionary& defaults) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : defaults) {
    if (value.isNull()) {
      if (auto it = registered_.find(key); it != registered_.end()) registered_.erase(it);
    } else {
      registered_.insert_or_assign(sanitizedUtf8(key), sanitized(value));
    }
  }
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  if (readOnly_) return true;
  // An owed save goes out without reading the file back, because memory wins in that state.
  if (dirty_) return persistLocked();
  if (!writesDue_.empty()) return persistDueLocked();
  reloadIfChangedOnDiskLocked();
  // The reload sets dirty_ when it finds a damaged file; the result is then false, and the next
  // call writes memory out.
  return !dirty_;
}

DefaultsValue::Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  DefaultsValue::Dictionary merged = persisted_;
  // emplace leaves existing keys alone: persisted a=1 with registered a=0 and b=2 gives a=1, b=2.
  for (const auto& [key, value] : registered_) merged.emplace(key, value);  // persisted wins
  return merged;
}

bool UserDefaults::hasPersistedValue(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return persisted_.find(key) != persisted_.end();
}

DefaultsValue::Dictionary UserDefaults::persistedValues() const {
  std::lock_guard lock(mutex_);
  return persisted_;
}

ObserverToken UserDefaults::observe(ChangeHandler handler) { return observe(std::string(), std::move(handler)); }

ObserverToken UserDefaults::observe(std::string key, ChangeHandler handler) {
  auto observer = std::make_shared<Observer>();
  observer->key = std::move(key);
  observer->handler = std::move(handler);
  {
    std::lock_guard lock(observersMutex_);
    observers_.push_back(observer);
  }
  // The token holds weak pointers only, so it may outlive the suite and does not keep it alive.
  std::weak_ptr<UserDefaults> weakSelf = weak_from_this();
  std::weak_ptr<Observer> weakObserver = observer;
  return ObserverToken([weakSelf, weakObserver] {
    auto o = weakObserver.lock();
    if (!o) return;
    // Cleared before the removal from the list, so that a delivery which has already copied the
    // list skips this observer. A handler already running is not waited for.
    o->active.store(false, std::memory_order_release);
    if (auto self = weakSelf.lock()) {
      std::lock_guard lock(self->observersMutex_);
      std::erase_if(self->observers_, [&](const auto& x) { return x.get() == o.get(); });
    }
  });
}

// With a main loop even a change made on the main thread is posted rather than delivered directly.
// If the suite is gone by that turn, the notification is dropped.
void UserDefaults::notifyChanged(std::string key) {
  if (!context_->mainLoop) {
    deliverChange(key);
    return;
  }
  std::weak_ptr<UserDefaults> weakSelf = weak_from_this();
  context_->mainLoop->postFromAnyThread([weakSelf, key = std::move(key)] {
    if (auto self = weakSelf.lock()) self->deliverChange(key);
  });
}

void UserDefaults::deliverChange(const std::string& key) {
  // The matching observers are copied under the lock and called without it, so a handler may add
  // observers or drop tokens, which both lock observersMutex_.
  std::vector<std::shared_ptr<Observer>> targets;
  {
    std::lock_guard lock(observersMutex_);
    for (const auto& o : observers_) {
      if (o->key.empty() || o->key == key) targets.push_back(o);
    }
  }
  for (const auto& o : targets) {
    // Checked just before each call: a handler that drops a later observer's token stops that
    // observer in the same round.
    if (o->active.load(std::memory_order_acquire)) o->handler(key);
  }
  if (context_->center) {
    context_->center->post(UserDefaultsSystem::kDidChangeNotification, this,
                           {{UserDefaultsSystem::kChangedKeyInfoKey, std::any(key)}});
  }
}

// UserDefaultsSystem

UserDefaultsSystem::UserDefaultsSystem(Options options) : context_(std::make_shared<UserDefaults::Context>()) {
  context_->directory = std::move(options.preferencesDirectory);
  context_->mainLoop = options.mainLoop;
  context_->center = options.notificationCenter;
  context_->log = options.log;
  // An unusable standard name is replaced by the built-in one, so standard() always has a suite to
  // return.
  std::string name = isValidSuiteName(options.standardSuiteName) ? options.standardSuiteName : kStandardSuiteName;
  standard_ = std::make_shared<UserDefaults>(UserDefaults::PassKey{}, context_, name, isSystemSuiteName(name));
}

// Releasing the suites runs their destructors, which write the changes still due, unless someone
// else holds a suite.
UserDefaultsSystem::~UserDefaultsSystem() = default;

UserDefaults& UserDefaultsSystem::standard() { return *standard_; }

UserDefaults* UserDefaultsSystem::suite(std::string_view name) {
  if (!isValidSuiteName(name)) return nullptr;
  // Tested before the map, so that the standard suite's file does not get a second suite object
  // with its own memory.
  if (name == standard_->suiteName()) return standard_.get();
  // Held across look-up and creation, including the first file read, so two threads asking for one
  // name get the same suite. Entries are never erased, so the returned pointer stays good for the
  // system's lifetime.
  std::lock_guard lock(mutex_);
  if (auto it = suites_.find(name); it != suites_.end()) return it->second.get();
  auto suite = std::make_shared<UserDefaults>(UserDefaults::PassKey{}, context_, std::string(name), isSystemSuiteName(name));
  UserDefaults* raw = suite.get();
  suites_.emplace(std::string(name), std::move(suite));
  return raw;
}

// The trailing dot counts: "com.apple.dock" is a system suite, "com.apple" is an ordinary one.
bool UserDefaultsSystem::isSystemSuiteName(std::string_view name) { return name.starts_with("com.apple."); }

bool UserDefaultsSystem::isValidSuiteName(std::string_view name) {
  // The name becomes a file name: keep it to one plain, printable component.
  if (name.empty() || name.size() > 200 || name == "NSGlobalDomain" || name.front() == '.') return false;
  for (char c : name) {
    // Where char is signed, a byte such as 0xC3 of "é" would be -61 and fail the test below 0x20;
    // as unsigned it is 195 and passes.
    auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  // A name that cleaning would alter is refused, not repaired, so different names cannot end up at
  // one file that way.
  return sanitizedUtf8(name) == name;
}

}  // namespace quillmere::platform
