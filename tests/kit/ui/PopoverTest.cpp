// The popover machinery: the click rules with their reopen guard, the Escape key monitor (consumed only
// when it closed a popover; released monitors leave nothing installed), the hover model's show and hide
// delays on the virtual clock, the hover popover on a view, and the fit-width rule of popover content.
#include <gtest/gtest.h>

#include "kit/ui/BadgePopover.h"
#include "kit/ui/HoverPopover.h"
#include "kit/ui/PopoverPresentation.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/EventMonitor.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/WindowedView.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::seconds;

TEST(BadgePopoverStateTest, ClickRules) {
  struct Case {
    const char* name;
    BadgePopoverState before;
    double now;
    BadgePopoverState after;
  };
  const Case cases[] = {
      {"closed opens", {false, std::nullopt}, 5, {true, std::nullopt}},
      {"open closes and forgets", {true, 4.0}, 5, {false, std::nullopt}},
      {"dismissed 0.1 s ago stays closed, guard cleared", {false, 4.9}, 5, {false, std::nullopt}},
      {"dismissed just under 0.3 s ago stays closed", {false, 4.7001}, 5, {false, std::nullopt}},
      {"dismissed 0.3 s ago opens, time kept", {false, 1.0}, 1.3, {true, 1.0}},
      {"dismissed long ago opens", {false, 1.0}, 5, {true, 1.0}},
  };
  for (const Case& c : cases) {
    BadgePopoverState s = c.before;
    s.anchorClicked(c.now);
    EXPECT_EQ(s, c.after) << c.name;
  }
}

TEST(BadgePopoverStateTest, BindingWritesAndEscapeRecordTheDismissalOnlyWhenOpen) {
  BadgePopoverState s{true, std::nullopt};
  s.presentationWritten(true, 1);
  EXPECT_EQ(s, (BadgePopoverState{true, std::nullopt}));
  s.presentationWritten(false, 2);
  EXPECT_EQ(s, (BadgePopoverState{false, 2.0}));
  s.presentationWritten(false, 3);  // already closed: the first dismissal's time stays
  EXPECT_EQ(s, (BadgePopoverState{false, 2.0}));
  EXPECT_FALSE(s.escapePressed(4));
  s.anchorClicked(4);  // 2 s later: opens
  EXPECT_TRUE(s.escapePressed(4.5));
  EXPECT_EQ(s, (BadgePopoverState{false, 4.5}));
  s.anchorClicked(4.6);  // right after Escape: stays closed
  EXPECT_FALSE(s.isPresented);
}

TEST(BadgeKeyMonitorTest, ItExistsOnlyWhileStartedAndReleasingItRemovesIt) {
  auto& monitors = ui::LocalEventMonitors::shared();
  const std::size_t before = monitors.count();
  std::vector<uint16_t> seen;
  {
    BadgeKeyMonitor m;
    m.start([&](uint16_t key) {
      seen.push_back(key);
      return key == BadgeKeyMonitor::escapeKeyCode;
    });
    m.start([&](uint16_t key) {  // replaces: still one monitor
      seen.push_back(key);
      return key == BadgeKeyMonitor::escapeKeyCode;
    });
    EXPECT_EQ(monitors.count(), before + 1);
    EXPECT_FALSE(monitors.dispatchKey(ui::KeyEvent::named("escape")));
    EXPECT_TRUE(monitors.dispatchKey(ui::KeyEvent::named("a")));
    ui::KeyEvent up = ui::KeyEvent::named("escape");
    up.isDown = false;
    EXPECT_TRUE(monitors.dispatchKey(up));  // key-downs only
    EXPECT_EQ(seen.size(), 2u);
    m.stop();
    m.stop();
    EXPECT_EQ(monitors.count(), before);
    m.start([](uint16_t) { return true; });
  }
  // The owner went away while started.
  EXPECT_EQ(monitors.count(), before);
  EXPECT_TRUE(monitors.dispatchKey(ui::KeyEvent::named("escape")));
}

class HoverModelTest : public ::testing::Test {
 protected:
  platform::VirtualMainLoop loop;
  std::shared_ptr<HoverPopoverModel> model = HoverPopoverModel::make(&loop);
  void wait(double s) { loop.advance(seconds(s)); }
};

TEST_F(HoverModelTest, ShowsAfterRestingAndNotWhenThePointerLeavesFirst) {
  model->badgeHoverChanged(true);
  EXPECT_TRUE(model->showPending());
  wait(0.1);
  model->badgeHoverChanged(false);
  EXPECT_FALSE(model->showPending());
  EXPECT_FALSE(model->hidePending());
  wait(1);
  EXPECT_FALSE(model->isPresented());

  model->badgeHoverChanged(true);
  wait(0.149);
  EXPECT_FALSE(model->isPresented());
  model->badgeHoverChanged(true);  // a second entry while pending schedules nothing new
  wait(0.001);
  EXPECT_TRUE(model->isPresented());
  EXPECT_FALSE(model->showPending());
  model->badgeHoverChanged(true);
  EXPECT_FALSE(model->showPending());
}

TEST_F(HoverModelTest, MovingIntoThePopoverKeepsItAndLeavingBothHidesIt) {
  model->presentNow();
  model->badgeHoverChanged(false);
  EXPECT_TRUE(model->hidePending());
  wait(0.1);
  model->popoverHoverChanged(true);
  EXPECT_FALSE(model->hidePending());
  wait(1);
  EXPECT_TRUE(model->isPresented());
  model->popoverHoverChanged(false);
  wait(0.15);
  EXPECT_FALSE(model->isPresented());
  EXPECT_FALSE(model->isOverPopover());
}

TEST_F(HoverModelTest, DismissNowCancelsBothAndAReleasedModelIgnoresItsTimers) {
  model->badgeHoverChanged(true);
  model->dismissNow();
  wait(1);
  EXPECT_FALSE(model->isPresented());
  EXPECT_TRUE(model->isOverBadge());

  model->badgeHoverChanged(false);
  model->badgeHoverChanged(true);
  std::weak_ptr<HoverPopoverModel> weak = model;
  model.reset();
  wait(1);  // the pending show finds nothing
  EXPECT_TRUE(weak.expired());
}

struct HoverProbe {
  std::shared_ptr<HoverPopoverModel> model;
  ui::State<bool> enabled;
  ui::View body(ui::BodyContext&) const {
    return ui::VStack({hoverPopover(ui::Text("anchor").frame(80, 20).accessibilityIdentifier("anchor"), model, ui::Edge::bottom,
                                    enabled.get(), [] { return ui::Text("more").frame(100, 40).accessibilityIdentifier("more"); }),
                       ui::Spacer()})
        .frame(300, 200);
  }
};

TEST(HoverPopoverViewTest, OpensOnRestClosesOnEscapeOnlyWhenOpenAndWhenHoverIsDisabled) {
  testing::WindowedView w(platform::Size{300, 200});
  auto model = HoverPopoverModel::make(&w.loop());
  ui::State<bool> enabled(true);
  w.show(HoverProbe{model, enabled});
  ui::ViewHarness& h = w.harness();
  const std::size_t monitorsBefore = ui::LocalEventMonitors::shared().count();
  w.moveMouse(h.find("anchor").frame().center());
  w.advance(0.15);
  ASSERT_TRUE(h.popover());
  EXPECT_EQ(ui::LocalEventMonitors::shared().count(), monitorsBefore + 1);

  // Into the popover's window: the anchor's exit schedules a hide that the popover's entry cancels.
  auto content = h.presentedContent();
  w.moveGlobal(testing::WindowedView::global(content->host(), content->find("more").frame().center()));
  EXPECT_TRUE(model->isOverPopover());
  w.advance(1);
  EXPECT_TRUE(h.popover());
  // Out of both: hidden 0.15 s later.
  w.moveMouse({290, 190});
  w.advance(0.15);
  EXPECT_FALSE(h.popover());
  EXPECT_EQ(ui::LocalEventMonitors::shared().count(), monitorsBefore);

  // Escape closes an open one and is consumed; closed, it passes.
  model->presentNow();
  w.settle();
  int passed = 0;
  platform::Subscription probe = ui::LocalEventMonitors::shared().addKeyMonitor(ui::kKeyDownMask, [&](const ui::KeyEvent& e) {
    ++passed;
    return std::optional<ui::KeyEvent>(e);
  });
  w.key("escape");
  EXPECT_FALSE(model->isPresented());
  EXPECT_EQ(passed, 0);
  w.key("escape");
  EXPECT_EQ(passed, 1);

  // Disabling hover while open closes it at once; entering does nothing while disabled.
  model->presentNow();
  w.settle();
  enabled.set(false);
  w.settle();
  EXPECT_FALSE(model->isPresented());
  w.moveMouse({290, 190});
  w.moveMouse(h.find("anchor").frame().center());
  EXPECT_FALSE(model->showPending());
}

TEST(PopoverContentTest, IdealWidthUpToTheMaximumThenWrappedAtIt) {
  platform::VirtualMainLoop loop;
  ui::ViewHarness narrow(loop, popoverContent(ui::Text("Short").accessibilityIdentifier("t"), 260));
  const double shortWidth = narrow.find("t").frame().width();
  EXPECT_LT(shortWidth, 260);
  EXPECT_NEAR(narrow.size().width, shortWidth + 24, 0.5);
  EXPECT_NEAR(narrow.size().height, narrow.find("t").frame().height() + 12, 0.5);

  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "word ";
  ui::ViewHarness wide(loop, popoverContent(ui::Text(longText).accessibilityIdentifier("t"), 260));
  // Measured again at the maximum: the lines wrap within it.
  EXPECT_LE(wide.find("t").frame().width(), 260);
  EXPECT_GT(wide.find("t").frame().width(), 180);
  EXPECT_NEAR(wide.size().width, wide.find("t").frame().width() + 24, 0.5);
  EXPECT_GT(wide.find("t").frame().height(), narrow.find("t").frame().height() * 1.5);
}

}  // namespace
}  // namespace quillmere
