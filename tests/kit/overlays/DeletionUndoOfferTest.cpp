// The deletion undo offer through the real toast presenter and a window's undo stack: one restore
// whichever way back is taken first, the other way retired, a toast that timed out leaving Edit ▸ Undo,
// failed restores reported once, and the toast titles.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/services/Logger.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "tests/support/ViewHarness.h"
#include "tests/kit/overlays/OverlaysFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

class DeletionUndoOfferTest : public OverlaysTest {
 protected:
  DeletionUndoOfferTest() {
    offer.undoManager = [this] { return manager; };
    feedback.setMessage(std::nullopt);
  }
  RuntimeToastPresenter& presenter() { return RuntimeToastPresenter::shared(); }
  bool toastUp() { return presenter().window() && presenter().window()->presentationID().has_value(); }
  void pressToastUndo() {
    ui::ViewHarness h(presenter().window()->hostingView()->host(), &loop);
    auto button = h.find("runtimeToast.undo.button");
    ASSERT_TRUE(button);
    h.click(button);
  }
  std::shared_ptr<DeletionRestore> offerCounting(bool succeeds = true) {
    return offer.offer(
        7, DeletionUndoOffer::deletedTitle("Left Column"), "Left Column", std::nullopt, feedback,
        std::function<bool(const int&)>([this, succeeds](const int& captured) {
          restored.push_back(captured);
          return succeeds;
        }));
  }

  DeletionUndoOffer offer;
  std::shared_ptr<ui::UndoManager> manager{std::make_shared<ui::UndoManager>()};
  LibraryWriteFeedback feedback;
  std::vector<int> restored;
};

TEST_F(DeletionUndoOfferTest, TheToastThenEditUndoRestoresOnce) {
  offerCounting();
  ASSERT_TRUE(toastUp());
  ASSERT_TRUE(manager->canUndo());
  pressToastUndo();
  EXPECT_EQ(restored, std::vector<int>{7});
  // The toast's restore took the undo entry with it.
  EXPECT_FALSE(manager->canUndo());
  manager->undo();
  EXPECT_EQ(restored.size(), 1u);
  EXPECT_FALSE(feedback.message());
}

TEST_F(DeletionUndoOfferTest, EditUndoWhileTheToastIsUpRestoresAndWithdrawsTheToast) {
  offerCounting();
  ASSERT_TRUE(toastUp());
  manager->undo();
  EXPECT_EQ(restored, std::vector<int>{7});
  EXPECT_FALSE(toastUp());
  advance(10);
  EXPECT_EQ(restored.size(), 1u);
}

TEST_F(DeletionUndoOfferTest, AfterTheToastTimedOutEditUndoStillRestores) {
  std::weak_ptr<DeletionRestore> weak = offerCounting();
  advance(6);
  ASSERT_FALSE(toastUp());
  // Dropped by the caller and gone from the screen, the restore lives on in the undo stack.
  ASSERT_FALSE(weak.expired());
  manager->undo();
  EXPECT_EQ(restored, std::vector<int>{7});
}

TEST_F(DeletionUndoOfferTest, EachWayBackAloneWhenTheOtherIsMissing) {
  // No undo manager: the toast alone.
  offer.undoManager = [] { return std::shared_ptr<ui::UndoManager>(); };
  offerCounting();
  pressToastUndo();
  EXPECT_EQ(restored.size(), 1u);

  // No toast (the presenter declined): the undo entry alone, withdrawing nothing.
  offer.undoManager = [this] { return manager; };
  int withdrawn = 0;
  offer.show = [](const std::string&, const std::optional<platform::Screen>&, std::function<void()>) {
    return std::optional<UUID>();
  };
  offer.withdraw = [&](const UUID&) { ++withdrawn; };
  offerCounting();
  manager->undo();
  EXPECT_EQ(restored.size(), 2u);
  EXPECT_EQ(withdrawn, 0);
}

TEST_F(DeletionUndoOfferTest, ADirectRunIsTheOnlyOne) {
  auto restore = offerCounting();
  restore->run();
  restore->run();
  EXPECT_EQ(restored.size(), 1u);
  EXPECT_FALSE(restore->action);
  EXPECT_FALSE(manager->canUndo());
  EXPECT_FALSE(toastUp());
}

TEST_F(DeletionUndoOfferTest, AFailedRestoreShowsOneFailureToast) {
  offerCounting(false);
  manager->undo();
  ASSERT_TRUE(feedback.message());
  EXPECT_EQ(feedback.message()->kind, InlineToastMessage::Kind::failure);
  EXPECT_EQ(feedback.message()->title, "Couldn\u2019t restore \u201cLeft Column\u201d");
  EXPECT_FALSE(feedback.message()->subtitle);
  // Both ways are spent: no retry from either.
  EXPECT_FALSE(toastUp());
  EXPECT_FALSE(manager->canUndo());
}

TEST_F(DeletionUndoOfferTest, ALibraryRestoreThatThrowsLogsOneErrorAndOneToast) {
  Logger::Options options;
  options.clock = &loop;
  options.debuggerAttached = true;  // the history keeps every level
  options.echoToStandardOutput = false;
  Logger logger(std::move(options));
  Logger::ScopedShared shared(logger);
  int attempts = 0;
  offer.offer(LibraryDeletion(), DeletionUndoOffer::deletedTitle("Left Column"), "Left Column", std::nullopt, feedback,
              [&](const LibraryDeletion&) {
                ++attempts;
                throw std::runtime_error("disk I/O error");
              });
  pressToastUndo();
  manager->undo();
  EXPECT_EQ(attempts, 1);
  ASSERT_TRUE(feedback.message());
  EXPECT_EQ(feedback.message()->title, "Couldn\u2019t restore \u201cLeft Column\u201d");
  std::vector<std::string> errors;
  for (const auto& e : logger.history())
    if (e.level == LogLevel::error) errors.push_back(e.message);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Restore of \u201cLeft Column\u201d failed: disk I/O error");

  // A restore that succeeds logs the toast line, whichever way ran it.
  offer.offer(LibraryDeletion(), "Deleted", "Right", std::nullopt, feedback, [](const LibraryDeletion&) {});
  manager->undo();
  bool infoLine = false;
  for (const auto& e : logger.history())
    infoLine = infoLine || e.message == "[Undo] Restored \u201cRight\u201d from the undo toast";
  EXPECT_TRUE(infoLine);
}

// Without a lookup of its own, the offer registers with the main window, also while a panel or a sheet
// window over it is key; with no main window, with the key window.
TEST_F(DeletionUndoOfferTest, TheDefaultLookupTakesTheMainWindowThenTheKeyWindow) {
  DeletionUndoOffer standard;
  auto offerOnce = [&] {
    standard.offer(1, DeletionUndoOffer::deletedTitle("Left Column"), "Left Column", std::nullopt, feedback,
                   std::function<bool(const int&)>([](const int&) { return true; }));
  };
  ui::Window main(platform::Rect{100, 100, 400, 300}, ui::kTitled | ui::kClosable);
  main.makeKeyAndOrderFront();
  ui::Window panel(platform::Rect{150, 150, 200, 100}, ui::kTitled | ui::kUtilityWindow, true);
  panel.makeKeyAndOrderFront();
  ASSERT_TRUE(panel.isKeyWindow());
  offerOnce();
  EXPECT_TRUE(main.undoManager().canUndo()) << "the main window's stack, though a panel is key";
  EXPECT_FALSE(panel.undoManager().canUndo());

  ui::Window sheet(platform::Rect{120, 120, 300, 200}, ui::kTitled);
  sheet.setSheet(true);
  sheet.makeKeyAndOrderFront();
  main.undoManager().removeAllActions();
  offerOnce();
  EXPECT_TRUE(main.undoManager().canUndo()) << "a sheet window is never main";
  EXPECT_FALSE(sheet.undoManager().canUndo());

  main.orderOut();
  sheet.orderOut();
  panel.makeKeyAndOrderFront();
  offerOnce();
  EXPECT_TRUE(panel.undoManager().canUndo()) << "no main window: the key window's";
}

TEST_F(DeletionUndoOfferTest, TitlesFillTheirArguments) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {DeletionUndoOffer::deletedTitle("Left Column"), "Deleted \u201cLeft Column\u201d"},
      {DeletionUndoOffer::removedTitle("Notes"), "Removed \u201cNotes\u201d"},
      {DeletionUndoOffer::desktopWindowsRemovedMessage(3, 2), "Removed 3 windows on Desktop 2"},
      {DeletionUndoOffer::gestureLevelRemovedMessage("Level 3"), "Removed Level 3"},
      {DeletionRestore::restoreFailedMessage("Cycle"), "Couldn\u2019t restore \u201cCycle\u201d"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace quillmere
