// ModalAlert's live alert on the simulated desktop, answered by the user's keys and clicks: a sheet on
// the deepest sheet of the window the request names, an application-modal panel without one, Escape
// without a cancel button dismissing it, and a sheet whose window closes dismissed too.
#include <gtest/gtest.h>

#include "kit/ui/ModalAlert.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/SheetWindow.h"
#include "platform/ui/Views.h"
#include "tests/support/WindowedView.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

class ModalAlertTest : public ::testing::Test {
 protected:
  ModalAlertTest() { ModalAlert::runner() = nullptr; }
  ModalAlert::Request request(std::uint32_t sheetOn) const {
    ModalAlert::Request r;
    r.messageText = "Discard Changes";
    r.buttons = {"Keep Editing", "Discard"};
    r.destructiveButton = 1;
    r.sheetOn = sheetOn;
    return r;
  }
  ui::AlertWindow* alertUp() const { return dynamic_cast<ui::AlertWindow*>(ui::Window::keyWindow()); }
  testing::WindowedView w{ui::Text("Editor").frame(600, 400), platform::Size{600, 400}};
};

TEST_F(ModalAlertTest, AnAlertOnAWindowIsASheetOnItsDeepestSheet) {
  ui::Window& editor = w.window().beginSheet(ui::makeSheetWindow(platform::Size{300, 200}));
  w.settle();
  auto answer = ModalAlert::run(request(w.window().windowNumber()));
  w.settle();
  ui::AlertWindow* alert = alertUp();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->sheetParent(), &editor);
  EXPECT_FALSE(alert->isApplicationModal());
  w.key("return");
  ASSERT_TRUE(answer.ready());
  EXPECT_EQ(answer.get(), 0u) << "Return presses the first button";
  EXPECT_TRUE(editor.isKeyWindow());
}

TEST_F(ModalAlertTest, WithoutAWindowItIsAnApplicationModalPanelThatEscapeDismisses) {
  auto answer = ModalAlert::run(request(0));
  w.settle();
  ui::AlertWindow* alert = alertUp();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isApplicationModal());
  EXPECT_EQ(alert->sheetParent(), nullptr);
  w.key("escape");
  ASSERT_TRUE(answer.ready());
  EXPECT_EQ(answer.get(), ModalAlert::dismissed) << "no button has the cancel role";
  EXPECT_TRUE(w.window().isKeyWindow());
}

TEST_F(ModalAlertTest, ASheetWhoseWindowGoesIsDismissed) {
  auto answer = ModalAlert::run(request(w.window().windowNumber()));
  w.settle();
  ASSERT_NE(alertUp(), nullptr);
  w.window().orderOut();
  w.settle();
  ASSERT_TRUE(answer.ready());
  EXPECT_EQ(answer.get(), ModalAlert::dismissed);
}

}  // namespace
}  // namespace quillmere
