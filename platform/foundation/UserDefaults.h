// UserDefaults: one suite of user defaults; UserDefaultsSystem: the program's standard suite and the named
// suites, each persisted as ROOT/Preferences/<suite>.json.
//
// A read looks at the persisted values first, then at the registered defaults (a volatile layer that is
// never written to disk). Every accepted write updates memory, then rewrites the suite's file atomically
// (temporary file, fsync, rename) before returning; a failed file write is logged and retried by the next
// write or synchronize(). A write marked Write::soon (state a lost moment would not miss, such as which
// pane a window shows) updates memory and tells observers at once, and leaves its file write to a timer
// a moment later on the main loop, so that whatever the write precedes (a window's first frame) does not
// wait for the disk; an earlier write, synchronize() or the suite's end writes it first. A write of the
// value already stored (or a removal of a key not stored) is no change: nothing is written and no observer
// is called. Before writing, a file changed on disk by another instance is read back first, so two
// instances on one folder do not drop each other's keys.
//
// Suites named "com.apple.*" are the system's: program code reads them, its writes are refused; only the
// simulated desktop sets them (setSystemValue), and they live in memory only.
//
// A damaged file (not JSON, or not a JSON object) is logged, renamed aside to "<suite>.json.damaged"
// (".damaged.2", ... when taken) and the suite starts empty.
//
// Thread-safe: every suite has its own mutex; reads and writes may come from any thread. Change observers
// are called on a later main-loop turn (or, without a main loop, on the writing thread after the write),
// once per accepted write or removal, with the key. The same turn posts "NSUserDefaultsDidChangeNotification"
// on the notification centre, with the suite as object and the key in userInfo under "key".
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/DefaultsValue.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere::platform {

class MainLoop;
class NotificationCenter;
class SystemLog;
class UserDefaultsSystem;

class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
  struct Context;
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  using ChangeHandler = std::function<void(const std::string& key)>;

  // Suites are made by UserDefaultsSystem only.
  UserDefaults(PassKey, std::shared_ptr<Context> context, std::string name, bool readOnly);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::string& suiteName() const { return name_; }
  // System suites ("com.apple.*") refuse writes from program code.
  bool isReadOnly() const { return readOnly_; }

  // The persisted value, else the registered default; none when neither exists.
  std::optional<DefaultsValue> objectForKey(std::string_view key) const;
  // Typed reads with the system's coercions (DefaultsValue::coerced*): absent gives false, 0, 0.0, none.
  bool boolForKey(std::string_view key) const;
  std::int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  std::optional<std::string> stringForKey(std::string_view key) const;
  // Strict reads: the value when it is of that kind.
  std::optional<DefaultsValue::Array> arrayForKey(std::string_view key) const;
  std::optional<std::vector<std::string>> stringArrayForKey(std::string_view key) const;
  std::optional<DefaultsValue::Dictionary> dictionaryForKey(std::string_view key) const;
  std::optional<DefaultsValue::Data> dataForKey(std::string_view key) const;
  std::optional<DefaultsValue::Date> dateForKey(std::string_view key) const;

  // Stores `value` (a null value removes the key). False when refused (a system suite); true otherwise,
  // even when the file write failed (the value is kept in memory and the failure logged).
  enum class Write { now, soon };
  bool set(std::string_view key, DefaultsValue value, Write write = Write::now);
  bool remove(std::string_view key);
  // The registered layer: merged over earlier registrations, never persisted, no change notification.
  void registerDefaults(const DefaultsValue::Dictionary& defaults);
  // Writes the file again when an earlier write failed, else reads back a file another instance changed;
  // true when memory and file agree afterwards.
  bool synchronize();

  // Persisted values over registered defaults.
  DefaultsValue::Dictionary dictionaryRepresentation() const;
  // Persisted values only.
  DefaultsValue::Dictionary persistedValues() const;
  // Whether `key` has a persisted value: a look-up, never a copy of the suite.
  bool hasPersistedValue(std::string_view key) const;

  // The simulated desktop's setter for system suites (also works on ordinary suites). Observers are told.
  void setSystemValue(std::string_view key, DefaultsValue value);

  // Called after every accepted write or removal of any key / of `key`.
  [[nodiscard]] ObserverToken observe(ChangeHandler handler);
  [[nodiscard]] ObserverToken observe(std::string key, ChangeHandler handler);

  // The file of a persisted suite; none for system suites.
  std::optional<std::filesystem::path> filePath() const;

 private:
  friend class UserDefaultsSystem;
  struct Observer;
  struct FileStamp {
    bool exists{false};
    std::uintmax_t size{0};
    std::int64_t mtimeNanoseconds{0};
    std::uint64_t inode{0};
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };

  enum class LoadOutcome { loaded, missing, damaged };

  std::optional<DefaultsValue> lookupLocked(std::string_view key) const;
  LoadOutcome readFileLocked(DefaultsValue::Dictionary& into);
  void reloadIfChangedOnDiskLocked();
  bool persistLocked();
  // Writes the changes left to the timer, if any, over the file as it is now.
  bool persistDueLocked();
  void applyChange(std::string_view key, DefaultsValue value, Write write = Write::now);
  void writeSoonLocked(const std::string& key, const DefaultsValue& value);
  void notifyChanged(std::string key);
  void deliverChange(const std::string& key);
  FileStamp stampOfFile() const;

  std::shared_ptr<Context> context_;
  const std::string name_;
  const bool readOnly_;

  mutable std::mutex mutex_;
  // Guarded by mutex_. Invariant: persisted_ holds no null values.
  DefaultsValue::Dictionary persisted_;
  DefaultsValue::Dictionary registered_;
  bool dirty_{false};       // memory holds changes the file does not
  FileStamp lastStamp_;     // the file as this suite last read or wrote it
  // Changes the file does not hold yet, their write left to a timer (null: a removal); laid again over
  // a file another instance changed meanwhile.
  DefaultsValue::Dictionary writesDue_;
  bool writeTimed_{false};

  mutable std::mutex observersMutex_;
  std::vector<std::shared_ptr<Observer>> observers_;
};

class UserDefaultsSystem {
 public:
  struct Options {
    // ROOT/Preferences; created on the first write.
    std::filesystem::path preferencesDirectory;
    // Where change observers run; null: on the writing thread, right after the write.
    MainLoop* mainLoop{nullptr};
    // Receives "NSUserDefaultsDidChangeNotification"; optional.
    NotificationCenter* notificationCenter{nullptr};
    // Receives damaged-file and write-failure lines (category "defaults"); null: standard error.
    SystemLog* log{nullptr};
    std::string standardSuiteName{kStandardSuiteName};
  };

  explicit UserDefaultsSystem(Options options);
  ~UserDefaultsSystem();
  UserDefaultsSystem(const UserDefaultsSystem&) = delete;
  UserDefaultsSystem& operator=(const UserDefaultsSystem&) = delete;

  // The program's own suite.
  UserDefaults& standard();
  // The named suite, loaded on first use and then shared; the standard suite's name gives standard().
  // None for names that cannot be a suite: empty, "NSGlobalDomain", or not a plain file name ("/", NUL,
  // control characters, a leading ".").
  UserDefaults* suite(std::string_view name);

  static bool isSystemSuiteName(std::string_view name);
  static bool isValidSuiteName(std::string_view name);

  static constexpr const char* kStandardSuiteName = "com.brindlow.quillmere";
  static constexpr const char* kDidChangeNotification = "NSUserDefaultsDidChangeNotification";
  static constexpr const char* kChangedKeyInfoKey = "key";

 private:
  std::shared_ptr<UserDefaults::Context> context_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<UserDefaults>, std::less<>> suites_;
  std::shared_ptr<UserDefaults> standard_;
};

}  // namespace quillmere::platform
