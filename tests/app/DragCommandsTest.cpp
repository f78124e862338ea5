// The drag and library-setting commands of quillmere-sim: what they do to the windows and how they refuse
// bad lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {
namespace {

// Two windows stand side by side: Left, number 1, spans x 0 to 720 and Right, number 2, spans 720
// to 1440, so they share the edge at x 720. Right is opened last and lies in front, so its left
// edge can be dragged without focusing it first.
class DragCommandsTest : public testing::Test {
 protected:
  DragCommandsTest() {
    run("display add 1440x900");
    run("app launch com.example.a");
    run("window open com.example.a \"Left\" 0,24,720,812");
    run("app launch com.example.b");
    run("window open com.example.b \"Right\" 720,24,720,812");
  }
  bool run(const std::string& line) { return host.runLine(line, ++lineNumber); }
  // The number must be that of an open window, as the lookup is dereferenced directly.
  platform::Rect frame(uint32_t number) { return host.desktop().window(number)->frame; }
  static ScriptOptions options(const platform::TemporaryDirectory& dir) {
    ScriptOptions o;
    o.home = dir.path().string();
    return o;
  }

  // Members are built in this order: home and the two streams must stand before host, whose
  // initialiser uses them, and lineNumber is set before the constructor's body runs its first
  // line.
  platform::TemporaryDirectory home{"quillmere-drag-commands"};
  std::ostringstream out, err;
  ScriptHost host{out, err, options(home)};
  int lineNumber{0};
};

TEST_F(DragCommandsTest, TitleAndEdgeDragsMoveAndResizeOneWindowWhileLinkingIsOff) {
  // Only the left edge moves; the right one stays at 1440, so the width becomes 1440 - 800 = 640.
  ASSERT_TRUE(run("drag edge 2 left to 800")) << err.str();
  EXPECT_EQ(frame(2), (platform::Rect{800, 24, 640, 812}));
  EXPECT_EQ(frame(1), (platform::Rect{0, 24, 720, 812}));
  // The point given becomes the window's top-left corner, and the size is kept.
  ASSERT_TRUE(run("drag title \"Left\" to 40,100")) << err.str();
  EXPECT_EQ(frame(1), (platform::Rect{40, 100, 720, 812}));
}

TEST_F(DragCommandsTest, WithLinkingOnTheNeighbourFollows) {
  ASSERT_TRUE(run("library set behavior.linkedResizeEnabled true")) << err.str();
  ASSERT_TRUE(run("drag edge 2 left to 800")) << err.str();
  EXPECT_EQ(frame(2), (platform::Rect{800, 24, 640, 812}));
  EXPECT_EQ(frame(1), (platform::Rect{0, 24, 800, 812}));
  ASSERT_TRUE(run("library set behavior.linkedResizeEnabled false")) << err.str();
  // With the setting off again, window 1 keeps the width of 800 from the first drag although
  // window 2's edge moves on to 900.
  ASSERT_TRUE(run("drag edge 2 left to 900")) << err.str();
  EXPECT_EQ(frame(1), (platform::Rect{0, 24, 800, 812}));
}

TEST_F(DragCommandsTest, BadLinesAreRefused) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"drag edge 1 middle to 5", "expected left, right, top or bottom, not \"middle\""},
      {"drag edge 1 right 5", "expected a window, an edge, \"to\" and a coordinate"},
      {"drag edge 1 right at 5", "expected \"to\""},
      {"drag edge 7 right to 5", "no window 7"},
      {"drag edge 1 right to 9x", "bad coordinate"},
      {"drag edge 1 right to 800", "window 2 covers that part of window 1 (focus it first)"},
      {"drag title 1 to 5", "bad point"},
      {"library set behavior.linkedResizeEnabled maybe", "expected true or false, not \"maybe\""},
      {"library set behavior.unknown true", "unknown setting \"behavior.unknown\""},
      {"library set triggerSettings.palettePresentation slow", "expected instant, animated or previewFirst, not \"slow\""},
      {"drag to 5,5", "no drag is held"},
      {"drag drop", "no drag is held"},
      {"drag title 2 to 5,5 kept", "expected a point, optionally followed by \"held\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Cleared for each case, so that a message left by an earlier line can't satisfy the search.
    err.str("");
    EXPECT_FALSE(run(c.line));
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  EXPECT_EQ(frame(1), (platform::Rect{0, 24, 720, 812}));
  // The same drag was refused above while window 2 covered the edge; with window 1 in front it
  // goes through.
  EXPECT_TRUE(run("window focus 1"));
  EXPECT_TRUE(run("drag edge 1 right to 800")) << err.str();
}

TEST_F(DragCommandsTest, AHeldDragShowsThePaletteAndItsCardsAreReachable) {
  ASSERT_TRUE(run("window focus 2"));
  ASSERT_TRUE(run("drag title 2 to 700,100 held")) << err.str();
  out.str("");
  ASSERT_TRUE(run("palette"));
  EXPECT_EQ(out.str().rfind("palette ", 0), 0u) << out.str();
  err.str("");
  EXPECT_FALSE(run("drag to card 99"));
  EXPECT_NE(err.str().find("not card 99"), std::string::npos) << err.str();
  EXPECT_FALSE(run("drag title 1 to 5,5")) << "one drag at a time";
  // Neither refusal above may end the held drag, or there would be nothing to drop here.
  ASSERT_TRUE(run("drag drop"));
  out.str("");
  ASSERT_TRUE(run("palette"));
  EXPECT_EQ(out.str(), "no palette\n");
  EXPECT_EQ(frame(2), (platform::Rect{700, 100, 720, 812})) << "dropped away from the cards";
}

}  // namespace
}  // namespace quillmere::simhost
