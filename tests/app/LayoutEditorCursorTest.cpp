// The custom layout editor's grid in the assembled program, driven by the simulated user's drags: while
// a drawn selection is dragged by its body the closed hand shows, and the open hand is back once the
// button is up; drawing a new rectangle shows no hand.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/runloop/Subscription.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Window.h"
#include "tests/app/ScriptHostFixture.h"

namespace quillmere::simhost {
namespace {

namespace ui = platform::ui;

class LayoutEditorCursorTest : public ScriptHostFixture {
 protected:
  LayoutEditorCursorTest() : ScriptHostFixture("quillmere-layout-cursor") {}

  // The cursor each window showed as each drag step reached it.
  std::vector<std::optional<ui::Cursor>> cursorsDuring(const std::string& dragLine) {
    std::vector<std::optional<ui::Cursor>> seen;
    platform::Subscription monitor = ui::LocalEventMonitors::shared().addMouseMonitor(
        ui::kLeftMouseDraggedMask, [&seen](const ui::MouseEvent& e, uint32_t number) -> std::optional<ui::MouseEvent> {
          const ui::Window* window = ui::Window::withNumber(number);
          seen.push_back(window ? window->cursor() : std::nullopt);
          return e;
        });
    EXPECT_TRUE(run(dragLine)) << err.str();
    return seen;
  }
};

TEST_F(LayoutEditorCursorTest, TheClosedHandShowsWhileTheSelectionMoves) {
  ASSERT_TRUE(run("display add 1440x900"));
  ASSERT_TRUE(run("layout open new")) << err.str();
  const auto drawing = cursorsDuring("drag from 480,170 to 650,470");
  ASSERT_FALSE(drawing.empty());
  for (const auto& c : drawing) EXPECT_NE(c, std::optional<ui::Cursor>(ui::Cursor::closedHand)) << "drawing shows no hand";

  const auto moving = cursorsDuring("drag from 565,320 to 700,320");
  ASSERT_FALSE(moving.empty());
  for (const auto& c : moving) EXPECT_EQ(c, std::optional<ui::Cursor>(ui::Cursor::closedHand));
  ui::Window* sheet = ui::Window::keyWindow();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->cursor(), std::optional<ui::Cursor>(ui::Cursor::openHand)) << "released over the selection";
}

}  // namespace
}  // namespace quillmere::simhost
