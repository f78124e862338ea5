// Inline toasts on the simulated desktop: a message put in a pane's binding shows once in the shared toast
// window on the screen of the pane's window and the binding reads none afterwards; the kinds map to the
// runtime toast kinds; one line stays 2 s, two lines 2.5 s; the library-write failure toast shows every
// failure and nothing for a success.
#include <gtest/gtest.h>

#include "kit/overlays/InlineToast.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "tests/kit/overlays/OverlaysFixture.h"
#include "core/services/Logger.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Kind = RuntimeToastContent::Kind;

// Wraps a plain pane in inlineToast or libraryWriteFailureToast, feeds it messages, and reads the
// outcome back from the one shared RuntimeToastPresenter. A test sets the binding or performs a
// write, runs the loop until idle so the pane can react, then checks the toast window, its content
// and the emptied message. Time moves only through the virtual loop, so stays are measured
// exactly. The presenter and the feedback object outlive a test, so the fixture drops the toast
// window and the destructor here clears the feedback message.
class InlineToastTest : public OverlaysTest {
 protected:
  // The second display starts where the main one ends, at x = 1440, so the x coordinate alone
  // tells which screen a toast is on.
  InlineToastTest() { second = desktop.addDisplay(platform::Size{1280, 800}, platform::Point{1440, 0}); }
  ~InlineToastTest() override {
    // The pane goes before the shared message is cleared, so no content of this test is left to
    // react to the change.
    pane.reset();
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
  }

  // A pane in a window of its own, at `origin` (AppKit coordinates).
  void openPane(platform::Point origin, ui::View content) {
    // The window is 300 wide: origin x = 1600 spans 1600 to 1900, wholly on the second display,
    // and x = 100 spans 100 to 400, wholly on the main one.
    pane = std::make_unique<ui::Window>(platform::Rect{origin.x, origin.y, 300, 200}, ui::kTitled);
    pane->setContentRootView(std::move(content));
    pane->makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  RuntimeToastPresenter& presenter() { return RuntimeToastPresenter::shared(); }
  bool shown() { return presenter().window() && presenter().window()->isVisible(); }
  // None means either that no toast window exists yet or that it presents nothing, so a test
  // asserts that something is shown before it dereferences the result.
  std::optional<RuntimeToastContent> content() {
    return presenter().window() ? presenter().window()->presentedContent() : std::nullopt;
  }
  // Reads the frame from the simulated desktop by window number, so it is where the window really
  // landed. It needs an existing toast window.
  platform::Rect toastFrame() { return desktop.ownWindow(presenter().window()->window().windowNumber())->frame; }

  std::uint32_t second{0};
  // Declared before the pane, so it is destroyed after the window whose content holds a binding to
  // it.
  ui::State<std::optional<InlineToastMessage>> message{std::nullopt};
  std::unique_ptr<ui::Window> pane;
};

TEST_F(InlineToastTest, AMessageShowsOnceOnTheScreenOfThePanesWindowAndIsConsumed) {
  openPane(platform::Point{1600, 300}, inlineToast(ui::Text("pane"), message.binding()));
  EXPECT_FALSE(shown());
  const InlineToastMessage exported(InlineToastMessage::Kind::success, "Library exported");
  message.set(exported);
  loop.runUntilIdle();
  ASSERT_TRUE(shown());
  EXPECT_FALSE(message.peek()) << "consumed at once";
  EXPECT_EQ(content()->kind, Kind::done);
  EXPECT_EQ(content()->primaryMessage, "Library exported");
  EXPECT_GE(toastFrame().minX(), 1440) << "on the second display";
  // The fixture empties the announcements before each test, so the last one can only come from
  // this toast.
  EXPECT_EQ(ui::accessibilityAnnouncements().back(), "Library exported");

  // One line: gone after 2 s.
  advance(1.9);
  // At 1.9 s the toast is still presented; the next step ends at 2.4 s, past the 2 s stay.
  EXPECT_TRUE(presenter().window()->presentationID());
  advance(0.5);
  EXPECT_FALSE(presenter().window()->presentationID());

  // The very same message again shows again: the binding went through none.
  message.set(exported);
  loop.runUntilIdle();
  EXPECT_TRUE(presenter().window()->presentationID());
  EXPECT_FALSE(message.peek());
}

TEST_F(InlineToastTest, KindsAndTheSecondLineDecideTheToast) {
  openPane(platform::Point{100, 300}, inlineToast(ui::Text("pane"), message.binding()));
  struct Case {
    InlineToastMessage::Kind kind;
    Kind shownAs;
    std::optional<std::string> subtitle;
    double staysFor;
  };
  const Case cases[] = {
      {InlineToastMessage::Kind::success, Kind::done, std::nullopt, 2},
      {InlineToastMessage::Kind::warning, Kind::partial, std::string("Some were skipped"), 2.5},
      {InlineToastMessage::Kind::failure, Kind::failed, std::nullopt, 2},
      {InlineToastMessage::Kind::info, Kind::info, std::string("Second line"), 2.5},
  };
  for (const auto& c : cases) {
    message.set(InlineToastMessage(c.kind, "Title", c.subtitle));
    loop.runUntilIdle();
    ASSERT_TRUE(content());
    EXPECT_EQ(content()->kind, c.shownAs);
    EXPECT_EQ(content()->secondaryMessage, c.subtitle);
    EXPECT_LT(toastFrame().maxX(), 1440) << "on the main display";
    // Brackets the end of the stay within 0.2 s: a 2.5 s toast must be there at 2.4 s and gone at
    // 2.6 s.
    advance(c.staysFor - 0.1);
    EXPECT_TRUE(presenter().window()->presentationID()) << c.staysFor;
    advance(0.2);
    EXPECT_FALSE(presenter().window()->presentationID()) << c.staysFor;
    advance(1);
  }
}

TEST_F(InlineToastTest, APaneFirstShownWithAMessageShowsItAtOnce) {
  // Set before any pane exists, so the binding never changes while the pane is up: the toast has
  // to look at the initial value too.
  message.set(InlineToastMessage(InlineToastMessage::Kind::info, "Waiting"));
  openPane(platform::Point{100, 300}, inlineToast(ui::Text("pane"), message.binding()));
  EXPECT_TRUE(shown());
  EXPECT_FALSE(message.peek());
}

TEST_F(InlineToastTest, EveryFailedWriteShowsTheSharedToastAndSuccessNothing) {
  LibraryWriteFeedback& feedback = LibraryWriteFeedback::shared();
  feedback.setMessage(std::nullopt);
  openPane(platform::Point{100, 300}, libraryWriteFailureToast(ui::Text("pane"), feedback));
  bool reverted = false;
  // The write returns without throwing, so neither the revert nor a toast may follow.
  LibraryWrite::perform("palette reorder failed", feedback, [&] { reverted = true; }, [] {});
  loop.runUntilIdle();
  EXPECT_FALSE(shown());
  EXPECT_FALSE(reverted);

  Logger::Options options;
  options.debuggerAttached = true;
  options.echoToStandardOutput = false;
  Logger logger(std::move(options));
  // Makes this logger the shared one until the test ends. It is declared after the logger, so the
  // redirection is undone before the logger is destroyed.
  Logger::ScopedShared captured(logger);
  int generation = 0;
  for (int i = 0; i < 2; ++i) {
    // The exception does not leave perform: it runs the revert, and the text of the exception ends
    // up in the log line.
    LibraryWrite::perform("palette reorder failed", feedback, [&] { reverted = true; }, [] { throw std::runtime_error("disk full"); });
    loop.runUntilIdle();
    ASSERT_TRUE(shown());
    EXPECT_EQ(content()->kind, Kind::failed);
    EXPECT_TRUE(content()->secondaryMessage) << "the retry line";
    EXPECT_FALSE(feedback.message());
    // No time is advanced between the passes, so the first toast is still up when the second
    // failure arrives and visibility alone would prove nothing. The generation has to rise.
    EXPECT_GT(presenter().window()->presentationGeneration(), generation) << "the second replaces the first";
    generation = presenter().window()->presentationGeneration();
  }
  EXPECT_TRUE(reverted);
  int lines = 0;
  for (const auto& entry : logger.history()) {
    // rfind with position 0 matches only at the start, so this skips entries that do not begin
    // with the operation's text.
    if (entry.message.rfind("palette reorder failed", 0) != 0) continue;
    ++lines;
    EXPECT_EQ(entry.message, "palette reorder failed: disk full");
    EXPECT_EQ(entry.file, "LibraryWrite");
    EXPECT_EQ(entry.function, "perform(_:feedback:revert:write:)");
    EXPECT_EQ(entry.level, LogLevel::error);
  }
  EXPECT_EQ(lines, 2);
}

}  // namespace
}  // namespace quillmere
