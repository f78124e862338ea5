/*
 * Runs update checks as sessions, one at a time, and supplies the feeds they read from. A check
 * asks the delegate for permission, fetches the items of its feed address, picks the highest
 * version above the current one and hands it to the user driver. The session then stays open until
 * the user chooses, while a failure or an information-only check ends it at once. Nothing is
 * checked before startUpdater(), and canCheck_ is true only between sessions. Choosing to install
 * leads through the key comparison and the delegate's notices, but no download or installation
 * takes place.
 */
#include "platform/update/SoftwareUpdater.h"
#include "platform/foundation/SharedStateResets.h"

#include <cstdlib>

namespace quillmere::platform {

namespace {

// Not owned: a feed must outlive its installation or be replaced by install(nullptr) first.
UpdateFeed* gInstalled = nullptr;

class UnreachableFeed final : public UpdateFeed {
 public:
  Expected<std::vector<UpdateItem>, UpdaterError> fetch(const std::string&) override {
    return unexpected(UpdaterError{kUpdaterErrorDomain, UpdaterErrorCode::feedUnreachable, "The update feed could not be reached"});
  }
};

// Splits a version at its dots into numbers and drops trailing zeros, so "1.2" and "1.2.0" both
// give {1, 2}. Parsing stops at the first non-digit of a part, and a part without leading digits
// counts as 0.
std::vector<unsigned long> components(const std::string& version) {
  std::vector<unsigned long> parts;
  std::size_t start = 0;
  while (start <= version.size()) {
    std::size_t end = version.find('.', start);
    if (end == std::string::npos) end = version.size();
    parts.push_back(std::strtoul(version.substr(start, end - start).c_str(), nullptr, 10));
    start = end + 1;
  }
  while (!parts.empty() && parts.back() == 0) parts.pop_back();
  return parts;
}

}  // namespace

UpdateFeed& UpdateFeed::current() {
  static UnreachableFeed unreachable;
  return gInstalled ? *gInstalled : unreachable;
}
void UpdateFeed::install(UpdateFeed* feed) {
  // The program installs its feed at its start; the next run starts without it.
  [[maybe_unused]] static const bool registered =
      SharedStateResets::addForProgramRun("UpdateFeed", [] { UpdateFeed::install(nullptr); });
  gInstalled = feed;
}
UpdateFeed* UpdateFeed::installed() { return gInstalled; }

Expected<std::vector<UpdateItem>, UpdaterError> SimUpdateFeed::fetch(const std::string& url) {
  // Recorded before the lookup, so failed fetches are listed too.
  fetched_.push_back(url);
  for (const auto& [address, items] : feeds_) {
    if (address != url) continue;
    // An entry without a list is one marked unreadable; a published empty list is a successful
    // fetch with no items.
    if (!items) return unexpected(UpdaterError{kUpdaterErrorDomain, UpdaterErrorCode::appcastUnreadable, "The update feed is unreadable"});
    return *items;
  }
  return unexpected(UpdaterError{kUpdaterErrorDomain, UpdaterErrorCode::feedUnreachable, "The update feed could not be reached"});
}

void SimUpdateFeed::publish(std::string url, std::vector<UpdateItem> items) {
  // Replaces in place to keep one entry per address; publishing also makes an unreadable address
  // readable again.
  for (auto& [address, list] : feeds_) {
    if (address == url) {
      list = std::move(items);
      return;
    }
  }
  feeds_.emplace_back(std::move(url), std::move(items));
}

void SimUpdateFeed::setUnreadable(std::string url) {
  for (auto& [address, list] : feeds_) {
    if (address == url) {
      list.reset();
      return;
    }
  }
  feeds_.emplace_back(std::move(url), std::nullopt);
}

bool StandardUpdaterController::isNewer(const std::string& candidate, const std::string& current) {
  // Vectors compare number by number, so 1.10 is newer than 1.9, which comparing the strings would
  // get wrong.
  return components(candidate) > components(current);
}

StandardUpdaterController::StandardUpdaterController(UpdaterDelegate& updaterDelegate,
                                                     UserDriverDelegate& userDriverDelegate,
                                                     std::string publicSigningKey, std::string currentVersion)
    : delegate_(updaterDelegate),
      userDriver_(userDriverDelegate),
      publicSigningKey_(std::move(publicSigningKey)),
      currentVersion_(std::move(currentVersion)) {}

void StandardUpdaterController::startUpdater() {
  // A repeated start must not reach the line that sets canCheck_, or it would turn true in the
  // middle of a session.
  if (started_) return;
  started_ = true;
  updater_.canCheck_.set(true);
}

void StandardUpdaterController::checkForUpdates() { check(UpdateCheckKind::updates, true); }
void Updater::checkForUpdatesInBackground() { controller_.check(UpdateCheckKind::updatesInBackground, false); }

void StandardUpdaterController::check(UpdateCheckKind kind, bool userInitiated) {
  // Ignored without telling the delegate.
  if (!started_ || inSession_) return;
  std::optional<UpdaterError> refusal;
  if (!delegate_.mayPerformUpdateCheck(kind, refusal)) {
    // A refusal without an error stays silent. No session has begun yet, so there is none to end.
    if (refusal) delegate_.didAbortWithError(*refusal);
    return;
  }
  // Must be set before fail can run, since endSession() does nothing outside a session.
  inSession_ = true;
  sessionUserInitiated_ = userInitiated;
  updater_.canCheck_.set(false);

  auto fail = [&](UpdaterError error) {
    // The delegate hears the error while the session is still open, so a check it starts from
    // there is ignored.
    delegate_.didAbortWithError(error);
    endSession();
  };
  if (publicSigningKey_.empty()) {
    return fail({kUpdaterErrorDomain, UpdaterErrorCode::missingSigningKey, "No public signing key"});
  }
  auto url = delegate_.feedURLString();
  // Tests the start of the string, case-sensitively; a missing address fails the same way.
  if (!url || url->rfind("https://", 0) != 0) {
    // Updates are only ever taken from an authenticated address.
    return fail({kUpdaterErrorDomain, UpdaterErrorCode::insecureFeed, "The update feed must be an https address"});
  }
  auto items = UpdateFeed::current().fetch(*url);
  if (!items) return fail(items.error());
  std::optional<UpdateItem> best;
  for (const auto& item : items.value()) {
    // Strictly newer, so the first of equal versions wins. With 1.9 current and a feed of 1.10,
    // 2.0 and 2.0.0, best goes to 1.10, then 2.0, and stays there.
    if (isNewer(item.version, currentVersion_) && (!best || isNewer(item.version, best->version))) best = item;
  }
  if (!best) return fail({kUpdaterErrorDomain, UpdaterErrorCode::noUpdate, "No update was found"});

  delegate_.didFindValidUpdate(*best);
  if (kind == UpdateCheckKind::updateInformation) return endSession();
  userDriver_.standardUserDriverWillHandleShowingUpdate(true, *best, {userInitiated, UpdateStage::notDownloaded});
  // From here choose() and giveAttention() have an item to act on, and the session outlasts this
  // call.
  interface_.shown_ = *best;
}

void StandardUpdaterController::endSession() {
  if (!inSession_) return;
  interface_.shown_.reset();
  userDriver_.standardUserDriverWillFinishUpdateSession();
  inSession_ = false;
  // Comes last, so whoever reacts to it finds the session closed and can start a new check.
  updater_.canCheck_.set(true);
}

void UpdateUserInterface::giveAttention() {
  if (shown_) controller_.userDriver_.standardUserDriverDidReceiveUserAttention(*shown_);
}

bool UpdateUserInterface::choose(UpdateUserChoice choice) {
  // Also the answer to a second choice, since the first one ended the session and cleared the
  // item.
  if (!shown_) return false;
  controller_.userChose(choice);
  return true;
}

void StandardUpdaterController::userChose(UpdateUserChoice choice) {
  // A copy, because endSession() clears shown_. The caller must have made sure that an item is
  // shown.
  UpdateItem item = *interface_.shown_;
  delegate_.userDidMakeChoice(choice, item, UpdateStage::notDownloaded);
  if (choice != UpdateUserChoice::install) return endSession();
  delegate_.willDownloadUpdate(item);
  // Compares the key named in the item with the configured one, before the delegate is told of a
  // finished download.
  if (item.signedWithKey != publicSigningKey_) {
    delegate_.didAbortWithError({kUpdaterErrorDomain, UpdaterErrorCode::signatureInvalid,
                                 "The update is not signed with the application's key"});
    return endSession();
  }
  delegate_.didDownloadUpdate(item);
  delegate_.willInstallUpdate(item);
  // Nothing is installed: the session ends as if the installer had taken over.
  endSession();
}

}  // namespace quillmere::platform
