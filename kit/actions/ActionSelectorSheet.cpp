/*
 * Builds the action picker from a model of loaded sections, a filter and two editor states, then
 * runs it as a window sheet through one shared presenter. Sections flow from the configuration's
 * loader into the model, through the filter functions and into card cells; a click travels back
 * through onSelect and then the dismiss action. The sheet's body and the presenter work on the
 * same model, so a catalogue change reloads the sections while the filter stays. Closing follows
 * one path: the window closes, ended clears the state, and the opener's handler runs last.
 * Callbacks that may outlive their owner hold weak pointers and check them first.
 */
#include "kit/actions/ActionSelectorSheet.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/Logger.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/DeferredShortcutRecorder.h"
#include "kit/ui/ActionView.h"
#include "kit/ui/AddActionTile.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/EmptyStateView.h"
#include "kit/ui/LabeledActionCard.h"
#include "kit/ui/LazyCardSectionGrid.h"
#include "kit/ui/ModalAlert.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/Node.h"
#include "platform/ui/SheetWindow.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// None also when the platform or its hot key service is not installed, so the grid can be built
// without either; the chip then starts with no shortcut.
std::optional<platform::HotKeyShortcut> storedShortcut(const std::string& name) {
  if (!platform::Platform::installed() || !platform::Platform::current().hotKeys) return std::nullopt;
  return platform::Platform::current().hotKeys->shortcut(name);
}

ControlButtonStyle::Size constexpr kLarge = ControlButtonStyle::Size::large;
ControlButtonStyle::Role constexpr kSecondary = ControlButtonStyle::Role::secondary;

}  // namespace

std::string ActionSelectorRequest::identity() const { return id.uppercaseText(); }

// ---- The empty state ----------------------------------------------------------------------------------

ui::View NoMatchingActionsView::body(ui::BodyContext&) const {
  // The button's closure takes its own copy of the binding, because it runs on a later click,
  // after this body has returned.
  const auto binding = filter;
  ui::View showAll = ui::Button(appshell::localized("settings.actionFilter.showAll", "settings.actionFilter.showAll"),
                                [binding] { binding.set(ActionFilter::allActions()); })
                         .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::extraLarge, kSecondary, false,
                                                               std::nullopt, false))
                         .accessibilityIdentifier("actions.filter.showAll");
  return EmptyStateView{SettingsPrimaryTab::actions, "settings.actionFilter.empty", "settings.actionFilter.empty.message",
                        showAll};
}

// ---- The grid -----------------------------------------------------------------------------------------

std::vector<SelectorGridSection> ActionSelectorGrid::filteredSections(const std::vector<SelectorGridSection>& sections,
                                                                      const ActionFilter& filter,
                                                                      const ActionRegistry* registry) {
  std::vector<SelectorGridSection> out;
  const bool all = filter == ActionFilter::allActions();
  // The current registry is looked up only when a real filter needs it. Under "All Actions"
  // nothing is matched, so a null registry is fine there.
  if (!all && !registry) registry = ActionRegistry::current();
  for (const SelectorGridSection& section : sections) {
    // Left out under every filter, "All Actions" included; displayedSections puts the binding
    // section back where it belongs. The caller can therefore read an empty result as no matching
    // actions, even when binding options exist.
    if (section.id == gestureBindingSectionID) continue;
    if (all) {
      // Copied whole, so a section without options survives here, whereas a real filter drops it
      // below.
      out.push_back(section);
      continue;
    }
    SelectorGridSection kept{section.id, section.title, {}};
    for (const SelectorGridOption& option : section.options) {
      if (filter.matches(option.id, registry)) kept.options.push_back(option);
    }
    // With a filter that matches one of three options in the first section and none of two in the
    // second, the result is the first section alone, holding that one option. An untouched title
    // over no cards never reaches the grid.
    if (!kept.options.empty()) out.push_back(std::move(kept));
  }
  return out;
}

std::vector<SelectorGridSection> ActionSelectorGrid::displayedSections(const std::vector<SelectorGridSection>& sections,
                                                                       const ActionFilter& filter,
                                                                       const ActionRegistry* registry) {
  auto filtered = filteredSections(sections, filter, registry);
  // Binding choices are not registered actions to be narrowed, so a real filter shows the filtered
  // sections alone.
  if (filter != ActionFilter::allActions()) return filtered;
  for (const SelectorGridSection& section : sections) {
    if (section.id != gestureBindingSectionID) continue;
    // The first section with the binding id decides. When it is empty the loop stops and the plain
    // list is returned, which avoids an empty block at the top.
    if (section.options.empty()) break;
    // Loader order Halves, binding, Thirds becomes binding, Halves, Thirds. The title is blanked
    // whatever the loader gave, and the other sections keep their relative order.
    std::vector<SelectorGridSection> out{{gestureBindingSectionID, "", section.options}};
    for (auto& s : filtered) out.push_back(std::move(s));
    return out;
  }
  return filtered;
}

std::string ActionSelectorGrid::bindingTooltip(const SelectorGridOption& option) {
  // Title "Off" with caption "No action" gives two lines; without a caption the title stands
  // alone, with no trailing line break.
  return option.caption ? option.title + "\n" + *option.caption : option.title;
}

ui::View ActionSelectorGrid::body(ui::BodyContext&) const {
  const ActionFilter filter = actionFilter.get();
  const auto filtered = filteredSections(sections, filter);
  // The empty state needs a real filter, since its button only switches back to "All Actions".
  // When that filter is already set and nothing was loaded, the grid is drawn empty instead.
  if (filtered.empty() && filter != ActionFilter::allActions()) return NoMatchingActionsView{actionFilter};

  const auto displayed = displayedSections(sections, filter);
  std::vector<std::string> bindingIDs;
  // displayedSections puts the binding section first or leaves it out, so checking the front is
  // enough. Under a real filter the id list stays empty and each option is drawn as a card.
  if (!displayed.empty() && displayed.front().id == gestureBindingSectionID) {
    for (const auto& option : displayed.front().options) bindingIDs.push_back(option.id);
  }
  std::vector<CardGridSection<SelectorGridOption>> cardSections;
  cardSections.reserve(displayed.size());
  for (const auto& section : displayed) cardSections.push_back({section.id, section.title, section.options});

  const auto select = onSelect;
  // Captures by value, because the grid makes rows as they come near, long after this body's
  // locals are gone.
  auto cell = [select, bindingIDs](const SelectorGridOption& option, bool selected) -> ui::View {
    const std::string id = option.id;
    auto choose = [select, id] {
      if (select) select(id);
    };
    // The cell gets an option without its section, so membership is tested by id. Option ids
    // therefore need to differ between the binding section and the others, or an ordinary card
    // would take the binding look.
    if (std::find(bindingIDs.begin(), bindingIDs.end(), id) != bindingIDs.end()) {
      const ActionViewConfiguration standard = ActionViewConfiguration::standard();
      // An option without a descriptor gets the add tile, framed to the standard card size so that
      // it lines up with the real previews beside it.
      ui::View preview = option.descriptor
                             ? ui::View(ActionView(*option.descriptor, false, false, standard, true))
                             : ui::View(AddActionTile{}).frame(standard.cardSize.width, standard.cardSize.height);
      ui::View title = typeStyle(ui::Text(option.title), DesignTokens::Typography::emphasis, false, !selected)
                           .lineLimit(1);
      if (selected) title = title.foregroundStyle(DesignTokens::Color::link());
      ui::View label = ui::VStack({preview, title}, ui::HorizontalAlignment::center(), 8)
                           .padding(ui::Edges::vertical, 8)
                           .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
                           .contentShape(ui::Shape::rectangle());
      ui::View button = ui::Button(label, choose)
                            .buttonStyle(ui::plainButtonStyle())
                            .help(bindingTooltip(option))
                            .accessibilityLabel(option.accessibilityLabel)
                            .accessibilityIdentifier("selector.option." + id);
      return selected ? button.accessibilityAddTraits(ui::kTraitSelected) : button;
    }
    LabeledActionCard card;
    card.descriptor = option.descriptor;
    card.title = option.title;
    card.titlePlacement = CardTitlePlacement::belowPreview;
    card.isSelected = selected;
    card.onTap = choose;
    // A caption takes precedence over the shortcut chip: an option with both a caption and an
    // action id shows just the caption, and one with neither has no footer.
    if (option.caption) {
      card.footer = typeStyle(ui::Text(*option.caption), DesignTokens::Typography::callout, false, false)
                        .foregroundStyle(ui::Color::tertiary());
    } else if (option.descriptor && option.descriptor->actionID) {
      // The action id's raw text serves as the hot key name, so the chip and the stored shortcut
      // refer to the same entry.
      const std::string name = option.descriptor->actionID->rawValue();
      // The chip answers to the same identifier before and after it turns into the recorder.
      card.footer = ui::View(DeferredShortcutRecorder{name, storedShortcut(name)}).accessibilityIdentifier("shortcut." + name);
    }
    card.accessibilityIdentifier = "selector.option." + id;
    return card;
  };

  // The configuration marks "nothing selected" with an empty id, while the grid expects an absent
  // value; without this step it would look for an option whose id is empty.
  std::optional<std::string> selectedID;
  if (!selectedOptionID.empty()) selectedID = selectedOptionID;
  ui::GridItem column = ui::GridItem::adaptive(ActionPickerGridColumns::minimumWidth, ActionPickerGridColumns::maximumWidth);
  column.spacing = ActionPickerGridColumns::spacing;
  // A card with a two-line title and its chip; rows beyond the first screens are made as they come near.
  constexpr double estimatedCardHeight = 150;
  // The sheet's fixed width tells how many columns the grid shows.
  const double width = DesignTokens::PaneMetrics::libraryWindowSize.width - contentPadding.leading - contentPadding.trailing;
  // The column count is worked out from the sheet's fixed width less the side padding, 24 + 24 =
  // 48 points with the sheet's gridPadding. It holds as long as body frames the sheet with that
  // same libraryWindowSize; a change to one must follow in the other.
  return ui::View(LazyCardSectionGrid<SelectorGridOption>{std::move(cardSections), {column}, 0, 12, contentPadding,
                                                          selectedID, cell, estimatedCardHeight,
                                                          ActionPickerGridColumns::count(width)})
      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity));
}

// ---- The sheet ----------------------------------------------------------------------------------------

ActionSelectorSheet::LayoutEditorContent& ActionSelectorSheet::layoutEditorContent() {
  // One slot for the whole process, handed out by reference so that it can be assigned. It starts
  // as an empty function, which is why both users below test it before use.
  static LayoutEditorContent content;
  return content;
}

LayoutEditorSession ActionSelectorSheet::newLayoutSession() {
  return LayoutEditorSession::creating(LayoutEditorSaveBehavior::create(false));
}

std::shared_ptr<ActionSelectorSheetModel> ActionSelectorSheetModel::make(const SelectorGridConfiguration& configuration) {
  auto model = std::make_shared<ActionSelectorSheetModel>();
  // Loaded before the model is handed out, so the first body already has its sections and does not
  // flash an empty grid.
  model->reloadSections(configuration);
  return model;
}

void ActionSelectorSheetModel::reloadSections(const SelectorGridConfiguration& configuration) {
  // Replaces the whole list, and a configuration without a loader yields an empty one. The filter,
  // the editor session and the conflict are left alone, so a reload does not disturb an open
  // editor.
  currentSections.set(configuration.loadSections ? configuration.loadSections() : std::vector<SelectorGridSection>{});
}

ui::View ActionSelectorSheet::body(ui::BodyContext& ctx) const {
  const SelectorGridConfiguration config = configuration;
  // A model passed in wins, which lets the presenter expose the very state on show. Otherwise the
  // view's state storage supplies one, built from this configuration.
  const std::shared_ptr<ActionSelectorSheetModel> m =
      model ? model : ctx.stateObject<ActionSelectorSheetModel>([&config] { return ActionSelectorSheetModel::make(config); });
  const auto actionFilter = m->actionFilter;
  const auto editorSession = m->editorSession;
  const auto saveConflict = m->saveConflict;
  const ui::DismissAction dismiss = ctx.environment(ui::env::dismiss);

  auto select = [config, dismiss](const std::string& optionID) {
    // The choice is delivered before the sheet closes, so an opener sees onSelect first and its
    // dismiss handler afterwards.
    if (config.onSelect) config.onSelect(optionID);
    dismiss();
  };

  ui::View header = ui::HStack({typeStyle(ui::Text(config.title), DesignTokens::Typography::sheetTitle, false, true),
                                ui::Spacer(12), ActionFilterButton{actionFilter.binding()}})
                        .frame(std::nullopt, DesignTokens::Typography::sheetTitle.lineHeight.value_or(24))
                        .padding(ui::EdgeInsets(20, 24, 0, 24));

  ui::View grid = ActionSelectorGrid{m->currentSections.get(), config.selectedOptionID, actionFilter.binding(), gridPadding, select};

  std::vector<ui::View> footer;
  if (config.allowsCustomLayoutCreation) {
    const std::string newLayout = appshell::localized("settings.selector.createNew", "New Custom Layout");
    footer.push_back(ui::Button(ui::Image::system("plus"), [editorSession] {
                           // Checked before the session is set: a session without an editor would
                           // raise an empty sheet over this one.
                           if (!layoutEditorContent()) {
                             Logger::error("[ActionSelector] No custom layout editor is installed");
                             return;
                           }
                           editorSession.set(newLayoutSession());
                         })
                         .buttonStyle(ControlButtonStyle::make(kLarge, kSecondary, true, std::nullopt, false))
                         .help(newLayout)
                         .accessibilityLabel(newLayout)
                         .accessibilityIdentifier("selector.createNew"));
  }
  footer.push_back(ui::Spacer());
  footer.push_back(ui::Button(appshell::localized("common.cancel", "Cancel"), [dismiss] { dismiss(); }, ui::ButtonRole::cancel)
                       .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                       .buttonStyle(ControlButtonStyle::make(kLarge, kSecondary, false, std::nullopt, false))
                       .accessibilityIdentifier("selector.cancel"));
  ui::View footerRow = ui::HStack(std::move(footer), ui::VerticalAlignment::center(), 8).padding(ui::EdgeInsets(16, 24, 20, 24));

  // The editor reports here; a conflict keeps it open with the user's input under the alert.
  auto completion = [editorSession, saveConflict, config, dismiss](const LayoutEditorCompletion& done) {
    switch (done.kind) {
      case LayoutEditorCompletion::Kind::saved:
        // The session is cleared first so that the editor goes before the selector beneath it. The
        // new layout's id then takes the same route as a clicked card; a save that reports no
        // action still closes the sheet, without a choice.
        editorSession.set(std::nullopt);
        if (done.savedAction && config.onSelect) config.onSelect(done.savedAction->id.rawValue());
        dismiss();
        break;
      case LayoutEditorCompletion::Kind::duplicateConflict: {
        // Without conflict details there is nothing to show, and the editor simply stays open.
        // Otherwise the conflict is held in the model until the alert's handler clears it; the
        // session is not touched in either case.
        if (!done.conflict) break;
        saveConflict.set(*done.conflict);
        done.conflict->showAlert([saveConflict] { saveConflict.set(std::nullopt); });
        break;
      }
      case LayoutEditorCompletion::Kind::cancelled:
        // Closes the editor alone; the selector stays open with its filter for another choice.
        editorSession.set(std::nullopt);
        break;
    }
  };
  ui::Binding<std::optional<LayoutEditorSession>> editorBinding = editorSession.binding();

  // The editor sheet follows editorBinding: it is up while the model holds a session and goes when
  // the session is cleared.
  ui::View sheet = ui::VStack({header, grid, ui::Divider(), footerRow}, ui::HorizontalAlignment::center(), 0)
                       .frame(DesignTokens::PaneMetrics::libraryWindowSize.width, DesignTokens::PaneMetrics::libraryWindowSize.height)
                       .sheet<LayoutEditorSession>(editorBinding, [completion](const LayoutEditorSession& session) -> ui::View {
                         const auto& content = layoutEditorContent();
                         if (!content) return ui::View();
                         return content(session, completion).frame(editorWidth, editorHeight);
                       });
  if (platform::Platform::installed() && platform::Platform::current().notifications) {
    // The subscription holds the model weakly, so it does not keep a closed sheet's state alive,
    // and a late notification finds nothing to reload. The configuration is copied because the
    // reload needs its loader.
    const std::weak_ptr<ActionSelectorSheetModel> weak = m;
    sheet = sheet.onReceive(*platform::Platform::current().notifications, std::string(ActionCatalog::didChangeNotification),
                            [weak, config](const platform::Notification&) {
                              if (auto s = weak.lock()) s->reloadSections(config);
                            });
  }
  return sheet.accessibilityIdentifier("selector.sheet");
}

// ---- Presenting without a pane ------------------------------------------------------------------------

ActionSelectorPresenter& ActionSelectorPresenter::shared() {
  // Both statics are set up on the first call, so the reset is registered once however often the
  // presenter is asked for.
  static ActionSelectorPresenter presenter;
  // Its sheet belongs to the run that showed it, whichever surface opened it.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("ActionSelectorPresenter", [] { presenter.reset(); });
  return presenter;
}

// The sheet's callbacks hold weak pointers to this flag. It is released with the members right
// after this body, and from then on they find it expired and do not touch the presenter.
ActionSelectorPresenter::~ActionSelectorPresenter() { *alive_ = false; }

// Looked up by number each time instead of keeping a pointer, because the parent owns the window
// and may take it away. Zero means no sheet.
ui::Window* ActionSelectorPresenter::window() const { return sheet_ ? ui::Window::withNumber(sheet_) : nullptr; }

bool ActionSelectorPresenter::present(ui::Window* parent, SelectorGridConfiguration configuration,
                                      std::function<void()> onDismiss) {
  // Tested before anything changes: a refused call leaves a sheet already on show in place, and
  // the new handler is dropped without running.
  if (!parent || !parent->isVisible()) return false;
  // Must come before the new state is stored. Closing the old sheet runs ended, which clears the
  // request and model and calls the old handler; done later, it would wipe the new sheet's state
  // and fire the new handler.
  dismiss();
  onDismiss_ = std::move(onDismiss);
  model_ = ActionSelectorSheetModel::make(configuration);
  // The model and the request both read the configuration here, ahead of its move into the sheet
  // view below. The random id makes this a new sheet even when the configuration is the same as
  // last time.
  request_ = ActionSelectorRequest{UUID::random(), configuration};
  auto window = ui::makeSheetWindow(DesignTokens::PaneMetrics::libraryWindowSize);
  std::weak_ptr<bool> alive = alive_;
  ui::DismissAction close([this, alive] {
    if (!alive.expired()) dismiss();
  });
  // Replaces the environment's dismiss action, so that a card, Cancel and a finished save in the
  // sheet all close through this presenter.
  window->setContentRootView(ui::View(ActionSelectorSheet{std::move(configuration), model_}).environment(ui::env::dismiss, close));
  // Ownership of the window passes to the parent, and only its number is kept. The end callback
  // covers closings the presenter did not start, such as the parent going.
  sheet_ = parent->beginSheet(std::move(window), [this, alive] {
                    if (!alive.expired()) ended();
                  }).windowNumber();
  return true;
}

void ActionSelectorPresenter::ended() {
  sheet_ = 0;
  request_.reset();
  model_.reset();
  // Runs last, with the handler already moved out and the fields cleared. The handler may
  // therefore present another sheet at once without that sheet's state being cleared afterwards,
  // and it cannot run twice.
  if (auto done = std::exchange(onDismiss_, nullptr)) done();
}

void ActionSelectorPresenter::dismiss() {
  // Closing ends the sheet: the parent takes its keys back and the handler runs (ended).
  if (ui::Window* sheet = window()) sheet->close();
}

void ActionSelectorPresenter::reset() {
  // Dropped before closing, because closing leads to ended, which would otherwise run it.
  onDismiss_ = nullptr;
  dismiss();
  // Needed when the window has already gone: dismiss then finds nothing to close, ended is not
  // reached from here, and the old request and model would remain.
  sheet_ = 0;
  request_.reset();
  model_.reset();
}

}  // namespace quillmere
