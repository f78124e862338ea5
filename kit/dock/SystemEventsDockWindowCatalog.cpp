/*
 * Lists the windows of a process as preview cards from a single read, and later acts on a card
 * through the token kept for it. windows builds the cards and replaces the process's map in
 * entries_; perform and window look a card up there and turn it down when its id or token no
 * longer matches. Authorization and cancellation are checked again after waits, and work that lost
 * either ends as superseded. A card is therefore good until a later listing, a failed read, a
 * prune or its own closing removes the entry.
 */
#include "kit/dock/SystemEventsDockWindowCatalog.h"

#include <algorithm>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/dock/DockWindowAccess.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/windows/SystemEventsWindowOperations.h"

namespace quillmere {

namespace {

constexpr double kMinimumListedWidth = 100;
constexpr double kMinimumListedHeight = 50;

DockWindowListingResult failure(WindowWriteResult error) { return platform::unexpected(error); }

// Both limits are inclusive: a window of 100 by 50 is listed, one of 99 by 400 is not. A missing
// subrole also leaves a window out.
bool isIncluded(const WindowHelperWindowFacts& f) {
  return f.role == "AXWindow" && f.subrole && listedWindowSubroles().count(*f.subrole) &&
         f.frame.width() >= kMinimumListedWidth && f.frame.height() >= kMinimumListedHeight;
}

// The first focused window when it is regular and not minimised; else the first regular window that is
// not minimised; else the first regular window.
std::optional<std::size_t> frontWindow(const std::vector<WindowHelperWindowFacts>& windows) {
  // isFocused is optional, and a missing value counts as not focused.
  auto focused = std::find_if(windows.begin(), windows.end(), [](const auto& f) { return f.isFocused.value_or(false); });
  if (focused != windows.end() && focused->isRegularWindow() && !focused->isMinimized)
    return static_cast<std::size_t>(focused - windows.begin());
  // Remembers the fallback while the search goes on. For regular windows that are minimised,
  // minimised and open, the result is index 2; if all three are minimised it is 0. Without a
  // regular window there is no front.
  std::optional<std::size_t> firstRegular;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (!windows[i].isRegularWindow()) continue;
    if (!windows[i].isMinimized) return i;
    if (!firstRegular) firstRegular = i;
  }
  return firstRegular;
}

// An id of 0 counts as none. Such a window is still listed, but perform refuses to act on its
// card.
std::optional<std::uint32_t> publicWindowID(const WindowHelperWindowFacts& f) {
  if (f.windowID && *f.windowID != 0) return f.windowID;
  return std::nullopt;
}

}  // namespace

// The working set of functions. The other constructor takes any set, so the logic of the catalog
// does not depend on these calls.
SystemEventsDockWindowCatalog::Operations SystemEventsDockWindowCatalog::Operations::live() {
  Operations o;
  o.read = [](pid_t pid) { return SystemEventsWindowBridge::listWindows(pid); };
  o.command = [](std::string op, pid_t pid, std::string token, ShouldExecute shouldExecute) {
    return SystemEventsWindowOperations::current().enqueueWindowOpConfirmed(std::move(op), pid, std::move(token), {},
                                                                            std::nullopt, std::move(shouldExecute));
  };
  o.setVisible = [](pid_t pid, ShouldExecute shouldExecute) {
    return SystemEventsWindowBridge::setProcessVisible(pid, true, std::move(shouldExecute));
  };
  o.isHidden = [](pid_t pid) { return isRunningApplicationHidden(pid); };
  o.isAuthorized = [] { return WindowControlBackend::isSystemEvents(); };
  return o;
}

SystemEventsDockWindowCatalog::SystemEventsDockWindowCatalog() : SystemEventsDockWindowCatalog(Operations::live()) {}

SystemEventsDockWindowCatalog::SystemEventsDockWindowCatalog(Operations operations) : operations_(std::move(operations)) {}

platform::Task<DockWindowListingResult> SystemEventsDockWindowCatalog::windows(pid_t pid) {
  const bool cancelled = co_await platform::isCancelled();
  if (!stillAuthorized(cancelled)) co_return failure(WindowWriteResult::superseded);
  auto read = co_await operations_.read(pid);
  // Asked again because the read is a wait. A superseded listing returns before it touches
  // entries_, so earlier cards keep working.
  const bool cancelledWhileReading = co_await platform::isCancelled();
  if (!stillAuthorized(cancelledWhileReading)) co_return failure(WindowWriteResult::superseded);
  if (!read) {
    // After a failed read the earlier cards of this process find no entry, and perform answers
    // them with failed.
    entries_.erase(pid);
    co_return failure(read.error());
  }
  const std::vector<WindowHelperWindowFacts>& facts = read->windows;
  const std::optional<std::size_t> front = frontWindow(facts);
  const bool isAppHidden = operations_.isHidden(pid);

  // Leaves an empty map in place until the new one is stored below. No co_await lies between the
  // two, so no other task on this loop sees the gap.
  const std::map<std::int64_t, Entry> previous = std::move(entries_[pid]);
  std::map<std::int64_t, Entry> next;
  DockWindowListing listing;
  listing.isPartial = read->isPartial;
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const WindowHelperWindowFacts& f = facts[i];
    // The front window is listed even when it is too small or its subrole is not a listed one. An
    // empty front equals no index.
    if (i != front && !isIncluded(f)) continue;
    const std::optional<std::uint32_t> windowID = publicWindowID(f);
    // A window without an id gets a number from a counter that runs downwards. It is a new number
    // at each listing, so such a card is not carried over from the previous one.
    const std::int64_t id = windowID ? static_cast<std::int64_t>(*windowID) : nextUnresolvedID_--;
    if (next.count(id)) continue;
    // The same id with the same token means the same window: the old entry stays, and with it the
    // WindowRef that callers may already hold. The card below still takes its title, size and
    // state from the new facts.
    if (auto old = previous.find(id); old != previous.end() && old->second.facts.token == f.token) {
      next.emplace(id, old->second);
    } else {
      // Without a valid pid, an id and a token the entry holds a null window, which perform
      // refuses. This reference permits every operation; the window overload with shouldExecute
      // builds one with the caller's check.
      WindowRef window = pid >= 1 && windowID && !f.token.empty() ? Window::make(f, pid, [] { return true; }) : nullptr;
      next.emplace(id, Entry{f, std::move(window)});
    }
    std::string title = f.title.value_or("");
    if (title.size() > LibraryNames::maximumSlotTextCharacters) title = LibraryNames::cutSlotText(title);
    DockPreviewWindow card{id, windowID, std::move(title), f.frame.size, f.isMinimized, isAppHidden, f.token};
    // The front card leads and the others keep the order of the read: with front at 2, windows 0
    // to 3 come out as 2, 0, 1, 3.
    if (i == front) listing.windows.insert(listing.windows.begin(), std::move(card));
    else listing.windows.push_back(std::move(card));
  }
  entries_[pid] = std::move(next);
  co_return listing;
}

platform::Task<DockWindowListingResult> SystemEventsDockWindowCatalog::windows(pid_t pid, ShouldContinue) {
  // One request reads every window: there is no step to continue between.
  co_return co_await windows(pid);
}

// The pointer refers into entries_ and can dangle after the next listing or prune, so it must not
// be used across a co_await.
const SystemEventsDockWindowCatalog::Entry* SystemEventsDockWindowCatalog::entry(const DockPreviewWindow& window,
                                                                                 pid_t pid) const {
  auto app = entries_.find(pid);
  if (app == entries_.end()) return nullptr;
  auto found = app->second.find(window.id);
  if (found == app->second.end()) return nullptr;
  return &found->second;
}

platform::Task<WindowWriteResult> SystemEventsDockWindowCatalog::perform(std::optional<DockPreviewCardAction> action,
                                                                         DockPreviewWindow window, pid_t pid,
                                                                         ShouldExecute shouldExecute) {
  // An empty shouldExecute counts as consent.
  auto allowed = [&] { return !shouldExecute || shouldExecute(); };
  const bool cancelledNow = co_await platform::isCancelled();
  if (!stillAuthorized(cancelledNow) || !allowed()) co_return WindowWriteResult::superseded;
  const Entry* found = entry(window, pid);
  if (!found) co_return WindowWriteResult::failed;
  // A card without a window-server id, or with another window's facts, is never acted on.
  if (!window.windowID || found->facts.windowID != window.windowID || !window.helperToken ||
      *window.helperToken != found->facts.token || !found->window)
    co_return WindowWriteResult::failed;
  // Copied because a listing may replace the entry while the commands below are awaited.
  const std::string token = found->facts.token;

  // Captures copies instead of this, because the operations receive the closure and may ask it
  // later, when a command's turn comes.
  ShouldExecute combined = [isAuthorized = operations_.isAuthorized, shouldExecute] {
    return isAuthorized() && (!shouldExecute || shouldExecute());
  };
  auto stillWanted = [&](bool cancelled) { return !cancelled && combined(); };

  // No action means only bringing the window back. Close and minimize skip this part and act on
  // the window as it is.
  const bool bringsBack = !action || *action == DockPreviewCardAction::select || *action == DockPreviewCardAction::fullScreen;
  if (bringsBack) {
    // The order is unminimise, show the app, then the action itself; the first step that fails
    // ends the whole and its result is returned.
    platform::Task<WindowWriteResult> unminimize = operations_.command("unminimizeWindow", pid, token, combined);
    const WindowWriteResult unminimized = co_await std::move(unminimize);
    if (unminimized != WindowWriteResult::success) co_return unminimized;
    const bool cancelled = co_await platform::isCancelled();
    if (!stillWanted(cancelled)) co_return WindowWriteResult::superseded;
    // The card remembers the state at listing time, and the app may have been hidden since; either
    // one is enough to show it.
    if (window.isAppHidden || operations_.isHidden(pid)) {
      platform::Task<WindowWriteResult> show = operations_.setVisible(pid, combined);
      const WindowWriteResult shown = co_await std::move(show);
      if (shown != WindowWriteResult::success) co_return shown;
      const bool cancelled = co_await platform::isCancelled();
      if (!stillWanted(cancelled)) co_return WindowWriteResult::superseded;
    }
    if (!action) co_return WindowWriteResult::success;
  }

  std::string op;
  switch (*action) {
    case DockPreviewCardAction::select: op = "raiseWindow"; break;
    case DockPreviewCardAction::close: op = "closeWindow"; break;
    case DockPreviewCardAction::minimize: op = "minimizeWindow"; break;
    case DockPreviewCardAction::fullScreen: op = "toggleFullScreen"; break;
  }
  platform::Task<WindowWriteResult> last = operations_.command(op, pid, token, combined);
  const WindowWriteResult result = co_await std::move(last);
  const bool cancelled = co_await platform::isCancelled();
  // Comes before the result is used: when consent or authorization went away during the command,
  // the answer is superseded whatever the command returned.
  if (!stillWanted(cancelled)) co_return WindowWriteResult::superseded;
  if (*action == DockPreviewCardAction::close && result == WindowWriteResult::success) {
    // Looked up again, since entries_ may have changed during the wait. With the entry gone, a
    // second action on the closed window's card fails.
    if (auto app = entries_.find(pid); app != entries_.end()) app->second.erase(window.id);
  }
  co_return result;
}

const SystemEventsDockWindowCatalog::Entry* SystemEventsDockWindowCatalog::matchingEntry(const DockPreviewWindow& window,
                                                                                         pid_t pid) const {
  if (!operations_.isAuthorized()) return nullptr;
  const Entry* found = entry(window, pid);
  // A card without a token does not match, since an empty optional differs from any string.
  if (!found || found->facts.windowID != window.windowID || window.helperToken != found->facts.token) return nullptr;
  return found;
}

WindowRef SystemEventsDockWindowCatalog::window(const DockPreviewWindow& window, pid_t pid) {
  const Entry* found = matchingEntry(window, pid);
  // Hands out the reference made at listing time, so repeated calls give the same object while the
  // entry lives. It can be null even for a matching card.
  return found ? found->window : nullptr;
}

WindowRef SystemEventsDockWindowCatalog::window(const DockPreviewWindow& window, pid_t pid, ShouldExecute shouldExecute) {
  const Entry* found = matchingEntry(window, pid);
  // Makes a new Window on each call, bound to the caller's own shouldExecute.
  return found ? Window::make(found->facts, pid, std::move(shouldExecute)) : nullptr;
}

void SystemEventsDockWindowCatalog::prune(const std::set<pid_t>& keeping) {
  // An empty set forgets every process.
  std::erase_if(entries_, [&](const auto& entry) { return !keeping.count(entry.first); });
}

std::optional<std::size_t> SystemEventsDockWindowCatalog::entryCount(pid_t pid) const {
  auto found = entries_.find(pid);
  // Tells a process that has no listing, or whose last read failed, from one whose listing was
  // empty: none against 0.
  if (found == entries_.end()) return std::nullopt;
  return found->second.size();
}

}  // namespace quillmere
