// DockPreviewService, its thumbnails and card actions: the cards' pictures loaded for the listed windows,
// and a card's click, close and minimise run against its window, with closed cards taken out.
#include "kit/dock/DockPreviewService.h"
#include "kit/dock/DockPreviewServiceParts.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <unistd.h>

#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/MotionPreference.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/AppEnvironment.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/dock/CardGestureAction.h"
#include "kit/dock/DockGestureExecutor.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/gestures/EventTapThread.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/EventMonitor.h"

namespace quillmere {

using namespace dockpreview;

// ---- Thumbnails ---------------------------------------------------------------------------------------

std::vector<DockWindowThumbnailProvider::Request> DockPreviewService::thumbnailRequests(
    const std::vector<DockPreviewWindow>& windows, const DockPreviewDisplay& display, DockOrientation orientation) {
  // The same count, orientation and visible size as in show, so the pictures are asked for at the
  // size of the slots the cards get. Windows without a number still count here, since they take a
  // card too.
  const DockPreviewGrid grid =
      DockPreviewGrid::fitting(static_cast<int>(windows.size()), orientation, display.visibleFrame.size);
  // A display at scale 3 is captured at 2, and one reporting less than 1 at 1, which bounds the
  // size of the pictures.
  const double scale = std::clamp(display.backingScale, 1.0, 2.0);
  std::vector<DockWindowThumbnailProvider::Request> requests;
  for (const auto& w : windows) {
    // A number of 0 is treated as none. Such a window gets no request, so the result can be
    // shorter than the list of windows, or empty.
    if (!w.windowID || *w.windowID == 0) continue;
    const platform::Size fitted = DockPreviewCard::fittedSize(w.size, grid.thumbnailSlot);
    // Whole pixels: a fitted width of 100.4 points at scale 2 is 200.8 and is asked for as 201.
    requests.push_back({*w.windowID, platform::Size{std::round(fitted.width * scale), std::round(fitted.height * scale)}});
  }
  return requests;
}

void DockPreviewService::loadThumbnails(const std::vector<DockPreviewWindow>& windows, pid_t pid,
                                        const std::vector<DockWindowThumbnailProvider::Request>& captures,
                                        bool contentsEnabled) {
  // Makes callbacks of earlier loads out of date at once; each callback below carries the
  // generation of its own load.
  const std::uint64_t generation = ++thumbnailGeneration_;
  const WindowControlBackend backend = WindowControlBackend::current();
  // One outcome is recorded per load, so the flag starts again with each.
  hasRecordedContentsUse_ = false;
  if (thumbnailTask_) thumbnailTask_->cancel();
  thumbnailTask_.reset();
  if (!contentsEnabled) {
    // Without this the cards would keep pictures from before the contents were turned off or
    // refused.
    model_->images.set({});
    return;
  }
  // Cards are keyed by listing id; the provider answers by window number.
  std::map<std::uint32_t, std::int64_t> cardOf;
  for (const auto& w : windows) {
    // emplace keeps the first card if two windows share a number, so a picture goes to one card.
    if (w.windowID && *w.windowID != 0) cardOf.emplace(*w.windowID, w.id);
  }
  // Shared, so that copies of the callback add to one count.
  auto delivered = std::make_shared<std::size_t>(0);
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  const std::size_t count = captures.size();
  auto onImage = [weak, generation, backend, pid, cardOf, delivered, count](std::uint32_t windowID,
                                                                            const platform::CapturedImage& image) {
    auto self = weak.lock();
    // The picture arrives later, when the panel may be hidden, show another application, or have
    // lost the setting, the permission or the backend it was loaded under. Each is asked again for
    // every picture, as any of them can change between two deliveries.
    if (!self || generation != self->thumbnailGeneration_ || !self->panel().isVisible() || !self->isRunning_ ||
        !self->deps_.isContentsEnabled() || !self->deps_.isScreenRecordingGranted() ||
        WindowControlBackend::current() != backend || !self->shownTarget_ || self->shownTarget_->processIdentifier != pid) {
      return;
    }
    auto card = cardOf.find(windowID);
    if (card == cardOf.end()) return;
    self->model_->setImage(image, card->second);
    // Counts as a success only if the model really holds a picture for the card after setImage.
    if (self->model_->images.peek().count(card->second)) self->recordContentsUse("success", std::nullopt, generation);
    ++*delivered;
    // Logged once, when the last requested picture is in. If one of five fails, the count stays at
    // four and no line is written.
    if (*delivered == count && self->shownAt_) {
      info("[DockPreviews] dock preview thumbnails done pid=" + std::to_string(pid) + " images=" +
               std::to_string(*delivered) + " sinceShow=" + std::to_string(wholeMilliseconds(self->deps_.clock() - *self->shownAt_)) + "ms",
           "loadThumbnails(_:pid:captures:contentsEnabled:)");
    }
  };
  // Holds the service weakly like onImage, so a load under way does not keep it alive.
  auto onComplete = [weak, generation, count, backend] {
    if (auto self = weak.lock()) self->thumbnailLoadDidComplete(generation, count, backend);
  };
  thumbnailTask_ = deps_.thumbnails->load(captures, pid, onComplete, onImage);
}

void DockPreviewService::thumbnailLoadDidComplete(std::uint64_t generation, std::size_t requests, WindowControlBackend backend) {
  // A load that ended because the feature, the permission or the backend went away is not counted
  // as a failed capture.
  if (WindowControlBackend::current() != backend || !isRunning_ || !deps_.isContentsEnabled() ||
      !deps_.isScreenRecordingGranted()) {
    return;
  }
  // Called with "failed" without looking at what was delivered: if a picture has already recorded
  // success, the flag in recordContentsUse makes this do nothing. With 0 requests the reason says
  // there was nothing to capture.
  recordContentsUse("failed", requests == 0 ? "no_capturable_windows" : "capture_failed", generation);
}

void DockPreviewService::recordContentsUse(const std::string& outcome, const std::optional<std::string>& reason,
                                           std::uint64_t generation) {
  // The first outcome of a load wins, and outcomes of older loads are ignored.
  if (generation != thumbnailGeneration_ || hasRecordedContentsUse_) return;
  if (!shownTarget_ || !panel().isVisible()) return;
  // Set before analytics is looked at, so turning analytics on midway through a load does not
  // record a later outcome as its first.
  hasRecordedContentsUse_ = true;
  ProductAnalytics* analytics = deps_.productAnalytics;
  // isEnabled is a callable that may be empty, so it is tested before it is called.
  if (!analytics || !analytics->isConfigured || !analytics->isEnabled || !analytics->isEnabled()) return;
  ProductAnalytics::Properties properties{{"feature_key", std::string("dock_window_contents")},
                                          {"outcome", outcome},
                                          {"source", std::string("dock_preview")}};
  if (reason) properties.emplace("reason", *reason);
  analytics->record(ProductAnalytics::EventName::featureUsed, properties);
}

// ---- Card actions -------------------------------------------------------------------------------------

void DockPreviewService::cancelCardActions() {
  // Raising the generation turns isCardActionCurrent false for the running action, so it stops
  // counting even where the task cancellation has not yet reached it.
  ++actionGeneration_;
  cardActionTask_.cancel();
  actionPID_.reset();
  // Taken out of the member before dismissing, so one feedback session is dismissed once.
  if (auto session = std::exchange(pendingCardFeedbackSession_, std::nullopt); session && deps_.gestureFeedback) {
    deps_.gestureFeedback->dismiss(*session);
  }
}

bool DockPreviewService::isCardActionCurrent(std::uint64_t generation, WindowControlBackend backend) const {
  return isRunning_ && generation == actionGeneration_ && WindowControlBackend::current() == backend;
}

void DockPreviewService::handleCardAction(DockPreviewCardAction action, const DockPreviewWindow& window) {
  if (!shownTarget_ || !shownTarget_->processIdentifier || !deps_.loop) return;
  // Copied now, because hiding the panel below resets shownTarget_.
  const pid_t pid = *shownTarget_->processIdentifier;
  // The click may come from a card replaced since it was drawn. Listing id, window number and
  // helper token must all agree with a window still shown, or the action is dropped.
  auto match = std::find_if(shownWindows_.begin(), shownWindows_.end(), [&](const DockPreviewWindow& w) {
    return w.id == window.id && w.windowID == window.windowID && w.helperToken == window.helperToken;
  });
  if (match == shownWindows_.end()) return;
  if (action == DockPreviewCardAction::minimize && window.isMinimized) return;
  cancelCardActions();
  // Read after cancelCardActions, which raises it; a value taken earlier would be out of date
  // before the action began. actionPID_ is set after it for the same reason, as the cancel clears
  // it.
  const std::uint64_t generation = actionGeneration_;
  const WindowControlBackend backend = WindowControlBackend::current();
  actionPID_ = pid;
  // These two bring the window forward, so the panel goes away before the action runs. Passing
  // true is essential: otherwise hidePanel would call cancelCardActions and make this new action
  // out of date.
  if (action == DockPreviewCardAction::select || action == DockPreviewCardAction::fullScreen) hidePanelNow(true);
  cardActionTask_ = platform::spawn(*deps_.loop, runCardAction(weak_from_this(), action, window, pid, generation, backend));
}

platform::Task<void> DockPreviewService::runCardAction(std::weak_ptr<DockPreviewService> weak, DockPreviewCardAction action,
                                                       DockPreviewWindow window, pid_t pid, std::uint64_t generation,
                                                       WindowControlBackend backend) {
  auto self = weak.lock();
  if (!self) co_return;
  auto catalog = self->deps_.catalog;
  self.reset();
  // Handed to the catalog so it can ask whether the action still holds. It keeps the service
  // weakly, and a service that is gone answers no.
  DockWindowCatalog::ShouldExecute check = [weak, generation, backend] {
    auto s = weak.lock();
    return s && s->isCardActionCurrent(generation, backend);
  };
  const WindowWriteResult result = co_await catalog->perform(action, window, pid, check);
  const bool cancelled = co_await platform::isCancelled();
  self = weak.lock();
  if (!self) co_return;
  if (generation == self->actionGeneration_) {
    // For select and fullScreen the panel is already hidden and shownTarget_ is empty, so nothing
    // is changed here. The pid test also covers a panel that moved to another application during
    // the action.
    if (result == WindowWriteResult::success && !cancelled && self->isCardActionCurrent(generation, backend) &&
        self->shownTarget_ && self->shownTarget_->processIdentifier == pid) {
      auto& shown = self->shownWindows_;
      if (action == DockPreviewCardAction::minimize) {
        auto it = std::find_if(shown.begin(), shown.end(), [&](const auto& w) { return w.id == window.id; });
        // The card is updated in place from the known outcome, without asking for a new listing.
        if (it != shown.end()) it->isMinimized = true;
        self->reloadCards();
      } else if (action == DockPreviewCardAction::close) {
        // If this was the last card, reloadCards finds the list empty and hides the panel.
        std::erase_if(shown, [&](const auto& w) { return w.id == window.id; });
        self->reloadCards();
      }
    }
  }
  self->finishCardAction(generation);
}

void DockPreviewService::finishCardAction(std::uint64_t generation) {
  // An older action that ends late must not clear the actionPID_ of the one that replaced it.
  if (generation != actionGeneration_) return;
  actionPID_.reset();
  // The action is over, so its process is kept only if the panel or the phase still uses it.
  deps_.catalog->prune(pidsInUse(false));
}

void DockPreviewService::reloadCards() {
  // A panel without cards is not kept open.
  if (shownWindows_.empty()) {
    hidePanelNow(false);
    return;
  }
  platform::Size size;
  // The display the panel already stands on comes first, so the cards keep to its size. Otherwise
  // the first display serves, and with no display at all the size keeps its default value.
  if (panel_ && panel_->placement()) {
    size = panel_->placement()->displayBounds.size;
  } else if (auto displays = deps_.displayProvider(); !displays.empty()) {
    size = displays.front().visibleFrame.size;
  }
  const DockPreviewGrid grid = DockPreviewGrid::fitting(static_cast<int>(shownWindows_.size()), DockOrientation::current(), size);
  const bool captures = deps_.isContentsEnabled() && deps_.isScreenRecordingGranted();
  model_->update(shownWindows_, grid, captures ? capturePlaces(shownWindows_) : std::map<std::uint32_t, DockCardWindowPlace>{});
  panel().relayout();
  // After relayout, because fewer cards can change the panel's frame and the region reported must
  // be the new one.
  updateExplicitTargetRegion();
}

void DockPreviewService::scheduleClosedCardCheck(const std::vector<DockPreviewWindow>& cards, std::optional<pid_t> pid) {
  closeCheckTask_.cancel();
  closeCheckTask_ = {};
  if (!deps_.loop) return;
  // The listing generation of this moment goes along: a new listing or a hidden panel raises it
  // and so ends the check.
  closeCheckTask_ = platform::spawn(*deps_.loop, removeClosedCards(weak_from_this(), cards, pid, listingGeneration_));
}

platform::Task<void> DockPreviewService::removeClosedCards(std::weak_ptr<DockPreviewService> weak,
                                                           std::vector<DockPreviewWindow> cards, std::optional<pid_t> pid,
                                                           std::uint64_t listingGeneration) {
  auto self = weak.lock();
  if (!self) co_return;
  self.reset();
  {
    // Looks once without waiting, for windows that close at once. The inner block lets go of the
    // service before the waits begin.
    auto s = weak.lock();
    if (!s) co_return;
    const auto taken = co_await s->takeClosedCards(cards, pid);
    if (taken) co_return;
  }
  // The waits add up: the further looks come about 0.1, 0.3, 0.6 and 1.0 s after the first, plus
  // the time the listings take. An application asking whether to save may well keep its window
  // longer than that.
  for (double wait : kCloseRecheckWaits) {
    std::function<platform::Task<void>(double)> waiter;
    // The waiter is copied out, so the service is not held during the wait.
    if (auto s = weak.lock()) waiter = s->deps_.closeRecheckWait;
    if (waiter) {
      co_await waiter(wait);
    } else {
      // A cancelled sleep returns rather than throwing, so cancellation is looked for right after
      // it.
      co_await platform::sleep(platform::seconds(wait), platform::OnCancel::Return);
    }
    auto s = weak.lock();
    const bool cancelled = co_await platform::isCancelled();
    if (!s || cancelled || s->listingGeneration_ != listingGeneration) co_return;
    const auto taken = co_await s->takeClosedCards(cards, pid);
    // True means that there is nothing more to look for, not always that a window closed.
    if (taken) co_return;
  }
  // Reached after five looks that each found the windows still listed; their cards stay as they
  // are.
  info("[DockPreviews] window pid=" + pidText(pid) + " still open after close; cards kept", "removeClosedCards(among:pid:)");
}

platform::Task<bool> DockPreviewService::takeClosedCards(std::vector<DockPreviewWindow> cards, std::optional<pid_t> pid) {
  // Asked before and again after the listing, as the panel may have hidden or gone to another
  // application meanwhile.
  auto stillShown = [this, pid] {
    if (!pid || !isPanelUp() || session_.phase.pid != *pid) return false;
    return shownTarget_ && shownTarget_->processIdentifier == *pid;
  };
  if (!stillShown()) co_return true;
  std::vector<DockPreviewWindow> candidates;
  // Cards already taken out, for instance by a finished close action, need no further look; if
  // none are left the check ends.
  for (const auto& c : cards) {
    if (std::any_of(shownWindows_.begin(), shownWindows_.end(), [&](const auto& w) { return w.id == c.id; })) {
      candidates.push_back(c);
    }
  }
  if (candidates.empty()) co_return true;
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  auto catalog = deps_.catalog;
  DockWindowListingResult listing = co_await catalog->windows(*pid);
  // Locked before any member is read again, so the service stays alive for the rest of this
  // function.
  auto self = weak.lock();
  const bool cancelled = co_await platform::isCancelled();
  if (!self || cancelled || !isRunning_) co_return true;
  if (!stillShown()) co_return true;
  // A failed listing says nothing about which windows are open, so the cards are left alone and
  // the looks end.
  if (!listing) co_return true;
  // A window is keyed by its number when it has one, else by its listing id; a helper window without a
  // number cannot be matched.
  auto keyOf = [](const DockPreviewWindow& w) -> std::optional<std::int64_t> {
    if (w.windowID && *w.windowID != 0) return static_cast<std::int64_t>(*w.windowID);
    if (w.helperToken) return std::nullopt;
    return w.id;
  };
  std::map<std::int64_t, DockPreviewWindow> listed;
  for (const auto& w : listing->windows) {
    if (auto key = keyOf(w)) listed.emplace(*key, w);
  }
  // In a partial listing a missing window may still be open. Cards found in it are refreshed, none
  // is removed, and the looks end, since absence proves nothing here.
  if (listing->isPartial) {
    for (auto& w : shownWindows_) {
      if (auto key = keyOf(w); key && listed.count(*key)) w = listed.at(*key);
    }
    reloadCards();
    co_return true;
  }
  // Only the cards in question decide whether the looks end. Another window that vanished
  // meanwhile loses its card below but does not count as the awaited close.
  bool closed = false;
  for (const auto& c : candidates) {
    auto key = keyOf(c);
    if (key && !listed.count(*key)) closed = true;
  }
  std::vector<DockPreviewWindow> kept;
  // Goes through the shown cards, so their order stays. With 11, 12 and 13 shown, 12 awaited and
  // 11, 13 and 14 listed, 11 and 13 are kept with fresh data, 12 goes, and 14 gets no card here.
  // Cards without a key are kept, as nothing can show them closed.
  for (const auto& w : shownWindows_) {
    auto key = keyOf(w);
    if (!key) {
      kept.push_back(w);
    } else if (listed.count(*key)) {
      kept.push_back(listed.at(*key));
    }
  }
  shownWindows_ = std::move(kept);
  reloadCards();
  if (closed) {
    info("[DockPreviews] window closed pid=" + std::to_string(*pid) + " remaining=" + std::to_string(listing->windows.size()),
         "takeClosedCards(among:pid:)");
    co_return true;
  }
  // The awaited windows are all still listed or cannot be matched, so removeClosedCards waits and
  // looks again.
  co_return false;
}

}  // namespace quillmere
