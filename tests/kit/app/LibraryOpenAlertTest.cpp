/*
 * Checks the alert that tells the user about a library that was damaged or couldn't be opened: its
 * texts, its buttons and what each answer does. Presenting it is a task that ends once the alert
 * is answered, so the tests spawn it on the virtual loop and run that until idle. Some tests pass
 * an environment that records the calls and answers by itself. The others leave the environment
 * out, so a real panel is drawn on the simulated desktop and answered with a click or a key.
 */
#include <gtest/gtest.h>

#include "kit/app/LibraryOpenAlert.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Input.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

class LibraryOpenAlertTest : public ::testing::Test, protected testing::ViewWindowsFixture {
 protected:

  // The simulated user answers with the button at `index`.
  LibraryOpenAlert::Environment scripted(std::size_t index) {
    // The closures record into the fixture's members, so the environment must not be used after
    // the fixture is gone.
    LibraryOpenAlert::Environment e;
    e.activateApplication = [this] { ++activations; };
    e.runAlert = [this, index](ModalAlert::Request request) {
      shown.push_back(request);
      platform::Promise<std::size_t> answer;
      // The answer is set before the future is returned, so the task never has to wait for a user.
      answer.set(std::size_t{index});
      return answer.future();
    };
    e.revealInFinder = [this](const fs::path& file) { revealed.push_back(file); };
    return e;
  }
  void run(platform::Task<void> task) {
    // The handle is kept to check that the task came to its end; a task still waiting when the
    // loop is idle fails the test here.
    auto handle = platform::spawn(loop, std::move(task));
    loop.runUntilIdle();
    EXPECT_TRUE(handle.done());
  }

  int activations{0};
  std::vector<ModalAlert::Request> shown;
  std::vector<fs::path> revealed;
};

TEST_F(LibraryOpenAlertTest, TheTextsOfEachIssue) {
  // The message names just the last part of this path, while `file` keeps the whole path for
  // showing it in the Finder.
  fs::path kept = "/data/library-damaged-2026-01-01T00-00-00.sqlite";
  LibraryOpenAlert::Content damaged(LibraryOpenIssue::replacedDamagedFile(kept));
  EXPECT_EQ(damaged.title, "Your configuration was damaged");
  EXPECT_EQ(damaged.message,
            "Quillmere started with an empty configuration\nThe damaged file is kept as "
            "\u201clibrary-damaged-2026-01-01T00-00-00.sqlite\u201d in the same folder\nShow in Finder opens it");
  EXPECT_EQ(damaged.file, kept);

  LibraryOpenAlert::Content unavailable(LibraryOpenIssue::unavailable(fs::path("/data/library.sqlite")));
  EXPECT_EQ(unavailable.title, "Your configuration couldn\u2019t be opened");
  EXPECT_EQ(unavailable.message,
            "Changes in this session won\u2019t be saved\nQuillmere tries to open the configuration file again when "
            "it reopens\nYour configuration file is unchanged");
  EXPECT_EQ(unavailable.file, fs::path("/data/library.sqlite"));
  // Without a location the content can still be made; it merely has no file to show.
  EXPECT_EQ(LibraryOpenAlert::Content(LibraryOpenIssue::unavailable(std::nullopt)).file, std::nullopt);
}

TEST_F(LibraryOpenAlertTest, ShowInFinderRevealsTheFileConcerned) {
  struct Case {
    const char* name;
    LibraryOpenIssue issue;
    // An index into `buttons`: 0 is OK and 1 is Show in Finder, so the order of the buttons
    // decides what an answer means.
    std::size_t answer;
    std::vector<std::string> buttons;
    std::vector<fs::path> revealed;
  };
  // Show in Finder is offered only when there is a file to show. The last case has no location, so
  // OK is its one button and 0 its one possible answer.
  const Case cases[] = {
      {"damaged, Show in Finder", LibraryOpenIssue::replacedDamagedFile("/d/kept.sqlite"), 1, {"OK", "Show in Finder"}, {"/d/kept.sqlite"}},
      {"damaged, OK", LibraryOpenIssue::replacedDamagedFile("/d/kept.sqlite"), 0, {"OK", "Show in Finder"}, {}},
      {"unavailable with a location", LibraryOpenIssue::unavailable(fs::path("/d/library.sqlite")), 1,
       {"OK", "Show in Finder"}, {"/d/library.sqlite"}},
      {"unavailable without a location", LibraryOpenIssue::unavailable(std::nullopt), 0, {"OK"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The three recorders belong to the fixture and would otherwise carry the calls of one case
    // into the next.
    shown.clear();
    revealed.clear();
    activations = 0;
    run(LibraryOpenAlert::present(c.issue, scripted(c.answer)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].buttons, c.buttons);
    EXPECT_EQ(revealed, c.revealed);
    EXPECT_EQ(activations, 1);
  }
}

// The alert panel the view layer draws: the program's key window once the alert shows.
platform::ui::Window* alertPanel() {
  // Null when no alert is up, so callers assert on the result before they use it.
  for (auto* window : platform::ui::Window::allWindows())
    if (window->isVisible() && window->level() == platform::ui::kModalPanelWindowLevel) return window;
  return nullptr;
}

TEST_F(LibraryOpenAlertTest, TheViewLayersAlertIsDrawnAndAnsweredByAClick) {
  // The folder's URL escapes what a URL may not hold as it is, such as the space in "Application Support".
  auto handle = platform::spawn(
      loop, LibraryOpenAlert::present(LibraryOpenIssue::unavailable(fs::path("/d/Application Support/Q\u00E9/library.sqlite"))));
  loop.runUntilIdle();
  // The panel is up but not answered, so the task must still be waiting.
  EXPECT_FALSE(handle.done());
  platform::ui::Window* panel = alertPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isKeyWindow());
  // The tree is kept in a variable because `reveal` below points to an element within it.
  const platform::ui::AXElement tree = platform::ui::accessibilityTree(*panel);
  ASSERT_NE(tree.findByLabel("Your configuration couldn\u2019t be opened"), nullptr) << tree.dump();
  const platform::ui::AXElement* reveal = tree.findByLabel("Show in Finder");
  ASSERT_NE(reveal, nullptr) << tree.dump();
  // A button without a width has not been laid out, and a click at its middle would prove nothing.
  ASSERT_GT(reveal->frame.width(), 0);
  const platform::Point at{reveal->frame.midX(), reveal->frame.midY()};
  // The click takes both events, down and up, at the same point of the button.
  panel->sendMouse({platform::ui::MouseEvent::Type::down, platform::ui::MouseButton::left, at, 1, 0});
  panel->sendMouse({platform::ui::MouseEvent::Type::up, platform::ui::MouseButton::left, at, 1, 0});
  loop.runUntilIdle();
  EXPECT_TRUE(handle.done());
  // The folder is opened, not the file: the name is cut off and the slash stays. The space becomes
  // %20, and the accented letter, two bytes in UTF-8, becomes %C3%A9.
  EXPECT_EQ(desktop.openedURLs(), (std::vector<std::string>{"file:///d/Application%20Support/Q%C3%A9/"}));
  EXPECT_TRUE(platform::ui::Window::allWindows().empty());
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

TEST_F(LibraryOpenAlertTest, EscapeAnswersOK) {
  auto handle = platform::spawn(loop, LibraryOpenAlert::present(LibraryOpenIssue::replacedDamagedFile("/d/kept.sqlite")));
  loop.runUntilIdle();
  platform::ui::Window* panel = alertPanel();
  ASSERT_NE(panel, nullptr);
  // Escape must count as OK. This issue has a file that could be shown, so the empty list of
  // opened URLs proves that the other button was not chosen.
  panel->sendKey(platform::ui::KeyEvent::named("escape"));
  loop.runUntilIdle();
  EXPECT_TRUE(handle.done());
  EXPECT_TRUE(desktop.openedURLs().empty());
}

}  // namespace
}  // namespace quillmere
