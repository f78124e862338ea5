// The action selector sheet: the one place where a binding's action is picked. Every offered action is a
// card in a sectioned, scrolling grid that the action filter narrows; one click on a card hands its id to
// the opener's onSelect and closes the sheet (Cancel and Escape close it without a choice). Where the
// opener allows it, "New Custom Layout" opens the custom layout editor over the sheet, and a successful
// save selects the new layout at once. The sheet reloads its sections on "actionCatalogDidChange", keeping
// its filter. An opener keeps an ActionSelectorRequest while the sheet is open and presents it through
// ActionSelectorPresenter, in a sheet window over its own window. Main thread.
//
//   ActionSelectorPresenter::shared().present(ui::Window::keyWindow(), request.configuration,
//                                             [] { /* closed, with or without a choice */ });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/ActionFilter.h"
#include "kit/actions/LayoutEditorCoordinator.h"
#include "kit/actions/LayoutEditorSession.h"
#include "kit/actions/SelectorGrid.h"
#include "kit/vocabulary/UUID.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct ActionSelectorRequest {
  UUID id{UUID::random()};
  SelectorGridConfiguration configuration;

  // The id as the sheet's identity: a new request is a fresh sheet.
  std::string identity() const;
};

// Shown instead of the grid when a filter leaves nothing: the Actions tab's empty state with a button
// that shows every action again.
struct NoMatchingActionsView {
  platform::ui::Binding<ActionFilter> filter;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct ActionSelectorGrid {
  // The section a loader may put anywhere for its default and off choices: never filtered, shown first,
  // untitled, and only under "All Actions".
  static constexpr const char* gestureBindingSectionID = "gesture-binding";

  std::vector<SelectorGridSection> sections;
  std::string selectedOptionID;
  platform::ui::Binding<ActionFilter> actionFilter;
  platform::ui::EdgeInsets contentPadding{};
  std::function<void(const std::string& optionID)> onSelect;

  // Without the binding section; under any filter but "All Actions" only the options whose registered
  // action passes, empty sections dropped. No registry: the current one.
  static std::vector<SelectorGridSection> filteredSections(const std::vector<SelectorGridSection>& sections,
                                                           const ActionFilter& filter,
                                                           const ActionRegistry* registry = nullptr);
  // The binding options first (untitled, "All Actions" only), then the filtered sections.
  static std::vector<SelectorGridSection> displayedSections(const std::vector<SelectorGridSection>& sections,
                                                            const ActionFilter& filter,
                                                            const ActionRegistry* registry = nullptr);
  // The tooltip of a binding cell: the title, and the caption on a second line when there is one.
  static std::string bindingTooltip(const SelectorGridOption& option);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// What a sheet shows and holds while it is open: the loaded sections, the filter (all actions at first),
// and the editor session and save conflict while the custom layout editor is open over it.
struct ActionSelectorSheetModel {
  platform::ui::State<std::vector<SelectorGridSection>> currentSections;
  platform::ui::State<ActionFilter> actionFilter{ActionFilter::allActions()};
  platform::ui::State<std::optional<LayoutEditorSession>> editorSession;
  platform::ui::State<std::optional<LayoutEditorSaveConflict>> saveConflict;

  // Loads the sections once.
  static std::shared_ptr<ActionSelectorSheetModel> make(const SelectorGridConfiguration& configuration);
  void reloadSections(const SelectorGridConfiguration& configuration);
};

struct ActionSelectorSheet {
  SelectorGridConfiguration configuration;
  // None: the sheet makes its own when it first shows.
  std::shared_ptr<ActionSelectorSheetModel> model;

  // What hosts the custom layout editor over the sheet: the editor's view for a session, reporting to
  // the completion handler. The composition root installs it; without one "New Custom Layout" opens
  // nothing.
  using LayoutEditorContent =
      std::function<platform::ui::View(const LayoutEditorSession&, std::function<void(const LayoutEditorCompletion&)>)>;
  static LayoutEditorContent& layoutEditorContent();
  // The editor's fixed frame over the sheet.
  static constexpr double editorWidth = 600;
  static constexpr double editorHeight = 477;

  static constexpr platform::ui::EdgeInsets gridPadding{20, 24, 16, 24};

  // The session "New Custom Layout" opens: a new layout, editable, saved to the library only.
  static LayoutEditorSession newLayoutSession();

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// The sheet for openers that are no declarative views yet (and for quillmere-sim): shown in a sheet window
// over a parent window (the settings window), centred on it with its top at the parent's content top, as
// a sheet drops from the title bar. One sheet at a time; a new one replaces it. Main thread.
class ActionSelectorPresenter final {
 public:
  static ActionSelectorPresenter& shared();
  ActionSelectorPresenter() = default;
  ~ActionSelectorPresenter();
  ActionSelectorPresenter(const ActionSelectorPresenter&) = delete;
  ActionSelectorPresenter& operator=(const ActionSelectorPresenter&) = delete;

  // Presents a fresh sheet over `parent`; `onDismiss` runs once when it closes, by a choice or without
  // one. False (nothing shown) without a visible parent.
  bool present(platform::ui::Window* parent, SelectorGridConfiguration configuration, std::function<void()> onDismiss = nullptr);
  // Closes the sheet on show, as its Cancel does.
  void dismiss();
  // Drops the sheet and the handler without running it (the end of a run, the parent gone).
  void reset();
  bool isPresented() const { return window() != nullptr; }
  const std::optional<ActionSelectorRequest>& request() const { return request_; }
  // The state of the sheet on show; null while none is.
  std::shared_ptr<ActionSelectorSheetModel> model() const { return isPresented() ? model_ : nullptr; }
  platform::ui::Window* window() const;

 private:
  // The sheet ended, by a choice, a Cancel or its parent going.
  void ended();

  std::optional<ActionSelectorRequest> request_;
  std::shared_ptr<ActionSelectorSheetModel> model_;
  std::function<void()> onDismiss_;
  std::uint32_t sheet_{0};  // the sheet's window number; the parent window owns it (Window::beginSheet)
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
