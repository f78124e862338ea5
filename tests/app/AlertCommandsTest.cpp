// The program's modal alerts as the simulated user meets them: the workspace restore's quit question,
// installed by the scene as the session's handler, prints its line and is answered with the default
// button, or once with the button `alert answer` named.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "tests/app/ScriptHostFixture.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "tests/support/RunTask.h"

namespace quillmere::simhost {
namespace {

class AlertCommandsTest : public ScriptHostFixture {
 protected:
  AlertCommandsTest() : ScriptHostFixture("quillmere-alerts") {}
  // Asks the running program's quit question, as a restore started by a link would.
  std::optional<bool> ask(std::vector<std::string> apps) {
    const auto& handler = WorkspaceSession::shared().quitConfirmationHandler;
    if (!handler) return std::nullopt;
    WorkspaceQuitConfirmationRequest request;
    request.workspaceID = "workspace.place.W";
    request.workspaceName = "Desk";
    request.appNames = std::move(apps);
    request.source = TriggerSource::externalURL;
    return quillmere::testing::runTask(host.loop(), handler(request));
  }
};

TEST_F(AlertCommandsTest, TheQuitQuestionIsAnsweredByDefaultOrByTheNamedButtonOnce) {
  ASSERT_TRUE(run("display add 1440x900")) << err.str();
  host.startProgram();  // the launch follows the desktop's set-up
  take();
  EXPECT_EQ(ask({"Mail", "Notes"}), false);
  EXPECT_EQ(take(),
            "alert: Quit Other Apps for \u201cDesk\u201d | Mail, Notes will be asked to quit / Apps with unsaved changes ask "
            "first / Quillmere doesn\u2019t reopen quit apps [Don\u2019t Quit] [Quit 2 Apps] -> Don\u2019t Quit\n");

  ASSERT_TRUE(run("alert answer \"Quit 1 App\"")) << err.str();
  EXPECT_EQ(ask({"Mail"}), true);
  EXPECT_NE(take().find("[Don\u2019t Quit] [Quit 1 App] -> Quit 1 App\n"), std::string::npos);
  EXPECT_EQ(ask({"Mail"}), false) << "the named answer is used once";
  take();

  // A button the alert does not have leaves the default answer.
  ASSERT_TRUE(run("alert answer \"Quit Everything\""));
  EXPECT_EQ(ask({"Mail"}), false);
  EXPECT_NE(take().find("-> Don\u2019t Quit\n"), std::string::npos);

  EXPECT_FALSE(run("alert answer"));
  EXPECT_FALSE(run("alert answer \"A\" \"B\""));
}

}  // namespace
}  // namespace quillmere::simhost
