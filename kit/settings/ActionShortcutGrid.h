// ActionShortcutGrid: the lower part of the Actions pane: every bindable action as a card in the action
// library's sections, each card carrying the recorder of its keyboard shortcut, narrowed by the pane's
// filter. A custom layout's card opens the layout editor, a cycle's card the cycle editor (built-in
// cycles in preview), and the cycles' section ends with a tile that makes a new cycle. Cards of actions
// the running backend cannot perform are greyed. The grid keeps no state; the pane owns everything it
// reads. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/actions/ActionFilter.h"
#include "kit/actions/ActionLibrary.h"
#include "kit/actions/LayoutEditorSession.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform {
class HotKeys;
}

struct ActionShortcutGrid {
  // Shared with the library model: the grid reads them and copies none.
  std::shared_ptr<const std::vector<ActionLibrarySection>> sections;
  platform::ui::Binding<ActionFilter> filter;
  // Read so that a binding changed anywhere recomputes the list (under "configured") and the chips.
  int shortcutRevision{0};
  // The pane's form height and the pane's own height: the empty state fills what the form leaves, less
  // the grid's bottom inset. Only the empty state reads them, so the cards do not follow their changes.
  platform::ui::State<double> headerHeight;
  platform::ui::State<double> containerHeight;
  std::function<void(const LayoutEditorSession&)> openLayoutEditor;
  // The cycle's id, and whether it opens in preview (a built-in cycle) rather than for editing.
  std::function<void(const ActionID&, bool preview)> openCycleEditor;
  std::function<void()> createNewCycle;

  static constexpr const char* cyclePrefix = "layout.cycle.";

  // `allActions`: the sections as they are; otherwise each section's passing items, empty sections dropped.
  static std::vector<ActionLibrarySection> filteredSections(const std::vector<ActionLibrarySection>& sections,
                                                            const ActionFilter& filter,
                                                            const platform::HotKeys* registrar = nullptr);
  static bool isCycle(const ActionID& id);
  // Whether the card lifts on hover and opens an editor: custom layouts and cycles.
  static bool isEditable(const ActionLibraryDisplayItem& item);
  // The empty state's height: what is left of the container under the form and the bottom inset, never
  // below 0.
  static double emptyStateHeight(double containerHeight, double headerHeight);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
