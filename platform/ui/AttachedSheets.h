// How deep the sheets attached to a window go: a window's hosting views present sheets, whose content
// hosts may present sheets in turn. A panel or alert shown as a sheet attaches to the deepest of them,
// as the system attaches a sheet to a window's attached sheet. Main thread.
#pragma once

#include <cstddef>

namespace quillmere::platform::ui {

class HostingView;
class ViewHost;
class Window;

// The number of sheets stacked on `host`: 0 without one; the deepest chain when several hosts present.
std::size_t attachedSheetDepth(ViewHost& host);
// The same over every hosting view of the window's view tree.
std::size_t attachedSheetDepth(Window& window);
// The hosting view of the window whose sheets go deepest (the one in front), or null without a sheet.
// The keyboard goes there first: a sheet is modal over its window, whatever holds focus behind it.
HostingView* frontSheetHost(Window& window);

}  // namespace quillmere::platform::ui
