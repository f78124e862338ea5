/*
 * Checks the wording of the quit alert and which button counts as consent. One test reads the
 * alert built from a request; the other runs the confirmation coroutine on a virtual main loop,
 * with an alert runner that records each alert and answers at once with a chosen button index.
 */
#include "kit/workspaces-ui/WorkspaceQuitConfirmation.h"

#include <gtest/gtest.h>

#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere {
namespace {

class QuitConfirmationTest : public ::testing::Test {
 protected:
  // The runner outlives the fixture and its lambda captures `this`, so it is cleared before the
  // members it uses go away.
  ~QuitConfirmationTest() override { ModalAlert::runner() = nullptr; }

  // The user answers the alert with the button at `index`.
  bool ask(WorkspaceQuitConfirmationRequest request, std::size_t index) {
    ModalAlert::runner() = [this, index](ModalAlert::Request alert) {
      shown.push_back(alert);
      platform::Promise<std::size_t> answer;
      answer.set(index);
      return answer.future();
    };
    platform::Promise<bool> result;
    platform::spawn(loop, confirmQuit(std::move(request)), result);
    // The spawned task has to finish here, because its answer is read next.
    loop.runUntilIdle();
    return result.future().get();
  }

  platform::VirtualMainLoop loop;
  std::vector<ModalAlert::Request> shown;
};

TEST_F(QuitConfirmationTest, TheAlertNamesTheWorkspaceAndTheApps) {
  WorkspaceQuitConfirmationRequest request{"workspace.place.W", "Desk", {"Mail", "Notes"}, TriggerSource::externalURL};
  const ModalAlert::Request alert = WorkspaceQuitConfirmation::alert(request);
  EXPECT_EQ(alert.messageText, "Quit Other Apps for \u201cDesk\u201d");
  EXPECT_EQ(alert.informativeText,
            "Mail, Notes will be asked to quit\nApps with unsaved changes ask first\nQuillix doesn\u2019t reopen quit apps");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Don\u2019t Quit", "Quit 2 Apps"}));
  // Button indexes start at 0, so 1 is the quit button, whose title counts `appNames`.
  EXPECT_EQ(alert.destructiveButton, 1u);
  EXPECT_EQ(alert.style, ModalAlert::Style::warning);
  request.appNames = {"Mail"};
  EXPECT_EQ(WorkspaceQuitConfirmation::alert(request).buttons[1], "Quit 1 App");
}

TEST_F(QuitConfirmationTest, OnlyTheQuitButtonSaysYes) {
  WorkspaceQuitConfirmationRequest request{"W", "Desk", {"Mail"}, TriggerSource::displayTopologyChange};
  EXPECT_TRUE(ask(request, 1));
  EXPECT_FALSE(ask(request, 0)) << "the default button, Return and Escape keep the apps";
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace quillmere
