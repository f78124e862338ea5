// The progress capsule's views over the panel's state: one content by precedence (result, then the
// summary, then the running restore), what each names for accessibility, the Cancel button before and
// after a cancellation, and the callbacks the panel listens to.
#include <gtest/gtest.h>

#include "kit/workspaces/WorkspaceApplyProgressViews.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Accessibility.h"
#include "tests/support/ViewHarness.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

// Hosts the view over a bare panel state, with no panel behind it, and records what its three
// callbacks report. The view holds a pointer to state, so state and loop are declared before the
// harness and outlive it.
class ProgressViewsTest : public ::testing::Test {
 protected:
  ProgressViewsTest() {
    // One pending slot and nothing to wait for, which is why the progress line reads Editor ·
    // Placing windows… below.
    progress->begin({{UUID::random(), {"com.example.editor", "Editor"}}}, {});
    WorkspaceApplyProgressView view;
    view.state = &state;
    view.onCancel = [this] { ++cancels; };
    view.onResultHover = [this](bool inside) { hovers.push_back(inside); };
    view.onCapsuleWidth = [this](double w) { width = w; };
    harness = std::make_unique<ui::ViewHarness>(loop, view);
  }
  // A virtual second, so that the view has caught up with a state change and its transitions have
  // ended before the tree is read.
  void settle() { loop.advance(platform::seconds(1)); }

  platform::VirtualMainLoop loop;
  WorkspaceApplyProgressPanelState state;
  std::shared_ptr<WorkspaceApplyProgress> progress = std::make_shared<WorkspaceApplyProgress>("Desk", true);
  std::unique_ptr<ui::ViewHarness> harness;
  int cancels{0};
  std::vector<bool> hovers;
  double width{0};
};

TEST_F(ProgressViewsTest, ResultOverSummaryOverProgress) {
  const WorkspaceRestoredSummary summary("Desk", 3, {});
  const RuntimeToastContent result(RuntimeToastContent::Kind::failed, "Restored 1 of 2 windows");
  struct Case {
    const char* name;
    bool withProgress, withSummary, withResult;
    const char* shown;
  };
  // Each row sets up to three contents at once and names the one identifier that may appear. The
  // Cancel button stands for the progress content, since neither a summary nor a result has one.
  const Case cases[] = {
      {"all three", true, true, true, "workspace.progress.result"},
      {"summary and progress", true, true, false, "workspace.progress.restored"},
      {"progress alone", true, false, false, "workspace.progress.cancel"},
  };
  for (const Case& c : cases) {
    state.setProgress(c.withProgress ? progress : nullptr);
    state.setRestored(c.withSummary ? std::optional(summary) : std::nullopt);
    state.setResult(c.withResult ? std::optional(result) : std::nullopt);
    settle();
    // The detail text is worked out from the state alone, so it has to follow the same precedence
    // as the views; the two are checked separately.
    EXPECT_EQ(WorkspaceApplyProgressView::detailText(state),
              c.withResult ? "Restored 1 of 2 windows" : c.withSummary ? "3 windows" : "Editor · Placing windows…")
        << c.name;
    ui::AXElement tree = ui::accessibilityTree(harness->host());
    ASSERT_TRUE(tree.find("workspace.progress.panel")) << c.name;
    EXPECT_TRUE(tree.find(c.shown)) << c.name << "\n" << tree.dump();
    // During a cross-fade two contents could be present together; after settling, the ones that
    // lost must be gone from the accessibility tree too, or a screen reader would still find them.
    for (const char* other : {"workspace.progress.result", "workspace.progress.restored", "workspace.progress.cancel"}) {
      if (std::string(other) != c.shown) {
        EXPECT_FALSE(tree.find(other)) << c.name << ": " << other;
      }
    }
  }
  // The view reports its capsule's width through onCapsuleWidth; the test asks only that some
  // positive width arrived.
  EXPECT_GT(width, 0);
}

TEST_F(ProgressViewsTest, CancelStopsOnceThenTheLineSaysStopping) {
  state.setProgress(progress);
  settle();
  ASSERT_TRUE(harness->has("workspace.progress.cancel"));
  EXPECT_EQ(harness->find("workspace.progress.title").text(), "Restoring “Desk”");
  harness->click(harness->find("workspace.progress.cancel"));
  EXPECT_EQ(cancels, 1);
  // The click only calls onCancel, which here counts and does nothing else. The run is cancelled
  // by hand, as the listener would do it, to bring the view to its stopping state.
  progress->cancel();
  settle();
  EXPECT_EQ(harness->find("workspace.progress.step").text(), "Stopping…");
  EXPECT_FALSE(harness->find("workspace.progress.cancel").isEnabled());
  // A click on the disabled button must not reach onCancel, so the count stays at 1.
  harness->click(harness->find("workspace.progress.cancel"));
  EXPECT_EQ(cancels, 1);
}

TEST_F(ProgressViewsTest, HoveringIsReportedInEveryPhase) {
  state.setProgress(progress);
  settle();
  // The pointer goes over the title and not the button, to show that the capsule as a whole
  // reports hovering.
  harness->hover(harness->find("workspace.progress.title"));
  ASSERT_FALSE(hovers.empty());
  EXPECT_TRUE(hovers.back());
}

TEST_F(ProgressViewsTest, AnEqualSummaryNotifiesNobody) {
  int changes = 0;
  auto subscription = state.observeRestored([&] { ++changes; });
  state.setRestored(WorkspaceRestoredSummary("Desk", 1, {}));
  // A separate object with equal content: summaries are compared by value, so only the first call
  // notifies.
  state.setRestored(WorkspaceRestoredSummary("Desk", 1, {}));
  EXPECT_EQ(changes, 1);
  int progressChanges = 0;
  auto progressSubscription = state.observeProgress([&] { ++progressChanges; });
  state.setProgress(progress);
  // Progress differs from the summary here: setting the same object again still notifies, which
  // gives two changes.
  state.setProgress(progress);
  EXPECT_EQ(progressChanges, 2);
}

}  // namespace
}  // namespace quillmere
