// quillmere-sim and the gesture and cycle settings: the stored gesture levels and bindings, choosing in
// the Gestures pane's grid as a click would, the cycles, and the cycle editor sheet on the settings window.
//
//   gestures                                   one line a level, "level N [MODIFIER]", then one line a
//                                              stored binding, "LEVEL GESTURE ACTION_ID"
//   gestures map GESTURE LEVEL ACTION_ID|default|off
//                                              in the shown Gestures pane: selects the level, presses the
//                                              gesture's card and chooses that entry in its selector
//   cycles                                     one line a cycle, ACTION_ID "NAME" builtin|custom MEMBER_ID...
//   cycle open "NAME"|ACTION_ID                presents the cycle editor (built-in cycles in preview)
//   cycle open new "NAME"                      creates the cycle (left and right half), then presents it
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/sim/ScriptHost.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/GestureSettingsPanes.h"
#include "kit/settings/GesturesSettingsView.h"
#include "kit/ui/GestureCard.h"
#include "platform/appkit/ApplicationHost.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

const LibrarySnapshotStore& libraryStore() {
  if (!LibraryEnvironment::hasCurrent()) throw ScriptError("no library is open");
  return LibraryEnvironment::current().library().snapshotStore();
}

void requireSettingsWindow() {
  platform::ui::Window* window = SettingsWindowController::shared().window();
  if (!window || !window->isVisible()) throw ScriptError("the settings window is not open");
}

std::vector<std::pair<ActionID, LibraryRuntimeSnapshot::CycleEntry>> sortedCycles() {
  const auto& cycles = libraryStore().cycles().peek();
  std::vector<std::pair<ActionID, LibraryRuntimeSnapshot::CycleEntry>> out(cycles.begin(), cycles.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second.sortOrder != b.second.sortOrder) return a.second.sortOrder < b.second.sortOrder;
    return a.first.rawValue() < b.first.rawValue();
  });
  return out;
}

}  // namespace

void addGestureSettingsCommands(ScriptHost& host) {
  ScriptHost* h = &host;
  host.addCommand("gestures", "gestures  (the gesture levels, then the stored bindings: LEVEL GESTURE ACTION_ID)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("gestures takes no arguments");
    const auto& store = libraryStore();
    const auto& levels = store.gestureLevels().peek().levels;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      h->out() << "level " << i;
      if (levels[i].aux) h->out() << ' ' << levels[i].aux->rawValue();
      h->out() << '\n';
    }
    std::vector<std::tuple<std::int64_t, std::string, std::string>> bindings;
    for (const auto& [gesture, byLevel] : store.gestureMappings().peek())
      for (const auto& [level, id] : byLevel) bindings.emplace_back(level, gesture, id.rawValue());
    std::sort(bindings.begin(), bindings.end());
    for (const auto& [level, gesture, id] : bindings) h->out() << level << ' ' << gesture << ' ' << id << '\n';
  });
  host.addCommand("gestures map", "gestures map GESTURE LEVEL ACTION_ID|default|off  (chooses in the Gestures pane's grid)",
                  [h](const Args& a) {
                    if (a.size() != 3) throw ScriptError("gestures map takes GESTURE LEVEL ACTION_ID|default|off");
                    const auto gesture = GestureType::fromRawValue(a[0].text);
                    if (!gesture) throw ScriptError("no gesture \"" + a[0].text + "\"");
                    int level = 0;
                    try {
                      level = std::stoi(a[1].text);
                    } catch (...) {
                      throw ScriptError("no level \"" + a[1].text + "\"");
                    }
                    auto model = GesturesSettingsView::shownModel();
                    requireSettingsWindow();
                    if (!model) throw ScriptError("the Gestures pane is not shown");
                    if (level < 0 || level >= static_cast<int>(model->gestureLevels().peek().levels.size()))
                      throw ScriptError("no level " + a[1].text);
                    const std::vector<GestureType> shown = model->shownGestures();
                    if (std::find(shown.begin(), shown.end(), *gesture) == shown.end())
                      throw ScriptError("no card for " + a[0].text);
                    std::string option = a[2].text;
                    if (option == "default") option = gestureDefaultOptionID;
                    if (option == "off") option = gestureDisabledOptionID;
                    model->selectLevel(level);
                    h->loop().runUntilIdle();
                    // The card's press opens its selector; the entry is clicked there as a user would.
                    if (!h->runLine("ui press " + quoted(GestureCard::identifier(*gesture)), 0))
                      throw ScriptError("no card for " + a[0].text);
                    if (!ActionSelectorPresenter::shared().isPresented()) throw ScriptError("the card opened no selector");
                    // The sheet's lazy grid holds only its first screen of cards: the entry is taken from
                    // every section the sheet loaded, and chosen as its card's click does.
                    auto& presenter = ActionSelectorPresenter::shared();
                    bool offered = false;
                    if (const auto sheet = presenter.model())
                      for (const auto& section : sheet->currentSections.peek())
                        for (const auto& entry : section.options) offered = offered || entry.id == option;
                    if (!offered) {
                      presenter.dismiss();
                      h->loop().runUntilIdle();
                      throw ScriptError("the selector offers no \"" + a[2].text + "\"");
                    }
                    const SelectorGridConfiguration configuration = presenter.request()->configuration;
                    configuration.onSelect(option);
                    presenter.dismiss();
                    h->loop().runUntilIdle();
                  });
  host.addCommand("cycles", "cycles  (one line a cycle: ACTION_ID \"NAME\" builtin|custom MEMBER_ID...)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("cycles takes no arguments");
    for (const auto& [id, entry] : sortedCycles()) {
      h->out() << id.rawValue() << ' ' << quoted(entry.name) << ' ' << (entry.isBuiltin ? "builtin" : "custom");
      for (const auto& member : entry.memberIDs) h->out() << ' ' << member.rawValue();
      h->out() << '\n';
    }
  });
  host.addCommand("cycle open", "cycle open \"NAME\"|ACTION_ID | cycle open new \"NAME\"  (the cycle editor on the settings window)",
                  [h](const Args& a) {
                    requireSettingsWindow();
                    std::optional<CycleMembersEditorRequest> request;
                    if (a.size() == 2 && a[0].text == "new" && !a[0].quoted) {
                      const ActionID id = LibraryServices::createCycle(
                          a[1].text, {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf")});
                      request = CycleMembersEditorRequest{id, CycleMembersEditorView::Mode::edit};
                    } else if (a.size() == 1) {
                      for (const auto& [id, entry] : sortedCycles())
                        if (id.rawValue() == a[0].text || entry.name == a[0].text)
                          request = CycleMembersEditorRequest{
                              id, entry.isBuiltin ? CycleMembersEditorView::Mode::preview : CycleMembersEditorView::Mode::edit};
                      if (!request) throw ScriptError("no cycle " + quoted(a[0].text));
                    } else {
                      throw ScriptError("cycle open takes \"NAME\", ACTION_ID or new \"NAME\"");
                    }
                    CycleEditorPresentation::present(*request);
                    h->loop().runUntilIdle();
                  });
}

}  // namespace quillmere::simhost
