/*
 * Drives an updater controller against an in-memory feed and checks the outcome through a recorder
 * that serves as both of its delegates. Each callback of interest appends a short word to one log,
 * so a test can compare the whole order of a session at once. Checks run to their result within
 * the call, which lets the tests read the state on the next line without a loop.
 */
#include <gtest/gtest.h>

#include "platform/update/SoftwareUpdater.h"

namespace quillmere::platform {
namespace {

struct Recorder final : UpdaterDelegate, UserDriverDelegate {
  // Read again through feedURLString(), so a test can change the address between checks on one
  // controller.
  std::optional<std::string> feed{"https://updates.example.com/appcast.xml"};
  std::vector<std::string> log;
  std::optional<UpdaterError> error;
  std::optional<std::string> feedURLString() override { return feed; }
  // Permits the check and leaves the error argument untouched; the "may" entry shows that the
  // updater got as far as asking.
  bool mayPerformUpdateCheck(UpdateCheckKind, std::optional<UpdaterError>&) override {
    log.push_back("may");
    return true;
  }
  void didFindValidUpdate(const UpdateItem& item) override { log.push_back("found " + item.version); }
  void userDidMakeChoice(UpdateUserChoice, const UpdateItem&, UpdateStage) override { log.push_back("choice"); }
  void willDownloadUpdate(const UpdateItem&) override { log.push_back("download"); }
  void didDownloadUpdate(const UpdateItem&) override { log.push_back("downloaded"); }
  void userDidCancelDownload() override {}
  void willInstallUpdate(const UpdateItem&) override { log.push_back("install"); }
  void didAbortWithError(const UpdaterError& e) override {
    error = e;
    log.push_back("error " + std::to_string(e.code));
  }
  bool supportsGentleScheduledUpdateReminders() override { return true; }
  bool standardUserDriverShouldShowVersionHistory(const UpdateItem&) override { return false; }
  void standardUserDriverWillHandleShowingUpdate(bool, const UpdateItem&, const UpdateUserState&) override {
    log.push_back("show");
  }
  void standardUserDriverDidReceiveUserAttention(const UpdateItem&) override {}
  void standardUserDriverWillFinishUpdateSession() override { log.push_back("finish"); }
};

class SoftwareUpdaterTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, and the destructor's body before they are
  // destroyed, so the installed pointer never outlives the feed.
  SoftwareUpdaterTest() { UpdateFeed::install(&feed); }
  ~SoftwareUpdaterTest() override { UpdateFeed::install(nullptr); }
  SimUpdateFeed feed;
  Recorder r;
  StandardUpdaterController controller{r, r, "KEY", "2.0"};
};

TEST_F(SoftwareUpdaterTest, VersionsCompareByNumber) {
  EXPECT_TRUE(StandardUpdaterController::isNewer("1.10", "1.9"));
  // A missing part counts as zero: "2" equals "2.0", so neither is newer. Above, 10 beats 9
  // although "1.10" sorts before "1.9" as text.
  EXPECT_FALSE(StandardUpdaterController::isNewer("2.0", "2"));
  EXPECT_FALSE(StandardUpdaterController::isNewer("1.9.9", "2.0"));
  EXPECT_TRUE(StandardUpdaterController::isNewer("2.0.1", "2.0"));
}

TEST_F(SoftwareUpdaterTest, OffersTheNewestItemAndFinishes) {
  // The newest item stands in the middle, so taking the first or the last would fail.
  feed.publish(*r.feed, {{"1.5", "1.5", "KEY"}, {"2.2", "2.2", "KEY"}, {"2.1", "2.1", "KEY"}});
  controller.startUpdater();
  controller.checkForUpdates();
  EXPECT_EQ(controller.userInterface().shownUpdate()->version, "2.2");
  // The session stays open until the user chooses, and no second check may start meanwhile.
  EXPECT_FALSE(controller.updater().canCheckForUpdates());
  controller.userInterface().choose(UpdateUserChoice::install);
  EXPECT_EQ(r.log, (std::vector<std::string>{"may", "found 2.2", "show", "choice", "download", "downloaded", "install",
                                             "finish"}));
  EXPECT_TRUE(controller.updater().canCheckForUpdates());
}

TEST_F(SoftwareUpdaterTest, FailuresEndTheCheck) {
  struct Case {
    const char* name;
    std::optional<std::string> feedURL;
    int code;
  };
  feed.setUnreadable("https://broken.example.com/appcast.xml");
  // Version 1.0 is older than the fixture's 2.0, so this feed reads well but offers nothing.
  feed.publish("https://old.example.com/appcast.xml", {{"1.0", "1.0", "KEY"}});
  const Case cases[] = {
      {"not https", "http://updates.example.com/appcast.xml", UpdaterErrorCode::insecureFeed},
      {"no address", std::nullopt, UpdaterErrorCode::insecureFeed},
      {"unreachable", "https://nowhere.example.com/appcast.xml", UpdaterErrorCode::feedUnreachable},
      {"unreadable", "https://broken.example.com/appcast.xml", UpdaterErrorCode::appcastUnreadable},
      {"nothing newer", "https://old.example.com/appcast.xml", UpdaterErrorCode::noUpdate},
  };
  controller.startUpdater();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    r.feed = c.feedURL;
    // Without the reset, an error left by the previous case could satisfy the assertion below.
    r.error.reset();
    controller.checkForUpdates();
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, c.code);
    EXPECT_TRUE(controller.updater().canCheckForUpdates());
  }
  // The insecure address was never fetched.
  for (const auto& url : feed.fetched()) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
}

TEST_F(SoftwareUpdaterTest, NoCheckBeforeStart) {
  controller.checkForUpdates();
  // Not even "may" is logged: the delegate isn't consulted before startUpdater().
  EXPECT_TRUE(r.log.empty());
  EXPECT_FALSE(controller.updater().canCheckForUpdates());
}

}  // namespace
}  // namespace quillmere::platform
