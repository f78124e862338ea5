/*
 * Runs the updater against a simulated update feed and follows a session from the check to the
 * user's choice. The fixture collects the analytics events and menu extensions that the updater
 * sends out, while the activation policy and Dock badge are read from the simulated application
 * and tile. Whether the feed is filled before or after the start decides if the background check
 * at launch finds an update or fails. The user's side is played through the controller's user
 * interface, and a session stays open until a choice is made there.
 */
#include <gtest/gtest.h>

#include "FullKitFixture.h"
#include "fullkit/AppUpdater.h"
#include "platform/appkit/DockTile.h"
#include "tests/support/ViewHarness.h"

namespace quillmere::testing {
namespace {

using platform::ActivationPolicy;
using Kind = UpdateAnalyticsEvent::Kind;
namespace update = platform;

// The address the updater uses when the info dictionary names no other, so publishing here reaches
// an updater started with default settings.
constexpr const char* kFeed = UpdaterSettings::builtInFeedURL;

// Holds the feed and the recorded output of the updater. The updater and its feed are reached
// through process-wide hooks, so both are set and cleared around each test.
class AppUpdaterTest : public FullKitTest {
 protected:
  // The Dock tile and the installed feed are shared by the process, so a known state is set here:
  // no badge, and an accessory app without a Dock icon. Later changes to regular are then visible.
  AppUpdaterTest() {
    update::UpdateFeed::install(&feed);
    platform::DockTile::shared().setBadgeLabel("");
    sim.ownApplication().setActivationPolicy(ActivationPolicy::accessory);
  }
  ~AppUpdaterTest() override {
    // The shared updater goes first, while the feed is still installed and the members its
    // callbacks write to still exist.
    AppUpdater::resetShared();
    update::UpdateFeed::install(nullptr);
  }

  // The info dictionary stands for the build's own settings; left empty, the built-in feed and key
  // apply. The current version 1.2 is below the 1.3 that the tests publish, so a published entry
  // counts as an update.
  AppUpdater::Environment environment(platform::DefaultsValue::Dictionary info = {}) {
    AppUpdater::Environment e;
    e.application = [this]() -> platform::OwnApplication* { return &sim.ownApplication(); };
    e.recordAnalytics = [this](const UpdateAnalyticsEvent& event) { events.push_back(event); };
    e.registerMenuExtension = [this](UpdateMenuExtension extension) { extensions.push_back(std::move(extension)); };
    e.notifications = &sim.notifications();
    e.info = std::move(info);
    e.currentVersion = "1.2";
    return e;
  }
  // Signed with the built-in key, so the entry passes the signature check of an updater with
  // default settings.
  void publishNewer() { feed.publish(kFeed, {{"1.3", "1.3", UpdaterSettings::builtInPublicSigningKey}}); }
  // Reduces the events to their kinds, for tests that care about the order of steps and not about
  // the details carried along.
  std::vector<Kind> kinds() const {
    std::vector<Kind> out;
    for (const auto& e : events) out.push_back(e.kind);
    return out;
  }
  ActivationPolicy policy() { return sim.ownApplication().activationPolicy(); }

  update::SimUpdateFeed feed;
  std::vector<UpdateAnalyticsEvent> events;
  std::vector<UpdateMenuExtension> extensions;
};

// The second start must change nothing: there is one menu extension and one fetch of the feed, not
// two.
TEST_F(AppUpdaterTest, StartsOnceAndChecksInTheBackground) {
  AppUpdater::start(environment());
  AppUpdater::start(environment());
  ASSERT_TRUE(AppUpdater::shared());
  EXPECT_EQ(extensions.size(), 1u);
  EXPECT_EQ(extensions[0].id, "updates.check");
  EXPECT_TRUE(extensions[0].aboveQuit);
  EXPECT_EQ(feed.fetched(), (std::vector<std::string>{kFeed}));
  // Stops the test before the first element of an empty list is read.
  ASSERT_GE(events.size(), 1u);
  EXPECT_EQ(events[0], UpdateAnalyticsEvent::checkStarted(UpdateCheck::background));
  EXPECT_EQ(events.back().kind, Kind::updateFailed);  // the feed had nothing published: unreachable
  EXPECT_EQ(events.back().failure, UpdateFailure::download);
}

// A key that is present but blank after trimming turns the updater off; it does not fall back to
// the built-in key, which is used only when the entry is absent. A feed address must use https.
TEST_F(AppUpdaterTest, SettingsThatKeepTheUpdaterOff) {
  struct Case {
    const char* name;
    platform::DefaultsValue::Dictionary info;
    bool starts;
  };
  const Case cases[] = {
      {"the built-in settings", {}, true},
      {"a signing key of the build", {{platform::kPublicSigningKeyInfoKey, "  abc \n"}}, true},
      {"a blank signing key", {{platform::kPublicSigningKeyInfoKey, "  \n "}}, false},
      {"an empty signing key", {{platform::kPublicSigningKeyInfoKey, ""}}, false},
      {"a plain-http feed", {{UpdaterSettings::kFeedURLInfoKey, "http://updates.example.com/appcast.xml"}}, false},
      {"another https feed", {{UpdaterSettings::kFeedURLInfoKey, "https://mirror.example.com/appcast.xml"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    extensions.clear();
    // An updater that is already running makes start do nothing, so the one from the previous case
    // has to go before the next settings can take effect.
    AppUpdater::resetShared();
    AppUpdater::start(environment(c.info));
    EXPECT_EQ(AppUpdater::shared() != nullptr, c.starts);
    EXPECT_EQ(extensions.size(), c.starts ? 1u : 0u);
  }
  auto settings = UpdaterSettings::fromInfo({{platform::kPublicSigningKeyInfoKey, "  abc \n"}});
  ASSERT_TRUE(settings);
  // The spaces and the line break around the key are trimmed, leaving the three letters.
  EXPECT_EQ(settings.value().publicSigningKey, "abc");
}

// The update is published before the start, so the launch check finds it. An accessory app has no
// Dock icon to carry a badge, hence the change to regular; both are undone in two steps, the badge
// on attention and the policy when the session ends.
TEST_F(AppUpdaterTest, ABackgroundUpdateTurnsTheAppRegularWithABadge) {
  publishNewer();
  AppUpdater::start(environment());
  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::updateCheckStarted, Kind::updateOffered, Kind::updatePresentationScheduled}));
  // False says that the user did not ask for this check, which is why a badge is needed to draw
  // attention.
  EXPECT_EQ(events.back(), UpdateAnalyticsEvent::presentationScheduled(false));
  EXPECT_EQ(policy(), ActivationPolicy::regular);
  EXPECT_EQ(platform::DockTile::shared().badgeLabel(), "1");

  auto& ui = AppUpdater::shared()->controller()->userInterface();
  ui.giveAttention();
  EXPECT_EQ(platform::DockTile::shared().badgeLabel(), "");
  EXPECT_EQ(events.back().kind, Kind::updateAttention);
  ui.choose(update::UpdateUserChoice::dismiss);
  // The stage is not downloaded, because the update was dismissed before any install choice.
  EXPECT_EQ(events.back(), UpdateAnalyticsEvent::choiceMade(UpdateChoice::dismiss, UpdateStage::notDownloaded));
  EXPECT_EQ(policy(), ActivationPolicy::accessory);
}

// Two things can hold the app regular: an update session and the settings window. The end of one
// must not drop the Dock icon while the other still needs it.
TEST_F(AppUpdaterTest, TheSettingsWindowKeepsTheDockIconAfterTheUpdate) {
  AppUpdater::start(environment());
  // Published after the start, so the launch check has already failed and the check below is the
  // one that finds the update.
  publishNewer();
  sim.notifications().post(AppUpdater::settingsDidShow);
  auto* updater = AppUpdater::shared();
  updater->controller()->checkForUpdates();  // the user asked: no badge
  EXPECT_EQ(events.back(), UpdateAnalyticsEvent::presentationScheduled(true));
  EXPECT_EQ(platform::DockTile::shared().badgeLabel(), "");
  EXPECT_EQ(policy(), ActivationPolicy::regular);
  updater->controller()->userInterface().choose(update::UpdateUserChoice::skip);
  // The session is over after the skip, but the settings window is still shown, so the policy
  // stays regular.
  EXPECT_EQ(policy(), ActivationPolicy::regular);
  sim.notifications().post(AppUpdater::settingsDidHide);
  EXPECT_FALSE(updater->isSettingsWindowShown());
}

TEST_F(AppUpdaterTest, InstallingRunsTheDownloadStepsWithoutInstallingAnything) {
  publishNewer();
  AppUpdater::start(environment());
  // Drops the events of the check and the offer, so the comparison below starts at the user's
  // choice.
  events.clear();
  AppUpdater::shared()->controller()->userInterface().choose(update::UpdateUserChoice::install);
  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::updateChoice, Kind::updateDownloadStarted, Kind::updateDownloaded,
                                        Kind::updateInstallStarted}));
}

// The update is offered as usual; the foreign key matters only after the user chooses to install,
// and then ends the session with a signature failure.
TEST_F(AppUpdaterTest, AnUpdateSignedWithAnotherKeyFails) {
  feed.publish(kFeed, {{"1.3", "1.3", "someone else's key"}});
  AppUpdater::start(environment());
  events.clear();
  AppUpdater::shared()->controller()->userInterface().choose(update::UpdateUserChoice::install);
  EXPECT_EQ(events.back(), UpdateAnalyticsEvent::failed(UpdateFailure::signature));
}

// Code 1001 appears twice: in the updater's domain it means that no update was found, in the URL
// domain it is an ordinary failure of kind other. The domain therefore has to be checked before
// the code.
TEST_F(AppUpdaterTest, ErrorsByDomainAndCode) {
  struct Case {
    const char* domain;
    int code;
    UpdateAnalyticsEvent expected;
  };
  const Case cases[] = {
      {platform::kUpdaterErrorDomain, 1001, UpdateAnalyticsEvent::of(Kind::updateNotFound)},
      {platform::kUpdaterErrorDomain, 4007, UpdateAnalyticsEvent::failed(UpdateFailure::cancelled)},
      {platform::kUpdaterErrorDomain, 4011, UpdateAnalyticsEvent::failed(UpdateFailure::other)},
      {platform::kUpdaterErrorDomain, 5000, UpdateAnalyticsEvent::failed(UpdateFailure::configuration)},
      {platform::kUpdaterErrorDomain, 1004, UpdateAnalyticsEvent::failed(UpdateFailure::appcast)},
      {platform::kUpdaterErrorDomain, 3002, UpdateAnalyticsEvent::failed(UpdateFailure::signature)},
      {platform::kUpdaterErrorDomain, 4012, UpdateAnalyticsEvent::failed(UpdateFailure::authorization)},
      {platform::kUpdaterErrorDomain, 4009, UpdateAnalyticsEvent::failed(UpdateFailure::installation)},
      {"NSURLErrorDomain", 1001, UpdateAnalyticsEvent::failed(UpdateFailure::other)},
  };
  // Built directly and not through start, so the delegate methods can be called one by one without
  // a feed or a session.
  AppUpdater updater(nullptr, [this](const UpdateAnalyticsEvent& e) { events.push_back(e); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The message is left empty because the classification rests on the domain and the code alone.
    updater.didAbortWithError({c.domain, c.code, ""});
    EXPECT_EQ(events.back(), c.expected);
  }
  updater.userDidMakeChoice(update::UpdateUserChoice::skip, {}, update::UpdateStage::downloaded);
  EXPECT_EQ(events.back(), UpdateAnalyticsEvent::choiceMade(UpdateChoice::skip, UpdateStage::downloaded));
  // Only the fields that belong to an event are reported: a choice carries its choice and stage, a
  // started check only its type.
  EXPECT_EQ(events.back().properties(),
            (AnalyticsProperties{{"action", "choice"}, {"choice", "skip"}, {"stage", "downloaded"}}));
  EXPECT_EQ(UpdateAnalyticsEvent::checkStarted(UpdateCheck::information).properties(),
            (AnalyticsProperties{{"action", "check_started"}, {"check_type", "information"}}));
}

TEST_F(AppUpdaterTest, TheMenuItemFollowsWhetherACheckMayStart) {
  AppUpdater::start(environment());
  ASSERT_EQ(extensions.size(), 1u);
  // The model is read again after each change, so the menu item can follow the updater without
  // being registered anew.
  auto model = extensions[0].content.model;
  EXPECT_TRUE(model->canCheckForUpdates());
  publishNewer();
  // The update published just before is found, and the session then waits for a choice, which
  // blocks another check.
  extensions[0].content.checkForUpdates();  // a session runs now
  EXPECT_FALSE(model->canCheckForUpdates());
  {
    // The harness lives in its own block, so the view is gone before the session ends.
    platform::ui::ViewHarness h(loop, extensions[0].content.body(), platform::ui::HarnessOptions(platform::Size{240, 40}));
    auto item = h.find("menu.checkForUpdates");
    ASSERT_TRUE(item.exists());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.text(), "Check for Updates");
  }
  // Dismissing ends the session, and a new check may start again.
  AppUpdater::shared()->controller()->userInterface().choose(update::UpdateUserChoice::dismiss);
  EXPECT_TRUE(model->canCheckForUpdates());
}

}  // namespace
}  // namespace quillmere::testing
