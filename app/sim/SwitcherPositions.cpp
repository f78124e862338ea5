/*
 * Turns an item number of the shown switcher into a point for gestures. The registered position
 * asks `running` for the service at each use, so it follows the program as it starts and stops.
 * The number picks an item, and the item's id then picks its cell.
 */
#include "app/sim/SwitcherPositions.h"

#include <algorithm>
#include <string>

#include "kit/switcher/SwitcherModel.h"
#include "kit/switcher/SwitcherPanel.h"

namespace quillmere::simhost {

platform::Point switcherCardCentre(SwitcherService& service, const std::string& number) {
  const auto& session = service.session();
  if (!session || !service.panel().isRevealed()) throw ScriptError("the switcher is not shown");
  const auto& items = session->items;
  if (items.empty()) throw ScriptError("the switcher shows no items");
  const auto n = parseWholeNumber(number, "switcher card", 1, static_cast<std::int64_t>(items.size()));
  const SwitcherItem::ID id = items[static_cast<std::size_t>(n - 1)].id();
  const auto& model = *service.model();
  // Cells are matched by id because scrolling can leave out earlier items: the first visible cell
  // may belong to item 5.
  for (const auto& [item, rect] : model.geometry.peek().visibleCells(items, model.scrollOffset.peek())) {
    if (item.id() == id) return rect.center();
  }
  throw ScriptError("switcher card " + number + " is scrolled out of view");
}

void addSwitcherPositions(ScriptHost& host, std::function<std::shared_ptr<SwitcherService>()> running) {
  host.addPosition("switcher-card", [running](const Word& argument) {
    auto service = running ? running() : nullptr;
    if (!service) throw ScriptError("the program is not running");
    return switcherCardCentre(*service, argument.text);
  });
}

}  // namespace quillmere::simhost
