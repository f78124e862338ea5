// The fixture of the switcher service's tests on the simulated desktop: two applications with three
// windows, the live service with a recording feedback presenter and a recording action applier (the
// action dispatch is not under test), Command-Tab bound to the all-windows shortcut, and helpers to open
// the switcher revealed and to reach its cells.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/services/AppPreferences.h"
#include "kit/switcher/SwitcherModel.h"
#include "kit/switcher/SwitcherPanel.h"
#include "kit/switcher/SwitcherService.h"
#include "platform/appkit/HotKeys.h"
#include "tests/kit/dock/DockCatalogFixture.h"
#include "tests/kit/dock/RecordingFeedbackPresenter.h"

namespace quillmere::testing {

using platform::HotKeyShortcut;

inline const ActionID kLeftHalf{"layout.place.preset.leftHalf"};
inline const ActionID kCloseWindow{"core.window.closeWindow"};
inline const ActionID kMinimize{"core.window.minimize"};

class SwitcherCardFixture : public DockCatalogTest {
 protected:
  SwitcherCardFixture() {
    // Starts from an unset preference whatever an earlier test stored; the destructor removes it
    // again for the next one.
    AppPreferences::defaults()->remove(AppPreferences::Key::switcherCardGestures);
    platform::Platform::current().hotKeys->setShortcut(HotKeyShortcut(48, HotKeyShortcut::commandFlag),
                                                       SwitcherShortcut(SwitcherShortcut::allWindows).name());
    editor = launch("com.example.editor", {spec("Notes", {100, 100, 800, 500}), spec("Draft", {200, 150, 600, 400})});
    mail = launch("com.example.mail", {spec("Inbox", {300, 200, 700, 500})});
    // Begins with the live dependencies; the assignments below replace the ones a test has to
    // observe or control, and all are set before the struct is moved into the service.
    auto d = SwitcherService::Dependencies::live([] { return nullptr; }, [] { return nullptr; }, {}, [] { return true; });
    d.gestureFeedback = presenter;
    d.isRunAllowed = [] { return true; };
    d.cardAction = [](const ExplicitGesture& g) -> std::optional<ActionID> {
      // A gesture without a type is treated as a force click, which has no case here, so it ends
      // in the default and yields no action.
      switch (g.gestureType().value_or(GestureType::forceClick)) {
        case GestureType::swipeLeft: return kLeftHalf;
        case GestureType::swipeDown: return kCloseWindow;
        case GestureType::swipeUp: return kMinimize;
        default: return std::nullopt;
      }
    };
    // The callback holds a raw pointer to the fixture, so the destructor stops the service while
    // the members it writes to still exist.
    d.applyAction = [this](ActionID id, WindowRef w) { return recordApply(std::move(id), std::move(w)); };
    d.loop = &loop;
    service = SwitcherService::make(std::move(d));
    service->start();
  }
  ~SwitcherCardFixture() override {
    if (service) service->stop();
    AppPreferences::defaults()->remove(AppPreferences::Key::switcherCardGestures);
  }

  // Takes its arguments by value because a coroutine's frame keeps copies of them. The call is
  // recorded even when applies is false; a null window or one without an id is recorded as 0.
  platform::Task<bool> recordApply(ActionID id, WindowRef window) {
    applied.emplace_back(id.rawValue(), window ? window->windowId().value_or(0) : 0);
    // Closing is the one action carried out on the simulated desktop, also when applies is false.
    if (id == kCloseWindow && window && window->windowId()) desktop.closeWindow(*window->windowId());
    co_return applies;
  }
  void wait(double seconds) {
    // Moves virtual time, so no real time passes, then drains the work that has become due.
    loop.advance(platform::seconds(seconds));
    loop.runUntilIdle();
  }
  // Holds Command, presses the shortcut and waits for the panel to be revealed.
  void openRevealed() {
    desktop.setModifierFlags(HotKeyShortcut::commandFlag);
    service->hotkeyPressed(SwitcherShortcut::allWindows);
    wait(0.5);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(service->phase().kind, SwitcherService::PhaseKind::open);
    ASSERT_TRUE(service->panel().isRevealed());
  }
  // Needs an open session, so call openRevealed first.
  std::vector<std::pair<SwitcherItem, Rect>> cells() {
    return service->model()->geometry.peek().visibleCells(service->session()->items, 0);
  }
  ExplicitGestureTarget targetOf(std::size_t index) {
    // Looks the target up by the cell's centre point, as a pointer there would. An index past the
    // last cell throws from at().
    auto target = service->explicitTarget(cells().at(index).second.center());
    EXPECT_TRUE(target);
    return target.value_or(ExplicitGestureTarget{});
  }
  void release() {
    desktop.setModifierFlags(0);
    service->modifiersChanged(0);
  }

  std::shared_ptr<RecordingFeedbackPresenter> presenter = std::make_shared<RecordingFeedbackPresenter>();
  std::shared_ptr<SwitcherService> service;
  std::vector<std::pair<std::string, std::uint32_t>> applied;
  // The result recordApply reports; set it to false to act out an action that fails.
  bool applies{true};
  pid_t editor{0}, mail{0};
};

}  // namespace quillmere::testing
