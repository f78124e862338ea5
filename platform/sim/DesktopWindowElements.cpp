// sim::Desktop's elements inside application windows: adding, closing and pressing them, their latency,
// and the ready-made tab strips and sheets.
#include "platform/sim/Desktop.h"

#include <algorithm>
#include <cmath>

namespace quillmere::sim {

// Returns the new id, or 0 when the window or the named parent does not exist. It sends no event,
// so a caller adding several elements can announce them once.
uint32_t Desktop::addWindowElement(uint32_t number, UIElement element) {
  AppWindow* w = findWindow(number);
  if (!w) return 0;
  if (element.parent &&
      std::none_of(w->elements.begin(), w->elements.end(), [&](const UIElement& e) { return e.id == element.parent; }))
    return 0;
  // An id the caller filled in is overwritten.
  element.id = nextElementId_++;
  // Growing the list can move its elements, so pointers from windowElement or tabs must not be
  // kept across an addition.
  w->elements.push_back(std::move(element));
  return w->elements.back().id;
}

const UIElement* Desktop::windowElement(uint32_t number, uint32_t id) const {
  const AppWindow* w = window(number);
  // An id of 0 means "none", as in a parent or closes field left unset, so it finds nothing.
  if (!w || !id) return nullptr;
  auto it = std::find_if(w->elements.begin(), w->elements.end(), [&](const UIElement& e) { return e.id == id; });
  return it == w->elements.end() ? nullptr : &*it;
}

// Removes an element with everything nested in it. In a tab strip it also closes the gap and hands
// on the selection, and it ends with one event for the whole change.
bool Desktop::removeWindowElement(uint32_t number, uint32_t id) {
  AppWindow* w = findWindow(number);
  const UIElement* found = windowElement(number, id);
  if (!w || !found) return false;
  // A copy is needed because the erase below destroys or moves what `found` points to, while the
  // frame, parent and selection are still read afterwards.
  const UIElement closed = *found;
  // The ids given and everything inside them.
  auto withInsides = [w](std::vector<uint32_t> ids) {
    // The list grows while it is walked, so it goes by index: a push_back would invalidate
    // iterators. A tab 2 holding button 3 turns {2} into {2, 3}, and deeper levels follow in the
    // same way.
    for (std::size_t i = 0; i < ids.size(); ++i)
      for (const auto& e : w->elements)
        if (e.parent == ids[i]) ids.push_back(e.id);
    return ids;
  };
  const std::vector<uint32_t> gone = withInsides({id});
  auto isGone = [&](uint32_t x) { return std::find(gone.begin(), gone.end(), x) != gone.end(); };
  std::erase_if(w->elements, [&](const UIElement& e) { return isGone(e.id); });
  // Elements that stay may still name a removed one as their close button, so that reference is
  // reset to 0.
  for (auto& e : w->elements)
    if (isGone(e.closeButton)) e.closeButton = 0;
  const UIElement* group = windowElement(number, closed.parent);
  if (group && group->role == "AXTabGroup") {
    // The tabs after it move into its place, with what is inside them.
    const double shift = closed.frame.width();
    std::vector<uint32_t> later;
    for (const auto& e : w->elements)
      if (e.parent == closed.parent && e.frame.x() > closed.frame.x()) later.push_back(e.id);
    // The ids are gathered before any frame moves, so a tab's close button shifts by the same
    // distance as the tab.
    const std::vector<uint32_t> moved = withInsides(later);
    for (auto& e : w->elements)
      if (std::find(moved.begin(), moved.end(), e.id) != moved.end()) e.frame.origin.x -= shift;
    // Runs after the shift, so the tab that followed now stands at the closed tab's x. With tabs
    // at 0, 180 and 360, closing the selected one at 180 selects the one moved there from 360.
    // Closing the one at 360 finds no follower and selects the nearest on the left, at 180.
    if (closed.selected) {
      UIElement* next = nullptr;
      UIElement* before = nullptr;
      for (auto& e : w->elements) {
        if (e.parent != closed.parent) continue;
        if (e.frame.x() == closed.frame.x()) next = &e;
        if (e.frame.x() < closed.frame.x() && (!before || e.frame.x() > before->frame.x())) before = &e;
      }
      if (UIElement* chosen = next ? next : before) chosen->selected = true;
    }
  }
  notify({DesktopEvent::windowElementsChanged, w->pid, number});
  return true;
}

bool Desktop::pressWindowElement(uint32_t number, uint32_t id) {
  const UIElement* e = windowElement(number, id);
  // `enabled` is optional: only an explicit false refuses the press, and a button without the
  // value can be pressed.
  if (!e || e->role != "AXButton" || (e->enabled && !*e->enabled)) return false;
  // The result is that of the removal, so it is false when the target is already gone. A button
  // that closes nothing counts as pressed and changes nothing.
  if (e->closes) return removeWindowElement(number, e->closes);
  return true;
}

bool Desktop::setWindowElementLatency(uint32_t number, uint32_t id, Duration latency) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  for (auto& e : w->elements)
    if (e.id == id) {
      // Only the value is stored: no event is sent, and elements nested inside this one keep their
      // own latency.
      e.latency = latency;
      return true;
    }
  return false;
}

bool Desktop::setWindowLatency(uint32_t number, Duration latency) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  w->latency = latency;
  return true;
}

uint32_t Desktop::addTabGroup(uint32_t number, const std::vector<std::string>& titles) {
  const AppWindow* w = window(number);
  if (!w) return 0;
  const Rect f = w->frame;
  UIElement group;
  group.role = "AXTabGroup";
  group.frame = Rect{f.x(), f.y() + kTitleBarHeight, f.width(), kTabStripHeight};
  const uint32_t groupId = addWindowElement(number, group);
  // Counts at least one, so an empty title list does not divide by zero. It gives a strip without
  // tabs.
  const double count = static_cast<double>(std::max<std::size_t>(titles.size(), 1));
  // Tabs share the window's width up to 180 each, rounded down. In a window 1000 wide, four tabs
  // get 180 and seven get 142.
  const double width = std::floor(std::min(180.0, f.width() / count));
  for (std::size_t i = 0; i < titles.size(); ++i) {
    UIElement tab;
    tab.parent = groupId;
    tab.role = "AXRadioButton";
    tab.subrole = "AXTabButton";
    tab.title = titles[i];
    tab.frame = Rect{f.x() + width * static_cast<double>(i), group.frame.y(), width, kTabStripHeight};
    tab.selected = i == 0;
    // The tab must be added before its button, which needs the tab's id both as its parent and as
    // what it closes.
    const uint32_t tabId = addWindowElement(number, tab);
    UIElement close;
    close.parent = tabId;
    close.role = "AXButton";
    close.title = "\u00d7";
    // The renderer compares this exact text to tell a tab's close button from other closing
    // buttons, so the two must change together.
    close.description = "close tab";
    close.enabled = true;
    close.frame = Rect{tab.frame.x() + 6, tab.frame.y() + 7, 14, 14};
    close.closes = tabId;
    addWindowElement(number, close);
  }
  notify({DesktopEvent::windowElementsChanged, w->pid, number});
  return groupId;
}

std::vector<const UIElement*> Desktop::tabs(uint32_t number) const {
  std::vector<const UIElement*> out;
  const AppWindow* w = window(number);
  if (!w) return out;
  // Only the window's first tab group is read; tabs of a further group are not returned.
  auto group = std::find_if(w->elements.begin(), w->elements.end(), [](const UIElement& e) { return e.role == "AXTabGroup"; });
  if (group == w->elements.end()) return out;
  for (const auto& e : w->elements)
    if (e.parent == group->id) out.push_back(&e);
  // The order is by position on screen, not by insertion. The pointers lead into the window's
  // element list and hold only until it changes.
  std::stable_sort(out.begin(), out.end(), [](const UIElement* a, const UIElement* b) { return a->frame.x() < b->frame.x(); });
  return out;
}

uint32_t Desktop::addSheet(uint32_t number, std::string title) {
  const AppWindow* w = window(number);
  if (!w) return 0;
  const Rect f = w->frame;
  // The width leaves 20 on either side but stays between 120 and 400. A window 800 wide gets 400,
  // starting 200 in; one 100 wide gets 120 and is overhung by 10 on both sides.
  const double width = std::min(400.0, std::max(f.width() - 40, 120.0));
  const double height = std::min(240.0, std::max(f.height() - kTitleBarHeight - 20, 80.0));
  UIElement sheet;
  sheet.role = "AXSheet";
  sheet.title = std::move(title);
  sheet.frame = Rect{f.x() + std::floor((f.width() - width) / 2), f.y() + kTitleBarHeight, width, height};
  const uint32_t sheetId = addWindowElement(number, sheet);
  UIElement close;
  close.parent = sheetId;
  close.role = "AXButton";
  close.title = "Close";
  close.enabled = true;
  close.frame = Rect{sheet.frame.maxX() - 80, sheet.frame.maxY() - 36, 64, 24};
  close.closes = sheetId;
  const uint32_t closeId = addWindowElement(number, close);
  // The sheet and its button refer to each other, and the button's id exists only now.
  // addWindowElement stored a copy of the sheet, so the stored element is found by id and updated;
  // changing the local one would have no effect.
  if (AppWindow* own = findWindow(number))
    for (auto& e : own->elements)
      if (e.id == sheetId) e.closeButton = closeId;
  notify({DesktopEvent::windowElementsChanged, w->pid, number});
  return sheetId;
}

}  // namespace quillmere::sim
