// The window history over the action model: what kind of action a recorded Action is, and the placement
// it carries, so that the per-window history (undo stack, last layout, in-flight applies) can answer in
// the engine's own types. WindowHistory::shared() is the process-wide history every engine records into.
#pragma once

#include <optional>

#include "kit/execution/Action.h"
#include "kit/windows/WindowHistory.h"

namespace quillmere {

struct ActionHistoryModel {
  using Action = quillmere::Action;
  using PlacementSpec = quillmere::PlacementSpec;

  static WindowHistoryActionKind kind(const Action& action) {
    switch (action.kind()) {
      case Action::Kind::layout: {
        const LayoutAction& layout = *action.layout();
        if (const PlacementSpec* p = layout.place()) {
          switch (p->kind()) {
            case PlacementSpec::Kind::preset:
              return p->preset()->unitRect() ? WindowHistoryActionKind::placeFixedPreset
                                             : WindowHistoryActionKind::placeOpenPreset;
            case PlacementSpec::Kind::custom: return WindowHistoryActionKind::placeCustom;
            case PlacementSpec::Kind::inlineGrid: return WindowHistoryActionKind::placeInline;
          }
        }
        return layout.resize() ? WindowHistoryActionKind::resize : WindowHistoryActionKind::move;
      }
      case Action::Kind::windowControl: return WindowHistoryActionKind::windowControl;
      case Action::Kind::screen: return WindowHistoryActionKind::screen;
      case Action::Kind::restore:
        return *action.restore() == RestoreAction::undo ? WindowHistoryActionKind::restoreUndo
                                                        : WindowHistoryActionKind::restoreInitialFrame;
      case Action::Kind::focus: return WindowHistoryActionKind::focus;
      case Action::Kind::quick: return WindowHistoryActionKind::quick;
      case Action::Kind::workspace: return WindowHistoryActionKind::workspace;
      case Action::Kind::cycle: return WindowHistoryActionKind::cycle;
    }
    return WindowHistoryActionKind::move;
  }

  static std::optional<PlacementSpec> placement(const Action& action) {
    if (const PlacementSpec* p = action.placement()) return *p;
    return std::nullopt;
  }
};

using WindowHistory = BasicWindowHistory<ActionHistoryModel>;
using WindowLayoutRecord = WindowHistory::Record;
using InFlightApply = WindowHistory::InFlightApply;

}  // namespace quillmere
