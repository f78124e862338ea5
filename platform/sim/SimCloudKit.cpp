/*
 * Serves cloud records from one SQLite file and asset folder per container, behind the
 * asynchronous container and database calls. Each such call first awaits gate(), which applies
 * injected delays and failures, then reads the account from the file and touches records only
 * under the signed-in user. Writes and deletions draw on one counter per user; its value becomes a
 * record's change tag and the position a change token remembers, so conflict checks and
 * incremental fetches rest on the same number.
 */
#include "platform/sim/SimCloudKit.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <sstream>

#include "platform/cloud/CloudSQLite.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/log/SystemLog.h"
#include "platform/Platform.h"

namespace quillmere::sim {

using platform::CloudAccountStatus;
using platform::CloudDate;
using platform::CloudError;
using platform::CloudRecord;
using platform::CloudRecordID;
using platform::CloudRecordResult;
using platform::CloudValue;
using platform::Task;
namespace sql = platform::cloudsql;

namespace {

// Builds 32 random hex digits in the 8-4-4-4-12 layout of a UUID; `i` counts digits, not
// characters. Also names asset files, so it must hold no slash.
std::string newIdentifier() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<int> digit(0, 15);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    out += hex[digit(random)];
  }
  return out;
}

std::int64_t toMillis(CloudDate date) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
}
// Clamped to what the clock can hold: a date such as the year 9999 would overflow its nanoseconds.
CloudDate fromMillis(std::int64_t ms) {
  using Millis = std::chrono::milliseconds;
  // Casting the limits to milliseconds rounds toward zero, so both lie just inside the clock's
  // range and the cast back cannot overflow. With a 64-bit nanosecond clock the largest is
  // 9223372036854 ms, in the year 2262.
  const auto largest = std::chrono::duration_cast<Millis>(CloudDate::duration::max()).count();
  const auto smallest = std::chrono::duration_cast<Millis>(CloudDate::duration::min()).count();
  return CloudDate(std::chrono::duration_cast<CloudDate::duration>(Millis(std::clamp<std::int64_t>(ms, smallest, largest))));
}

// An asset's file name inside the service's own folder: one plain name, never a path out of it.
bool isAssetName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Tokens carry the zone's (or database's) epoch and the change sequence they have seen.
std::string makeToken(std::int64_t epoch, std::int64_t seq) { return std::to_string(epoch) + ":" + std::to_string(seq); }
// Turns "3:42" into {3, 42}, epoch first, the reverse of the {seq, epoch} pair from currentSeq().
// stoll throws on text that is no number or is too large; the catch makes that no value, which
// callers treat as an expired token.
std::optional<std::pair<std::int64_t, std::int64_t>> parseToken(const std::string& token) {
  auto colon = token.find(':');
  if (colon == std::string::npos) return std::nullopt;
  try {
    return std::pair{std::stoll(token.substr(0, colon)), std::stoll(token.substr(colon + 1))};
  } catch (...) {
    return std::nullopt;
  }
}

CloudError withRequest(int code, std::string debug) {
  return CloudError(code, {{"NSDebugDescription", std::move(debug)}, {"RequestUUID", newIdentifier()}});
}

}  // namespace

// The synchronous side of one container: SQL and record encoding, without injection or any idea of
// who is signed in, so the user is passed in. It opens no transaction; save() and modify() hold
// one around write() and remove(), whose steps belong together. `accountQuery` comes after `db` so
// that the statement is destroyed before its connection.
struct SimCloudContainer::Server {
  sql::Connection db;
  std::filesystem::path assets;
  // The account row's query, which every account check runs: prepared at the first, once the table is there.
  std::optional<sql::Statement> accountQuery;

  // Members are initialized in declaration order: the comma expression makes the folders before
  // `db` opens its file there, and it spells out the asset path because `assets` has no value yet.
  explicit Server(const std::filesystem::path& folder)
      : db(((void)platform::FileLocations::createDirectories(folder / "Assets"), folder / "server.sqlite")), assets(folder / "Assets") {
    sql::execute(db.handle(), "PRAGMA journal_mode=WAL");
    sql::execute(db.handle(),
                 "CREATE TABLE IF NOT EXISTS account (id INTEGER PRIMARY KEY CHECK (id = 1), status INTEGER NOT NULL, user TEXT);"
                 "CREATE TABLE IF NOT EXISTS zones (user TEXT NOT NULL, zone TEXT NOT NULL, PRIMARY KEY (user, zone));"
                 "CREATE TABLE IF NOT EXISTS records (user TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
                 " fields TEXT NOT NULL, created INTEGER NOT NULL, modified INTEGER NOT NULL, seq INTEGER NOT NULL,"
                 " PRIMARY KEY (user, zone, name));"
                 "CREATE TABLE IF NOT EXISTS tombstones (user TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL,"
                 " seq INTEGER NOT NULL, PRIMARY KEY (user, zone, name));"
                 "CREATE TABLE IF NOT EXISTS counters (user TEXT PRIMARY KEY, seq INTEGER NOT NULL, epoch INTEGER NOT NULL);");
  }

  // A user's first change inserts the row at 1 and each later one adds 1, whichever zone it is in,
  // so a higher number is always the later change.
  std::int64_t nextSeq(const std::string& user) {
    sql::Statement(db.handle(), "INSERT INTO counters (user, seq, epoch) VALUES (?, 1, 1) ON CONFLICT(user) DO UPDATE SET seq = seq + 1")
        .bind(1, user)
        .run();
    return currentSeq(user).first;
  }
  // A user without changes has no row and gets sequence 0 in epoch 1, the epoch nextSeq() inserts,
  // so a token issued before the first change stays valid after it.
  std::pair<std::int64_t, std::int64_t> currentSeq(const std::string& user) {
    sql::Statement s(db.handle(), "SELECT seq, epoch FROM counters WHERE user = ?");
    s.bind(1, user);
    if (!s.step()) return {0, 1};
    return {s.int64(0), s.int64(1)};
  }

  bool zoneExists(const std::string& user, const std::string& zone) {
    if (zone == platform::kDefaultCloudZoneName) return true;
    sql::Statement s(db.handle(), "SELECT 1 FROM zones WHERE user = ? AND zone = ?");
    s.bind(1, user).bind(2, zone);
    return s.step();
  }

  // Stores each field as a kind letter and a value, such as "title": ["s", "Hello"], because JSON
  // alone could not tell a date from an integer or an asset from a string. The case numbers follow
  // the order of CloudValue's alternatives; reorder those and std::get throws here.
  std::string encode(const CloudRecord& record) {
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& [key, value] : record.fields()) {
      nlohmann::json entry;
      switch (value.index()) {
        case 0: entry = nlohmann::json::array({"s", std::get<std::string>(value)}); break;
        case 1: entry = nlohmann::json::array({"i", std::get<std::int64_t>(value)}); break;
        case 2: entry = nlohmann::json::array({"d", std::get<double>(value)}); break;
        case 3: entry = nlohmann::json::array({"t", toMillis(std::get<CloudDate>(value))}); break;
        case 4: entry = nlohmann::json::array({"b", std::get<platform::CloudBytes>(value)}); break;
        case 5: {
          // The service keeps its own copy of an asset's file.
          const auto& source = std::get<platform::CloudAsset>(value).fileURL;
          std::string name = newIdentifier();
          std::error_code error;
          std::filesystem::copy_file(source, assets / name, error);
          if (error) throw withRequest(CloudError::internalError, "asset file unreadable: " + source.string());
          entry = nlohmann::json::array({"a", name});
          break;
        }
      }
      fields[key] = entry;
    }
    return fields.dump();
  }

  // Rebuilds a record from the JSON of encode(). Without `desiredKeys` no field is filtered out;
  // with an empty list all are. A filtered field is skipped before its value is looked at, so
  // damage in it goes unnoticed. An unknown kind letter or a refused asset name leaves the field
  // unset, while a value of the wrong type, such as ["i", "x"], throws.
  CloudRecord decode(const std::string& type, CloudRecordID id, const std::string& json,
                     const std::optional<std::vector<std::string>>& desiredKeys) {
    CloudRecord record(type, std::move(id));
    auto fields = nlohmann::json::parse(json, nullptr, false);
    // The server's file is read as found: a record it cannot decode is an error of that record alone.
    if (!fields.is_object()) throw withRequest(CloudError::internalError, "record fields are not readable: " + record.recordID().recordName);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      if (desiredKeys && std::find(desiredKeys->begin(), desiredKeys->end(), it.key()) == desiredKeys->end()) continue;
      const auto& entry = it.value();
      try {
        std::string kind = entry.at(0).get<std::string>();
        const auto& v = entry.at(1);
        if (kind == "s") record.set(it.key(), v.get<std::string>());
        else if (kind == "i") record.set(it.key(), v.get<std::int64_t>());
        else if (kind == "d") record.set(it.key(), v.get<double>());
        else if (kind == "t") record.set(it.key(), fromMillis(v.get<std::int64_t>()));
        else if (kind == "b") record.set(it.key(), v.get<platform::CloudBytes>());
        else if (kind == "a" && isAssetName(v.get<std::string>())) record.set(it.key(), platform::CloudAsset{assets / v.get<std::string>()});
      } catch (const nlohmann::json::exception&) {
        throw withRequest(CloudError::internalError, "record field \"" + it.key() + "\" is not readable: " + record.recordID().recordName);
      }
    }
    return record;
  }

  // No value means there is no such record; one that is there but cannot be decoded throws
  // instead. The change tag is the row's sequence as text: a record written as the user's 7th
  // change has the tag "7".
  std::optional<CloudRecord> read(const std::string& user, const CloudRecordID& id,
                                  const std::optional<std::vector<std::string>>& desiredKeys = std::nullopt) {
    sql::Statement s(db.handle(), "SELECT type, fields, created, modified, seq FROM records WHERE user = ? AND zone = ? AND name = ?");
    s.bind(1, user).bind(2, id.zoneName).bind(3, id.recordName);
    if (!s.step()) return std::nullopt;
    CloudRecord record = decode(s.text(0), id, s.text(1), desiredKeys);
    record.setSystemFields(fromMillis(s.int64(2)), fromMillis(s.int64(3)), std::to_string(s.int64(4)));
    return record;
  }

  // Replaces the whole stored field set, so merging with old fields is up to the caller, as in
  // modify(). When the record exists, `created` is not among the updated columns and keeps its
  // first value.
  CloudRecord write(const std::string& user, const CloudRecord& record, std::int64_t nowMs) {
    std::int64_t seq = nextSeq(user);
    const auto& id = record.recordID();
    sql::Statement(db.handle(),
                   "INSERT INTO records (user, zone, name, type, fields, created, modified, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"
                   " ON CONFLICT(user, zone, name) DO UPDATE SET type = excluded.type, fields = excluded.fields,"
                   " modified = excluded.modified, seq = excluded.seq")
        .bind(1, user)
        .bind(2, id.zoneName)
        .bind(3, id.recordName)
        .bind(4, record.recordType())
        .bind(5, encode(record))
        .bind(6, nowMs)
        .bind(7, nowMs)
        .bind(8, seq)
        .run();
    // A name written again after a deletion must lose its tombstone, or zoneChanges() would report
    // it as both changed and deleted.
    sql::Statement(db.handle(), "DELETE FROM tombstones WHERE user = ? AND zone = ? AND name = ?")
        .bind(1, user)
        .bind(2, id.zoneName)
        .bind(3, id.recordName)
        .run();
    // Read back, so that the caller gets the new change tag, the stored dates and asset paths
    // inside the service's folder.
    return *read(user, id);
  }

  // A missing record is turned away before nextSeq(), so it uses up no number and leaves no
  // tombstone. Otherwise the name moves from records to tombstones under a new sequence, which is
  // how zoneChanges() finds a deletion whose row is gone.
  bool remove(const std::string& user, const CloudRecordID& id) {
    if (!read(user, id)) return false;
    std::int64_t seq = nextSeq(user);
    sql::Statement(db.handle(), "DELETE FROM records WHERE user = ? AND zone = ? AND name = ?")
        .bind(1, user)
        .bind(2, id.zoneName)
        .bind(3, id.recordName)
        .run();
    sql::Statement(db.handle(), "INSERT OR REPLACE INTO tombstones (user, zone, name, seq) VALUES (?, ?, ?, ?)")
        .bind(1, user)
        .bind(2, id.zoneName)
        .bind(3, id.recordName)
        .bind(4, seq)
        .run();
    return true;
  }
};

SimCloudKit::SimCloudKit(std::filesystem::path root, platform::MainLoop& loop, platform::NotificationCenter* notifications)
    : root_(std::move(root)), loop_(loop), notifications_(notifications) {}

SimCloudKit::~SimCloudKit() = default;

// Keeps one object per identifier, so injected failures and call counts are shared by everyone who
// asks for that container. If construction throws, the map holds an empty pointer and the next
// call tries again.
std::shared_ptr<SimCloudContainer> SimCloudKit::simContainer(const std::string& identifier) {
  auto& container = containers_[identifier];
  if (!container) container = std::make_shared<SimCloudContainer>(identifier, root_ / identifier, loop_, notifications_);
  return container;
}

std::shared_ptr<platform::CloudContainer> SimCloudKit::container(const std::string& identifier) {
  return simContainer(identifier);
}

SimCloudContainer::SimCloudContainer(std::string identifier, std::filesystem::path folder, platform::MainLoop& loop,
                                     platform::NotificationCenter* notifications)
    : identifier_(std::move(identifier)),
      folder_(std::move(folder)),
      loop_(loop),
      notifications_(notifications),
      server_(std::make_unique<Server>(folder_)) {
  // The account found now counts as seen: only a later difference from it posts a notification.
  auto [status, user] = storedAccount();
  lastSeenUser_ = status == 1 ? user : std::nullopt;
  accountSeen_ = true;
}

SimCloudContainer::~SimCloudContainer() = default;

std::pair<int, std::optional<std::string>> SimCloudContainer::storedAccount() const {
  std::optional<sql::Statement>& kept = server_->accountQuery;
  if (!kept) kept.emplace(server_->db.handle(), "SELECT status, user FROM account WHERE id = 1");
  // Reset on every way out, the row read: a statement left on its row would hold its read open.
  struct Rewind {
    sql::Statement& s;
    ~Rewind() { s.reset(); }
  } rewind{*kept};
  if (!kept->step()) return {static_cast<int>(CloudAccountStatus::noAccount), std::nullopt};
  return {static_cast<int>(kept->int64(0)), kept->optionalText(1)};
}

// The row is written before the notice, so a listener that reads the account finds the new one. A
// user given with a status other than 1 is stored but counts as signed out.
void SimCloudContainer::setAccount(int status, std::optional<std::string> user) {
  sql::Statement s(server_->db.handle(), "INSERT OR REPLACE INTO account (id, status, user) VALUES (1, ?, ?)");
  s.bind(1, static_cast<std::int64_t>(status));
  if (user) s.bind(2, *user);
  else s.bindNull(2);
  s.run();
  noticeAccount(status == 1 ? user : std::nullopt);
}

// Compares users, not statuses: going from status 3 to 0 has no user on either side and posts
// nothing. As requireUser() and accountStatus() run it too, it is also how this process learns of
// an account change made by another one, at its next call.
void SimCloudContainer::noticeAccount(const std::optional<std::string>& user) {
  if (accountSeen_ && user == lastSeenUser_) return;
  lastSeenUser_ = user;
  accountSeen_ = true;
  if (notifications_) notifications_->postOnMainLoop(platform::Notification{platform::kCloudAccountChangedNotification});
}

std::string SimCloudContainer::requireUser() {
  auto [status, user] = storedAccount();
  noticeAccount(status == 1 ? user : std::nullopt);
  if (status != 1 || !user) throw withRequest(CloudError::notAuthenticated, "no account signed in");
  return *user;
}

// Errors queue up per operation and gate() takes one from the front for each call: after two
// failNext() calls, the third call goes through.
void SimCloudContainer::failNext(const std::string& operation, CloudError error) { failures_[operation].push_back(std::move(error)); }

void SimCloudContainer::suspend() {
  if (!suspended_) suspended_.emplace();
}

void SimCloudContainer::resume() {
  if (!suspended_) return;
  suspended_->set();
  suspended_.reset();
}

// Matched by record name alone, in whatever zone, and not used up by a delete, unlike failNext();
// a second error for the same name replaces the first.
void SimCloudContainer::failDeleteOf(const std::string& recordName, CloudError error) {
  deleteFailures_.insert_or_assign(recordName, std::move(error));
}

void SimCloudContainer::failQueryMatch(const std::string& recordName, CloudError error) {
  matchFailures_.insert_or_assign(recordName, std::move(error));
}

// Raises the epoch of every user with a counter and leaves the sequences alone: a token "1:42" no
// longer matches epoch 2, while change tags keep working. Other processes on the folder are
// affected too.
void SimCloudContainer::expireChangeTokens() {
  sql::execute(server_->db.handle(), "UPDATE counters SET epoch = epoch + 1");
}

int SimCloudContainer::callCount(const std::string& operation) const {
  auto it = calls_.find(operation);
  return it == calls_.end() ? 0 : it->second;
}

// The order of the steps matters. A call stopped for being offline leaves its queued failure to a
// later one, and a call that fails here is not counted and does not use up a requested empty
// reply.
Task<bool> SimCloudContainer::gate(std::string operation) {
  if (latency_ > platform::Duration::zero()) co_await platform::sleep(latency_, platform::OnCancel::Ignore);
  // A loop, since suspend() may come again before the woken call runs; it then waits on the new
  // promise. The future lives in the coroutine because resume() destroys the promise.
  while (suspended_) {
    platform::Future<void> wait = suspended_->future();
    co_await wait;
  }
  if (offline_) throw withRequest(CloudError::networkUnavailable, "the network is offline");
  auto queued = failures_.find(operation);
  if (queued != failures_.end() && !queued->second.empty()) {
    CloudError error = queued->second.front();
    queued->second.erase(queued->second.begin());
    throw error;
  }
  ++calls_[operation];
  co_return emptyReplies_.erase(operation) > 0;
}

Task<CloudAccountStatus> SimCloudContainer::accountStatus() {
  co_await gate(kAccountStatus);
  auto [status, user] = storedAccount();
  noticeAccount(status == 1 ? user : std::nullopt);
  co_return static_cast<CloudAccountStatus>(status);
}

Task<std::string> SimCloudContainer::userRecordName() {
  co_await gate(kUserRecord);
  co_return requireUser();
}

Task<std::optional<CloudRecord>> SimCloudContainer::save(CloudRecord record) {
  bool empty = co_await gate(kSave);
  std::string user = requireUser();
  if (!server_->zoneExists(user, record.recordID().zoneName)) throw withRequest(CloudError::zoneNotFound, "zone not found");
  sql::WriteTransaction transaction(server_->db.handle());
  CloudRecord saved = server_->write(user, record, nowMillis());
  transaction.commit();
  // Decided after the commit: the record is stored and the caller is merely not told, as when a
  // reply gets lost.
  if (empty) co_return std::nullopt;
  co_return saved;
}

std::int64_t SimCloudContainer::nowMillis() const { return toMillis(loop_.clock().now()); }

Task<std::optional<CloudRecord>> SimCloudContainer::fetch(CloudRecordID id) {
  bool empty = co_await gate(kFetch);
  std::string user = requireUser();
  std::optional<CloudRecord> record = server_->read(user, id);
  if (!record) throw withRequest(CloudError::unknownItem, "record " + id.recordName + " not found");
  if (empty) co_return std::nullopt;
  co_return record;
}

// Makes one page from a cursor; the first page is offset 0. It asks for one name more than fits,
// to learn whether another page follows. With 250 matches and a page of 100, the first query gets
// 101 names, drops the last and hands out offset 100; the third, at offset 200, gets 50 and
// returns no cursor.
platform::CloudQueryPage SimCloudContainer::runQuery(const platform::CloudQueryCursor& cursor,
                                                     const std::optional<std::vector<std::string>>& desiredKeys,
                                                     std::size_t limit) {
  std::string user = requireUser();
  std::size_t page = limit == platform::kCloudQueryMaximumResults ? pageSize_ : limit;
  // `seq` settles the order of records created in the same millisecond, which could otherwise
  // change places between two pages.
  sql::Statement s(server_->db.handle(),
                   "SELECT name FROM records WHERE user = ? AND zone = ? AND type = ? ORDER BY created DESC, seq DESC"
                   " LIMIT ? OFFSET ?");
  s.bind(1, user).bind(2, cursor.zoneName).bind(3, cursor.recordType);
  s.bind(4, static_cast<std::int64_t>(page + 1)).bind(5, static_cast<std::int64_t>(cursor.offset));
  std::vector<std::string> names;
  while (s.step()) names.push_back(s.text(0));
  platform::CloudQueryPage result;
  if (names.size() > page) {
    names.pop_back();
    result.cursor = platform::CloudQueryCursor{cursor.recordType, cursor.zoneName, cursor.offset + page};
  }
  for (const auto& name : names) {
    CloudRecordID id{name, cursor.zoneName};
    auto failure = matchFailures_.find(name);
    if (failure != matchFailures_.end()) {
      result.results.push_back(CloudRecordResult{id, std::nullopt, failure->second});
      continue;
    }
    try {
      result.results.push_back(CloudRecordResult{id, server_->read(user, id, desiredKeys), std::nullopt});
    } catch (const CloudError& error) {
      // One record the server cannot read fails alone, not the whole query.
      result.results.push_back(CloudRecordResult{id, std::nullopt, error});
    }
  }
  return result;
}

Task<platform::CloudQueryPage> SimCloudContainer::query(platform::CloudQuery query) {
  co_await gate(kQuery);
  if (!server_->zoneExists(requireUser(), query.zoneName)) throw withRequest(CloudError::zoneNotFound, "zone not found");
  co_return runQuery(platform::CloudQueryCursor{query.recordType, query.zoneName, 0}, query.desiredKeys, query.resultsLimit);
}

// The cursor carries type, zone and offset but not the wanted keys or the limit, so the caller
// passes those again for each page.
Task<platform::CloudQueryPage> SimCloudContainer::query(platform::CloudQueryCursor cursor,
                                                        std::optional<std::vector<std::string>> desiredKeys,
                                                        std::size_t resultsLimit) {
  co_await gate(kQuery);
  co_return runQuery(cursor, desiredKeys, resultsLimit);
}

// Judges each record on its own inside one transaction: a conflict or missing zone goes into that
// record's result and the others are still committed. Saves come before deletes, so a name in both
// lists is written and then removed.
Task<platform::CloudModifyResult> SimCloudContainer::modify(std::vector<CloudRecord> saves, std::vector<CloudRecordID> deletes,
                                                            platform::CloudSavePolicy policy) {
  co_await gate(kModify);
  std::string user = requireUser();
  platform::CloudModifyResult result;
  sql::WriteTransaction transaction(server_->db.handle());
  for (auto& record : saves) {
    const CloudRecordID id = record.recordID();
    if (!server_->zoneExists(user, id.zoneName)) {
      result.saved.push_back({id, std::nullopt, withRequest(CloudError::zoneNotFound, "zone not found")});
      continue;
    }
    // Read inside the loop to see earlier saves of the batch: of two saves of one record with tag
    // "7", the first gives it a new tag and the second, under ifServerRecordUnchanged, becomes a
    // conflict.
    std::optional<CloudRecord> current = server_->read(user, id);
    if (policy == platform::CloudSavePolicy::ifServerRecordUnchanged) {
      // No tag on either side counts as equal, which lets a new record through. A tag without a
      // stored record gives unknownItem; a stored record with another tag gives
      // serverRecordChanged, with the server's version attached for merging.
      std::optional<std::string> serverTag = current ? current->changeTag() : std::nullopt;
      if (serverTag != record.changeTag()) {
        CloudError conflict = withRequest(current ? CloudError::serverRecordChanged : CloudError::unknownItem,
                                          "the record changed on the server");
        if (current) conflict.setServerRecord(std::make_shared<CloudRecord>(*current));
        result.saved.push_back({id, std::nullopt, std::move(conflict)});
        continue;
      }
    } else if (policy == platform::CloudSavePolicy::changedKeys && current) {
      // write() replaces all fields, so those the caller did not send are first copied in from the
      // stored record. Leaving a field out therefore keeps its stored value and does not clear it.
      for (const auto& [key, value] : current->fields())
        if (!record.field(key)) record.set(key, value);
    }
    result.saved.push_back({id, server_->write(user, record, nowMillis()), std::nullopt});
  }
  for (const auto& id : deletes) {
    if (auto refused = deleteFailures_.find(id.recordName); refused != deleteFailures_.end())
      result.deleted.push_back({id, std::nullopt, refused->second});
    else if (server_->remove(user, id)) result.deleted.push_back({id, std::nullopt, std::nullopt});
    else result.deleted.push_back({id, std::nullopt, withRequest(CloudError::unknownItem, "record not found")});
  }
  transaction.commit();
  co_return result;
}

Task<void> SimCloudContainer::saveZone(std::string zoneName) {
  co_await gate(kSaveZone);
  std::string user = requireUser();
  sql::Statement(server_->db.handle(), "INSERT OR IGNORE INTO zones (user, zone) VALUES (?, ?)").bind(1, user).bind(2, zoneName).run();
}

Task<platform::CloudDatabaseChanges> SimCloudContainer::databaseChanges(std::optional<std::string> token) {
  co_await gate(kDatabaseChanges);
  std::string user = requireUser();
  auto [seq, epoch] = server_->currentSeq(user);
  std::int64_t since = 0;
  if (token) {
    auto parsed = parseToken(*token);
    if (!parsed || parsed->first != epoch) throw withRequest(CloudError::changeTokenExpired, "change token expired");
    since = parsed->second;
  }
  platform::CloudDatabaseChanges changes;
  // With `since` at 0 all of the user's saved zones are listed, even empty ones; after that only
  // zones with a record or tombstone newer than the token. ?1 and ?2 reuse the two bound values,
  // the plain ? being number 1.
  sql::Statement s(server_->db.handle(),
                   "SELECT zone FROM zones WHERE user = ? AND (zone IN (SELECT zone FROM records WHERE user = ?1 AND seq > ?2)"
                   " OR zone IN (SELECT zone FROM tombstones WHERE user = ?1 AND seq > ?2) OR ?2 = 0) ORDER BY zone");
  s.bind(1, user).bind(2, since);
  while (s.step()) changes.changedZones.push_back(s.text(0));
  changes.token = makeToken(epoch, seq);
  co_return changes;
}

// Gives what changed after the token's sequence, and a token for where the counter stands now.
// With token "1:42" and the counter at 45, this zone's records and tombstones numbered 43 to 45
// come back with "1:45". The counter spans all the user's zones, so some of those numbers may
// belong elsewhere.
Task<platform::CloudZoneChanges> SimCloudContainer::zoneChanges(std::string zoneName, std::optional<std::string> token) {
  co_await gate(kZoneChanges);
  std::string user = requireUser();
  if (!server_->zoneExists(user, zoneName)) throw withRequest(CloudError::zoneNotFound, "zone not found");
  // Taken before the rows are read: a change another process makes in between may be reported
  // again next time, but the token does not skip it.
  auto [seq, epoch] = server_->currentSeq(user);
  std::int64_t since = 0;
  if (token) {
    auto parsed = parseToken(*token);
    if (!parsed || parsed->first != epoch) throw withRequest(CloudError::changeTokenExpired, "change token expired");
    since = parsed->second;
  }
  platform::CloudZoneChanges changes;
  {
    sql::Statement s(server_->db.handle(), "SELECT name, type FROM records WHERE user = ? AND zone = ? AND seq > ? ORDER BY seq");
    s.bind(1, user).bind(2, zoneName).bind(3, since);
    std::vector<std::pair<std::string, std::string>> names;
    while (s.step()) names.emplace_back(s.text(0), s.text(1));
    for (const auto& [name, type] : names) {
      try {
        changes.changed.push_back(*server_->read(user, CloudRecordID{name, zoneName}));
      } catch (const CloudError& error) {
        // A record the server's file cannot give back is reported beside the changes, for the caller to
        // set aside, and logged; the rest of the zone's changes still arrive.
        const std::string reason = error.localizedDescription();
        if (platform::Platform::installed() && platform::Platform::current().systemLog)
          platform::Platform::current().systemLog->log("com.apple.cloudkit", "SimCloudKit", platform::LogType::error,
                                                       "Cannot read the record " + type + " " + name + ": " + reason, true);
        changes.unreadable.push_back({CloudRecordID{name, zoneName}, type, reason});
      }
    }
  }
  // A caller starting from nothing holds no records that could have been deleted, so tombstones
  // are left out.
  if (since > 0) {
    sql::Statement s(server_->db.handle(), "SELECT name FROM tombstones WHERE user = ? AND zone = ? AND seq > ? ORDER BY seq");
    s.bind(1, user).bind(2, zoneName).bind(3, since);
    while (s.step()) changes.deleted.push_back(CloudRecordID{s.text(0), zoneName});
  }
  changes.token = makeToken(epoch, seq);
  co_return changes;
}

// Bypasses gate(), so injection neither delays nor fails it and it is not counted. Unlike in
// runQuery() and zoneChanges(), one unreadable record makes the whole call throw.
std::vector<CloudRecord> SimCloudContainer::allRecords(const std::string& zoneName) {
  std::string user = requireUser();
  sql::Statement s(server_->db.handle(), "SELECT name FROM records WHERE user = ? AND zone = ? ORDER BY name");
  s.bind(1, user).bind(2, zoneName);
  std::vector<std::string> names;
  while (s.step()) names.push_back(s.text(0));
  std::vector<CloudRecord> out;
  for (const auto& name : names) out.push_back(*server_->read(user, CloudRecordID{name, zoneName}));
  return out;
}

}  // namespace quillmere::sim
