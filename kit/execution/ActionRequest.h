// The records that carry an action into the executor: the request a trigger builds (an id, where it came
// from, the target window and display when the trigger knows them, analytics, the drag start frame), the
// same request with its looked-up Action, the errors a kind handler throws, and the failure the executor
// throws with the run's analytics context.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "core/services/TriggerVocabulary.h"
#include "kit/execution/Action.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/AnalyticsExecutionContext.h"
#include "kit/windows/Window.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct ActionExecutionRequest {
  ActionID actionID;
  TriggerSource source{TriggerSource::unknown};
  WindowRef window;                        // null: the executor finds one
  std::optional<platform::Screen> screen;  // the target display, when the trigger knows it
  std::optional<std::string> bindingKey;
  std::optional<AnalyticsExecutionContext> analyticsContext;
  bool recordsAnalytics{true};
  std::optional<platform::Rect> dragStartFrame;  // the window's frame where the drag that made the request began
};

struct ResolvedActionExecutionRequest {
  ActionID actionID;
  Action action;
  TriggerSource source{TriggerSource::unknown};
  WindowRef window;
  std::optional<platform::Screen> screen;
  std::optional<AnalyticsExecutionContext> analyticsContext;
  std::optional<platform::Rect> dragStartFrame;

  // The request with the action it was looked up to.
  static ResolvedActionExecutionRequest resolving(const ActionExecutionRequest& request, Action action) {
    return ResolvedActionExecutionRequest{request.actionID, std::move(action), request.source, request.window,
                                          request.screen,   request.analyticsContext, request.dragStartFrame};
  }
};

// Thrown by a kind handler that cannot run at all.
class ActionError : public std::exception {
 public:
  enum Kind { noTargetWindow, noTargetScreen, missingWindowIdentifier };
  explicit ActionError(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  const char* what() const noexcept override;

 private:
  Kind kind_;
};

// What the executor throws when a run with an analytics context fails: the error and the context.
class ActionExecutionFailure : public std::exception {
 public:
  ActionExecutionFailure(std::exception_ptr underlyingError, AnalyticsExecutionContext analyticsContext)
      : underlyingError_(std::move(underlyingError)), analyticsContext_(std::move(analyticsContext)) {}
  const std::exception_ptr& underlyingError() const { return underlyingError_; }
  const AnalyticsExecutionContext& analyticsContext() const { return analyticsContext_; }
  const char* what() const noexcept override { return "the action failed"; }

 private:
  std::exception_ptr underlyingError_;
  AnalyticsExecutionContext analyticsContext_;
};

}  // namespace quillmere
