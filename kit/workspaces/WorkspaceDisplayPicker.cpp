/*
 * Decides from catalogue values which workspace a display or wake event should restore or offer.
 * Actions are reduced to candidates, and decide compares their topology with the connected
 * displays and their triggers with those due in the pass. The functions after it answer the same
 * questions for whole catalogue actions. A workspace without a saved topology is never restored or
 * offered by decide, yet workspaceMatchesDisplays accepts it.
 */
#include "kit/workspaces/WorkspaceDisplayPicker.h"

#include <algorithm>
#include <string_view>

#include "kit/workspaces/WorkspaceDisplaySignature.h"

namespace quillmere {

namespace {

constexpr WorkspaceTrigger kDisplayTriggers[] = {WorkspaceTrigger::displayConfiguration, WorkspaceTrigger::login,
                                                 WorkspaceTrigger::wake, WorkspaceTrigger::unlock};

DisplayTopology topologyOf(const std::vector<DisplayTopology::DisplayInfo>& displays) { return DisplayTopology{displays}; }

bool sharesAny(const std::set<WorkspaceTrigger>& a, const std::set<WorkspaceTrigger>& b) {
  return std::any_of(a.begin(), a.end(), [&](WorkspaceTrigger t) { return b.count(t) > 0; });
}

}  // namespace

bool restores(const WorkspaceContent& content, WorkspaceTrigger trigger) {
  // displayConfiguration is answered by the switch alone; an entry for it in the content's trigger
  // set has no effect here.
  if (trigger == WorkspaceTrigger::displayConfiguration) return content.autoApplyOnTopologyMatch;
  return content.triggers && content.triggers->count(trigger) > 0;
}

std::set<WorkspaceTrigger> displayRestoreTriggers(const WorkspaceContent& content) {
  std::set<WorkspaceTrigger> out;
  for (WorkspaceTrigger t : kDisplayTriggers)
    if (restores(content, t)) out.insert(t);
  return out;
}

namespace WorkspaceDisplayPicker {

std::vector<Candidate> candidates(const std::vector<CatalogAction>& actions) {
  std::vector<Candidate> out;
  for (const auto& action : actions) {
    const WorkspaceContent* content = action.content.workspace();
    if (!content || content->slots.empty()) continue;
    // A workspace saved without displays still becomes a candidate; decide is where it drops out.
    out.push_back({action.id.rawValue(), content->displayTopology, displayRestoreTriggers(*content), action.updatedAt});
  }
  return out;
}

Decision decide(WorkspaceDisplayChange change, const std::set<WorkspaceTrigger>& wakeTriggers,
                const std::vector<Candidate>& candidates, const std::vector<DisplayTopology::DisplayInfo>& displays) {
  std::set<WorkspaceTrigger> passTriggers = wakeTriggers;
  if (change == WorkspaceDisplayChange::noPreviousSignature) passTriggers.insert(WorkspaceTrigger::login);
  if (change == WorkspaceDisplayChange::differentDisplays) passTriggers.insert(WorkspaceTrigger::displayConfiguration);
  // Unchanged or merely rearranged displays add no trigger, so such a pass ends here unless
  // wakeTriggers holds something.
  if (passTriggers.empty()) return Decision::none();

  const DisplayTopology connected = topologyOf(displays);
  std::vector<const Candidate*> matching;
  for (const auto& c : candidates)
    if (c.topology && connected.hasSameDisplays(*c.topology)) matching.push_back(&c);

  // The matching list is kept beside the eligible one because the offer below names the workspaces
  // that fit the displays but do not restore on this pass's triggers.
  std::vector<const Candidate*> eligible;
  for (const Candidate* c : matching)
    if (sharesAny(c->triggers, passTriggers)) eligible.push_back(c);
  if (!eligible.empty()) {
    auto best = std::min_element(eligible.begin(), eligible.end(), [](const Candidate* a, const Candidate* b) {
      // The later update sorts first, so min_element yields the newest: of 100 and 200 it picks
      // 200. The id settles equal times, which keeps the choice independent of catalogue order.
      if (a->updatedAt != b->updatedAt) return a->updatedAt > b->updatedAt;
      return a->workspaceID < b->workspaceID;
    });
    return Decision::restore((*best)->workspaceID);
  }
  // Reached only when nothing restores by itself. A wake or a first look alone never leads to an
  // offer, even with matching workspaces.
  if (change == WorkspaceDisplayChange::differentDisplays && !matching.empty()) {
    std::vector<std::string> ids;
    for (const Candidate* c : matching) ids.push_back(c->workspaceID);
    return Decision::offer(std::move(ids));
  }
  return Decision::none();
}

}  // namespace WorkspaceDisplayPicker

std::vector<CatalogAction> workspacesBoundToDisplays(const std::vector<DisplayTopology::DisplayInfo>& displays,
                                                     const std::vector<CatalogAction>& actions,
                                                     const std::set<WorkspaceTrigger>& triggers) {
  const DisplayTopology connected = topologyOf(displays);
  std::vector<CatalogAction> out;
  for (const auto& action : actions) {
    const WorkspaceContent* content = action.content.workspace();
    if (!content || !content->displayTopology) continue;
    // An empty trigger set makes this false, so the function then returns nothing.
    bool restoresOnAny = std::any_of(triggers.begin(), triggers.end(), [&](WorkspaceTrigger t) { return restores(*content, t); });
    if (restoresOnAny && connected.hasSameDisplays(*content->displayTopology)) out.push_back(action);
  }
  return out;
}

std::vector<CatalogAction> workspacesRestoringOnSameDisplays(const CatalogAction& workspace,
                                                             const std::vector<CatalogAction>& actions,
                                                             const std::set<WorkspaceTrigger>& triggers) {
  // `triggers` only opens the gate; the search below uses the full restoreOnDisplaysTriggers set.
  // A workspace can therefore be returned for a different trigger than the ones passed in.
  if (!sharesAny(triggers, restoreOnDisplaysTriggers())) return {};
  const WorkspaceContent* content = workspace.content.workspace();
  if (!content || !content->displayTopology) return {};
  auto out = workspacesBoundToDisplays(content->displayTopology->displays, actions, restoreOnDisplaysTriggers());
  // The workspace may itself be in `actions` and match its own displays, so it is taken out by id.
  std::erase_if(out, [&](const CatalogAction& a) { return a.id == workspace.id; });
  return out;
}

// The pointer refers into `actions` and holds only while that vector lives and is not modified.
const CatalogAction* findWorkspaceAction(const std::vector<CatalogAction>& actions, const std::string& id) {
  for (const auto& action : actions) {
    const std::string& raw = action.id.rawValue();
    if (raw == id) return &action;
    // The prefix is checked before the cut, so substr never starts past the end of the id. For
    // example, "workspace.place.desk" is found by "desk".
    if (action.id.hasPrefix(ActionID::workspacePrefix) && std::string_view(raw).substr(ActionID::workspacePrefix.size()) == id)
      return &action;
  }
  return nullptr;
}

bool workspaceMatchesDisplays(const std::string& workspaceID, const std::vector<CatalogAction>& actions,
                              const std::vector<DisplayTopology::DisplayInfo>& displays) {
  const CatalogAction* action = findWorkspaceAction(actions, workspaceID);
  if (!action) return true;
  const WorkspaceContent* content = action->content.workspace();
  if (!content || !content->displayTopology) return true;
  return topologyOf(displays).hasSameDisplays(*content->displayTopology);
}

}  // namespace quillmere
