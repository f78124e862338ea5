// The action filter, the action library and the selector sheet over a seeded library on the simulated
// desktop: matching by each filter value (and ids the registry does not know), the filter menu, the
// library's sections and their revision, and the sheet: choosing by mouse and keyboard, Cancel and Escape
// choosing nothing, the binding section, the empty filter state, reloading on catalogue changes, and a new
// custom layout from the sheet with its conflict alert over the editor.
#include <gtest/gtest.h>

#include "core/appearance/DesignTokensMetrics.h"
#include "kit/actions/ActionFilter.h"
#include "kit/actions/ActionLibrary.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/LayoutEditorContainerView.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/ui/ModalAlert.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/PresentationFrame.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"
#include "tests/kit/app/LibraryGraphFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;

// The base class supplies the loop, the simulated desktop and the library graph. What a sheet does
// to the outside is collected in the members: `alerts`, `dismissals`, `loads`, plus a `chosen`
// vector that each test owns.
class ActionSelectorTest : public LibraryGraphTest {
 protected:
  ActionSelectorTest() {
    // Answers an alert at once with index 0 through a promise that is already fulfilled. No test
    // has to press a button, and code waiting on the future can go on; the request is kept for the
    // assertions.
    ModalAlert::runner() = [this](ModalAlert::Request request) {
      alerts.push_back(request);
      platform::Promise<std::size_t> promise;
      promise.set(std::size_t{0});
      return promise.future();
    };
    // Drains what construction queued, so a test's counts start from a settled library.
    loop.runUntilIdle();
  }
  ~ActionSelectorTest() override {
    // The runner is static and captures this fixture, so it must be cleared before the fixture is
    // gone; a later alert would otherwise call into a destroyed object.
    ModalAlert::runner() = nullptr;
    // Some tests install an editor here. It is cleared for every test, so the next one does not
    // inherit it.
    ActionSelectorSheet::layoutEditorContent() = nullptr;
  }

  // Saves through the library's own service, then runs the loop, so observers of the change have
  // been served before the caller reads the registry or a sheet. The returned id is the one the
  // save assigned.
  ActionID addCustomLayout(std::string name, GridRect rect) {
    LibraryServices::CustomLayoutSave save;
    save.name = std::move(name);
    save.gridRect = rect;
    const ActionID id = LibraryServices::saveCustomLayout(save);
    loop.runUntilIdle();
    return id;
  }
  // The id has to be registered already. A missing one is reported with its text, since a fatal
  // assertion cannot be used in a function that returns a value.
  const RegisteredAction& registered(const char* id) {
    const RegisteredAction* found = graph->registry().find(ActionID(id));
    EXPECT_TRUE(found) << id;
    return *found;
  }
  // The sheet in a window-sized harness, with the environment's dismiss counted.
  std::unique_ptr<ui::ViewHarness> sheet(SelectorGridConfiguration configuration) {
    // The closure holds its own share of the counter instead of the fixture pointer, because the
    // view keeps the closure for as long as it lives.
    auto counter = dismissals;
    // No model is passed, so the test can reach this sheet only through its views. Tests that need
    // the filter or the editor session make a model and pass it themselves.
    ui::View view = ui::View(ActionSelectorSheet{std::move(configuration), nullptr})
                        .environment(ui::env::dismiss, ui::DismissAction([counter] { ++*counter; }));
    // The layout tests below compare against this size: 880 is the right edge and 560 the bottom
    // edge.
    return std::make_unique<ui::ViewHarness>(loop, view, ui::HarnessOptions(platform::Size{880, 560}));
  }
  // `chosen` is kept as a raw pointer and must outlive each sheet made from the result.
  SelectorGridConfiguration configuration(std::vector<std::string>* chosen, bool allowsCreation = false) {
    SelectorGridConfiguration c;
    c.title = "Select Action";
    c.allowsCustomLayoutCreation = allowsCreation;
    // Runs at every load, not once: `leading` is read at that moment, so a test sets it before
    // making the sheet, and `loads` counts reloads as well as the first load.
    c.loadSections = [this] {
      ++loads;
      return loadSelectorGridSections({}, leading, std::nullopt);
    };
    c.onSelect = [chosen](const std::string& id) { chosen->push_back(id); };
    return c;
  }

  // One entry per alert, in the order they were asked for.
  std::vector<ModalAlert::Request> alerts;
  // Shared by all sheets of one test, so the expected number keeps rising from sheet to sheet.
  std::shared_ptr<int> dismissals{std::make_shared<int>(0)};
  // An extra section handed to the section loader; empty unless a test sets it.
  std::optional<SelectorGridSection> leading;
  int loads{0};
};

TEST_F(ActionSelectorTest, EachFilterValueMatchesItsActions) {
  const ActionID custom = addCustomLayout("Left Column", GridRect{0, 0, 5, 12});
  struct Case {
    ActionFilter filter;
    const char* id;
    bool passes;
  };
  // The table below stores bare character pointers, so the strings behind them need names that
  // live as long as the table.
  const std::string customID = custom.rawValue();
  std::string cycleID;
  // Takes the first action that has a cycle, whatever its id, so the test does not depend on one
  // particular cycle being in the library.
  for (const auto& a : graph->registry().cachedAllActions())
    if (cycleID.empty() && a.action.cycle()) cycleID = a.id.rawValue();
  // Without a cycle the table would look up an empty id, so the test stops here.
  ASSERT_FALSE(cycleID.empty());
  // The id's prefix does not decide the group: "layout.move.position.topLeft" passes under layouts
  // while "layout.move.nudge.left" fails there and passes under adjustments. Likewise a cycle
  // belongs to layouts but is no custom layout.
  const Case cases[] = {
      {ActionFilter::allActions(), "layout.place.preset.fill", true},
      {ActionFilter::customLayouts(), customID.c_str(), true},
      {ActionFilter::customLayouts(), "layout.place.preset.leftHalf", false},
      {ActionFilter::customLayouts(), cycleID.c_str(), false},
      {ActionFilter::group(ActionPresentationGroup::layouts), cycleID.c_str(), true},
      {ActionFilter::group(ActionPresentationGroup::layouts), "layout.move.position.topLeft", true},
      {ActionFilter::group(ActionPresentationGroup::layouts), "layout.move.macOSCenter", true},
      {ActionFilter::group(ActionPresentationGroup::layouts), "layout.move.nudge.left", false},
      {ActionFilter::group(ActionPresentationGroup::adjustments), "layout.move.nudge.left", true},
      {ActionFilter::group(ActionPresentationGroup::window), "core.quick.quitApp", true},
      {ActionFilter::group(ActionPresentationGroup::display), "core.screen.left", true},
      {ActionFilter::group(ActionPresentationGroup::restore), "core.restore.undo", true},
  };
  for (const Case& c : cases) {
    const RegisteredAction* action = graph->registry().find(ActionID(c.id));
    // An unknown id is reported and skipped, so the remaining rows are still checked.
    if (!action) {
      ADD_FAILURE() << "no registered action " << c.id;
      continue;
    }
    // Both forms of the question are asked, by action and by id through the registry, and they
    // have to agree for every row.
    EXPECT_EQ(c.filter.matches(*action), c.passes) << c.filter.title() << " " << c.id;
    EXPECT_EQ(c.filter.matches(std::string(c.id), &graph->registry()), c.passes) << c.id;
  }
  // An inline grid rectangle is no custom layout.
  const RegisteredAction inlineRect{ActionID("layout.place.inline.0.0.6.12"), Action(PlacementSpec::inlineGrid(GridRect{0, 0, 6, 12})),
                                    "Inline", std::nullopt};
  // The action is built by hand and never registered, so it can only be asked about directly, not
  // by id. Its content is a grid rectangle like a custom layout's, yet the filter tells them
  // apart.
  EXPECT_FALSE(ActionFilter::customLayouts().matches(inlineRect));

  // Configured: only while a shortcut is stored under the action's id.
  const RegisteredAction& quit = registered("core.quick.quitApp");
  // Cleared first so the result does not depend on a shortcut that might already be stored. The
  // same action is then asked about three times, and only the stored shortcut differs between the
  // answers.
  sim.hotKeys().setShortcut(std::nullopt, "core.quick.quitApp");
  EXPECT_FALSE(ActionFilter::configured().matches(quit));
  sim.hotKeys().setShortcut(platform::HotKeyShortcut(12, 0x180000), "core.quick.quitApp");
  EXPECT_TRUE(ActionFilter::configured().matches(quit));
  sim.hotKeys().setShortcut(std::nullopt, "core.quick.quitApp");
  EXPECT_FALSE(ActionFilter::configured().matches(quit));

  // An id without a registered action passes only "All Actions".
  for (const auto& section : ActionFilter::menuSections())
    for (const ActionFilter& f : section)
      EXPECT_EQ(f.matches(std::string("layout.place.custom.GONE"), &graph->registry()), f == ActionFilter::allActions())
          << f.title();
}

TEST_F(ActionSelectorTest, TheFilterMenuOffersItsSectionsWithTheCurrentValueChecked) {
  // The button writes to this state through its binding, so the test can see a menu choice without
  // a view.
  auto selection = std::make_shared<ui::State<ActionFilter>>(ActionFilter::allActions());
  ActionFilterButton button{selection->binding()};
  auto items = ui::menuItems(button.menuItems());
  std::vector<std::string> titles;
  std::vector<std::string> checked;
  for (const auto& item : items) {
    // Separators are recorded as "-", so the comparison covers where they stand as well as the
    // titles and their order.
    titles.push_back(item.kind == ui::MenuItem::Kind::separator ? "-" : item.title);
    // `checked` is optional: its presence is tested before its value, and an item without a check
    // state counts as unchecked.
    if (item.checked && *item.checked) checked.push_back(item.title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Custom Layouts", "Configured", "-", "Layouts", "Window", "Display",
                                              "Adjustments", "Restore", "-", "All Actions"}));
  EXPECT_EQ(checked, (std::vector<std::string>{"All Actions"}));
  // Performing the item goes through the binding, so the state itself changes from All Actions to
  // the display group.
  ui::findMenuItem(items, "Display")->perform();
  EXPECT_EQ(selection->peek(), ActionFilter::group(ActionPresentationGroup::display));
  // A group the menu does not offer is shown on the button and checks nothing.
  selection->set(ActionFilter::group(ActionPresentationGroup::focus));
  // The items are built again because the earlier list was made for the former value.
  items = ui::menuItems(button.menuItems());
  for (const auto& item : items) EXPECT_FALSE(item.checked && *item.checked) << item.title;
  platform::VirtualMainLoop harnessLoop;
  // The button stands alone here, on a loop of its own and without a given size, so its width is
  // not dictated by a sheet.
  ui::ViewHarness h(harnessLoop, ui::View(button), ui::HarnessOptions(std::nullopt));
  EXPECT_TRUE(h.findText("Focus").exists());
  EXPECT_GE(h.find("actions.filter").frame().width(), ActionFilterButton::minimumWidth);
}

// Clicked, the sheet's filter button opens its menu 4 points below it with the menu's right edge on the
// button's right edge, inside the sheet.
TEST_F(ActionSelectorTest, TheFilterMenuOpensUnderTheButtonsRightEdgeInsideTheSheet) {
  std::vector<std::string> chosen;
  auto h = sheet(configuration(&chosen));
  // The frame is taken before the click and shares the sheet's coordinates with the menu's
  // location.
  const platform::Rect button = h->find("actions.filter").frame();
  h->click(h->find("actions.filter"));
  ui::MenuPresentation* menu = h->menu();
  ASSERT_TRUE(menu) << "the click opens the menu";
  const platform::Size size = menu->size();
  // The location is the menu's left edge, so the right edge is location plus width. With a button
  // ending at 860, a menu 200 wide has to start at 660.
  EXPECT_DOUBLE_EQ(menu->location.x + size.width, button.maxX());
  EXPECT_DOUBLE_EQ(menu->location.y, button.maxY() + DesignTokens::SettingsControl::menuOffset);
  EXPECT_GE(menu->location.x, 0);
  // 880 is the width of the harness, so together with the check before it the menu lies inside the
  // sheet from left to right.
  EXPECT_LE(menu->location.x + size.width, 880);
}

TEST_F(ActionSelectorTest, TheLibrarySectionsAndTheirRevision) {
  const ActionID custom = addCustomLayout("Left Column", GridRect{0, 0, 5, 12});
  // Shared with the source below, so the test can change the set after the model exists; each call
  // hands the model a copy of the current contents.
  auto palette = std::make_shared<std::unordered_set<ActionID>>();
  ActionLibraryViewModel::Sources sources = ActionLibraryViewModel::Sources::current();
  sources.paletteActionIDs = [palette] { return *palette; };
  {
    // This model lives in its own block because the test needs a second one that has never been
    // read.
    ActionLibraryViewModel model(sources);
    const auto& sections = model.sections();
    EXPECT_EQ(model.sectionsRevision(), 0) << "the first read builds without a revision";
    std::vector<std::string> libraryIDs, selectorIDs;
    for (const auto& s : sections) libraryIDs.push_back(s.id);
    // The library must show what the selector's builder gives for the same actions and no further
    // input, section by section.
    for (const auto& s : buildSelectorGridSections(graph->registry().cachedAllActions(), {})) selectorIDs.push_back(s.id);
    EXPECT_EQ(libraryIDs, selectorIDs) << "the selector's order, nothing added";
    const ActionLibraryDisplayItem* customItem = nullptr;
    const ActionLibraryDisplayItem* minimize = nullptr;
    for (const auto& s : sections)
      for (const auto& item : s.items) {
        // These pointers lead into the model's sections, so nothing may rebuild them before the
        // checks below.
        if (item.id() == custom) customItem = &item;
        if (item.id() == ActionID("core.window.minimize")) minimize = &item;
      }
    ASSERT_TRUE(customItem && minimize);
    EXPECT_TRUE(customItem->catalogAction) << "a custom layout carries its catalogue entry";
    EXPECT_FALSE(minimize->catalogAction) << "a built-in window action carries none";
  }
  ActionLibraryViewModel model(sources);
  // Unlike the first read above, which leaves the revision at 0, an explicit rebuild on an unread
  // model counts as a change and gives 1.
  model.rebuildSections();
  EXPECT_EQ(model.sectionsRevision(), 1) << "a rebuild before any read publishes";
  // The result equals the sections already held, so the revision stays at 1 and observers have
  // nothing to redraw.
  model.rebuildSections();
  EXPECT_EQ(model.sectionsRevision(), 1) << "nothing changed";
  // A palette action moves ahead in its section.
  auto halvesOrder = [&model] {
    for (const auto& s : model.sections())
      if (s.id == "settings.library.layoutCategory.halves") return s.items.front().id().rawValue();
    return std::string();
  };
  // The order before the palette changes. Both lookups give an empty string if the section is
  // missing.
  const std::string first = halvesOrder();
  const std::string last = [&model] {
    for (const auto& s : model.sections())
      if (s.id == "settings.library.layoutCategory.halves") return s.items.back().id().rawValue();
    return std::string();
  }();
  // Guards the next step: with a single item, or no such section, moving the last item to the
  // front would prove nothing.
  ASSERT_NE(first, last);
  palette->insert(ActionID(last));
  // The model does not watch the set; it reads it again when told to. The former last item then
  // comes first and the revision goes from 1 to 2.
  model.refreshPaletteActionIDs();
  EXPECT_EQ(halvesOrder(), last);
  EXPECT_EQ(model.sectionsRevision(), 2);
  model.refreshPaletteActionIDs();
  EXPECT_EQ(model.sectionsRevision(), 2) << "the same set changes nothing";

  // A palette notification over an empty library rebuilds even with the same ids.
  auto registered = std::make_shared<std::vector<RegisteredAction>>();
  // Only the two sources this part needs are set. The action list is shared and starts empty, so
  // it can be filled behind the model's back.
  ActionLibraryViewModel::Sources empty;
  empty.registeredActions = [registered] { return registered.get(); };
  empty.paletteActionIDs = [] { return std::unordered_set<ActionID>{}; };
  ActionLibraryViewModel emptyModel(empty);
  EXPECT_TRUE(emptyModel.sections().empty());
  *registered = graph->registry().cachedAllActions();
  // The palette set is empty before and after. Above, an unchanged set was ignored; here the model
  // holds no sections, so it rebuilds all the same.
  emptyModel.refreshPaletteActionIDs();
  EXPECT_FALSE(emptyModel.sections().empty());
  // The first read, over the empty list, left the revision at 0, so this rebuild makes it 1.
  EXPECT_EQ(emptyModel.sectionsRevision(), 1);
}

TEST_F(ActionSelectorTest, ABindingSectionIsFirstUntitledAndOnlyUnderAllActions) {
  SelectorGridOption off{"gesture.off", "Off", std::nullopt, "Off", std::nullopt, std::nullopt};
  std::vector<SelectorGridSection> sections = loadSelectorGridSections({}, std::nullopt, std::nullopt);
  // Placed third on purpose: if it comes out first, `displayedSections` moved it there and the
  // input order did not.
  sections.insert(sections.begin() + 2, SelectorGridSection{"gesture-binding", "Binding", {off}});
  const auto all = ActionSelectorGrid::displayedSections(sections, ActionFilter::allActions());
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().id, "gesture-binding");
  EXPECT_EQ(all.front().title, "");
  // Exactly one, so the section was moved to the front and not copied there. Its title was dropped
  // on the way, from "Binding" to nothing.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& s) { return s.id == "gesture-binding"; }), 1);
  for (const ActionFilter& f : {ActionFilter::configured(), ActionFilter::group(ActionPresentationGroup::window)}) {
    for (const auto& s : ActionSelectorGrid::displayedSections(sections, f)) EXPECT_NE(s.id, "gesture-binding");
  }
  EXPECT_EQ(ActionSelectorGrid::bindingTooltip(off), "Off");
  off.caption = "Does nothing";
  // A caption that says more than the title is added on a second line.
  EXPECT_EQ(ActionSelectorGrid::bindingTooltip(off), "Off\nDoes nothing");

  // In the sheet: the binding option without a descriptor is a cell of its own, first, and chooses.
  leading = SelectorGridSection{"gesture-binding", "Binding", {off}};
  std::vector<std::string> chosen;
  auto h = sheet(configuration(&chosen));
  ASSERT_TRUE(h->find("selector.option.gesture.off").exists());
  // Vertical positions grow downwards here, so the smaller `minY` is the option above the
  // "General" heading.
  EXPECT_LT(h->find("selector.option.gesture.off").frame().minY(), h->findText("General").frame().minY());
  h->click(h->find("selector.option.gesture.off"));
  EXPECT_EQ(chosen, (std::vector<std::string>{"gesture.off"}));
  EXPECT_EQ(*dismissals, 1);
}

TEST_F(ActionSelectorTest, ChoosingByMouseAndKeyboardAndClosingWithoutAChoice) {
  std::vector<std::string> chosen;
  auto h = sheet(configuration(&chosen));
  // Building and settling a sheet loads its sections exactly once.
  EXPECT_EQ(loads, 1);
  ASSERT_TRUE(h->find("selector.option.layout.place.preset.fill").exists());
  h->click(h->find("selector.option.layout.place.preset.fill"));
  EXPECT_EQ(chosen, (std::vector<std::string>{"layout.place.preset.fill"})) << "one click, one call";
  EXPECT_EQ(*dismissals, 1);

  // The keyboard reaches a card through assistive technology's press (VoiceOver's Control-Option-Space).
  auto k = sheet(configuration(&chosen));
  // Searches depth first and gives the first match. It is a `std::function` because the lambda has
  // to name itself to recurse.
  std::function<const ui::AXElement*(const ui::AXElement&)> byID = [&byID](const ui::AXElement& e) -> const ui::AXElement* {
    if (e.identifier == "selector.option.layout.place.preset.leftHalf") return &e;
    for (const auto& c : e.children)
      if (const ui::AXElement* found = byID(c)) return found;
    return nullptr;
  };
  // Kept in a local because the search returns a pointer into this tree.
  const ui::AXElement tree = k->accessibility();
  const ui::AXElement* card = byID(tree);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->label, "Left Half");
  ASSERT_TRUE(card->perform("AXPress"));
  // The press may leave work queued, so the sheet is settled before the results are read.
  k->settle();
  EXPECT_EQ(chosen.back(), "layout.place.preset.leftHalf");
  EXPECT_EQ(*dismissals, 2);

  // Cancel, Escape and Return choose nothing; Cancel and Escape close.
  const std::size_t before = chosen.size();
  auto c = sheet(configuration(&chosen));
  c->click(c->find("selector.cancel"));
  EXPECT_EQ(*dismissals, 3);
  auto e = sheet(configuration(&chosen));
  e->key("escape");
  EXPECT_EQ(*dismissals, 4);
  // The same sheet can still take a key after Escape, since the dismiss action here only counts
  // and removes no view.
  e->key("return");
  EXPECT_EQ(*dismissals, 4) << "no default button";
  EXPECT_EQ(chosen.size(), before);
  // Without custom layout creation the footer holds only Cancel.
  EXPECT_FALSE(e->find("selector.createNew").exists());
}

TEST_F(ActionSelectorTest, AFilterThatMatchesNothingShowsTheEmptyStateAndItsShowAllButton) {
  std::vector<std::string> chosen;
  // Made outside the sheet so the test can set the filter directly and read it back after clicks.
  auto model = ActionSelectorSheetModel::make(configuration(&chosen));
  auto counter = dismissals;
  ui::View view = ui::View(ActionSelectorSheet{configuration(&chosen), model})
                      .environment(ui::env::dismiss, ui::DismissAction([counter] { ++*counter; }));
  ui::ViewHarness h(loop, view, ui::HarnessOptions(platform::Size{880, 560}));
  // The seeded library has no custom layout, so this filter leaves no section to show.
  model->actionFilter.set(ActionFilter::customLayouts());
  h.settle();
  ASSERT_TRUE(h.find("actions.filter.showAll").exists()) << "no custom layout in the library";
  EXPECT_FALSE(h.find("selector.option.layout.place.preset.fill").exists());
  h.click(h.find("actions.filter.showAll"));
  EXPECT_EQ(model->actionFilter.peek(), ActionFilter::allActions());
  EXPECT_TRUE(h.find("selector.option.layout.place.preset.fill").exists());

  // A library change reloads the sections and keeps the filter.
  model->actionFilter.set(ActionFilter::customLayouts());
  h.settle();
  const int loadsBefore = loads;
  addCustomLayout("Left Column", GridRect{0, 0, 5, 12});
  h.settle();
  // Only growth is required; how many reloads one save causes is left open.
  EXPECT_GT(loads, loadsBefore);
  // The reload replaces the sections but not the filter, so the new layout appears under Custom
  // Layouts and takes the place of the empty state.
  EXPECT_EQ(model->actionFilter.peek(), ActionFilter::customLayouts());
  EXPECT_TRUE(h.findText("Left Column").exists());
  EXPECT_FALSE(h.find("actions.filter.showAll").exists());
}

TEST_F(ActionSelectorTest, ANewCustomLayoutFromTheSheetWithItsConflictOverTheEditor) {
  // A stand-in editor that reports what a Save would: the library's own conflict rules and save.
  struct Editor {
    std::function<void(const LayoutEditorCompletion&)> complete;
    LayoutEditorSession session;
  };
  // Held by both the static hook and `save`. The hook overwrites it each time the sheet asks for
  // editor content, so `save` uses the latest session and callback.
  auto editor = std::make_shared<std::optional<Editor>>();
  ActionSelectorSheet::layoutEditorContent() = [editor](const LayoutEditorSession& session,
                                                        std::function<void(const LayoutEditorCompletion&)> complete) {
    *editor = Editor{std::move(complete), session};
    return ui::Text("editor").accessibilityIdentifier("editor");
  };
  auto save = [this, editor](std::string name, GridRect rect) {
    CatalogAction candidate;
    // Each attempt gets a fresh id, so a conflict can only come from the name or the content, not
    // from an id already in use.
    candidate.id = ActionID("layout.place.custom." + UUID::random().uppercaseText());
    candidate.name = std::move(name);
    candidate.content = CustomPlacementContent{rect};
    // The callback runs only if the save goes through. On a conflict an alert is asked for
    // instead, which the fixture records, and the session stays as it was.
    LayoutEditorCoordinator::handleSave((*editor)->session, candidate, std::nullopt, {}, false, graph->catalog(),
                                        graph->registry(), (*editor)->complete, LayoutEditorCoordinator::saveToLibrary);
    loop.runUntilIdle();
  };
  addCustomLayout("Left Column", GridRect{0, 0, 5, 12});
  std::vector<std::string> chosen;
  auto model = ActionSelectorSheetModel::make(configuration(&chosen, true));
  auto counter = dismissals;
  ui::View view = ui::View(ActionSelectorSheet{configuration(&chosen, true), model})
                      .environment(ui::env::dismiss, ui::DismissAction([counter] { ++*counter; }));
  ui::ViewHarness h(loop, view, ui::HarnessOptions(platform::Size{880, 560}));
  h.click(h.find("selector.createNew"));
  ASSERT_TRUE(editor->has_value());
  ASSERT_TRUE(model->editorSession.peek());
  EXPECT_EQ(model->editorSession.peek()->saveBehavior, LayoutEditorSaveBehavior::create(false));
  EXPECT_FALSE(model->editorSession.peek()->layout);

  // The rectangle differs from the stored {0, 0, 5, 12}, so the name is the only thing the two
  // layouts share.
  save("Left Column", GridRect{1, 1, 5, 7});
  ASSERT_EQ(alerts.size(), 1u) << "the name is taken";
  EXPECT_TRUE(model->editorSession.peek()) << "the editor stays open with the input";
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(*dismissals, 0);

  save("Off Centre", GridRect{1, 1, 5, 7});
  // One successful save ends the editor, reports the new layout as the choice and dismisses the
  // sheet, in place of a click on a card.
  EXPECT_FALSE(model->editorSession.peek());
  ASSERT_EQ(chosen.size(), 1u);
  // `rfind` with position 0 can match only at the start, so this is a prefix test; the rest of the
  // id is random.
  EXPECT_EQ(chosen[0].rfind("layout.place.custom.", 0), 0u) << chosen[0];
  EXPECT_EQ(*dismissals, 1);

  // Cancelling the editor leaves the sheet open with its filter.
  model->actionFilter.set(ActionFilter::customLayouts());
  h.click(h.find("selector.createNew"));
  (*editor)->complete(LayoutEditorCompletion::cancelled());
  EXPECT_FALSE(model->editorSession.peek());
  EXPECT_EQ(model->actionFilter.peek(), ActionFilter::customLayouts());
  // Still the one dismissal from the save: cancelling the editor adds none.
  EXPECT_EQ(*dismissals, 1);
}

// The real custom layout editor over the sheet in a window, driven by the user's clicks and keys: a
// rectangle drawn, a name taken by another layout typed into the title and saved with Return is refused
// with the editor left open; renamed, Return saves it, the selector chooses it and closes.
TEST_F(ActionSelectorTest, TheRealEditorOverTheSheetIsNamedAndSavedFromTheKeyboard) {
  sim::SimWindowBridge bridge(desktop, &sim.notifications());
  // Windows made from here on, the editor's sheet included, appear on the simulated desktop, which
  // is what lets `mouse` find them by position.
  ui::Window::setDefaultBridge(&bridge);
  // Declared after the bridge and before the window, so on every way out, a failed assertion
  // included, the window goes first, then the hooks are cleared, then the bridge is destroyed.
  struct Reset {
    ~Reset() {
      ActionSelectorSheet::layoutEditorContent() = nullptr;
      ui::Window::setDefaultBridge(nullptr);
    }
  } reset;
  ActionSelectorSheet::layoutEditorContent() = [](const LayoutEditorSession& session,
                                                  std::function<void(const LayoutEditorCompletion&)> complete) {
    return ui::View(LayoutEditorContainerView{session, std::move(complete)});
  };
  addCustomLayout("Left Column", GridRect{0, 0, 5, 12});
  std::vector<std::string> chosen;
  auto model = ActionSelectorSheetModel::make(configuration(&chosen, true));
  auto counter = dismissals;
  ui::View view = ui::View(ActionSelectorSheet{configuration(&chosen, true), model})
                      .environment(ui::env::dismiss, ui::DismissAction([counter] { ++*counter; }));
  auto window = std::make_unique<ui::Window>(platform::Rect{100, 100, 880, 560}, ui::kTitled);
  // The hosting view belongs to the window; the reference is good only while the window lives.
  ui::HostingView& hosting = window->setContentRootView(view);
  window->makeKeyAndOrderFront();
  loop.runUntilIdle();
  // A point of the selector's window reaches the program's window there: the editor's sheet is a window
  // of its own. The press's window takes its drags and its release.
  ui::Window* pressed = nullptr;
  // Takes a point in the selector's window and delivers it to whichever window lies there. If that
  // window starts at 100, 100 and the editor's at 300, 150, the point 250, 80 is 350, 180 on the
  // desktop and 50, 30 in the editor.
  auto mouse = [&](ui::MouseEvent::Type type, platform::Point at) {
    const platform::Rect g = window->globalFrame();
    const platform::Point global{g.minX() + at.x, g.minY() + at.y};
    if (type == ui::MouseEvent::Type::down) {
      const auto hit = desktop.windowAt(global);
      // Decided only on the press and kept until the next one, so a drag that leaves the editor
      // still reaches it. With no window found, events go to the selector's window.
      pressed = hit ? ui::Window::withNumber(hit->number) : nullptr;
    }
    ui::Window* target = pressed ? pressed : window.get();
    const platform::Rect t = target->globalFrame();
    ui::MouseEvent e;
    e.type = type;
    e.location = {global.x - t.minX(), global.y - t.minY()};
    target->sendMouse(e);
    loop.runUntilIdle();
  };
  auto click = [&](platform::Point at) {
    mouse(ui::MouseEvent::Type::down, at);
    mouse(ui::MouseEvent::Type::up, at);
  };
  // Keys go to the selector's window even while the editor is open over it, as a press followed by
  // a release.
  auto key = [&](const std::string& name) {
    ui::KeyEvent down = ui::KeyEvent::named(name);
    window->sendKey(down);
    ui::KeyEvent up = down;
    up.isDown = false;
    window->sendKey(up);
    loop.runUntilIdle();
  };
  auto type = [&](const std::string& text) {
    // One key event for each byte, so the text has to be plain ASCII.
    for (char c : text) window->sendKey(ui::KeyEvent::typing(std::string(1, c)));
    loop.runUntilIdle();
  };
  // The editor's elements, in the window's coordinates.
  auto editorFrame = [&](const char* id) {
    // Brings the host up to date first, so a presentation opened by the last event is already
    // listed.
    hosting.host().updateIfNeeded();
    EXPECT_FALSE(hosting.host().presentations().empty());
    // The lambda returns a value and so cannot use a fatal assertion; a failure is recorded and an
    // empty rectangle comes back.
    if (hosting.host().presentations().empty()) return platform::Rect{};
    // The last presentation is the most recently opened one. `sheet` is a local name here and
    // hides the fixture's helper.
    const auto& sheet = hosting.host().presentations().back();
    const ui::AXElement tree = ui::accessibilityTree(*sheet->contentHost());
    const ui::AXElement* found = tree.find(id);
    EXPECT_TRUE(found) << id << "\n" << tree.dump();
    if (!found) return platform::Rect{};
    // The element's frame is relative to the presentation, so it is moved by the presentation's
    // place in the host to fit what `click` expects.
    const platform::Rect at = ui::presentationFrame(hosting.host(), *sheet);
    return found->frame.offsetBy(at.minX(), at.minY());
  };
  // Used only to look up the button; the events themselves go through the window.
  ui::ViewHarness h(hosting.host(), &loop);
  const platform::Rect create = h.find("selector.createNew").frame();
  click({create.midX(), create.midY()});
  ASSERT_TRUE(model->editorSession.peek());

  const platform::Rect grid = editorFrame("layoutEditor.grid");
  // Starts 40 points in from the corner and drags to the middle, so a real rectangle exists before
  // the save. Its exact cells are not checked.
  mouse(ui::MouseEvent::Type::down, {grid.minX() + 40, grid.minY() + 40});
  mouse(ui::MouseEvent::Type::dragged, {grid.midX(), grid.midY()});
  mouse(ui::MouseEvent::Type::up, {grid.midX(), grid.midY()});
  const platform::Rect title = editorFrame("layoutEditor.title");
  click({title.minX() + 20, title.midY()});
  type("Left Column");
  key("return");
  // Two Returns after the name, yet exactly one alert below: only one of them reaches the save.
  key("return");
  ASSERT_EQ(alerts.size(), 1u) << "the name is taken";
  EXPECT_TRUE(model->editorSession.peek()) << "the editor stays open with the input";
  EXPECT_TRUE(chosen.empty());

  // The title's frame from before is used again, since the refused save left the editor where it
  // was.
  click({title.minX() + 20, title.midY()});
  type("Off Centre");
  key("return");
  key("return");
  EXPECT_FALSE(model->editorSession.peek());
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].rfind("layout.place.custom.", 0), 0u) << chosen[0];
  const CatalogAction* saved = graph->catalog().action(ActionID(chosen[0]));
  ASSERT_TRUE(saved);
  // The second name replaced the first completely; had the typing been appended, the stored name
  // would begin with "Left Column".
  EXPECT_EQ(saved->name, "Off Centre");
  EXPECT_EQ(*dismissals, 1);
}

// The presenter for openers without a view of their own: a sheet window centred over the parent, closed by
// a choice (after onSelect) or by Cancel, its handler run once either way, and gone with its parent.
TEST_F(ActionSelectorTest, ThePresenterShowsTheSheetOverItsParentAndClosesItOnce) {
  sim::SimWindowBridge bridge(desktop, &sim.notifications());
  ui::Window::setDefaultBridge(&bridge);
  // The presenter is shared by the whole process, so an open sheet would outlast the test. By the
  // time this runs `chosen` and `closed` are gone, which works because `reset()` calls no handler.
  struct Reset {
    ~Reset() {
      ActionSelectorPresenter::shared().reset();
      ui::Window::setDefaultBridge(nullptr);
    }
  } reset;
  auto parent = std::make_unique<ui::Window>(platform::Rect{100, 100, 1040, 640}, ui::kTitled | ui::kClosable);
  parent->setContentRootView(ui::Text("pane"));
  parent->makeKeyAndOrderFront();
  loop.runUntilIdle();
  auto& presenter = ActionSelectorPresenter::shared();
  std::vector<std::string> chosen;
  int closed = 0;
  // Without a parent nothing is shown, and the handler is dropped too: the count of 1 further down
  // leaves no room for a call from here.
  EXPECT_FALSE(presenter.present(nullptr, configuration(&chosen), [&closed] { ++closed; }));
  ASSERT_TRUE(presenter.present(parent.get(), configuration(&chosen), [&closed] { ++closed; }));
  ASSERT_TRUE(presenter.window());
  // Only the horizontal centres coincide. Vertically the two `maxY` edges line up, each within
  // half a point.
  EXPECT_NEAR(presenter.window()->frame().midX(), parent->frame().midX(), 0.5);
  EXPECT_NEAR(presenter.window()->frame().maxY(), parent->frame().maxY(), 0.5);
  ASSERT_TRUE(presenter.model());
  EXPECT_EQ(presenter.model()->actionFilter.peek(), ActionFilter::allActions());

  // A choice calls onSelect, then closes.
  auto* hosting = dynamic_cast<ui::HostingView*>(presenter.window()->contentView());
  ASSERT_TRUE(hosting);
  // Wraps the host inside the presenter's window, so it is of use only until the choice below
  // closes that window.
  ui::ViewHarness h(hosting->host(), &loop);
  h.click(h.find("selector.option.layout.place.preset.fill"));
  loop.runUntilIdle();
  EXPECT_EQ(chosen, (std::vector<std::string>{"layout.place.preset.fill"}));
  EXPECT_FALSE(presenter.isPresented());
  EXPECT_EQ(closed, 1);

  // A second sheet replaces nothing open; Cancel closes it without a choice; dismissing again does nothing.
  ASSERT_TRUE(presenter.present(parent.get(), configuration(&chosen), [&closed] { ++closed; }));
  presenter.dismiss();
  // The count goes from 1 to 2 across both calls, so the second one finds nothing to end.
  presenter.dismiss();
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(chosen.size(), 1u);

  // A new sheet over an open one ends the first as a Cancel would.
  ASSERT_TRUE(presenter.present(parent.get(), configuration(&chosen), [&closed] { ++closed; }));
  // The two handlers add 1 and 10, so the sum tells which one ran: 2 + 1 = 3 is the first sheet's
  // handler, while 12 would have been the second's.
  ASSERT_TRUE(presenter.present(parent.get(), configuration(&chosen), [&closed] { closed += 10; }));
  EXPECT_EQ(closed, 3);
  presenter.reset();
  EXPECT_EQ(closed, 3) << "a reset runs no handler";
  EXPECT_FALSE(presenter.model());
}

TEST_F(ActionSelectorTest, ThePaletteSelectorScrolledToItsEndShowsItsLastCard) {
  SelectorGridConfiguration c;
  c.title = "Select Action";
  c.allowsCustomLayoutCreation = true;
  // Loads the sections for the palette trigger, with neither the leading section nor the load
  // count of the shared configuration.
  c.loadSections = [] { return loadSelectorGridSections({}, std::nullopt, TriggerSource::palette); };
  auto e = sheet(std::move(c));
  // Checked before scrolling; if the card existed from the start, finding it later would say
  // nothing about the scrolling.
  ASSERT_FALSE(e->findText("Bottom Right Ninth").exists()) << "the far rows are made as they come near";
  // The wheel, over the grid, until the list stops moving.
  double last = -1;
  // The limit of 200 keeps the loop finite even if the position never settles.
  for (int step = 0; step < 200; ++step) {
    e->scroll({440, 300}, 0, -300);
    const double top = e->findText("Select Action").frame().minY();
    const ui::NodeRef first = e->find("selector.option.layout.place.preset.fill");
    const double now = first.exists() ? first.frame().minY() : top;
    if (now == last) break;
    last = now;
  }
  const ui::NodeRef end = e->findText("Bottom Right Ninth");
  ASSERT_TRUE(end.exists()) << "the last row of the list was never made";
  // 560 is the harness height. With the top edge below 0 as well, the card lies wholly between the
  // sheet's top and bottom.
  EXPECT_LE(end.frame().maxY(), 560) << "the last card is in view at the end of the list";
  EXPECT_GT(end.frame().minY(), 0);
}

}  // namespace
}  // namespace quillmere::testing
