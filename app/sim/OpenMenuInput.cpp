/*
 * Turns an item's name into a pointer click on its row in the menu now being tracked. The row and
 * the band are compared in global coordinates; a row outside the band is brought in by leaving the
 * pointer on an arrow while the loop advances, then measured again. The loop must be idle before
 * the menu is looked up, and the menu is looked up afresh after scrolling.
 */
#include "app/sim/OpenMenuInput.h"

#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "platform/ui/MenuWindow.h"

namespace quillmere::simhost {

namespace {

namespace ui = platform::ui;

// Where the item's row lies now against the band the menu shows its rows in, both global.
struct RowPlace {
  platform::Rect row;
  platform::Rect band;
  bool shown() const { return row.minY() >= band.minY() && row.maxY() <= band.maxY(); }
};

RowPlace placeOf(const ui::MenuWindow& menu, const std::string& name) {
  const auto row = menu.globalFrameOfItem(name);
  if (!row) throw ScriptError("the open menu has no item \"" + name + "\"");
  const platform::Rect g = menu.globalFrame();
  // The viewport is relative to the menu, so the menu's origin is added: a menu at (100, 50) with
  // a viewport starting at (0, 20) gives a band starting at (100, 70).
  return {*row, menu.rowViewport().offsetBy(g.minX(), g.minY())};
}

}  // namespace

void clickOpenMenuItem(ScriptHost& host, const std::string& name) {
  host.loop().runUntilIdle();
  ui::MenuWindow* menu = ui::MenuWindow::tracking();
  if (!menu || !menu->isOpen()) throw ScriptError("no menu is open");
  RowPlace place = placeOf(*menu, name);
  if (!place.shown()) {
    // The pointer rests on the arrow at the cut end the row lies beyond until the row shows.
    const bool towardsTop = place.row.minY() < place.band.minY();
    const auto arrow = menu->scrollArrowFrame(towardsTop);
    if (!arrow) throw ScriptError("the item \"" + name + "\" lies outside the menu");
    const platform::Rect g = menu->globalFrame();
    host.input().movePointer({g.minX() + arrow->midX(), g.minY() + arrow->midY()});
    // The wait also ends when the menu closes, so a true result alone does not prove that the row
    // shows; the lookup below settles that.
    const bool shown = host.loop().advanceUntil(
        [&] {
          ui::MenuWindow* open = ui::MenuWindow::tracking();
          return !open || placeOf(*open, name).shown();
        },
        platform::seconds(60));
    menu = ui::MenuWindow::tracking();
    if (!shown || !menu) throw ScriptError("the menu did not scroll to \"" + name + "\"");
    place = placeOf(*menu, name);
  }
  const platform::Point at{place.row.midX(), place.row.midY()};
  host.input().movePointer(at);
  // The click goes ahead only if the move lit this very row, matched by title or identifier;
  // otherwise the command fails with nothing clicked.
  const auto lit = menu->highlightedRow();
  const bool onIt = lit && (menu->shownItem(*lit).title == name || menu->shownItem(*lit).identifier == name);
  if (!onIt) throw ScriptError("the menu item \"" + name + "\" is disabled");
  host.input().click(at);
  host.loop().runUntilIdle();
}

}  // namespace quillmere::simhost
