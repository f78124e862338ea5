// The palette tests' fixture: the overlay fixture's desktop (one 1440 x 900 display at scale 2, menu bar
// 24 points), a panel environment whose cards, placement and presentation the test sets, and an apply
// road that records requests and answers with the result (or the error) the test chose.
#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "kit/execution/ActionLookup.h"
#include "kit/palette/PaletteCoordinator.h"
#include "tests/kit/overlays/OverlaysFixture.h"

namespace quillmere {

struct RecordedApplies {
  std::vector<ActionExecutionRequest> requests;
  ActionResult result{ActionResult::of(ActionResult::Outcome::success)};
  std::exception_ptr error;
  std::vector<ActionResult> feedback;
  int haptics{0};
};

inline platform::Task<ActionResult> answerApply(std::shared_ptr<RecordedApplies> record, ActionExecutionRequest request) {
  record->requests.push_back(std::move(request));
  if (record->error) std::rethrow_exception(record->error);
  co_return record->result;
}

inline Action presetAction(const std::string& name) {
  return *ActionLookup::fixedAction(ActionID("layout.place.preset." + name));
}

class PaletteTest : public OverlaysTest {
 protected:
  PaletteTest() {
    actions = {presetAction("leftHalf"), presetAction("rightHalf"), presetAction("fill")};
  }

  PalettePanel::Environment panelEnvironment() {
    PalettePanel::Environment e = PalettePanel::Environment::live();
    e.resolvedActions = [this] { return actions; };
    e.placement = [this] { return placement; };
    e.executionSettings = [this] { return settings; };
    e.windowUnderPointer = [] { return WindowRef(); };
    e.frontmostFocusedWindow = [] { return WindowRef(); };
    e.activateIfNeeded = [](const Window&) {};
    auto record = applies;
    e.apply = [record](ActionExecutionRequest r) { return answerApply(record, std::move(r)); };
    e.presentFeedback = [record](const ActionResult& r) { record->feedback.push_back(r); };
    e.haptic = [record] { ++record->haptics; };
    e.reduceMotion = [] { return false; };
    e.isApplicationActive = [] { return false; };
    e.hideApplication = [] {};
    return e;
  }

  // The centre of card `index` in AppKit screen coordinates.
  platform::Point cardCentre(const PalettePanel& panel, std::size_t index) {
    return panel.cardScreenFrames().at(index).center();
  }
  platform::Screen screen() { return sim.screens().screens().front(); }

  std::vector<Action> actions;
  LibraryRuntimeSnapshot::PaletteConfig placement;
  TriggerExecutionSettings settings{TriggerPresentation::instant, TriggerPresentation::instant,
                                    TriggerPresentation::previewFirst, false};
  std::shared_ptr<RecordedApplies> applies{std::make_shared<RecordedApplies>()};
};

}  // namespace quillmere
