// The settings window's shared chrome: both columns dim together while the onboarding window is shown,
// fading over 0.15 s, and a column made while it is already up stays undimmed; the drag strip's view
// lets a mouse-down move the window.
#include <gtest/gtest.h>

#include "kit/settings/SettingsDetailView.h"
#include "kit/settings/SettingsSidebarView.h"
#include "kit/settings/SettingsWindowChrome.h"
#include "platform/ui/Views.h"
#include "SettingsViewsFixture.h"

namespace quillmere {
namespace {

using namespace platform::ui;

class SettingsChromeTest : public testing::SettingsViewsFixture {
 protected:
  void post(const char* name, ViewHarness& h) {
    center.post(name);
    h.settle();
  }
  View bothColumns() {
    return HStack({View(SettingsSidebarView{}).frame(220, std::nullopt), View(SettingsDetailView{})}, 0);
  }
};

TEST_F(SettingsChromeTest, OnboardingDimsBothColumnsWithAShortFade) {
  ViewHarness h(loop, bothColumns(), options(900));
  EXPECT_TRUE(h.findAll("settings.modalScrim").empty());

  post(SettingsModalScrim::didShowNotification, h);
  auto scrims = h.findAll("settings.modalScrim");
  ASSERT_EQ(scrims.size(), 2u);
  EXPECT_LT(scrims[0].presentedOpacity(), 0.1);
  h.advance(SettingsModalScrim::fadeDuration / 2);
  EXPECT_GT(scrims[0].presentedOpacity(), 0.1);
  EXPECT_LT(scrims[0].presentedOpacity(), 0.99);
  h.advance(SettingsModalScrim::fadeDuration);
  EXPECT_DOUBLE_EQ(scrims[0].presentedOpacity(), 1.0);
  EXPECT_DOUBLE_EQ(scrims[1].presentedOpacity(), 1.0);
  // The dimming covers the column: the sidebar's rows are not reachable under it.
  AppPreferences::setSelectedSettingsPrimaryTab("general");
  h.click(h.findText("About"));
  EXPECT_EQ(stored(), "general");

  post(SettingsModalScrim::didHideNotification, h);
  h.advance(SettingsModalScrim::fadeDuration * 2);
  EXPECT_TRUE(h.findAll("settings.modalScrim").empty());
}

TEST_F(SettingsChromeTest, AColumnShownWhileOnboardingIsUpWaitsForTheNextShow) {
  ViewHarness first(loop, bothColumns(), options(900));
  post(SettingsModalScrim::didShowNotification, first);
  ViewHarness later(loop, View(SettingsDetailView{}), options());
  EXPECT_FALSE(later.has("settings.modalScrim"));
  post(SettingsModalScrim::didShowNotification, later);
  EXPECT_TRUE(later.has("settings.modalScrim"));
}

TEST_F(SettingsChromeTest, TheDragViewLetsAMouseDownMoveTheWindow) {
  WindowDragView view;
  EXPECT_TRUE(view.mouseDownCanMoveWindow());
  EXPECT_FALSE(PlatformView().mouseDownCanMoveWindow());
}

}  // namespace
}  // namespace quillmere
