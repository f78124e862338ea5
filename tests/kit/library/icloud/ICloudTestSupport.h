// Shared fixture of the iCloud tests: a simulated desktop with its cloud stand-in, and "Macs": library
// files of their own, each with a LibrarySync over the one container.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../LibraryTestSupport.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/icloud/LibrarySync.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::testing_support {

class ICloudTest : public ::testing::Test {
 protected:
  struct Mac {
    std::shared_ptr<DatabaseQueue> database;
    std::shared_ptr<LibrarySync> sync;
    int seedings{0};
    // The seeding of a new library: a default layout, only into an empty library.
    std::function<void()> seeding() {
      return [this] {
        ++seedings;
        database->write([](DatabaseConnection& db) {
          if (db.fetchInt64("SELECT count(*) FROM layoutRecord") == 0)
            db.execute("INSERT INTO layoutRecord (id, actionID, name, gridRectJSON) VALUES ('" + canonicalID("layout:layout.place.custom.default") +
                       "', 'layout.place.custom.default', 'Default', '" + kLayoutRect + "')");
        });
      };
    }
  };

  ICloudTest() { cloud->setAccount(1, std::string("_alice")); }

  std::unique_ptr<Mac> makeMac(const std::string& name, bool entitled = true) {
    auto mac = std::make_unique<Mac>();
    std::filesystem::create_directories(home / name);
    mac->database = DatabaseQueue::open(home / name / "library.sqlite");
    LibraryDatabase::migrator().migrate(*mac->database);
    auto database = mac->database;
    mac->sync = LibrarySync::make(
        database, defaults(), [entitled] { return LibrarySync::Account::current(entitled, kICloudContainerIdentifier); },
        [database](std::shared_ptr<LibrarySyncAccountDelegate> delegate) {
          return std::make_unique<CloudLibrarySyncEngine>(database, kICloudContainerIdentifier, std::move(delegate));
        });
    return mac;
  }

  std::shared_ptr<platform::UserDefaults> defaults() { return sim.defaults().standard().shared_from_this(); }

  // Starts a run and lets it finish (no cloud latency: it needs no time to pass).
  void runSync(Mac& mac, std::function<void()> seeding = nullptr) {
    mac.sync->start(std::move(seeding));
    loop.runUntilIdle();
  }

  // The id the library gives the row of `key` ("layout:" + its action id, ...), which every library
  // computes alike.
  static std::string canonicalID(const std::string& key) { return LibraryInvariants::canonicalID(key).lowercaseText(); }
  // The rectangle of the layouts these tests make: the left half.
  static constexpr const char* kLayoutRect = R"({"x":0,"y":0,"width":6,"height":12})";
  // A layout row as the library writes one, under its canonical id; answers the id.
  static std::string insertLayout(Mac& mac, const std::string& actionID, const std::string& name) {
    const std::string id = canonicalID("layout:" + actionID);
    execute(mac, "INSERT INTO layoutRecord (id, actionID, name, gridRectJSON) VALUES ('" + id + "', '" + actionID + "', '" + name + "', '" +
                     kLayoutRect + "')");
    return id;
  }
  // A workspace row as the library writes one; answers the id.
  static std::string insertWorkspace(Mac& mac, const std::string& actionID, const std::string& name) {
    const std::string id = canonicalID("workspace:" + actionID);
    execute(mac, "INSERT INTO workspaceRecord (id, actionID, name) VALUES ('" + id + "', '" + actionID + "', '" + name + "')");
    return id;
  }

  static void execute(Mac& mac, const std::string& sql) {
    mac.database->write([&](DatabaseConnection& db) { db.execute(sql); });
  }
  static std::string text(Mac& mac, const std::string& sql) {
    return mac.database->read([&](DatabaseConnection& db) {
      auto value = db.fetchValue(sql);
      return value && value->text() ? *value->text() : std::string("<none>");
    });
  }
  static std::int64_t count(Mac& mac, const std::string& table) {
    return mac.database->read([&](DatabaseConnection& db) { return rowCount(db, table); });
  }

  platform::TemporaryDirectory home{"quillmere-icloud"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  CapturedLog log;
  std::shared_ptr<sim::SimCloudContainer> cloud = sim.cloud().simContainer(kICloudContainerIdentifier);
};

}  // namespace quillmere::testing_support
