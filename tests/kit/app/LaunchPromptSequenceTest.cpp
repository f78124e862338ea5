/*
 * Runs prompts at launch strictly one after another: each step receives a `done` callback, and
 * calling it lets the next step begin. Steps added as product steps come after those given to
 * start(), even when they were added earlier. The last two tests use the step that waits for the
 * permission onboarding, which asks two predicates and listens to a notification center.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/app/LaunchPromptSequence.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {
namespace {

TEST(LaunchPromptSequenceTest, StepsRunOneAfterAnotherAndLateOrRepeatedCompletionsDoNothing) {
  auto sequence = LaunchPromptSequence::make();
  std::vector<std::string> ran;
  // Holds the first step's callback, so the test decides when that step ends; the other steps end
  // at once.
  std::function<void()> firstDone;
  sequence->addProductStep([&](std::function<void()> done) {
    ran.push_back("product");
    done();
  });
  sequence->start({[&](std::function<void()> done) {
                     ran.push_back("first");
                     firstDone = done;
                   },
                   [&](std::function<void()> done) {
                     ran.push_back("second");
                     done();
                   }});
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  firstDone();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "product"}));
  firstDone();  // late and repeated
  EXPECT_EQ(ran.size(), 3u);

  sequence->start({[&](std::function<void()> done) {
    ran.push_back("again");
    done();
  }});
  EXPECT_EQ(ran.size(), 3u) << "a started sequence never starts again";
}

TEST(LaunchPromptSequenceTest, AStepThatFinishesAtOnceEndsWithTokenTwo) {
  auto sequence = LaunchPromptSequence::make();
  platform::NotificationCenter center;
  // Both predicates answer false, so the step ends inside start() without any notification.
  sequence->start({PermissionOnboardingWait::make(center, [] { return false; }, [] { return false; })});
  EXPECT_EQ(sequence->token(), 2);
}

TEST(LaunchPromptSequenceTest, TheOnboardingWaitEndsOnlyWhenNeitherWindowNorGuideIsInTheWay) {
  platform::NotificationCenter center;
  bool visible = true, setAside = false;
  bool done = false;
  auto step = PermissionOnboardingWait::make(center, [&] { return visible; }, [&] { return setAside; });
  step([&] { done = true; });
  EXPECT_FALSE(done);
  // The window hides but stays set aside for the guide.
  visible = false;
  setAside = true;
  // A notification only makes the step ask again. `setAside` is still true here, so it goes on
  // waiting although the window is hidden.
  center.post(PermissionOnboardingWait::guidePanelDidClose);
  EXPECT_FALSE(done);
  setAside = false;
  center.post(PermissionOnboardingWait::didHide);
  EXPECT_TRUE(done);
  EXPECT_EQ(center.observerCount(), 0u) << "the waiter removed its observers";
  // Reset to show that a later notification doesn't complete the step a second time.
  done = false;
  center.post(PermissionOnboardingWait::didHide);
  EXPECT_FALSE(done);
}

}  // namespace
}  // namespace quillmere
