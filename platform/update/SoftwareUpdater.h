// SoftwareUpdater: our stand-in for the software-update framework the full flavour ships with: a standard
// updater controller whose updater checks a feed for a newer version, and a standard user interface that
// shows a found update and takes the user's choice. The feed is answered by an UpdateFeed (the simulated
// desktop's in tests and quillmere-sim; by default none, so every check fails to reach it). Nothing is ever
// downloaded or installed: "downloading" checks the item's signature against the public signing key, and
// "installing" ends the session.
//
// The controller calls its updater delegate and its user-interface delegate, as the real framework does,
// on the main thread. Feeds must be https: any other address fails the check with a configuration error.
//
//   StandardUpdaterController controller(updaterDelegate, userDriverDelegate, info);
//   controller.startUpdater();
//   controller.checkForUpdates();                 // a check the user asked for
//   controller.userInterface().choose(UpdateUserChoice::install);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Expected.h"
#include "platform/runloop/Observable.h"

namespace quillmere::platform {

// The information-dictionary key under which the application carries its public signing key.
inline constexpr const char* kPublicSigningKeyInfoKey = "UpdatePublicSigningKey";

// The framework's error domain and the codes it reports.
inline constexpr const char* kUpdaterErrorDomain = "QuillmereUpdaterErrorDomain";
struct UpdaterErrorCode {
  static constexpr int insecureFeed = 1;       // configuration: the feed is not https
  static constexpr int missingSigningKey = 2;  // configuration
  static constexpr int appcastUnreadable = 1000;
  static constexpr int noUpdate = 1001;
  static constexpr int feedUnreachable = 2001;  // download
  static constexpr int signatureInvalid = 3001;
  static constexpr int installationCancelled = 4007;
};

struct UpdaterError {
  std::string domain{kUpdaterErrorDomain};
  int code{0};
  std::string description;
  friend bool operator==(const UpdaterError&, const UpdaterError&) = default;
};

enum class UpdateCheckKind { updates, updatesInBackground, updateInformation };
enum class UpdateUserChoice { skip, install, dismiss };
enum class UpdateStage { notDownloaded, downloaded, installing };

// One version the feed offers.
struct UpdateItem {
  std::string version;         // compared by numeric components ("1.10" is above "1.9")
  std::string displayVersion;
  std::string signedWithKey;   // the public key whose private half signed it
  friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

// The feed at an address: its items, or an error (unreachable, unreadable).
class UpdateFeed {
 public:
  virtual ~UpdateFeed() = default;
  virtual Expected<std::vector<UpdateItem>, UpdaterError> fetch(const std::string& url) = 0;

  // The installed feed, else one that cannot be reached.
  static UpdateFeed& current();
  static void install(UpdateFeed* feed);
  static UpdateFeed* installed();
};

// The simulated product feed: the items of each address.
class SimUpdateFeed final : public UpdateFeed {
 public:
  Expected<std::vector<UpdateItem>, UpdaterError> fetch(const std::string& url) override;
  void publish(std::string url, std::vector<UpdateItem> items);
  void setUnreadable(std::string url);
  const std::vector<std::string>& fetched() const { return fetched_; }

 private:
  std::vector<std::pair<std::string, std::optional<std::vector<UpdateItem>>>> feeds_;
  std::vector<std::string> fetched_;
};

// The standard interface's view of a shown update.
struct UpdateUserState {
  bool userInitiated{false};
  UpdateStage stage{UpdateStage::notDownloaded};
};

class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate() = default;
  virtual std::optional<std::string> feedURLString() = 0;
  // False (with an error) refuses the check.
  virtual bool mayPerformUpdateCheck(UpdateCheckKind kind, std::optional<UpdaterError>& error) = 0;
  virtual void didFindValidUpdate(const UpdateItem& item) = 0;
  virtual void userDidMakeChoice(UpdateUserChoice choice, const UpdateItem& item, UpdateStage stage) = 0;
  virtual void willDownloadUpdate(const UpdateItem& item) = 0;
  virtual void didDownloadUpdate(const UpdateItem& item) = 0;
  virtual void userDidCancelDownload() = 0;
  virtual void willInstallUpdate(const UpdateItem& item) = 0;
  // The attempt ended with an error (no update found is an error too, code noUpdate).
  virtual void didAbortWithError(const UpdaterError& error) = 0;
};

class UserDriverDelegate {
 public:
  virtual ~UserDriverDelegate() = default;
  virtual bool supportsGentleScheduledUpdateReminders() = 0;
  virtual bool standardUserDriverShouldShowVersionHistory(const UpdateItem& item) = 0;
  virtual void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                                                         const UpdateUserState& state) = 0;
  virtual void standardUserDriverDidReceiveUserAttention(const UpdateItem& item) = 0;
  virtual void standardUserDriverWillFinishUpdateSession() = 0;
};

// The updater of a controller.
class Updater {
 public:
  // Whether a check may start now (false before start and while a session runs).
  Observable<bool>& canCheckForUpdatesObservable() { return canCheck_; }
  bool canCheckForUpdates() const { return canCheck_.get(); }
  bool automaticallyChecksForUpdates() const { return automaticallyChecks_; }
  void checkForUpdatesInBackground();

 private:
  friend class StandardUpdaterController;
  explicit Updater(class StandardUpdaterController& controller) : controller_(controller) {}
  StandardUpdaterController& controller_;
  Observable<bool> canCheck_{false};
  bool automaticallyChecks_{true};
};

// The standard interface, answered by the (simulated) user.
class UpdateUserInterface {
 public:
  // The update shown now, if any.
  const std::optional<UpdateItem>& shownUpdate() const { return shown_; }
  // The user looks at the shown update (brings the window forward).
  void giveAttention();
  // The user chooses; false when nothing is shown.
  bool choose(UpdateUserChoice choice);

 private:
  friend class StandardUpdaterController;
  explicit UpdateUserInterface(class StandardUpdaterController& controller) : controller_(controller) {}
  StandardUpdaterController& controller_;
  std::optional<UpdateItem> shown_;
};

class StandardUpdaterController {
 public:
  // `publicSigningKey` and `currentVersion` are the application's; the delegates must outlive the
  // controller.
  StandardUpdaterController(UpdaterDelegate& updaterDelegate, UserDriverDelegate& userDriverDelegate,
                            std::string publicSigningKey, std::string currentVersion);
  StandardUpdaterController(const StandardUpdaterController&) = delete;
  StandardUpdaterController& operator=(const StandardUpdaterController&) = delete;

  void startUpdater();
  Updater& updater() { return updater_; }
  UpdateUserInterface& userInterface() { return interface_; }
  // The check-for-updates action: a check the user asked for.
  void checkForUpdates();

  // Numeric comparison of dotted versions.
  static bool isNewer(const std::string& candidate, const std::string& current);

 private:
  friend class Updater;
  friend class UpdateUserInterface;
  void check(UpdateCheckKind kind, bool userInitiated);
  void endSession();
  void userChose(UpdateUserChoice choice);

  UpdaterDelegate& delegate_;
  UserDriverDelegate& userDriver_;
  std::string publicSigningKey_;
  std::string currentVersion_;
  Updater updater_{*this};
  UpdateUserInterface interface_{*this};
  bool started_{false};
  bool inSession_{false};
  bool sessionUserInitiated_{false};
};

}  // namespace quillmere::platform
