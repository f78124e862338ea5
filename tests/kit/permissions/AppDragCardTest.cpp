/*
 * Exercises the app bundle's drag from three sides: what the payload puts on the pasteboard, how a
 * bundle's display name is found, and how the source view turns mouse events into a dragging
 * session. The fixture puts the view in a window. Two tests then drive it through the simulated
 * event stream, while another sends mouse events straight to the window. Each report from
 * onDragActiveChanged is appended to `changes`, so a duplicate start or end shows up as an extra
 * entry.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kit/permissions/AppDragCard.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/Window.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::Point;

TEST(AppBundleDragPayload, OffersTheBundleInFiveTypesInOrder) {
  AppBundleDragPayload payload("/Applications/Quillmere.app");
  EXPECT_EQ(payload.writableTypes(),
            (std::vector<std::string>{"public.file-url", "public.url", "NSFilenamesPboardType",
                                      "com.apple.pasteboard.promised-file-url", "public.utf8-plain-text"}));
  const std::string url = "file:///Applications/Quillmere.app";
  EXPECT_EQ(payload.propertyList("public.file-url"), ui::PasteboardValue(url));
  EXPECT_EQ(payload.propertyList("public.url"), ui::PasteboardValue(url));
  EXPECT_EQ(payload.propertyList("com.apple.pasteboard.promised-file-url"), ui::PasteboardValue(url));
  // The older filenames type carries a list of plain paths, not a URL, so a single bundle still
  // arrives as a one-element vector.
  EXPECT_EQ(payload.propertyList("NSFilenamesPboardType"),
            ui::PasteboardValue(std::vector<std::string>{"/Applications/Quillmere.app"}));
  EXPECT_EQ(payload.propertyList("public.utf8-plain-text"), ui::PasteboardValue(std::string("/Applications/Quillmere.app")));
  // A type outside the offered list yields an empty value.
  EXPECT_FALSE(payload.propertyList("public.png"));
}

TEST(AppDragCard, TheNameComesFromTheBundleElseFromItsFileName) {
  platform::TemporaryDirectory folder("quillmere-bundle-test");
  // Writes `info` verbatim, so a case can also supply a file that is not JSON at all.
  auto bundle = [&](const std::string& name, const std::string& info) {
    const auto path = folder.path() / name;
    std::filesystem::create_directories(path / "Contents");
    std::ofstream(path / "Contents" / "Info.json") << info;
    return path;
  };
  EXPECT_EQ(bundleDisplayName(bundle("A.app", R"({"CFBundleDisplayName": "Shown", "CFBundleName": "Named"})")), "Shown");
  // An empty display name counts as absent, and the lookup moves on to CFBundleName.
  EXPECT_EQ(bundleDisplayName(bundle("B.app", R"({"CFBundleDisplayName": "", "CFBundleName": "Named"})")), "Named");
  EXPECT_EQ(bundleDisplayName(bundle("C.app", R"({})")), "C");
  EXPECT_EQ(bundleDisplayName(bundle("D.app", "not json")), "D");
  // Nothing was created at this path: the name has to come from the path alone, "Missing.app"
  // giving "Missing".
  EXPECT_EQ(bundleDisplayName(folder.path() / "Missing.app"), "Missing");
}

class AppDragSourceTest : public ::testing::Test, protected testing::ViewWindowsFixture {
 protected:
  AppDragSourceTest() {
    auto view = std::make_unique<AppDragSourceView>("/Applications/Quillmere.app");
    // The window takes ownership of the view below; this plain pointer stays usable only while the
    // window keeps it as content.
    source = view.get();
    source->onDragActiveChanged = [this](bool active) { changes.push_back(active); };
    window.setContentView(std::move(view));
    source->setFrame({0, 0, 300, 44});
    // Key, so that a press reaches the card rather than only making the panel key.
    window.makeKeyAndOrderFront();
  }
  // A point of the window on the desktop (window coordinates in).
  Point at(double x, double y) const {
    const platform::Rect g = window.globalFrame();
    return {g.minX() + x, g.minY() + y};
  }
  // Skips the event stream and hands the event to the window, so `at` is in window coordinates
  // here and must not go through at().
  void mouse(ui::MouseEvent::Type type, Point at) {
    ui::MouseEvent e;
    e.type = type;
    e.location = at;
    window.sendMouse(e);
  }
  ui::Window window{platform::Rect{100, 100, 300, 44}, ui::kBorderless, true};
  AppDragSourceView* source{nullptr};
  std::vector<bool> changes;
};

TEST_F(AppDragSourceTest, MovingMoreThanFivePointsStartsExactlyOneDragThatEndsWithTheRelease) {
  ui::ScopedEventDispatch dispatch(sim.events());
  auto& events = sim.events();
  events.moveMouse(at(10, 10));
  events.pressButton(platform::MouseButton::left);
  // From x = 10 to 15 is exactly five points, which is still no drag; the next move makes it six
  // and starts one.
  events.moveMouse(at(15, 10));
  EXPECT_EQ(ui::DraggingSession::current(), nullptr);
  events.moveMouse(at(16, 10));
  ASSERT_NE(ui::DraggingSession::current(), nullptr);
  // One entry for each of the payload's five types.
  EXPECT_EQ(ui::DraggingSession::current()->items().front().entries.size(), 5u);
  // Further movement carries the running session along. A second start would add another `true` to
  // the list checked below.
  events.moveMouse(at(60, 10));
  EXPECT_EQ(ui::DraggingSession::current()->location(), at(60, 10));
  EXPECT_EQ(changes, std::vector<bool>{true});
  // Nothing under the release takes the drop: the session ends with the button, told once.
  events.releaseButton(platform::MouseButton::left);
  EXPECT_EQ(ui::DraggingSession::current(), nullptr);
  // The release did attempt a drop that nobody accepted, hence `none`; after a cancelled drag the
  // value is empty instead.
  EXPECT_EQ(events.lastDropOperation(), ui::DragOperation::none);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  // The press is forgotten with the release, so later movement cannot continue from the old
  // starting point.
  EXPECT_FALSE(source->gesture());
}

TEST_F(AppDragSourceTest, EscapeCancelsTheDragOnceAndTheReleaseDropsNothing) {
  ui::ScopedEventDispatch dispatch(sim.events());
  auto& events = sim.events();
  events.moveMouse(at(10, 10));
  events.pressButton(platform::MouseButton::left);
  events.moveMouse(at(60, 10));
  ASSERT_NE(ui::DraggingSession::current(), nullptr);
  events.pressKey(platform::KeyCode::escape, 0);
  EXPECT_EQ(ui::DraggingSession::current(), nullptr);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  // The button is still down and the pointer has gone far past the threshold, yet the cancelled
  // press must not start another drag.
  events.moveMouse(at(80, 10));
  events.releaseButton(platform::MouseButton::left);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  EXPECT_FALSE(events.lastDropOperation());
}

TEST_F(AppDragSourceTest, ADragWithoutAPressStartsNothingAndThePressAloneDoesNothing) {
  // Distance alone is not enough: without a preceding press there is no point to measure from.
  mouse(ui::MouseEvent::Type::dragged, {60, 10});
  EXPECT_EQ(ui::DraggingSession::current(), nullptr);
  mouse(ui::MouseEvent::Type::down, {10, 10});
  mouse(ui::MouseEvent::Type::up, {10, 10});
  EXPECT_TRUE(changes.empty());
  EXPECT_GE(source->intrinsicContentSize().height, AppDragSourceView::minimumHeight);
}

TEST_F(AppDragSourceTest, VoiceOverPressesListTheApplicationOnlyWithAHandler) {
  EXPECT_FALSE(source->accessibilityPerformPress());
  EXPECT_TRUE(source->accessibilityCustomActions().empty());
  int requests = 0;
  source->onRequestAccess = [&] { ++requests; };
  EXPECT_TRUE(source->accessibilityPerformPress());
  auto actions = source->accessibilityCustomActions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_TRUE(actions.front().perform());
  // The default press and the custom action run the same handler, one request each.
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(source->accessibilityLabel(), "Quillmere");
}

}  // namespace
}  // namespace quillmere
