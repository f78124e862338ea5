// The toast view: the capsule's icon, lines and chevron by content, its size in the window with the
// shadow margin, a long text at the maximum width, and the workspace result capsule's accessibility.
#include <gtest/gtest.h>

#include "kit/overlays/RuntimeToastView.h"
#include "tests/support/ViewHarness.h"
#include "tests/kit/overlays/OverlaysFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Kind = RuntimeToastContent::Kind;

// Views are mounted in a harness on the fixture's loop, so a test can read the laid-out size, find
// elements by text or identifier and click them without a toast window.
class ToastViewTest : public OverlaysTest {
 protected:
  std::unique_ptr<ui::ViewHarness> mount(ui::View v) { return std::make_unique<ui::ViewHarness>(loop, v); }
};

TEST_F(ToastViewTest, TheCapsuleIsFiftyTwoHighInsideTheShadowMargin) {
  auto h = mount(RuntimeToastView{RuntimeToastContent(Kind::done, "Saved"), 236, UUID::random(), std::nullopt});
  // The 236 passed in is the capsule's least width. A short text leaves it there, and 48 is the
  // 24-point shadow margin taken on both sides: 284 by 100 in all.
  EXPECT_EQ(h->size(), (platform::Size{236 + 48, 52 + 48}));
  EXPECT_TRUE(h->findText("Saved"));
  // A text this long would need more than the cap, so the capsule stops at 440 and the view at
  // 488.
  auto wide = mount(RuntimeToastView{RuntimeToastContent(Kind::done, std::string(120, 'M')), 236, UUID::random(), std::nullopt});
  EXPECT_EQ(wide->size().width, 440 + 48);
  // A larger least width wins over a text that needs less: "x" would fit in 236, yet 300 gives
  // 348.
  auto session = mount(RuntimeToastView{RuntimeToastContent(Kind::done, "x"), 300, UUID::random(), std::nullopt});
  EXPECT_EQ(session->size().width, 300 + 48);
}

TEST_F(ToastViewTest, KindsTintTheirIconsAndAHintAddsTheChevron) {
  const AppearanceSettings a = AppearanceSettings::standard();
  EXPECT_EQ(RuntimeToastCapsuleContent::iconKind(Kind::partial), InlineToastMessage::Kind::warning);
  EXPECT_EQ(RuntimeToastCapsuleContent::iconKind(Kind::done), InlineToastMessage::Kind::success);
  EXPECT_EQ(RuntimeToastCapsuleContent::iconKind(Kind::failed), InlineToastMessage::Kind::failure);
  EXPECT_EQ(RuntimeToastCapsuleContent::iconKind(Kind::info), InlineToastMessage::Kind::info);
  EXPECT_EQ(RuntimeToastCapsuleContent::tint(Kind::partial, a), a.toast.partialTint.color());
  EXPECT_EQ(RuntimeToastCapsuleContent::tint(Kind::info, a), ui::Color::accent());

  // The two empty arguments are the second line and the open target; the hint comes last.
  RuntimeToastContent hinted(Kind::failed, "One", std::nullopt, std::nullopt, std::string("Open Settings"));
  // The capsule content on its own carries no shadow margin, so its size is the bare 236 by 52.
  auto withHint = mount(RuntimeToastCapsuleContent{hinted, 236});
  EXPECT_EQ(withHint->size(), (platform::Size{236, 52}));
  EXPECT_NE(withHint->dumpTree().find("chevron.right"), std::string::npos) << withHint->dumpTree();
  RuntimeToastContent targeted = RuntimeToastContent::accessibilityOff();
  // Only the hint is removed here and the open target stays, so a target alone must not draw the
  // chevron.
  targeted.actionHint.reset();
  auto noHint = mount(RuntimeToastCapsuleContent{targeted, 236});
  EXPECT_EQ(noHint->dumpTree().find("chevron.right"), std::string::npos);
}

TEST_F(ToastViewTest, TheUndoPresentationShowsTheTitleAndTheButtonOnly) {
  auto countdown = RuntimeUndoCountdown::make(5, [] {});
  // Passing an Undo switches the view to its undo presentation. The content still carries a second
  // line, which must be left out, and the height stays that of an ordinary toast.
  auto h = mount(RuntimeToastView{RuntimeToastContent(Kind::info, "Deleted", "not shown"), 236, UUID::random(),
                                  RuntimeToastView::Undo{countdown, [] {}}});
  EXPECT_TRUE(h->find("runtimeToast.undo"));
  EXPECT_TRUE(h->findText("Deleted"));
  EXPECT_FALSE(h->findText("not shown"));
  EXPECT_TRUE(h->find("runtimeToast.undo.button"));
  EXPECT_EQ(h->size().height, 52 + 48);
}

TEST_F(ToastViewTest, WorkspaceResultIsOneButtonOnlyWithATarget) {
  int activated = 0;
  RuntimeToastContent content(Kind::partial, "Restored 2 of 3 windows", "Notes can\u2019t be moved",
                              RuntimeToastContent::OpenTarget::workspace("workspace.place.x"), std::nullopt);
  auto h = mount(WorkspaceApplyResultContent{content, [&] { ++activated; }});
  ASSERT_TRUE(h->find("runtime-toast.action"));
  h->click(h->find("runtime-toast.action"));
  EXPECT_EQ(activated, 1);
  EXPECT_TRUE(h->find("workspace.progress.result"));
  // The activation callback is still passed below; it is the missing target that takes the button
  // away.
  content.openTarget.reset();
  auto plain = mount(WorkspaceApplyResultContent{content, [&] { ++activated; }});
  EXPECT_FALSE(plain->find("runtime-toast.action"));
}

}  // namespace
}  // namespace quillmere
