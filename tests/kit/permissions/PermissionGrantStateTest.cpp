/*
 * Checks the list of required capabilities that are still missing: how it is computed, when it is
 * refreshed and when observers hear of it. The grants live in a map that the state reads through a
 * callback, so editing the map changes nothing until a refresh or one of two notifications makes
 * the state read it again. Observers are told only if the resulting list differs.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kit/permissions/PermissionGrantState.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {
namespace {

using Capabilities = std::vector<PermissionCapability>;

class PermissionGrantStateTest : public ::testing::Test {
 protected:
  PermissionGrantState make(Capabilities required) {
    return PermissionGrantState(std::move(required), center, [this](PermissionCapability c) { return granted[c]; });
  }
  // Starts counting changes of this state's list; the count is kept in `changes` and the return
  // value is always 0. The fixture holds one subscription, so another call replaces the previous
  // one.
  int changesOf(const PermissionGrantState& state) {
    subscription = state.missingRequiredValue().observe([this](const Capabilities&) { ++changes; });
    return 0;
  }

  platform::NotificationCenter center;
  std::map<PermissionCapability::Value, bool> granted{{PermissionCapability::accessibility, false},
                                                      {PermissionCapability::screenRecording, false}};
  platform::Subscription subscription;
  int changes{0};
};

TEST_F(PermissionGrantStateTest, TheMissingListFollowsTheRequiredOrderAndRefreshesOnBothNotifications) {
  // Screen Recording is deliberately first: the result must keep the order given here.
  PermissionGrantState state(Capabilities{PermissionCapability::screenRecording, PermissionCapability::accessibility},
                             center, [this](PermissionCapability c) { return granted[c]; });
  EXPECT_EQ(state.missingRequired(),
            (Capabilities{PermissionCapability::screenRecording, PermissionCapability::accessibility}));
  changesOf(state);

  granted[PermissionCapability::accessibility] = true;
  center.post(PermissionGrantState::didBecomeActiveNotification);
  EXPECT_EQ(state.missingRequired(), Capabilities{PermissionCapability::screenRecording});
  // Subscribing does not count as a change, so the first one is the removal of Accessibility.
  EXPECT_EQ(changes, 1);

  granted[PermissionCapability::screenRecording] = true;
  center.post(ExecutionAvailabilityController::didChangeNotification);
  EXPECT_TRUE(state.missingRequired().empty());
  EXPECT_EQ(changes, 2);
}

TEST_F(PermissionGrantStateTest, AnUnchangedListNotifiesNobody) {
  auto state = std::make_unique<PermissionGrantState>(Capabilities{PermissionCapability::accessibility}, center,
                                                      [this](PermissionCapability c) { return granted[c]; });
  changesOf(*state);
  state->refresh();
  center.post(PermissionGrantState::didBecomeActiveNotification);
  // Even a direct assignment is silent when the new list equals the old one.
  state->setMissingRequired(Capabilities{PermissionCapability::accessibility});
  EXPECT_EQ(changes, 0);

  // Nothing is required: the list stays empty whatever the grants do.
  auto none = std::make_unique<PermissionGrantState>(Capabilities{}, center,
                                                     [this](PermissionCapability c) { return granted[c]; });
  changesOf(*none);
  granted[PermissionCapability::accessibility] = true;
  // Refreshed by hand, not by a post, which would also reach the first state, still registered
  // with the same center.
  none->refresh();
  EXPECT_TRUE(none->missingRequired().empty());
  EXPECT_EQ(changes, 0);
}

TEST_F(PermissionGrantStateTest, ADeliveryAfterTheStateIsGoneDoesNothing) {
  {
    PermissionGrantState state(Capabilities{PermissionCapability::accessibility}, center,
                               [this](PermissionCapability c) { return granted[c]; });
  }
  center.post(PermissionGrantState::didBecomeActiveNotification);
  // The destructor has to remove both observers; otherwise the post above would call into a
  // destroyed object.
  EXPECT_EQ(center.observerCount(), 0u);
}

}  // namespace
}  // namespace quillmere
