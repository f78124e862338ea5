// The program's modal alerts as a script meets them: the workspace restore's quit question, installed by
// the scene as the session's handler, stays up as an application-modal panel until the script answers it
// as a user does: `key return` (Don't Quit, the default), `key escape` (Don't Quit, the cancel button) or
// `alert answer`, a click on the named button, which prints the alert's line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/Task.h"
#include "tests/app/ScriptHostFixture.h"

namespace quillmere::simhost {
namespace {

class AlertCommandsTest : public ScriptHostFixture {
 protected:
  AlertCommandsTest() : ScriptHostFixture("quillmere-alerts") {}
  // Asks the running program's quit question, as a restore started by a link would; the answer lands in
  // `answer` once the user gives it.
  void ask(std::vector<std::string> apps) {
    answer.reset();
    const auto& handler = WorkspaceSession::shared().quitConfirmationHandler;
    ASSERT_TRUE(handler);
    WorkspaceQuitConfirmationRequest request;
    request.workspaceID = "workspace.place.W";
    request.workspaceName = "Desk";
    request.appNames = std::move(apps);
    request.source = TriggerSource::externalURL;
    platform::spawn(host.loop(), awaitAnswer(handler(request), &answer));
    host.loop().runUntilIdle();
  }
  static platform::Task<void> awaitAnswer(platform::Task<bool> question, std::optional<bool>* answer) {
    const bool quit = co_await std::move(question);
    *answer = quit;
  }
  std::optional<bool> answer;
};

TEST_F(AlertCommandsTest, TheQuitQuestionStaysUpUntilTheScriptAnswersItByKeyOrClick) {
  ASSERT_TRUE(run("display add 1440x900")) << err.str();
  host.startProgram();  // the launch follows the desktop's set-up
  take();
  const struct {
    const char* line;
    bool quits;
  } cases[] = {{"key return", false}, {"key escape", false}, {"alert answer \"Don\u2019t Quit\"", false},
               {"alert answer \"Quit 2 Apps\"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ask({"Mail", "Notes"});
    ASSERT_TRUE(run("wait 1")) << err.str();
    EXPECT_FALSE(answer) << "nobody answers for the user";
    ASSERT_TRUE(run(c.line)) << err.str();
    ASSERT_TRUE(run("wait 0.1")) << err.str();
    EXPECT_EQ(answer, c.quits);
  }
  take();
  ask({"Mail"});
  ASSERT_TRUE(run("alert answer \"Quit 1 App\"")) << err.str();
  EXPECT_EQ(take(),
            "alert: Quit Other Apps for \u201cDesk\u201d | Mail will be asked to quit / Apps with unsaved changes ask "
            "first / Quillmere doesn\u2019t reopen quit apps [Don\u2019t Quit] [Quit 1 App] -> Quit 1 App\n");
  ASSERT_TRUE(run("wait 0.1")) << err.str();
  EXPECT_EQ(answer, true);

  EXPECT_FALSE(run("alert answer \"Quit 1 App\"")) << "no alert is up";
  ask({"Mail"});
  EXPECT_FALSE(run("alert answer \"Quit Everything\"")) << "a button the alert does not have";
  EXPECT_FALSE(run("alert answer"));
  EXPECT_FALSE(run("alert answer \"A\" \"B\""));
  ASSERT_TRUE(run("key escape"));
}

}  // namespace
}  // namespace quillmere::simhost
