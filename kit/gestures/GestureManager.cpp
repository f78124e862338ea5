#include "kit/gestures/GestureManager.h"

#include "core/services/ExecutionAvailability.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {

namespace {

platform::Task<ActionResult> dispatchThroughService(ActionExecutionRequest request) {
  co_return co_await ActionDispatchService::shared().apply(std::move(request));
}

}  // namespace

std::shared_ptr<GestureManager> GestureManager::make() {
  Parts parts;
  parts.executor.actionApplyHandler = [](ActionExecutionRequest r) { return dispatchThroughService(std::move(r)); };
  return make(std::move(parts));
}

std::shared_ptr<GestureManager> GestureManager::make(Parts parts) {
  auto manager = std::shared_ptr<GestureManager>(new GestureManager(std::move(parts)));
  manager->observeAvailability();
  return manager;
}

void GestureManager::observeAvailability() {
  auto* center = platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
  if (!center) return;
  std::weak_ptr<GestureManager> weak = weak_from_this();
  availabilityObservers_.push_back(center->addObserver(kLibrarySnapshotDidChangeNotification,
                                                       [weak](const platform::Notification& n) {
                                                         // A graph that feeds another snapshot box (a test's or
                                                         // a preview's) says nothing about our settings.
                                                         if (LibraryGraph::isForeignNotification(n.object)) return;
                                                         if (auto self = weak.lock()) self->refreshAvailability();
                                                       }));
  availabilityObservers_.push_back(center->addObserver(ExecutionAvailabilityController::didChangeNotification,
                                                       [weak](const platform::Notification&) {
                                                         if (auto self = weak.lock()) self->refreshAvailability();
                                                       }));
}

void GestureManager::refreshAvailability() {
  if (!monitoring_ || !source_) return;
  if (!source_->refresh()) return;
  // The taps were replaced: input of a session in progress may never finish, so every session ends.
  cancelActiveSession();
  machine_->reset(false);
  executor_->endSession(false);
}

GestureManager::GestureManager(Parts parts)
    : machine_(std::make_unique<GestureStateMachine>(std::move(parts.machine))),
      executor_(GestureActionExecutor::make(std::move(parts.executor))),
      makeEventSource_(std::move(parts.makeEventSource)) {
  machine_->onIntent = [this](const GestureStateMachineIntent& intent) { route(intent); };
}

void GestureManager::startMonitoring() {
  if (monitoring_) return;
  monitoring_ = true;
  source_ = makeEventSource_ ? makeEventSource_()
                             : GestureEventSource::make(OwnWindowProtection::isOverOwnWindow,
                                                        GestureTapDecider::Environment::live());
  if (!source_) return;
  std::weak_ptr<GestureManager> weak = weak_from_this();
  source_->onEvent = [weak](const platform::Event& e) {
    if (auto self = weak.lock()) self->handle(e);
  };
  source_->onProtectedInput = [weak] {
    if (auto self = weak.lock()) self->machine_->cancelActiveInput();
  };
  source_->start();
  Logger::info("[GestureManager] monitoring started");
}

void GestureManager::stopMonitoring() {
  if (!monitoring_) return;
  monitoring_ = false;
  if (source_) {
    source_->onEvent = nullptr;
    source_->onProtectedInput = nullptr;
    source_->stop();
    source_.reset();
  }
  cancelActiveSession();
  machine_->reset(false);
  executor_->endSession(false);
  Logger::info("[GestureManager] monitoring stopped");
}

void GestureManager::handle(const platform::Event& event) { machine_->handle(event); }

void GestureManager::cancelActiveSession() {
  if (auto target = machine_->resetSession()) {
    if (auto surface = machine_->explicitTargetProvider.lock()) surface->explicitGestureSessionDidEnd(*target);
  }
}

void GestureManager::route(const GestureStateMachineIntent& intent) {
  using K = GestureStateMachineIntent::Kind;
  // Sessions on an explicit surface's card go to the surface, which owns their feedback and action.
  if (const auto& target = machine_->explicitTarget()) {
    auto surface = machine_->explicitTargetProvider.lock();
    if (!surface) return;
    switch (intent.kind) {
      case K::sessionStarted: surface->explicitGestureSessionDidStart(*target); break;
      case K::preview: surface->explicitGestureSelectionDidChange(machine_->explicitSelection(), *target); break;
      case K::commit:
        if (const auto& selection = machine_->explicitSelection()) surface->commitExplicitGesture(*selection, *target);
        surface->explicitGestureSessionDidEnd(*target);
        break;
      case K::cancel:
      case K::end: surface->explicitGestureSessionDidEnd(*target); break;
      case K::hotkeyTriggerChanged: break;
    }
    return;
  }
  executor_->pendingExecutionContext = machine_->analyticsContext();
  switch (intent.kind) {
    case K::sessionStarted: executor_->sessionStarted(intent.window, intent.source); break;
    case K::preview: executor_->preview(intent.layout, intent.window, intent.source); break;
    case K::commit:
      if (intent.layout) executor_->commit(*intent.layout, intent.window, intent.source);
      break;
    case K::hotkeyTriggerChanged: executor_->hotkeyTriggerChanged(intent.isActive, intent.centersPreview); break;
    case K::cancel:
    case K::end: executor_->endSession(true); break;
  }
}

}  // namespace quillmere
