/*
 * Runs UserDefaultsSystem over a temporary folder and compares what its suites answer in memory
 * with the JSON files they leave behind. A test ends one system and makes another on the same
 * folder to see what was really stored, or keeps two alive to see them share it. Changes reach
 * observers through a virtual main loop, so a test writes first, then runs the loop, then looks at
 * what was heard. The loop, notification center and log belong to the fixture and are shared by
 * the systems of one test.
 */
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/log/SystemLog.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;

// The systems are locals of the test bodies, so they end before the fixture's members do. That
// order matters: a system holds plain pointers to the loop, center and log, and a suite may still
// write and log as it ends.
class UserDefaultsTest : public ::testing::Test {
 protected:
  // Each call gives an independent system with nothing in memory from earlier ones. Two results
  // alive together act as two instances on one folder; one made after another has ended acts as a
  // restart.
  std::unique_ptr<UserDefaultsSystem> makeSystem() {
    return std::make_unique<UserDefaultsSystem>(UserDefaultsSystem::Options{folder.path(), &loop, &center, &log});
  }
  // A suite's file is its name with .json added, so suite "s" is kept in s.json.
  fs::path fileOf(std::string_view suite) const { return folder / (std::string(suite) + ".json"); }
  // Sorted because a directory iterator gives its entries in no fixed order. The iterator throws
  // if the folder does not exist, so call this after something has been written.
  std::vector<std::string> filesInFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Creates the folder first, since a test may have removed it. The stream is a temporary that
  // closes at the end of its statement, so the text is on disk before a system opens the file.
  void writeFile(std::string_view suite, const std::string& text) const {
    fs::create_directories(folder.path());
    std::ofstream(fileOf(suite)) << text;
  }

  TemporaryDirectory folder{"defaults-test"};
  VirtualMainLoop loop;
  // Declared after the loop it points to, so it is built later and destroyed earlier.
  NotificationCenter center{&loop};
  SystemLog log;
};

TEST_F(UserDefaultsTest, ValuesPersistAcrossInstancesOnOneFolder) {
  const auto date = DefaultsValue::Date(std::chrono::seconds(1767225600));
  {
    // The block ends this system before the next one is made, so the values checked below can come
    // from the files alone.
    auto system = makeSystem();
    auto& defaults = system->standard();
    EXPECT_EQ(defaults.suiteName(), "com.brindlow.quillmere");
    defaults.set("enabled", false);
    defaults.set("count", 7);
    defaults.set("ratio", 0.5);
    defaults.set("tab", "general");
    defaults.set("ids", std::vector<std::string>{"a", "b"});
    // Byte 0 would end a C string and byte 255 never occurs in valid UTF-8, so this pair would not
    // survive being stored as plain text.
    defaults.set("blob", DefaultsValue::Data{0, 255});
    defaults.set("when", date);
    defaults.set("nested", DefaultsValue::Dictionary{{"x", 1}});
    system->suite("com.brindlow.quillmere.extra")->set("k", "v");
  }
  auto system = makeSystem();
  auto& defaults = system->standard();
  // boolForKey answers false for an absent key too, so the stored false is read through
  // objectForKey, which can tell the two apart.
  ASSERT_TRUE(defaults.objectForKey("enabled"));
  EXPECT_EQ(defaults.objectForKey("enabled")->getBool(), false);
  EXPECT_EQ(defaults.integerForKey("count"), 7);
  EXPECT_EQ(defaults.doubleForKey("ratio"), 0.5);
  EXPECT_EQ(defaults.stringForKey("tab"), "general");
  EXPECT_EQ(defaults.stringArrayForKey("ids"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(defaults.dataForKey("blob"), (DefaultsValue::Data{0, 255}));
  EXPECT_EQ(defaults.dateForKey("when"), date);
  EXPECT_EQ(defaults.dictionaryForKey("nested"), (DefaultsValue::Dictionary{{"x", 1}}));
  EXPECT_EQ(system->suite("com.brindlow.quillmere.extra")->stringForKey("k"), "v");
  EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"com.brindlow.quillmere.extra.json", "com.brindlow.quillmere.json"}));
}

TEST_F(UserDefaultsTest, WritesAreAtomicAndLeaveNoTemporaryFile) {
  auto system = makeSystem();
  // The loop is not run here: a plain set() has written its file by the time it returns, and the
  // file is left with the last value, 4.
  for (int i = 0; i < 5; ++i) system->standard().set("n", i);
  // Comparing the whole listing, not just looking for the one file, is what catches a temporary
  // file left by any of the five writes.
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{"com.brindlow.quillmere.json"});
  auto text = readWholeFile(fileOf("com.brindlow.quillmere"));
  ASSERT_TRUE(text);
  EXPECT_EQ(nlohmann::json::parse(*text), nlohmann::json({{"n", 4}}));
  // Removing the last key leaves a file with an empty object; the file itself stays.
  system->standard().remove("n");
  EXPECT_EQ(nlohmann::json::parse(*readWholeFile(fileOf("com.brindlow.quillmere"))), nlohmann::json::object());
  EXPECT_FALSE(system->standard().objectForKey("n"));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAreALayerThatIsNeverPersisted) {
  {
    auto system = makeSystem();
    auto& defaults = system->standard();
    EXPECT_FALSE(defaults.boolForKey("enabled"));  // absent and unregistered
    // A lookup tries the stored values first and the registered ones second. The steps below put a
    // stored value over "enabled" and take it away again to show both layers.
    defaults.registerDefaults({{"enabled", true}, {"selectedSettingsPrimaryTab", "general"}});
    EXPECT_TRUE(defaults.boolForKey("enabled"));
    EXPECT_EQ(defaults.stringForKey("selectedSettingsPrimaryTab"), "general");
    defaults.set("enabled", false);
    EXPECT_FALSE(defaults.boolForKey("enabled"));  // a stored value wins over the registered one
    defaults.remove("enabled");
    EXPECT_TRUE(defaults.boolForKey("enabled"));  // removal uncovers the registered default
    // The representation merges both layers and finds the two registered keys, while
    // persistedValues() covers the stored layer and is empty.
    EXPECT_EQ(defaults.dictionaryRepresentation().size(), 2u);
    EXPECT_TRUE(defaults.persistedValues().empty());
    EXPECT_FALSE(defaults.hasPersistedValue("selectedSettingsPrimaryTab")) << "registered only";
    defaults.set("other", 1);
    EXPECT_TRUE(defaults.hasPersistedValue("other"));
  }
  auto system = makeSystem();
  // Registration lives in one system's memory, so a new system knows neither key until someone
  // registers them again. The file holds just "other", as "enabled" was removed before the block
  // ended.
  EXPECT_FALSE(system->standard().objectForKey("enabled"));
  EXPECT_FALSE(system->standard().objectForKey("selectedSettingsPrimaryTab"));
  EXPECT_EQ(nlohmann::json::parse(*readWholeFile(fileOf("com.brindlow.quillmere"))), nlohmann::json({{"other", 1}}));
}

TEST_F(UserDefaultsTest, ChangesAreDeliveredOnALaterMainLoopTurnWithTheKey) {
  auto system = makeSystem();
  auto& defaults = system->standard();
  // Three listeners with different reach: every key of the suite, one key, and the notification
  // center.
  std::vector<std::string> all, onlyLaunch, posted;
  auto allToken = defaults.observe([&](const std::string& key) { all.push_back(key); });
  auto launchToken = defaults.observe("launchAtLogin", [&](const std::string& key) { onlyLaunch.push_back(key); });
  auto centerToken = center.addObserver(UserDefaultsSystem::kDidChangeNotification, [&](const Notification& n) {
    // The notification's object is the address of the suite that changed, which lets a listener
    // tell suites apart.
    EXPECT_EQ(n.object, &defaults);
    if (auto* key = n.info<std::string>(UserDefaultsSystem::kChangedKeyInfoKey)) posted.push_back(*key);
  });

  defaults.set("launchAtLogin", true);
  defaults.set("enabled", true);
  // Removing a stored key is a change like a write. Changes to one key are not merged either, so
  // "launchAtLogin" is told twice, in the order the calls were made.
  defaults.remove("launchAtLogin");
  defaults.registerDefaults({{"quiet", 1}});  // registration is not a change
  EXPECT_TRUE(all.empty()) << "observers must not run inside set()";
  loop.runUntilIdle();
  EXPECT_EQ(all, (std::vector<std::string>{"launchAtLogin", "enabled", "launchAtLogin"}));
  EXPECT_EQ(onlyLaunch, (std::vector<std::string>{"launchAtLogin", "launchAtLogin"}));
  EXPECT_EQ(posted, all);

  // Dropping one token silences that observer alone: its list stays at 3 while the center's grows
  // to 4.
  allToken.reset();
  defaults.set("enabled", false);
  loop.runUntilIdle();
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(posted.size(), 4u);
}

// Storing the value already stored, or removing a key not stored, is no change: the file is not written
// again (each write replaces it with a new file) and no observer hears of it.
TEST_F(UserDefaultsTest, AWriteOfTheValueAlreadyStoredChangesNothing) {
  auto system = makeSystem();
  auto& defaults = system->standard();
  std::vector<std::string> heard;
  auto token = defaults.observe([&](const std::string& key) { heard.push_back(key); });
  // Identifies the file itself and not its content: a replacing write puts a file with another
  // inode number under the same name. A missing file gives 0, which is why the first result is
  // checked against 0 before it is used.
  auto inode = [&] {
    struct stat st {};
    return ::stat(fileOf("com.brindlow.quillmere").c_str(), &st) == 0 ? st.st_ino : 0;
  };
  defaults.set("selectedSettingsPrimaryTab", std::string("workspaces"));
  loop.runUntilIdle();
  const auto written = inode();
  ASSERT_NE(written, 0u);
  // This is a separate string object with equal text, so the comparison has to be by content.
  defaults.set("selectedSettingsPrimaryTab", std::string("workspaces"));
  defaults.remove("neverStored");
  loop.runUntilIdle();
  EXPECT_EQ(inode(), written);
  EXPECT_EQ(heard, std::vector<std::string>{"selectedSettingsPrimaryTab"});
  defaults.set("selectedSettingsPrimaryTab", std::string("general"));
  loop.runUntilIdle();
  EXPECT_NE(inode(), written);
  EXPECT_EQ(heard, (std::vector<std::string>{"selectedSettingsPrimaryTab", "selectedSettingsPrimaryTab"}));
  EXPECT_EQ(defaults.stringForKey("selectedSettingsPrimaryTab"), "general");
}

TEST_F(UserDefaultsTest, AnObserverRemovedBeforeTheTurnIsNotCalled) {
  auto system = makeSystem();
  int calls = 0;
  auto token = system->standard().observe([&](const std::string&) { ++calls; });
  system->standard().set("k", 1);
  // The change is already queued when the token goes, so whether an observer still exists must be
  // decided at delivery and not when set() is called.
  token.reset();
  loop.runUntilIdle();
  EXPECT_EQ(calls, 0);
}

TEST_F(UserDefaultsTest, SystemSuitesRefuseProgramWritesAndTakeTheSimulatedDesktopsValues) {
  auto system = makeSystem();
  UserDefaults* dock = system->suite("com.apple.dock");
  UserDefaults* windowManager = system->suite("com.apple.WindowManager");
  ASSERT_TRUE(dock && windowManager);
  EXPECT_TRUE(dock->isReadOnly());
  EXPECT_EQ(system->suite("com.apple.dock"), dock);  // one shared suite per name

  std::vector<std::string> changes;
  auto token = windowManager->observe([&](const std::string& key) { changes.push_back(key); });
  // Both calls report the refusal by returning false, the removal even though the key was not
  // there. The refused value must not show up in memory either.
  EXPECT_FALSE(windowManager->set("GloballyEnabled", true));
  EXPECT_FALSE(windowManager->remove("AutoHide"));
  EXPECT_FALSE(windowManager->objectForKey("GloballyEnabled"));

  // setSystemValue() is the way in that a read-only suite accepts. Its changes are told to
  // observers like ordinary ones.
  windowManager->setSystemValue("GloballyEnabled", true);
  windowManager->setSystemValue("AutoHide", false);
  dock->setSystemValue("orientation", "left");
  EXPECT_TRUE(windowManager->boolForKey("GloballyEnabled"));
  EXPECT_EQ(windowManager->objectForKey("AutoHide")->getBool(), false);
  EXPECT_EQ(dock->stringForKey("orientation"), "left");
  loop.runUntilIdle();
  // The refused calls and the dock's own change are absent: observers hear of accepted changes in
  // their own suite.
  EXPECT_EQ(changes, (std::vector<std::string>{"GloballyEnabled", "AutoHide"}));
  // Nothing of the system's reaches the program's folder.
  EXPECT_FALSE(fs::exists(folder.path())  && !fs::is_empty(folder.path()));
  EXPECT_FALSE(dock->filePath());
  EXPECT_FALSE(log.entries("defaults").empty());  // the refused writes are logged
}

TEST_F(UserDefaultsTest, ADamagedFileIsKeptAsideAndTheSuiteStartsEmpty) {
  const std::string damaged = "{\"enabled\": tru";
  writeFile("com.brindlow.quillmere", damaged);
  {
    auto system = makeSystem();
    EXPECT_TRUE(system->standard().persistedValues().empty());
    // One damaged file gives one error line, and that line names the copy kept aside so a reader
    // of the log can find it.
    auto lines = log.entries("defaults");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, LogType::error);
    EXPECT_NE(lines[0].message.find("damaged"), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find("com.brindlow.quillmere.json.damaged"), std::string::npos) << lines[0].message;
    // With the damaged text moved to its own name, the suite's usual file name is free for new
    // values.
    system->standard().set("enabled", true);
  }
  EXPECT_EQ(*readWholeFile(folder / "com.brindlow.quillmere.json.damaged"), damaged);
  EXPECT_TRUE(makeSystem()->standard().boolForKey("enabled"));

  // A second damaged file does not overwrite the first one kept aside.
  writeFile("com.brindlow.quillmere", "[1, 2]");
  // Making the system is enough to have the file examined; no value is read. "[1, 2]" is valid
  // JSON but not an object, so it counts as damaged, and since .damaged is taken the copy gets the
  // suffix .2.
  makeSystem();
  EXPECT_EQ(*readWholeFile(folder / "com.brindlow.quillmere.json.damaged"), damaged);
  EXPECT_EQ(*readWholeFile(folder / "com.brindlow.quillmere.json.damaged.2"), "[1, 2]");
}

TEST_F(UserDefaultsTest, DamageOfEveryKindIsRecovered) {
  // A hundred thousand nested arrays: code that recurses once per level could run out of stack
  // here.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // In order: no text at all, two valid JSON values that are not objects, a byte that is not UTF-8
  // inside a string, and the deep nesting.
  for (const std::string& text : {std::string(""), std::string("null"), std::string("\"text\""),
                                  std::string("{\"a\": \"\xFF\"}"), std::string("{\"a\": ") + deep + "}"}) {
    // Cut to 20 characters so that a failure does not print the whole nested text.
    SCOPED_TRACE(text.substr(0, 20));
    // Clears the copy kept aside by the previous round; otherwise the check for s.json.damaged
    // could pass on an old file.
    fs::remove_all(folder.path());
    writeFile("s", text);
    auto system = makeSystem();
    EXPECT_TRUE(system->suite("s")->persistedValues().empty());
    EXPECT_TRUE(fs::exists(folder / "s.json.damaged"));
  }
}

// A write marked soon is in memory and told at once; its file is written by the loop a moment later, by
// an earlier plain write, by synchronize() or as the suite ends, over what another instance wrote meanwhile.
TEST_F(UserDefaultsTest, AWriteMarkedSoonReachesTheFileAMomentLaterOrWithTheNextWrite) {
  using Write = UserDefaults::Write;
  // Reads the file anew on each call. A missing file gives a JSON null, and indexing that gives
  // null again, so a lost write shows as a failed comparison and not as an exception.
  auto stored = [&] {
    auto text = readWholeFile(fileOf("com.brindlow.quillmere"));
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
  };
  // Pairs a label for failure messages with the step expected to bring the waiting value to disk.
  struct Case {
    const char* name;
    std::function<void(UserDefaultsSystem&)> settle;
  };
  // The timer case advances one second. The round has already run the loop until idle without the
  // value being written, so the delay is more than zero and at most that second.
  const std::vector<Case> cases{
      {"the loop's timer", [&](UserDefaultsSystem&) { loop.advance(std::chrono::seconds(1)); }},
      {"a plain write", [](UserDefaultsSystem& s) { s.standard().set("other", 2); }},
      {"synchronize", [](UserDefaultsSystem& s) { EXPECT_TRUE(s.standard().synchronize()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder.path());
    auto system = makeSystem();
    auto& defaults = system->standard();
    std::vector<std::string> heard;
    auto token = defaults.observe([&](const std::string& key) { heard.push_back(key); });
    // A plain write first, so the file exists and the later check can show that "tab" is missing
    // from it while "kept" is there.
    defaults.set("kept", 1);
    defaults.set("tab", std::string("workspaces"), Write::soon);
    loop.runUntilIdle();
    EXPECT_EQ(defaults.stringForKey("tab"), "workspaces");
    EXPECT_EQ(heard, (std::vector<std::string>{"kept", "tab"}));
    // Memory and observers already have "tab" at this point; the file does not.
    EXPECT_EQ(stored(), nlohmann::json({{"kept", 1}}));
    // Another instance on the folder writes meanwhile: its key and the one due both stay.
    makeSystem()->standard().set("theirs", 3);
    c.settle(*system);
    EXPECT_EQ(stored()["tab"], "workspaces");
    EXPECT_EQ(stored()["theirs"], 3);
  }
  {
    auto system = makeSystem();
    // The folder still holds "workspaces" and 3 from the last round, so this block uses other
    // values to prove that its own writes arrived. The second instance is a temporary that ends at
    // once, before this system ends and writes "tab".
    system->standard().set("tab", std::string("general"), Write::soon);
    makeSystem()->standard().set("theirs", 4);
  }
  EXPECT_EQ(stored()["tab"], "general") << "the suite's end writes what is due";
  EXPECT_EQ(stored()["theirs"], 4) << "over what another instance wrote meanwhile";
}

TEST_F(UserDefaultsTest, TwoLiveInstancesDoNotDropEachOthersKeys) {
  auto first = makeSystem();
  auto second = makeSystem();
  first->standard().set("a", 1);
  second->standard().set("b", 2);
  // By now the file has a key this instance did not set. Writing its own memory as it stood would
  // lose "b", so a write has to be merged into what the file holds.
  first->standard().set("c", 3);
  auto reader = makeSystem();
  EXPECT_EQ(reader->standard().persistedValues(), (DefaultsValue::Dictionary{{"a", 1}, {"b", 2}, {"c", 3}}));
  EXPECT_TRUE(first->standard().synchronize());
  // After synchronize() the instance also answers a key set by the other one.
  EXPECT_EQ(first->standard().integerForKey("b"), 2);
}

TEST_F(UserDefaultsTest, AFailedWriteKeepsTheValueAndIsRetried) {
  // Built directly because makeSystem() is fixed to the fixture's folder, and this test needs a
  // path below it that it can block.
  auto system = UserDefaultsSystem(UserDefaultsSystem::Options{folder / "Preferences", &loop, &center, &log});
  // A regular file in the folder's place makes the write fail for any user; taking away
  // permissions would not stop root.
  std::ofstream(folder / "Preferences") << "a file where the folder should be";
  // The result says that the suite accepted the value, not that it is on disk. The failure shows
  // in synchronize() and in the log.
  EXPECT_TRUE(system.standard().set("k", "v"));
  EXPECT_EQ(system.standard().stringForKey("k"), "v");
  EXPECT_FALSE(system.standard().synchronize());
  EXPECT_FALSE(log.entries("defaults").empty());

  fs::remove(folder / "Preferences");
  // No new set() is needed: the value was still waiting to be written, and this call also creates
  // the folder.
  EXPECT_TRUE(system.standard().synchronize());
  EXPECT_EQ(nlohmann::json::parse(*readWholeFile(folder / "Preferences" / "com.brindlow.quillmere.json")),
            nlohmann::json({{"k", "v"}}));
}

TEST_F(UserDefaultsTest, SuiteNamesThatAreNotPlainFileNamesAreRejected) {
  auto system = makeSystem();
  // A suite name becomes a file name, so separators, a leading dot, control characters and invalid
  // UTF-8 are refused. "tab\there" is a tab followed by "here". "NSGlobalDomain" would do as a
  // file name and is refused all the same.
  for (const char* bad : {"", "NSGlobalDomain", "../escape", "a/b", ".hidden", "tab\there", "bad\xFF"}) {
    EXPECT_EQ(system->suite(bad), nullptr) << bad;
  }
  // Asking for the standard suite by name gives the same object, so no second suite competes for
  // its file.
  EXPECT_EQ(system->suite("com.brindlow.quillmere"), &system->standard());
  EXPECT_FALSE(system->standard().isReadOnly());
}

TEST_F(UserDefaultsTest, InvalidUtf8IsStoredAsReplacementCharacters) {
  {
    auto system = makeSystem();
    // Each bad byte becomes U+FFFD, which is EF BF BD in UTF-8, in the key as well as in the
    // value. It happens on set(), so the value reads the same before and after a reload, and the
    // key is found under its replaced form.
    system->standard().set("name\xFF", "bad\xFE");
    EXPECT_EQ(system->standard().stringForKey("name\xEF\xBF\xBD"), "bad\xEF\xBF\xBD");
  }
  EXPECT_EQ(makeSystem()->standard().stringForKey("name\xEF\xBF\xBD"), "bad\xEF\xBF\xBD");
}

TEST_F(UserDefaultsTest, ConcurrentWritersAndReadersKeepEveryValue) {
  auto system = makeSystem();
  auto& defaults = system->standard();
  std::vector<std::thread> threads;
  // Four threads with 25 keys each, no key shared between them: 100 keys, so a lost update shows
  // in the count.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        defaults.set("k" + std::to_string(t) + "-" + std::to_string(i), i);
        (void)defaults.integerForKey("k0-0");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  int changes = 0;
  // Added after all the writes, yet it hears of 100 changes, because observers are looked up when
  // the loop delivers. The callbacks run on this thread, so the plain int counter needs no lock.
  auto token = defaults.observe([&](const std::string&) { ++changes; });
  loop.runUntilIdle();
  EXPECT_EQ(changes, 100);
  EXPECT_EQ(makeSystem()->standard().persistedValues().size(), 100u);
}

}  // namespace
}  // namespace quillmere::platform
