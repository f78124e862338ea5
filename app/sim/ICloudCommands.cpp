// quillmere-sim and the library's iCloud sync over the stand-in service (see --icloud):
//
//   icloud account USER|none|restricted|unavailable|unknown
//                          signs USER in (or none, or a restricted, temporarily unavailable or undetermined
//                          account) on the container; every run on the container sees the same account
//   icloud offline on|off  this computer's network to iCloud
//   icloud sync on|off     the library's sync switch, as the settings write it ("iCloudSyncEnabled")
//   icloud status          "sync STATUS availability AVAILABILITY [last DATE] [error "TEXT"]", DATE in ISO 8601 UTC
//   icloud automatic on|off
//                          the program's own backups while the sync is current (off in a test process, on in
//                          the program run alone): a script that lists backups says which it wants, so that
//                          it prints the same in both; turned on while the sync is current, a pass runs at once
//
// and its iCloud backups, through the backup model the backup settings hold (one per run; it takes every
// "cloudBackupDidSave" as the settings do):
//
//   icloud backups         the restore sheet's list, newest first: `ID DATE "DEVICE" "PRODUCT" VERSION FORMAT`
//                          one a line (VERSION "-" when the backup names none; `failed ERROR` when the list
//                          could not be had)
//   icloud backup now      the back-up button: `saved ID`, `backupFailed REASON`, or `none` when it did not run
//   icloud restore ID|N    restores the backup ID, or the Nth of the list (1: the newest): `restored "DEVICE"
//                          skipped N`, `restoreFailed REASON`, or `none`
//   computer-name "NAME"|none
//                          the computer's name in the system settings (none: the system answers nothing)
//
// REASON is the failure's case path: libraryNotReady, exportFailed, cloud.notSignedIn, library.otherVersion...
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "app/sim/SimLibrary.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/icloud/CloudBackupAutomation.h"
#include "kit/library/icloud/CloudBackupModel.h"
#include "platform/foundation/DefaultsValueJSON.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/SystemConfiguration.h"

namespace quillmere::simhost {
namespace {

LibrarySync& runSync(ScriptHost& host) {
  auto library = SimLibrary::of(host);
  if (!library) throw ScriptError("the library is not available");
  LibrarySync* sync = library->graph().sync();
  if (!sync) throw ScriptError("this run's library has no iCloud sync (sandboxed flavour, or a library held in memory)");
  return *sync;
}

bool onOff(const Args& a) {
  if (a.size() != 1 || (a[0].text != "on" && a[0].text != "off")) throw ScriptError("expected on or off");
  return a[0].text == "on";
}

std::shared_ptr<sim::SimCloudContainer> container(ScriptHost& host) {
  return host.platform().cloud().simContainer(kICloudContainerIdentifier);
}

// The backup settings' model of this run, made on first use over the running library.
class BackupSettings {
 public:
  explicit BackupSettings(ScriptHost& host) : host_(host) {}

  CloudBackupModel& model() {
    if (!SimLibrary::of(host_)) throw ScriptError("the library is not available");
    SimLibrary::of(host_)->graph();
    if (!model_) {
      model_ = CloudBackupModel::make();
      saves_ = host_.platform().notifications().addObserver(
          CloudBackupAutomation::kDidSaveNotification, [model = model_.get()](const platform::Notification& n) {
            if (const auto* summary = n.info<CloudBackupSummary>(CloudBackupAutomation::kBackupKey)) model->applySavedBackup(*summary);
          });
      // As the settings do: another account forgets what the model knew of the previous one.
      accounts_ = host_.platform().notifications().addObserver(
          platform::kCloudAccountChangedNotification, [this](const platform::Notification&) {
            accountChange_ = platform::spawn(host_.loop(), model_->accountDidChange());
          });
    }
    return *model_;
  }

  template <class T>
  T run(platform::Task<T> task) {
    platform::Promise<T> done;
    platform::Future<T> future = done.future();
    platform::spawn(host_.loop(), std::move(task), done);
    host_.loop().advanceUntil([&] { return future.ready(); }, platform::seconds(600));
    if (!future.ready()) throw ScriptError("iCloud did not answer");
    return future.get();
  }

  // The restore sheet's list.
  std::vector<CloudBackupSummary> list() {
    CloudBackupModel& backups = model();
    run(backups.loadBackups());
    if (backups.backups().kind() == CloudBackupListState::Kind::failed) return {};
    return backups.backups().backups();
  }

 private:
  ScriptHost& host_;
  std::shared_ptr<CloudBackupModel> model_;
  platform::ObserverToken saves_;
  platform::ObserverToken accounts_;
  platform::ScopedTask accountChange_;  // the latest; it ends with the run
};

void printOutcome(ScriptHost& host, const std::optional<CloudBackupOutcome>& outcome, const CloudBackupModel& model) {
  if (!outcome) host.out() << "none\n";
  else if (outcome->kind() == CloudBackupOutcome::Kind::saved) host.out() << "saved " << model.lastBackup()->id << '\n';
  else host.out() << outcome->description() << '\n';
}

}  // namespace

void addICloudCommands(ScriptHost& host) {
  host.addCommand("icloud account", "icloud account USER|none|restricted|unavailable|unknown", [h = &host](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected a user record name, none, restricted, unavailable or unknown");
    const std::string& who = a[0].text;
    if (who == "none") container(*h)->setAccount(3, std::nullopt);
    else if (who == "restricted") container(*h)->setAccount(2, std::nullopt);
    else if (who == "unavailable") container(*h)->setAccount(4, std::nullopt);
    else if (who == "unknown") container(*h)->setAccount(0, std::nullopt);
    else container(*h)->setAccount(1, who);
    h->loop().runUntilIdle();
  });
  host.addCommand("icloud offline", "icloud offline on|off", [h = &host](const Args& a) { container(*h)->setOffline(onOff(a)); });
  host.addCommand("icloud sync", "icloud sync on|off", [h = &host](const Args& a) {
    bool on = onOff(a);
    runSync(*h).setEnabled(on);
    h->loop().runUntilIdle();
  });
  host.addCommand("icloud automatic", "icloud automatic on|off", [h = &host](const Args& a) {
    const bool on = onOff(a);
    std::shared_ptr<SimLibrary> library = SimLibrary::of(*h);
    if (!library) throw ScriptError("the library is not available");
    CloudBackupAutomation* automation = library->graph().backupAutomation();
    if (!automation) throw ScriptError("this run's library has no iCloud sync (sandboxed flavour, or a library held in memory)");
    // The graph's own test, without the test process's rule; the library goes with the run.
    std::weak_ptr<SimLibrary> weak = library;
    automation->isEnabled = [weak, on] {
      std::shared_ptr<SimLibrary> alive = weak.lock();
      return on && alive && alive->graph().isBackupAutomationEnabled();
    };
    // Turned on while the sync is current: a pass now, not at the end of the hour the last one waits.
    if (on && automation->isScheduled()) {
      automation->stop();
      automation->start();
    }
    h->loop().runUntilIdle();
  });
  host.addCommand("icloud status", "icloud status", [h = &host](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    LibrarySync& sync = runSync(*h);
    h->out() << "sync " << LibrarySync::describe(sync.status()) << " availability " << sync.availability().description();
    if (sync.lastSyncDate()) h->out() << " last " << platform::formatISO8601(*sync.lastSyncDate());
    if (sync.lastError()) h->out() << " error \"" << *sync.lastError() << '"';
    if (sync.setAsideNote()) h->out() << " note \"" << *sync.setAsideNote() << '"';
    h->out() << '\n';
  });

  auto settings = std::make_shared<BackupSettings>(host);
  host.addCommand("icloud backups", "icloud backups", [h = &host, settings](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    auto backups = settings->list();
    const CloudBackupListState& state = settings->model().backups();
    if (state.kind() == CloudBackupListState::Kind::failed) h->out() << "failed " << describe(state.error()) << '\n';
    for (const auto& backup : backups)
      h->out() << backup.id << ' ' << platform::formatISO8601(backup.metadata.createdAt) << " \"" << backup.metadata.deviceName << "\" \""
               << backup.metadata.productName << "\" " << (backup.metadata.appVersion.empty() ? "-" : backup.metadata.appVersion) << ' '
               << backup.metadata.backupFormatVersion << '\n';
  });
  host.addCommand("icloud backup now", "icloud backup now", [h = &host, settings](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    CloudBackupModel& model = settings->model();
    printOutcome(*h, settings->run(model.backUpNow()), model);
  });
  host.addCommand("icloud restore", "icloud restore ID|N", [h = &host, settings](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected a backup's id or its place in the list (1: the newest)");
    const std::string& which = a[0].text;
    auto backups = settings->list();
    std::optional<CloudBackupSummary> chosen;
    auto byID = std::find_if(backups.begin(), backups.end(), [&](const CloudBackupSummary& b) { return b.id == which; });
    if (byID != backups.end()) chosen = *byID;
    else if (!which.empty() && which.size() < 4 && std::all_of(which.begin(), which.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const std::size_t place = std::stoul(which);
      if (place >= 1 && place <= backups.size()) chosen = backups[place - 1];
    }
    if (!chosen) throw ScriptError("no backup " + which + " in the list (" + std::to_string(backups.size()) + " listed)");
    CloudBackupModel& model = settings->model();
    printOutcome(*h, settings->run(model.restore(*chosen)), model);
  });
  // The run's computer, installed while the command table lives (the host's life).
  struct Computer {
    platform::SimSystemConfiguration configuration;
    platform::ScopedSystemConfiguration installed{configuration};
  };
  auto computer = std::make_shared<Computer>();
  host.addCommand("computer-name", "computer-name \"NAME\"|none", [computer](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected the computer's name in quotes, or none");
    if (!a[0].quoted && a[0].text == "none") computer->configuration.setComputerName(std::nullopt);
    else computer->configuration.setComputerName(a[0].text);
  });
}

}  // namespace quillmere::simhost
