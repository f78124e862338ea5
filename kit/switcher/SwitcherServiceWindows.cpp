// SwitcherService, its window source: opening reads the windows, builds the items in the chosen mode and
// reveals the panel; reads while it is open keep the items current, with their icons, names and thumbnails.
#include "kit/switcher/SwitcherService.h"
#include "kit/switcher/SwitcherServiceParts.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "core/appearance/MotionPreference.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ShortcutInputs.h"
#include "kit/dock/CardGestureAction.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/switcher/SwitcherModel.h"
#include "kit/switcher/SwitcherPanel.h"
#include "kit/windows/QuitAppTarget.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/ax/Accessibility.h"
#include "platform/ui/Window.h"

namespace quillmere {

using namespace switcherservice;

// ---- Opening ------------------------------------------------------------------------------------------

void SwitcherService::hotkeyPressed(SwitcherShortcut shortcut) {
  if (!isRunning_) return;
  // Read before the insert below: a shortcut already in the set is taken as the key repeating
  // while held, which selectNext stops at the last item instead of wrapping.
  const bool isRepeat = heldShortcuts_.contains(shortcut);
  heldShortcuts_.insert(shortcut);
  switch (phase_.kind) {
    case PhaseKind::idle:
      open(shortcut);
      break;
    case PhaseKind::opening:
      // There is no list to move in yet; finishOpening replays these presses once the items are
      // known.
      ++pendingMoves_;
      break;
    case PhaseKind::open:
      if (!session_) break;
      session_->selectNext(isRepeat);
      // selectNext changed only session_; this passes it on to the model. The parameters are taken
      // by value, so session_ can be overwritten from its own parts.
      setSession(session_->mode, session_->items, session_->selectedIndex);
      break;
  }
}

// Captures what the opening depends on, then takes one of two ways: with cached windows it
// finishes at once and reads only the front and focused applications, and without them it waits in
// the opening phase for a full read or the timeout.
void SwitcherService::open(SwitcherShortcut shortcut) {
  // A real opening replaces the laying out ahead; the flag, the cancelled task and the cleared
  // request stop it at whichever stage it has reached.
  isLayOutAheadDone_ = true;
  layOutAheadTask_.cancel();
  laysOutAheadAfterRead_ = false;
  // Must come before takeKeyFocus below, since giving the panel key focus can change which window
  // is focused.
  focusAtOpen_ = deps_.focusedWindow();
  if (auto binding = deps_.hotkeys ? deps_.hotkeys->shortcut(shortcut) : std::nullopt) {
    heldModifiers_ = binding->modifierFlags() & kHeldMask;
    mainKeyCode_ = binding->keyCode();
  } else {
    // No binding means no modifier to wait for, and finishOpening then shows the panel whatever is
    // held down, unless a release was noted.
    heldModifiers_ = 0;
    mainKeyCode_.reset();
  }
  pendingMoves_ = 0;
  isReleasedWhileOpening_ = false;
  // Timeouts, reveals and thumbnail deliveries begun for an earlier session compare this number
  // and drop out.
  ++sessionGeneration_;
  display_ = SwitcherGeometry::display(deps_.pointer(), deps_.displayProvider());
  startSessionMonitors();
  takeExplicitTargets();
  platform::Rect focusFrame(0, 0, 1, 1);
  if (display_) {
    const auto& visible = display_->visibleFrame;
    focusFrame = platform::Rect(visible.x() + visible.width() / 2, visible.y() + visible.height() / 2, 1, 1);
  }
  panel().takeKeyFocus(focusFrame);

  const SwitcherMode mode = shortcut == SwitcherShortcut::appWindows ? SwitcherMode::appWindows : SwitcherMode::allWindows;
  const std::optional<std::int32_t> front = deps_.frontmostPID();
  std::vector<SwitcherItem> items =
      buildItems(deps_.source->snapshot(), mode, deps_.recency ? deps_.recency->order() : SwitcherRecencyOrder{}, front);
  // True when the list is empty, as the read below then covers all applications. Otherwise the
  // first read is narrow and runReveal makes the full one later.
  isFullReadDone_ = items.empty();
  openingReads_ = std::make_shared<SwitcherOpeningReads>();
  if (!items.empty()) {
    std::vector<std::int32_t> pids;
    if (front) pids.push_back(*front);
    // When front and focus are both 501, the list holds 501 once.
    if (focusAtOpen_ && std::find(pids.begin(), pids.end(), focusAtOpen_->pid) == pids.end()) pids.push_back(focusAtOpen_->pid);
    scheduleRead(pids, 0, true, openingReads_);
    finishOpening(shortcut, std::move(items));
    return;
  }
  scheduleRead(std::nullopt, 0, true, openingReads_);
  phase_ = Phase{PhaseKind::opening, shortcut};
  openingTimeoutTask_.cancel();
  if (deps_.loop) openingTimeoutTask_ = platform::spawn(*deps_.loop, runOpeningTimeout(weak_from_this(), sessionGeneration_));
}

platform::Task<void> SwitcherService::runOpeningTimeout(std::weak_ptr<SwitcherService> weak, std::uint64_t generation) {
  const bool slept = co_await platform::sleep(platform::seconds(kOpeningTimeout));
  if (!slept) co_return;
  auto self = weak.lock();
  // By now the windows may have arrived or another opening begun, and closing would then end a
  // session in use.
  if (!self || self->sessionGeneration_ != generation || self->phase_.kind != PhaseKind::opening) co_return;
  Logger::info("[Switcher] no windows read in time; closing");
  self->close();
}

// Windows come first in order of recency, then entries for applications without windows. It reads
// only its arguments, so snapshots, fresh listings and laying out ahead get their items by the
// same rules.
std::vector<SwitcherItem> SwitcherService::buildItems(const SwitcherWindowSnapshot& listing, SwitcherMode mode,
                                                      const SwitcherRecencyOrder& order,
                                                      std::optional<std::int32_t> frontmostPID) {
  std::vector<SwitcherItem> ordered = order.ordered(listing.items);
  if (mode == SwitcherMode::appWindows) {
    std::vector<SwitcherItem> front;
    if (!frontmostPID) return front;
    for (auto& item : ordered) {
      if (item.pid == *frontmostPID) front.push_back(std::move(item));
    }
    return front;
  }
  std::set<std::int32_t> withWindows;
  for (const auto& item : listing.items) withWindows.insert(item.pid);
  std::vector<std::int32_t> entryPIDs;
  std::map<std::int32_t, const SwitcherRunningApp*> apps;
  for (const auto& app : listing.apps) {
    // An application not yet read may well have windows, so it gets no entry. With 40 read and
    // windowless, 41 unread and 42 owning a window, only 40 passes.
    if (!listing.readPIDs.contains(app.pid) || withWindows.contains(app.pid)) continue;
    if (app.bundleIdentifier == std::optional<std::string>("com.apple.finder")) continue;
    if (apps.emplace(app.pid, &app).second) entryPIDs.push_back(app.pid);
  }
  for (std::int32_t pid : order.orderedApps(entryPIDs)) {
    // at() throws for a pid not in the map, so orderedApps must return only pids it was given.
    const SwitcherRunningApp& app = *apps.at(pid);
    SwitcherItem entry;
    entry.pid = pid;
    entry.isAppEntry = true;
    // The fixed key makes the identity the pid with 0, the same on each read, which lets
    // replaceItems keep the entry selected.
    entry.window.id = 0;
    entry.window.title = app.name;
    entry.window.isAppHidden = app.isHidden;
    ordered.push_back(std::move(entry));
  }
  return ordered;
}

std::optional<SwitcherItem::ID> SwitcherService::focusedItemID(const std::vector<SwitcherItem>& items,
                                                               const std::optional<SwitcherFocus>& focus,
                                                               std::optional<std::int32_t> frontmostPID) {
  if (!focus) {
    // With the focus unknown, the first item stands in for it if it is a window of the front
    // application; an entry for a whole application has no window to be focused.
    if (!items.empty() && frontmostPID && items.front().pid == *frontmostPID && !items.front().isAppEntry)
      return items.front().id();
    return std::nullopt;
  }
  // The focus was read and no window is known to have it, so no item is guessed.
  if (!focus->windowID) return std::nullopt;
  for (const auto& item : items) {
    if (item.pid == focus->pid && item.window.windowID == focus->windowID) return item.id();
  }
  return std::nullopt;
}

void SwitcherService::finishOpening(SwitcherShortcut shortcut, std::vector<SwitcherItem> items) {
  openingTimeoutTask_.cancel();
  openingTimeoutTask_ = {};
  std::int64_t index = firstSelection(items, focusAtOpen_);
  for (int i = 0; i < pendingMoves_; ++i) {
    // Wraps like fresh presses: with 3 items, a first selection of 1 and 2 pending moves, the
    // index goes to 2, then 0.
    index = items.empty() ? 0 : (index + 1) % static_cast<std::int64_t>(items.size());
  }
  pendingMoves_ = 0;
  const SwitcherMode mode = shortcut == SwitcherShortcut::appWindows ? SwitcherMode::appWindows : SwitcherMode::allWindows;
  // Stored directly, not by setSession: the model gets it in present(), so a quick release can
  // choose without the panel being shown.
  session_ = SwitcherSession{mode, std::move(items), index};
  model_->clearGestureFeedback();
  phase_ = Phase{PhaseKind::open, shortcut};
  // A release noted during the wait decides first; the modifiers read below could already be down
  // again.
  if (isReleasedWhileOpening_) {
    choose();
  } else if (heldModifiers_ == 0 || (deps_.currentModifiers() & heldModifiers_) != 0) {
    // Reached with no modifier to hold, or with at least one of the held ones down: for
    // control+option, option alone is enough.
    present();
  } else {
    choose();
  }
}

// One press should lead away from the current window. If the first of A, B, C has the focus the
// result is 1, B; if the focus is elsewhere, or A is the only item, it is 0.
std::int64_t SwitcherService::firstSelection(const std::vector<SwitcherItem>& items, const std::optional<SwitcherFocus>& focus) {
  const auto focused = focusedItemID(items, focus, deps_.frontmostPID());
  return items.size() >= 2 && focused && items.front().id() == *focused ? 1 : 0;
}

void SwitcherService::showInPanel(SwitcherMode mode, std::vector<SwitcherItem> items, std::int64_t selectedIndex) {
  // Chosen before setSession, which works out the geometry by it.
  presentation_ = deps_.capturesContents() ? SwitcherPresentation::windowCards : SwitcherPresentation::iconCells;
  // Emptied so that loadIconsAndNames, which skips applications already in the map, asks afresh at
  // each showing.
  model_->icons.set({});
  model_->appNames.set({});
  loadIconsAndNames(items);
  model_->scrollOffset.set(0.0);
  setSession(mode, std::move(items), selectedIndex);
}

void SwitcherService::present() {
  if (!session_) return;
  showInPanel(session_->mode, session_->items, session_->selectedIndex);
  // Follows showInPanel because it takes the items from session_ and the slot size from the
  // geometry set there.
  loadThumbnails();
  revealTask_.cancel();
  if (deps_.loop) revealTask_ = platform::spawn(*deps_.loop, runReveal(weak_from_this(), sessionGeneration_));
}

platform::Task<void> SwitcherService::runReveal(std::weak_ptr<SwitcherService> weak, std::uint64_t generation) {
  const bool slept = co_await platform::sleep(platform::seconds(kRevealDelay));
  if (!slept) co_return;
  auto self = weak.lock();
  // Drops a reveal whose session ended or was replaced during the delay.
  if (!self || self->sessionGeneration_ != generation || !self->session_) co_return;
  self->hoverOrigin_ = self->deps_.pointer();
  self->isHoverArmedLatch_ = false;
  self->panel().reveal(self->deps_.reduceMotion());
  // An opening from cached windows has so far asked only for the front and focused applications;
  // the rest are read once the panel is up. The flag is set first so this happens once an opening,
  // and scheduleRead cancels the narrow read if it is still under way.
  if (!self->isFullReadDone_) {
    self->isFullReadDone_ = true;
    self->scheduleRead(std::nullopt, 0, true, self->openingReads_);
  }
}

// ---- Reading ------------------------------------------------------------------------------------------

void SwitcherService::scheduleRead(std::optional<std::vector<std::int32_t>> pids, double delay, bool immediately,
                                   std::shared_ptr<SwitcherOpeningReads> opening) {
  // One read at a time: a newer one takes the place of an older, whose listing runRead then drops.
  refreshTask_.cancel();
  if (!deps_.loop) return;
  refreshTask_ =
      platform::spawn(*deps_.loop, runRead(weak_from_this(), std::move(pids), delay, immediately, std::move(opening)));
}

platform::Task<void> SwitcherService::runRead(std::weak_ptr<SwitcherService> weak, std::optional<std::vector<std::int32_t>> pids,
                                             double delay, bool immediately, std::shared_ptr<SwitcherOpeningReads> opening) {
  if (!immediately) {
    const bool slept = co_await platform::sleep(platform::seconds(delay));
    if (!slept) co_return;
  }
  // Taken before the read, so the listing is matched to the moment it was asked for, not to the
  // moment it arrives.
  std::int64_t stamp = 0;
  std::uint64_t generation = 0;
  std::shared_ptr<SwitcherWindowSource> source;
  {
    // The strong reference ends with this block; holding it across the await would keep the
    // service alive for the length of the read.
    auto self = weak.lock();
    if (!self || !self->isRunning_) co_return;
    stamp = self->sessionActions_.stamp;
    generation = self->sessionGeneration_;
    source = self->deps_.source;
  }
  // The opening's record stays here too, for the seed below. Called first, then awaited: g++ 12 destroys
  // by-value arguments twice when the call sits inside a co_await, and a copied pointer must go once.
  std::shared_ptr<SwitcherOpeningReads> reads = opening;
  platform::Task<SwitcherWindowSnapshot> reading = source->refresh(std::move(pids), std::move(reads));
  SwitcherWindowSnapshot listing = co_await std::move(reading);
  const bool cancelled = co_await platform::isCancelled();
  // A read replaced while it was under way must not overwrite what the newer one brings.
  if (cancelled) co_return;
  auto self = weak.lock();
  if (!self || !self->isRunning_) co_return;
  if (self->deps_.recency) {
    // An opening's reads and seeds all go by the window list its first read took.
    if (opening && opening->serverWindows) self->deps_.recency->seedFromWindows(*opening->serverWindows);
    else self->deps_.recency->seedFromWindowServer();
    std::set<std::uint32_t> ids;
    for (const auto& item : listing.items) {
      if (item.window.windowID) ids.insert(*item.window.windowID);
    }
    self->deps_.recency->prune(ids);
    std::erase_if(self->lastImages_, [&](const auto& entry) { return !ids.contains(entry.first); });
  }
  // A stamp counts only within its session: a read begun in session 4 and ending in session 5
  // passes 0.
  self->applyListing(listing, self->sessionGeneration_ == generation ? stamp : 0);
}

void SwitcherService::applyListing(const SwitcherWindowSnapshot& listing, std::int64_t stamp) {
  const SwitcherRecencyOrder order = deps_.recency ? deps_.recency->order() : SwitcherRecencyOrder{};
  switch (phase_.kind) {
    case PhaseKind::idle:
      if (laysOutAheadAfterRead_) {
        laysOutAheadAfterRead_ = false;
        layOutAheadFromCache();
      }
      return;
    case PhaseKind::opening: {
      const SwitcherMode mode =
          phase_.shortcut == SwitcherShortcut::appWindows ? SwitcherMode::appWindows : SwitcherMode::allWindows;
      auto items = buildItems(listing, mode, order, deps_.frontmostPID());
      if (items.empty()) {
        close();
        return;
      }
      finishOpening(phase_.shortcut, std::move(items));
      return;
    }
    case PhaseKind::open: {
      if (!session_) return;
      auto items = sessionActions_.apply(buildItems(listing, session_->mode, order, deps_.frontmostPID()), stamp);
      session_->replaceItems(std::move(items));
      loadIconsAndNames(session_->items);
      if (session_->items.empty()) {
        close();
        return;
      }
      // replaceItems changed only session_; this hands the list to the model and fits the geometry
      // to the new count, from which loadThumbnails then takes its slot.
      setSession(session_->mode, session_->items, session_->selectedIndex);
      loadThumbnails();
      return;
    }
  }
}

// ---- Laying out ahead ---------------------------------------------------------------------------------

void SwitcherService::scheduleLayOutAhead() {
  if (isLayOutAheadDone_ || !deps_.rendersWindows || !deps_.loop) return;
  layOutAheadTask_.cancel();
  layOutAheadTask_ = platform::spawn(*deps_.loop, runLayOutAhead(weak_from_this()));
}

platform::Task<void> SwitcherService::runLayOutAhead(std::weak_ptr<SwitcherService> weak) {
  const bool slept = co_await platform::sleep(platform::seconds(kLayOutAheadDelay));
  if (!slept) co_return;
  if (auto self = weak.lock()) self->layOutAhead();
}

void SwitcherService::layOutAhead() {
  if (isLayOutAheadDone_ || !isRunning_ || phase_.kind != PhaseKind::idle || !deps_.rendersWindows) return;
  // The cache may hold only the applications focused since the start; an opening reads them all.
  laysOutAheadAfterRead_ = true;
  scheduleRead(std::nullopt, 0, true);
}

void SwitcherService::layOutAheadFromCache() {
  if (isLayOutAheadDone_ || phase_.kind != PhaseKind::idle) return;
  const std::optional<DockPreviewDisplay> display = SwitcherGeometry::display(deps_.pointer(), deps_.displayProvider());
  // Returning here, or on an empty list below, leaves isLayOutAheadDone_ false, so a later
  // schedule can try again.
  if (!display) return;
  const std::optional<std::int32_t> front = deps_.frontmostPID();
  std::vector<SwitcherItem> items = buildItems(deps_.source->snapshot(), SwitcherMode::allWindows,
                                               deps_.recency ? deps_.recency->order() : SwitcherRecencyOrder{}, front);
  if (items.empty()) return;
  isLayOutAheadDone_ = true;
  hasLaidOutAhead_ = true;
  // As present() shows them, without the windows' pictures: nothing is captured for a panel not shown.
  display_ = display;
  const std::int64_t index = firstSelection(items, deps_.focusedWindow());
  showInPanel(SwitcherMode::allWindows, std::move(items), index);
  panel().layOutAhead();
  // phase_ stayed idle throughout, so the borrowed session and display go back to none; left set,
  // they would look like an opening that never happened.
  session_.reset();
  display_.reset();
  model_->reset();
}

// ---- Presenting ---------------------------------------------------------------------------------------

void SwitcherService::setSession(SwitcherMode mode, std::vector<SwitcherItem> items, std::int64_t selectedIndex) {
  session_ = SwitcherSession{mode, std::move(items), selectedIndex};
  model_->session.set(session_);
  if (!display_) return;
  SwitcherGeometry geometry(static_cast<int>(session_->items.size()), presentation_, display_->visibleFrame);
  // Moving the selection leaves the geometry equal, which spares the panel a new frame at each
  // press.
  if (geometry == model_->geometry.peek()) return;
  model_->geometry.set(geometry);
  if (panel().isRevealed()) panel().updateFrame();
}

void SwitcherService::loadIconsAndNames(const std::vector<SwitcherItem>& items) {
  auto icons = model_->icons.peek();
  auto names = model_->appNames.peek();
  for (const auto& item : items) {
    // The icon decides for both: windows of one application share one lookup, while an application
    // that gave no icon is asked again at its next item or load.
    if (icons.contains(item.pid)) continue;
    if (auto icon = deps_.appIcon(item.pid)) icons[item.pid] = *icon;
    if (auto name = deps_.appName(item.pid)) names[item.pid] = *name;
  }
  model_->icons.set(std::move(icons));
  model_->appNames.set(std::move(names));
}

void SwitcherService::loadThumbnails() {
  if (!session_) return;
  if (presentation_ != SwitcherPresentation::windowCards || !deps_.capturesContents()) {
    model_->images.set({});
    model_->places.set({});
    return;
  }
  std::vector<std::uint32_t> placeIDs;
  for (const auto& item : session_->items) {
    if (!item.window.isMinimized && !item.window.isAppHidden && item.window.windowID && *item.window.windowID != 0)
      placeIDs.push_back(*item.window.windowID);
  }
  model_->places.set(placeIDs.empty() ? std::map<std::uint32_t, DockCardWindowPlace>{} : deps_.cardPlaces(placeIDs));
  // Kept between 1 and 2, so a display at 3 still captures at 2; with no display it is 2.
  const double scale = std::clamp(display_ ? display_->backingScale : 2.0, 1.0, 2.0);
  std::map<std::uint32_t, DockPreviewImage> images;
  for (const auto& item : session_->items) {
    if (!item.window.windowID) continue;
    if (auto it = lastImages_.find(*item.window.windowID); it != lastImages_.end()) images[it->first] = it->second;
  }
  model_->images.set(images);
  if (!deps_.thumbnails) return;
  const platform::Size slot = model_->geometry.peek().grid.thumbnailSlot;
  std::map<std::int32_t, std::vector<DockWindowThumbnailProvider::Request>> requests;
  // Keeps the applications in list order, which the map, sorted by pid, would lose: items of 9, 3,
  // 9 load 9 with two requests, then 3.
  std::vector<std::int32_t> order;
  for (const auto& item : session_->items) {
    if (item.window.isMinimized || !item.window.windowID || *item.window.windowID == 0) continue;
    platform::Size size = slot;
    if (item.window.size.width > 0 && item.window.size.height > 0) size = DockPreviewCard::fittedSize(item.window.size, slot);
    // Points become whole pixels: 200 by 125 at scale 2 asks for 400 by 250.
    const platform::Size pixels{std::round(size.width * scale), std::round(size.height * scale)};
    if (!requests.contains(item.pid)) order.push_back(item.pid);
    requests[item.pid].push_back({*item.window.windowID, pixels});
  }
  std::weak_ptr<SwitcherService> weak = weak_from_this();
  const std::uint64_t generation = sessionGeneration_;
  for (std::int32_t pid : order) {
    auto task = deps_.thumbnails->load(requests[pid], pid, nullptr,
                                       [weak, generation, slot](std::uint32_t windowID, const platform::CapturedImage& image) {
                                         auto self = weak.lock();
                                         if (!self || self->sessionGeneration_ != generation || !self->session_) return;
                                         DockPreviewImage picture{image, slot, {}};
                                         // Looked up at delivery, as the items may have been
                                         // replaced and the window resized since the request.
                                         for (const auto& item : self->session_->items) {
                                           if (item.window.windowID == windowID && item.window.size.width > 0)
                                             picture.size = DockPreviewCard::fittedSize(item.window.size, slot);
                                         }
                                         self->lastImages_[windowID] = picture;
                                         // Adds to the images as they are now, so pictures
                                         // delivered for other windows in the meantime are kept.
                                         auto images = self->model_->images.peek();
                                         images[windowID] = picture;
                                         self->model_->images.set(std::move(images));
                                       });
    if (task) thumbnailTasks_.push_back(*task);
  }
}

}  // namespace quillmere
