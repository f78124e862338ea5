// LayoutSettingsWindowManager: the model behind the Palette pane that changes which actions the palette
// holds. For the palette editor grid's add, replace and edit requests it sets a selector request or an
// editor session for the pane to present, and applies the choice under the palette's rules: no action
// twice, at most 12, never fewer than one through the selector. It reads and writes the palette only
// through the operations it is made with, and keeps no copy of it. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/LayoutEditorSession.h"
#include "kit/actions/SelectorGrid.h"
#include "kit/execution/Action.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class LayoutSettingsWindowManager : public std::enable_shared_from_this<LayoutSettingsWindowManager> {
 public:
  static constexpr std::size_t maxPaletteActions = 12;
  static constexpr const char* bindingSectionID = "gesture-binding";
  static constexpr const char* defaultOptionID = "palette-binding-default";
  static constexpr const char* offOptionID = "palette-binding-off";

  struct Operations {
    std::function<std::vector<ActionID>()> paletteActionIDs;
    std::function<void(const std::vector<ActionID>&)> setPaletteActions;  // may throw
    // The defaults of a card position for the running backend.
    std::function<std::vector<ActionID>()> defaultPaletteActionIDs;
    // Present: new editor sessions go here instead of `editorSession`.
    std::function<void(const LayoutEditorSession&)> presentEditor;
    // The published palette, the library's palette write and the catalogue's defaults.
    static Operations live();
  };

  static std::shared_ptr<LayoutSettingsWindowManager> make(Operations operations = Operations::live());
  explicit LayoutSettingsWindowManager(Operations operations) : operations_(std::move(operations)) {}

  // Read with observation; every assignment notifies (a new request is a fresh sheet).
  const std::optional<ActionSelectorRequest>& selectorRequest() const {
    (void)selectorRevision_.get();
    return selectorRequest_;
  }
  void setSelectorRequest(std::optional<ActionSelectorRequest> request) {
    selectorRequest_ = std::move(request);
    selectorRevision_.set(selectorRevision_.peek() + 1);
  }
  const platform::Observable<std::optional<LayoutEditorSession>>& editorSession() const { return editorSession_; }
  void setEditorSession(std::optional<LayoutEditorSession> session) { editorSession_.set(std::move(session)); }

  void showLayoutSelector();
  void showReplaceSelector(const Action& action);
  void editLayout(const Action& action);
  void add(const ActionID& id);
  void remove(const ActionID& id);
  void replace(const ActionID& old, const ActionID& replacement);
  // The replace selector's choice for the card that held `old`.
  void handleReplaceSelection(const std::string& optionID, const ActionID& old);

  // The Default entry (when the position has a default) and the Off entry, and the id shown selected.
  static std::pair<SelectorGridSection, std::string> paletteBindingSection(std::optional<std::size_t> index,
                                                                           const ActionID& current,
                                                                           const std::vector<ActionID>& defaults);

 private:
  SelectorGridConfiguration configuration(std::string selectedID, std::optional<SelectorGridSection> extra,
                                          std::function<void(const std::string&)> onSelect) const;

  Operations operations_;
  std::optional<ActionSelectorRequest> selectorRequest_;
  platform::Observable<int> selectorRevision_{0};
  platform::Observable<std::optional<LayoutEditorSession>> editorSession_{std::nullopt};
};

}  // namespace quillmere
