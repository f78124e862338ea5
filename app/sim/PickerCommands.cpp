// quillmere-sim and the display restore picker: what the picker offers and the user's presses on it, sent
// through the picker's window as a pointer's clicks would go.
//
//   picker                                      "no picker", or one line per offered workspace:
//                                               entry N ID "NAME" WINDOWS; after a restore chosen in it,
//                                               what it shows instead: picker restored|result "TITLE" ["LINE"]
//   picker choose N                             clicks Restore (or opens the Restore menu with a click and
//                                               clicks entry N's row) and runs the restore until it returns
//   picker close                                presses the picker's close button
#include <memory>
#include <ostream>
#include <string>

#include "app/sim/UserInput.h"
#include "app/sim/OpenMenuInput.h"
#include "app/sim/ScriptHost.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "kit/workspaces/WorkspaceDisplayPickerPanel.h"
#include "kit/workspaces/WorkspaceDisplayPickerView.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/PlatformView.h"

namespace quillmere::simhost {

namespace {

WorkspaceDisplayPickerController& picker() { return WorkspaceDisplayPickerController::shared(); }

// The picker's window while it shows an offer, else null.
platform::ui::Window* shownWindow() {
  if (!picker().isPresented().peek()) return nullptr;
  const auto& panel = picker().panel();
  if (!panel || !panel->window() || !panel->window()->isVisible()) return nullptr;
  return &panel->window()->window();
}

// Presses the element with `identifier` at its centre, through the window, as a user does: the pointer
// goes there first, so that the picker sees it come in.
bool pressElement(ScriptHost& host, platform::ui::Window& window, const std::string& identifier) {
  const platform::ui::AXElement tree = platform::ui::accessibilityTree(window);
  const platform::ui::AXElement* element = tree.find(identifier);
  if (!element || !element->enabled) return false;
  const platform::Point local{element->frame.midX(), element->frame.midY()};
  const platform::Point origin = UserInput::globalOrigin(window);
  const platform::Point global{origin.x + local.x, origin.y + local.y};
  host.input().movePointer(global);
  host.input().click(global);
  return true;
}

}  // namespace

void addPickerCommands(ScriptHost& host) {
  ScriptHost* h = &host;
  host.addCommand("picker", "picker | picker choose N | picker close", [h](const Args& a) {
    h->loop().runUntilIdle();
    if (a.empty()) {
      if (!shownWindow()) {
        h->out() << "no picker\n";
        return;
      }
      // A restore's summary or result, shown in the picker in place of its list.
      auto printOutcome = [h](std::string_view kind, const std::string& title, const std::optional<std::string>& line) {
        h->out() << "picker " << kind << " \"" << title << '"';
        if (line) h->out() << " \"" << *line << '"';
        h->out() << '\n';
      };
      if (const auto& summary = picker().restoredSummary()) {
        printOutcome("restored", summary->title, summary->subtitle);
        return;
      }
      if (const auto& result = picker().resultContent()) {
        printOutcome("result", result->primaryMessage, result->secondaryMessage);
        return;
      }
      const auto& entries = picker().entries().peek();
      for (std::size_t i = 0; i < entries.size(); ++i)
        h->out() << "entry " << i + 1 << ' ' << entries[i].id << " \"" << entries[i].name << "\" " << entries[i].windowCount
                 << '\n';
      return;
    }
    platform::ui::Window* window = shownWindow();
    if (a.size() == 1 && a[0].text == "close" && !a[0].quoted) {
      if (!window || !pressElement(*h, *window, "workspace.picker.display.dismiss")) {
        h->out() << "picker close: no picker\n";
        return;
      }
      h->loop().runUntilIdle();
      return;
    }
    if (a.size() != 2 || a[0].text != "choose") throw ScriptError("expected nothing, choose N or close");
    std::size_t n = 0;
    try {
      n = static_cast<std::size_t>(std::stoul(a[1].text));
    } catch (const std::exception&) {
      throw ScriptError("expected an entry number, not \"" + a[1].text + "\"");
    }
    const auto entries = picker().entries().peek();
    if (!window) {
      h->out() << "picker choose: no picker\n";
      return;
    }
    if (n < 1 || n > entries.size()) throw ScriptError("no entry " + a[1].text + " (the picker offers " +
                                                        std::to_string(entries.size()) + ")");
    const WorkspaceDisplayPickerEntry& entry = entries[n - 1];
    if (entries.size() == 1) {
      if (!pressElement(*h, *window, "workspace.picker.display.row." + entry.id)) throw ScriptError("the Restore button is disabled");
    } else {
      // Restore opens the menu of the offered workspaces; the entry's item is chosen from it.
      if (!pressElement(*h, *window, "workspace.picker.display.menu")) throw ScriptError("the Restore menu is disabled");
      h->loop().runUntilIdle();
      if (!platform::ui::MenuWindow::tracking()) throw ScriptError("the Restore menu did not open");
      clickOpenMenuItem(*h, WorkspaceDisplayPickerView::menuItemTitle(entry));
    }
    // The restore runs until it returns, or until the picker shows its outcome.
    h->loop().runUntilIdle();
    h->loop().advanceUntil(
        [] { return !picker().isRestoring().peek() || picker().restoredSummary() || picker().resultContent(); },
        platform::seconds(600));
  });
}

}  // namespace quillmere::simhost
