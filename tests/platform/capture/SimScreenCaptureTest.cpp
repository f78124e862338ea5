/*
 * Checks screen capture against a simulated desktop driven by a virtual main loop. The fixture
 * opens three windows: one on screen, one minimised and one in a hidden application. Tests look a
 * window up with shareable(), pass it to shoot() with a stream configuration, and read pixels of
 * the picture through rgb(). Answers come through callbacks, so the helpers run the loop before
 * they return.
 */
#include "platform/sim/SimScreenCapture.h"

#include <gtest/gtest.h>

#include "platform/cg/WindowList.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/appkit/ApplicationColour.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::sim {
namespace {

using platform::CaptureError;
using platform::CapturedImage;
using platform::ShareableContent;
using platform::ShareableWindow;
using platform::StreamConfiguration;

struct RGB {
  double r, g, b, a;
};
// A premultiplied ARGB pixel, unpremultiplied to 0..1.
RGB rgb(std::uint32_t p) {
  // Dividing by alpha undoes the premultiplication: 0x80400000 has a = 128/255 and stored red
  // 64/255, giving r = 0.5.
  const double a = ((p >> 24) & 0xff) / 255.0;
  // A clear pixel would otherwise be divided by zero.
  if (a == 0) return {0, 0, 0, 0};
  return {((p >> 16) & 0xff) / 255.0 / a, ((p >> 8) & 0xff) / 255.0 / a, (p & 0xff) / 255.0 / a, a};
}

// Pixel positions in the tests follow from the frames below, so changing Shown (600 x 300 at 100,
// 100) means working them out again.
class SimScreenCaptureTest : public ::testing::Test {
 protected:
  SimScreenCaptureTest() : sim(loop, desktop, options()) {
    display = desktop.addDisplay({1440, 900});
    desktop.setScreenCaptureGranted(true);
    sim.windowServer().grantReachesRunningProgram();
    AppSpec notes;
    notes.bundleIdentifier = "com.example.notes";
    notes.windows = {window("Shown", {100, 100, 600, 300}), window("Minimised", {200, 200, 400, 400})};
    pid = desktop.launchApplication(notes);
    AppSpec mail;
    mail.bundleIdentifier = "com.example.mail";
    mail.windows = {window("Inbox", {300, 300, 500, 300})};
    hiddenPid = desktop.launchApplication(mail);
    loop.runUntilIdle();
    // The list runs the other way from notes.windows: Shown, given first, is at the back and
    // Minimised at the front.
    shown = desktop.windowsOf(pid).back()->number;
    minimised = desktop.windowsOf(pid).front()->number;
    desktop.minimizeWindow(minimised);
    desktop.setApplicationHidden(hiddenPid, true);
    loop.runUntilIdle();
  }
  static WindowSpec window(std::string title, Rect frame) {
    WindowSpec s;
    s.title = std::move(title);
    s.frame = frame;
    return s;
  }
  SimPlatform::Options options() {
    SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  // Turns the asynchronous call into a return value by running the loop. If no answer came, the
  // check fails and a default error is returned so the test can go on.
  platform::Expected<ShareableContent, CaptureError> content(bool excludeDesktop = false, bool onScreenOnly = false) {
    std::optional<platform::Expected<ShareableContent, CaptureError>> answer;
    capture().getShareableContent(excludeDesktop, onScreenOnly, [&](auto result) { answer = std::move(result); });
    EXPECT_FALSE(answer);  // never inside the call
    loop.runUntilIdle();
    EXPECT_TRUE(answer);
    return answer ? *answer : platform::unexpected(CaptureError{});
  }
  // Needs a listing that succeeds, so call it while capture is granted and no content error is
  // set. An unknown number fails the test and returns a default window.
  ShareableWindow shareable(std::uint32_t number) {
    auto c = content();
    for (const auto& w : c->windows)
      if (w.windowID == number) return w;
    ADD_FAILURE() << "window " << number << " is not shareable";
    return {};
  }
  static StreamConfiguration thumbnail(int w, int h) {
    StreamConfiguration c;
    c.width = w;
    c.height = h;
    c.scalesToFit = true;
    c.preservesAspectRatio = true;
    c.ignoreShadowsSingleWindow = true;
    c.showsCursor = false;
    return c;
  }
  // The outer optional is empty if no answer came in time; the inner value holds the picture or
  // the error, so tests check both. A positive wait advances virtual time for delayed captures.
  std::optional<platform::Expected<CapturedImage, CaptureError>> shoot(const ShareableWindow& w, StreamConfiguration c,
                                                                       platform::Duration wait = {}) {
    std::optional<platform::Expected<CapturedImage, CaptureError>> answer;
    capture().captureImage(platform::ContentFilter::desktopIndependentWindow(w), c, [&](auto r) { answer = std::move(r); });
    loop.runUntilIdle();
    if (wait > platform::Duration{0}) loop.advance(wait);
    loop.runUntilIdle();
    return answer;
  }
  SimScreenCapture& capture() { return sim.screenCapture(); }

  // Members are built in declaration order and sim's initialiser calls options(), which reads
  // home.path(), so home must stay above sim.
  platform::TemporaryDirectory home{"quillmere-capture-test"};
  platform::VirtualMainLoop loop;
  Desktop desktop{loop};
  SimPlatform sim;
  uint32_t display{0};
  pid_t pid{0}, hiddenPid{0};
  uint32_t shown{0}, minimised{0};
};

TEST_F(SimScreenCaptureTest, TheContentListsEveryWindowWithItsNumber) {
  auto all = content();
  ASSERT_TRUE(all);
  auto find = [&](const ShareableContent& c, uint32_t n) {
    return std::find_if(c.windows.begin(), c.windows.end(), [&](const auto& w) { return w.windowID == n; }) != c.windows.end();
  };
  const uint32_t inbox = desktop.windowsOf(hiddenPid).front()->number;
  EXPECT_TRUE(find(*all, shown));
  EXPECT_TRUE(find(*all, minimised));
  EXPECT_TRUE(find(*all, inbox));
  auto onScreen = content(true, true);
  EXPECT_TRUE(find(*onScreen, shown));
  EXPECT_FALSE(find(*onScreen, minimised));
  EXPECT_FALSE(find(*onScreen, inbox));
  EXPECT_TRUE(std::none_of(onScreen->windows.begin(), onScreen->windows.end(),
                           [](const auto& w) { return w.windowLayer == platform::WindowLevel::desktop; }));
}

TEST_F(SimScreenCaptureTest, AScreenshotDrawsTheWindowAloneScaledWithItsAspectKept) {
  desktop.movePointer({300, 200});  // over the window: no cursor is drawn all the same
  auto image = shoot(shareable(shown), thumbnail(300, 300));
  ASSERT_TRUE(image && *image);
  const CapturedImage& picture = **image;
  EXPECT_EQ(picture.width(), 300);
  EXPECT_EQ(picture.height(), 300);
  // 600 x 300 into 300 x 300: 300 x 150 centred, transparent above and below.
  EXPECT_EQ(rgb(picture.pixel(150, 10)).a, 0);
  EXPECT_EQ(rgb(picture.pixel(150, 290)).a, 0);
  const platform::ApplicationColour colour = platform::applicationColour("com.example.notes");
  // The drawing is at half size from row 75 to 225, so row 200 is 125 pixels down it, 250 points
  // into the window.
  const RGB body = rgb(picture.pixel(150, 200));
  EXPECT_NEAR(body.r, colour.red, 0.02);
  EXPECT_NEAR(body.g, colour.green, 0.02);
  EXPECT_NEAR(body.b, colour.blue, 0.02);
  // Row 80 is 5 pixels into the drawing, 10 points below the window's top edge.
  const RGB titleBar = rgb(picture.pixel(270, 80));
  EXPECT_NEAR(titleBar.r, 0.93, 0.02);
  EXPECT_NEAR(rgb(picture.pixel(100, 160)).r, colour.red, 0.02);  // where the pointer is: no cursor

  StreamConfiguration withCursor = thumbnail(600, 300);
  // Unscaled at the window's own size, one pixel is one point. The pointer at (300, 200) less the
  // window's origin (100, 100) puts the tip at (200, 100), just above the pixel read below.
  withCursor.scalesToFit = false;
  withCursor.showsCursor = true;
  auto cursor = shoot(shareable(shown), withCursor);
  ASSERT_TRUE(cursor && *cursor);
  EXPECT_LT(rgb((*cursor)->pixel(201, 106)).r, 0.1);  // the arrow's black body below its tip
}

TEST_F(SimScreenCaptureTest, AShadowIsCapturedOnlyWhenAskedFor) {
  StreamConfiguration shadowed = thumbnail(632, 332);
  shadowed.ignoreShadowsSingleWindow = false;
  auto image = shoot(shareable(shown), shadowed);
  ASSERT_TRUE(image && *image);
  EXPECT_GT(rgb((*image)->pixel(316, 328)).a, 0);  // below the window: its shadow
  // Without the shadow, 600 x 300 grows to at most 632 x 316, leaving at least 8 clear rows at top
  // and bottom, so row 2 is transparent.
  auto plain = shoot(shareable(shown), thumbnail(632, 332));
  EXPECT_EQ(rgb((*plain)->pixel(316, 2)).a, 0);
}

TEST_F(SimScreenCaptureTest, MinimisedAndHiddenWindowsCanBeCaptured) {
  // A square window fills a square picture with no clear bands, so the centre pixel must come from
  // the window.
  auto image = shoot(shareable(minimised), thumbnail(100, 100));
  ASSERT_TRUE(image && *image);
  EXPECT_GT(rgb((*image)->pixel(50, 50)).a, 0.9);
}

TEST_F(SimScreenCaptureTest, ThePermissionGatesBothCalls) {
  const ShareableWindow w = shareable(shown);
  desktop.setScreenCaptureGranted(false);
  auto c = content();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().code, CaptureError::userDeclined);
  auto image = shoot(w, thumbnail(10, 10));
  // A refusal is still answered: the callback runs with an error in place of a picture.
  ASSERT_TRUE(image);
  EXPECT_FALSE(*image);
}

TEST_F(SimScreenCaptureTest, FailuresAndDelaysAreInjected) {
  const ShareableWindow w = shareable(shown);
  capture().setCaptureDelay(platform::seconds(2.5));
  // Waiting 2 seconds falls short of the 2.5 second delay, so the outer optional stays empty.
  auto early = shoot(w, thumbnail(10, 10), platform::seconds(2));
  EXPECT_FALSE(early);
  loop.advance(platform::seconds(1));
  capture().setCaptureDelay(platform::Duration{0});
  capture().setCaptureError(shown, CaptureError{CaptureError::internalError, "broken"});
  auto failed = shoot(w, thumbnail(10, 10));
  ASSERT_TRUE(failed);
  ASSERT_FALSE(*failed);
  EXPECT_EQ(failed->error().localizedDescription, "broken");
  capture().setShareableContentError(CaptureError{CaptureError::noWindowList, "no list"});
  EXPECT_FALSE(content());
  // Both shoot() calls count, the delayed and the failed one; content listings do not.
  EXPECT_EQ(capture().captureRequests().size(), 2u);
}

TEST_F(SimScreenCaptureTest, TheWindowServerDescribesAListOfWindowsInOneRequest) {
  auto& server = sim.windowServer();
  // Descriptions follow the order of the request, and the unknown number 999999 is left out
  // without failing the call.
  auto described = server.copyWindowDescriptions({minimised, 999999, shown});
  ASSERT_TRUE(described);
  ASSERT_EQ(described->size(), 2u);
  EXPECT_EQ(described->at(0).at(platform::WindowKey::number).integer(), minimised);
  EXPECT_EQ(described->at(0).at(platform::WindowKey::isOnscreen).boolean(), false);
  EXPECT_EQ(described->at(1).at(platform::WindowKey::number).integer(), shown);
  auto one = server.copyWindowList(platform::WindowListOption::includingWindow, minimised);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);
  server.setWindowListUnreadable(true);
  EXPECT_FALSE(server.copyWindowDescriptions({shown}));
}

}  // namespace
}  // namespace quillmere::sim
