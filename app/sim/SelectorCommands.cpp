// The action selector sheet as the panes that open it will present it: on the settings window, with the
// title and loader of the gesture panes, the palette settings or the cycle editor. What the sheet shows
// is read from its state; filters are chosen in the filter menu and cards clicked where they are drawn, as
// a user would, in whichever selector sheet is open (this command's, or one a pane presents itself).
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/sim/OpenMenuInput.h"
#include "app/sim/ScriptHost.h"
#include "app/sim/UIElements.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/SelectorGrid.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/vocabulary/Localized.h"
#include "app/sim/UserInput.h"

namespace quillmere::simhost {

namespace {

SelectorGridConfiguration configurationFor(const std::string& opener, std::string selected) {
  SelectorGridConfiguration c;
  c.title = appshell::localized("settings.selector.selectAction", "Select Action");
  c.selectedOptionID = std::move(selected);
  if (opener == "gesture") {
    c.loadSections = [] { return loadSelectorGridSections({}, std::nullopt, TriggerSource::trackpadGesture); };
  } else if (opener == "palette") {
    c.allowsCustomLayoutCreation = true;
    c.loadSections = [] { return loadSelectorGridSections({}, std::nullopt, TriggerSource::palette); };
  } else if (opener == "cycle") {
    c.loadSections = [] {
      const ActionRegistry* registry = ActionRegistry::current();
      return registry ? buildSelectorGridSections(registry->cachedAllActions(), {}) : std::vector<SelectorGridSection>{};
    };
  } else {
    throw ScriptError("expected gesture, palette or cycle");
  }
  return c;
}

bool selectorShown(ScriptHost& host) { return findUIElement(host, "selector.sheet").has_value(); }

// Scrolls the open sheet's grid, as a user looking for the card would, until the
// card is built and lies inside the grid's viewport; false when it never does.
bool scrollToCard(ScriptHost& host, const std::string& identifier) {
  constexpr int attempts = 200;
  constexpr double scrollStep = 40;
  const auto sheet = findUIElement(host, "selector.sheet");
  if (!sheet || !sheet->innerScrollArea) return findUIElement(host, identifier).has_value();
  // Taken before scrolling: the scroll area's element moves with its content once scrolled.
  const platform::Rect viewport = *sheet->innerScrollArea;
  std::optional<platform::Rect> last;
  for (int i = 0; i < attempts; ++i) {
    const auto card = findUIElement(host, identifier);
    double step = -scrollStep;  // towards the end: cards not made yet lie below
    if (card) {
      const platform::Rect frame = card->frame;
      if (frame.minY() >= viewport.minY() && frame.maxY() <= viewport.maxY()) return true;
      // Scrolled as far as it goes: the card is reached once its centre, where the click lands, shows.
      const bool stuck = last && last->minY() == frame.minY();
      if (stuck) return frame.midY() >= viewport.minY() && frame.midY() <= viewport.maxY();
      if (frame.minY() < viewport.minY()) step = std::min(scrollStep, viewport.minY() - frame.minY());
      else step = -std::min(scrollStep, frame.maxY() - viewport.maxY());
      last = frame;
    }
    // The pointer goes over the grid only when there is something to scroll.
    if (i == 0) host.input().movePointer(platform::Point{viewport.midX(), viewport.midY()});
    if (!host.input().scroll(0, step)) return false;
  }
  return false;
}

}  // namespace

void addSelectorCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  host.addCommand("selector open", "selector open gesture|palette|cycle [selected ACTION_ID]  (the sheet on the settings window; "
                                   "prints selected ACTION_ID or cancelled when it closes)",
                  [h](const Args& a) {
                    if (a.size() != 1 && (a.size() != 3 || a[1].text != "selected"))
                      throw ScriptError("expected gesture|palette|cycle [selected ACTION_ID]");
                    SelectorGridConfiguration c = configurationFor(a[0].text, a.size() == 3 ? a[2].text : std::string());
                    auto chosen = std::make_shared<bool>(false);
                    c.onSelect = [h, chosen](const std::string& id) {
                      *chosen = true;
                      h->out() << "selected " << id << '\n';
                    };
                    SettingsWindowController::shared().show();
                    h->loop().runUntilIdle();
                    const bool shown = ActionSelectorPresenter::shared().present(SettingsWindowController::shared().window(), std::move(c),
                                                                                [h, chosen] {
                                                                                  if (!*chosen) h->out() << "cancelled\n";
                                                                                });
                    if (!shown) throw ScriptError("the settings window is not shown");
                    h->loop().runUntilIdle();
                  });
  host.addCommand("selector", "selector  (selector closed, or selector \"TITLE\" filter FILTER, then each shown section: "
                              "ID \"TITLE\" COUNT, or no matching actions)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("selector takes no arguments");
                    h->loop().runUntilIdle();
                    auto& presenter = ActionSelectorPresenter::shared();
                    const auto model = presenter.model();
                    if (!model || !presenter.request()) {
                      h->out() << "selector closed\n";
                      return;
                    }
                    const ActionFilter filter = model->actionFilter.peek();
                    const auto& sections = model->currentSections.peek();
                    h->out() << "selector " << quoted(presenter.request()->configuration.title) << " filter "
                             << filter.scriptName() << '\n';
                    if (filter != ActionFilter::allActions() && ActionSelectorGrid::filteredSections(sections, filter).empty()) {
                      h->out() << "no matching actions\n";
                      return;
                    }
                    for (const auto& s : ActionSelectorGrid::displayedSections(sections, filter))
                      h->out() << s.id << ' ' << quoted(s.title) << ' ' << s.options.size() << '\n';
                  });
  host.addCommand("selector filter", "selector filter all|custom|configured|layouts|window|display|adjustments|restore  "
                                     "(clicks the filter button, then the filter in its menu)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("selector filter takes one filter");
                    const auto filter = ActionFilter::fromScriptName(a[0].text);
                    bool offered = false;
                    for (const auto& section : ActionFilter::menuSections())
                      for (const auto& f : section) offered = offered || (filter && f == *filter);
                    if (!offered) throw ScriptError("the filter menu offers no " + quoted(a[0].text));
                    const auto button = findUIElement(*h, "actions.filter");
                    if (!selectorShown(*h) || !button) throw ScriptError("no selector is open");
                    // A click on the filter button opens its menu, and a click on the filter's row chooses it.
                    const platform::Point at{button->frame.midX(), button->frame.midY()};
                    h->input().movePointer(at);
                    h->input().click(at);
                    h->loop().runUntilIdle();
                    clickOpenMenuItem(*h, filter->title());
                  });
  host.addCommand("selector choose", "selector choose ACTION_ID  (scrolls the card into view and clicks it)", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("selector choose takes one action id");
    if (!selectorShown(*h)) throw ScriptError("no selector is open");
    const std::string identifier = "selector.option." + a[0].text;
    if (!scrollToCard(*h, identifier)) throw ScriptError("no card " + a[0].text + " in the selector");
    const std::string line = "ui click " + quoted(identifier);
    if (!h->runLine(line, 0)) throw ScriptError("no card " + a[0].text + " in the selector");
  });
}

}  // namespace quillmere::simhost
