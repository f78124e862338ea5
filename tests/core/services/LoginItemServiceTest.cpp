#include "core/services/LoginItemService.h"

#include <gtest/gtest.h>

#include <deque>

#include "ServicesFixture.h"
#include "platform/services/LoginItems.h"

namespace quillmere {
namespace {

using platform::LoginItemStatusValue;

class FakeLoginItemSystem final : public LoginItemSystem {
 public:
  int status() override { return statusValue; }
  platform::Task<int> currentStatus() override {
    if (!holdReads) {
      co_await platform::yieldNow();
      co_return statusValue;
    }
    platform::Promise<int> answer;
    heldReads.push_back(answer);
    co_return co_await answer.future();
  }
  platform::Expected<void, std::string> registerItem() override {
    ++registers;
    if (registerError) return platform::unexpected(*registerError);
    statusValue = LoginItemStatusValue::enabled;
    return {};
  }
  platform::Expected<void, std::string> unregisterItem() override {
    ++unregisters;
    statusValue = LoginItemStatusValue::notRegistered;
    return {};
  }
  void openSystemSettingsLoginItems() override { ++opens; }

  int statusValue{LoginItemStatusValue::notRegistered};
  std::optional<std::string> registerError;
  bool holdReads{false};
  std::deque<platform::Promise<int>> heldReads;
  int registers{0}, unregisters{0}, opens{0};
};

// The preference in memory, with a change stream like the real one's.
struct MemorySetting {
  bool value{false};
  std::vector<std::weak_ptr<AsyncValueStream<bool>>> streams;

  LaunchAtLoginSetting setting() {
    return {[this] { return value; },
            [this](bool v) {
              if (v == value) return;
              value = v;
              for (auto& weak : streams) {
                if (auto s = weak.lock()) s->yield(v);
              }
            },
            [this] {
              auto s = std::make_shared<AsyncValueStream<bool>>();
              streams.push_back(s);
              return s;
            }};
  }
};

class LoginItemServiceTest : public ServicesTest {
 protected:
  std::shared_ptr<LoginItemService> make() {
    return LoginItemService::make(std::shared_ptr<LoginItemSystem>(&system, [](LoginItemSystem*) {}), memory.setting());
  }
  std::vector<std::string> messages() {
    std::vector<std::string> lines;
    for (const auto& entry : sim.systemLog().entries("com.brindlow.quillmere", "login-item")) {
      lines.push_back(entry.message);
    }
    return lines;
  }

  FakeLoginItemSystem system;
  MemorySetting memory;
};

TEST_F(LoginItemServiceTest, StartWithTheItemRegisteredMakesThePreferenceFollow) {
  system.statusValue = LoginItemStatusValue::enabled;
  auto service = make();
  service->start();
  loop.runUntilIdle();
  EXPECT_TRUE(memory.value);
  EXPECT_EQ(service->status().peek(), LoginItemStatus::enabled);
  EXPECT_EQ(system.registers, 0);
  EXPECT_EQ(messages(), std::vector<std::string>{"Reconciled launchAtLogin = true from SMAppService status rawValue=1"});
  EXPECT_TRUE(service->isObserving());
}

TEST_F(LoginItemServiceTest, StartWhileWaitingForApprovalTurnsThePreferenceOff) {
  system.statusValue = LoginItemStatusValue::requiresApproval;
  memory.value = true;
  auto service = make();
  service->start();
  loop.runUntilIdle();
  EXPECT_FALSE(memory.value);
  EXPECT_EQ(service->status().peek(), LoginItemStatus::requiresApproval);
  EXPECT_EQ(system.registers + system.unregisters, 0);  // a wanted "off" while waiting changes nothing
}

TEST_F(LoginItemServiceTest, AFailedRegisterShowsAsFailedAndTurningOffMakesNoCall) {
  system.registerError = "The operation couldn't be completed.";
  auto service = make();
  service->start();
  loop.runUntilIdle();
  memory.setting().set(true);
  loop.runUntilIdle();
  EXPECT_EQ(service->status().peek(), LoginItemStatus::failed);
  EXPECT_EQ(system.registers, 1);
  EXPECT_EQ(messages().back(), "Failed to register login item: The operation couldn't be completed.");
  EXPECT_TRUE(memory.value);  // the user's choice stays

  memory.setting().set(false);
  loop.runUntilIdle();
  EXPECT_EQ(system.unregisters, 0);
  EXPECT_EQ(service->status().peek(), LoginItemStatus::notRegistered);
}

TEST_F(LoginItemServiceTest, TurningOnRegistersAndTheEchoedChangeOnlyRefreshes) {
  auto service = make();
  service->start();
  loop.runUntilIdle();
  service->turnOnLaunchAtLogin();
  loop.runUntilIdle();
  EXPECT_EQ(system.registers, 1);
  EXPECT_EQ(service->status().peek(), LoginItemStatus::enabled);
  EXPECT_EQ(messages().back(), "Registered login item (SMAppService.mainApp)");
  memory.setting().set(false);
  loop.runUntilIdle();
  EXPECT_EQ(system.unregisters, 1);
  EXPECT_EQ(service->status().peek(), LoginItemStatus::notRegistered);
}

TEST_F(LoginItemServiceTest, AReadOvertakenByAnApplyIsDropped) {
  auto service = make();
  system.holdReads = true;
  platform::ScopedTask refresh = platform::spawn(loop, service->refreshStatus());
  loop.runUntilIdle();
  ASSERT_EQ(system.heldReads.size(), 1u);
  service->apply(true);  // registers: enabled
  EXPECT_EQ(service->status().peek(), LoginItemStatus::enabled);
  system.heldReads.front().set(LoginItemStatusValue::notRegistered);
  loop.runUntilIdle();
  EXPECT_TRUE(refresh.done());
  EXPECT_EQ(service->status().peek(), LoginItemStatus::enabled);
}

TEST_F(LoginItemServiceTest, AnOlderReadAnsweringLastDoesNotWin) {
  auto service = make();
  system.holdReads = true;
  platform::ScopedTask first = platform::spawn(loop, service->refreshStatus());
  platform::ScopedTask second = platform::spawn(loop, service->refreshStatus());
  loop.runUntilIdle();
  ASSERT_EQ(system.heldReads.size(), 2u);
  system.heldReads[1].set(LoginItemStatusValue::requiresApproval);
  loop.runUntilIdle();
  system.heldReads[0].set(LoginItemStatusValue::enabled);
  loop.runUntilIdle();
  EXPECT_EQ(service->status().peek(), LoginItemStatus::requiresApproval);
}

TEST_F(LoginItemServiceTest, WithoutASystemNothingChanges) {
  auto service = LoginItemService::make(nullptr, memory.setting());
  service->start();
  loop.runUntilIdle();
  service->apply(true);
  service->perform(LoginRestoreFix::openLoginItems);
  EXPECT_EQ(service->status().peek(), LoginItemStatus::notRegistered);
  EXPECT_TRUE(messages().empty());
}

TEST_F(LoginItemServiceTest, PerformOpensTheLoginItemsPage) {
  auto service = make();
  service->perform(LoginRestoreFix::none);
  service->perform(LoginRestoreFix::openLoginItems);
  EXPECT_EQ(system.opens, 1);
  service->stopObserving();
  EXPECT_FALSE(service->isObserving());
}

TEST(LoginItemStatusTest, SystemValuesAndRestoreFixes) {
  EXPECT_EQ(loginItemStatus(1, true), LoginItemStatus::enabled);
  EXPECT_EQ(loginItemStatus(2, true), LoginItemStatus::requiresApproval);
  EXPECT_EQ(loginItemStatus(3, false), LoginItemStatus::notRegistered);
  EXPECT_EQ(loginItemStatus(3, true), LoginItemStatus::failed);
  EXPECT_EQ(loginItemStatus(0, true), LoginItemStatus::failed);
  for (auto status : {LoginItemStatus::enabled, LoginItemStatus::requiresApproval, LoginItemStatus::notRegistered,
                      LoginItemStatus::failed}) {
    EXPECT_EQ(loginRestoreFix(false, status), LoginRestoreFix::none);
  }
  EXPECT_EQ(loginRestoreFix(true, LoginItemStatus::enabled), LoginRestoreFix::none);
  EXPECT_EQ(loginRestoreFix(true, LoginItemStatus::requiresApproval), LoginRestoreFix::openLoginItems);
  EXPECT_EQ(loginRestoreFix(true, LoginItemStatus::failed), LoginRestoreFix::turnOnLaunchAtLogin);
  EXPECT_EQ(loginRestoreFix(true, LoginItemStatus::notRegistered), LoginRestoreFix::turnOnLaunchAtLogin);
}

TEST_F(LoginItemServiceTest, LiveSystemOverThePlatformWithThePreference) {
  sim.loginItems().setRequiresApproval(true);
  auto service = LoginItemService::make(std::make_shared<LiveLoginItemSystem>(), LaunchAtLoginSetting::preferences());
  service->start();
  loop.runUntilIdle();
  AppPreferences::setLaunchAtLogin(true);
  loop.runUntilIdle();
  EXPECT_EQ(sim.loginItems().registerCount(), 1);
  EXPECT_EQ(service->status().peek(), LoginItemStatus::requiresApproval);
  service->perform(loginRestoreFix(true, service->status().peek()));
  EXPECT_EQ(sim.loginItems().openSettingsCount(), 1);
}

}  // namespace
}  // namespace quillmere
