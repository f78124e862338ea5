/*
 * Lists an application's windows through its accessibility elements and later acts on one of them
 * by the id the listing gave it. A listing reads the attributes, picks the front window, makes a
 * window object per listed element, and replaces the application's lookups only at its end. An
 * action that runs while a listing is suspended therefore still finds the previous lookups. Until
 * a listing has succeeded for a pid, perform answers superseded and window answers null. Ids are
 * the link between the steps, so the element map and the object map are filled with the same keys.
 */
#include "kit/dock/AXDockWindowCatalog.h"

#include <algorithm>

namespace quillmere {

namespace {

// Both bounds are inclusive: a window of 100 x 50 passes, one of 99 x 50 is listed only as the
// front window.
constexpr double kMinimumListedWidth = 100;
constexpr double kMinimumListedHeight = 50;

DockWindowListingResult failure(WindowWriteResult error) { return platform::unexpected(error); }

// An attribute that could not be read counts against the window: without a role, subrole or size
// it is not listable.
bool isListable(const DockWindowAttributes& a) {
  return a.role == "AXWindow" && a.subrole && listedWindowSubroles().count(*a.subrole) && a.size &&
         a.size->width >= kMinimumListedWidth && a.size->height >= kMinimumListedHeight;
}

// An element without a role might be a window, so it counts as incomplete; one with a known other
// role does not, whatever else it lacks.
bool isIncomplete(const DockWindowAttributes& a) {
  return !a.role || (*a.role == "AXWindow" && (!a.subrole || !a.size));
}

}  // namespace

AXDockWindowCatalog::AXDockWindowCatalog(std::shared_ptr<DockWindowAccessing> access) : access_(std::move(access)) {}

platform::Task<DockWindowListingResult> AXDockWindowCatalog::windows(pid_t pid) { return list(pid, nullptr); }

platform::Task<DockWindowListingResult> AXDockWindowCatalog::windows(pid_t pid, ShouldContinue shouldContinue) {
  return list(pid, std::move(shouldContinue));
}

// A superseded listing says nothing about the application, so its last lookups stay usable; any
// other error drops them. The ids in unresolvedIDs_ survive both, so an element without a number
// gets its old id back if the next successful listing still reads it.
DockWindowListingResult AXDockWindowCatalog::fail(pid_t pid, WindowWriteResult error) {
  if (error != WindowWriteResult::superseded) {
    elements_.erase(pid);
    windowObjects_.erase(pid);
  }
  return failure(error);
}

// Ids run -1, -2, -3 and so on, and window numbers are unsigned, so the two can never meet. If two
// elements without numbers got -1 and -2 and the first one goes, the second keeps -2.
std::int64_t AXDockWindowCatalog::unresolvedID(pid_t pid, const AXUIElement& element) {
  auto& known = unresolvedIDs_[pid];
  for (const auto& [e, id] : known)
    if (e == element) return id;
  const std::int64_t id = nextUnresolvedID_--;
  known.emplace_back(element, id);
  return id;
}

platform::Task<DockWindowListingResult> AXDockWindowCatalog::list(pid_t pid, ShouldContinue shouldContinue) {
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return failure(WindowWriteResult::superseded);
  const bool isAppHidden = access_->isApplicationHidden(pid);

  auto elements = access_->windowElements(pid);
  if (!elements) co_return fail(pid, elements.error());

  // Kept parallel to the elements: attributes[i] belongs to (*elements)[i] throughout the listing.
  std::vector<DockWindowAttributes> attributes;
  attributes.reserve(elements->size());
  for (const AXUIElement& element : *elements) {
    attributes.push_back(access_->attributes(element));
    if (shouldContinue) {
      const bool goesOn = co_await shouldContinue();
      if (!goesOn) co_return fail(pid, WindowWriteResult::superseded);
    }
  }

  // The front window: the focused standard window unless minimised, else the first standard window that
  // is not minimised, else the first standard window.
  std::optional<std::size_t> front;
  if (auto focused = access_->focusedWindow(pid)) {
    // The focused element counts only when it is among the elements read, because everything after
    // this works with their indexes.
    for (std::size_t i = 0; i < elements->size(); ++i) {
      if ((*elements)[i] == *focused && attributes[i].isStandardWindow() && !attributes[i].isMinimized) {
        front = i;
        break;
      }
    }
  }
  for (std::size_t i = 0; !front && i < elements->size(); ++i)
    if (attributes[i].isStandardWindow() && !attributes[i].isMinimized) front = i;
  for (std::size_t i = 0; !front && i < elements->size(); ++i)
    if (attributes[i].isStandardWindow()) front = i;

  std::vector<std::size_t> listed;
  // An empty front equals no index, so isListable then decides alone. The front window is listed
  // even when it fails isListable, which is why its size may be absent when its card is made.
  for (std::size_t i = 0; i < elements->size(); ++i)
    if (i == front || isListable(attributes[i])) listed.push_back(i);

  // One window object per listed element: it gives the window's number and is the one kept for the card.
  std::vector<WindowRef> made;
  std::vector<std::optional<std::uint32_t>> numbers;
  made.reserve(listed.size());
  numbers.reserve(listed.size());
  for (std::size_t i : listed) {
    // A null object is kept in its slot, so made and numbers stay parallel to listed; its window
    // has no number and gets a negative id.
    made.push_back(access_->makeWindow((*elements)[i]));
    numbers.push_back(made.back() ? made.back()->windowId() : std::nullopt);
    if (shouldContinue) {
      const bool goesOn = co_await shouldContinue();
      if (!goesOn) co_return fail(pid, WindowWriteResult::superseded);
    }
  }

  // Ids of elements this listing no longer reads are forgotten; the counter never gives them out again.
  auto& known = unresolvedIDs_[pid];
  // Nothing suspends from here to the end, so the shared maps change in one go and the reference
  // to this application's ids cannot be invalidated by a prune in between.
  std::erase_if(known, [&](const auto& entry) {
    return std::find(elements->begin(), elements->end(), entry.first) == elements->end();
  });

  std::map<std::int64_t, AXUIElement> newElements;
  std::map<std::int64_t, WindowRef> objects;
  DockWindowListing listing;
  std::optional<std::size_t> frontCard;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const std::size_t i = listed[k];
    const AXUIElement& element = (*elements)[i];
    const std::optional<std::uint32_t> number = numbers[k];
    const std::int64_t id = number ? static_cast<std::int64_t>(*number) : unresolvedID(pid, element);
    if (!newElements.emplace(id, element).second) continue;  // the first element with a number wins
    objects.emplace(id, std::move(made[k]));
    const DockWindowAttributes& a = attributes[i];
    // The position among the cards, not k: each duplicate skipped above makes the two differ by
    // one.
    if (i == front) frontCard = listing.windows.size();
    listing.windows.push_back(DockPreviewWindow{id, number, a.title.value_or(""), a.size.value_or(platform::Size{}),
                                                a.isMinimized, isAppHidden, std::nullopt});
  }
  // The other cards keep their order: with the front window third, A B C becomes C A B.
  if (frontCard && *frontCard != 0) {
    DockPreviewWindow card = std::move(listing.windows[*frontCard]);
    listing.windows.erase(listing.windows.begin() + static_cast<std::ptrdiff_t>(*frontCard));
    listing.windows.insert(listing.windows.begin(), std::move(card));
  }
  // Judged over every element read, not just the listed ones, since missing attributes are
  // themselves a reason for a window to be left out.
  listing.isPartial = std::any_of(attributes.begin(), attributes.end(), isIncomplete);

  elements_[pid] = std::move(newElements);
  windowObjects_[pid] = std::move(objects);
  co_return listing;
}

// Superseded means nothing was touched: the task was cancelled, the caller withdrew, or the id is
// not in the last successful listing.
platform::Task<WindowWriteResult> AXDockWindowCatalog::perform(std::optional<DockPreviewCardAction> action,
                                                               DockPreviewWindow window, pid_t pid,
                                                               ShouldExecute shouldExecute) {
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled || (shouldExecute && !shouldExecute())) co_return WindowWriteResult::superseded;
  auto app = elements_.find(pid);
  if (app == elements_.end()) co_return WindowWriteResult::superseded;
  auto found = app->second.find(window.id);
  if (found == app->second.end()) co_return WindowWriteResult::superseded;
  // A copy, because the lookups may change while an action runs and a reference into them could
  // then dangle.
  const AXUIElement element = found->second;

  // The minimised state is taken from the card as listed, but the hidden state is also asked anew,
  // so an application hidden since the listing is shown too.
  auto bringBack = [&] {
    if (window.isMinimized) access_->unminimize(element);
    if (window.isAppHidden || access_->isApplicationHidden(pid)) access_->unhideApplication(pid);
  };
  auto succeeded = [](bool ok) { return ok ? WindowWriteResult::success : WindowWriteResult::failed; };

  if (!action) {
    bringBack();
    co_return WindowWriteResult::success;
  }
  switch (*action) {
    case DockPreviewCardAction::select: {
      bringBack();
      WindowRef object = access_->makeWindow(element);
      // Without a window number the application is activated first and the element raised after
      // it. Either way the result is success, as neither path reports an outcome.
      if (object && object->windowId()) {
        access_->activateWindow(*object);
      } else {
        access_->activateApplication(pid);
        access_->raise(element);
      }
      co_return WindowWriteResult::success;
    }
    case DockPreviewCardAction::close: {
      WindowRef object = access_->makeWindow(element);
      // A failed close leaves the lookups alone, so the card can still act on its window.
      if (!object || !object->close()) co_return WindowWriteResult::failed;
      // The lookups may have changed while the close ran; forget the id wherever it still is.
      if (auto e = elements_.find(pid); e != elements_.end()) e->second.erase(window.id);
      if (auto o = windowObjects_.find(pid); o != windowObjects_.end()) o->second.erase(window.id);
      co_return WindowWriteResult::success;
    }
    case DockPreviewCardAction::minimize: {
      WindowRef object = access_->makeWindow(element);
      co_return succeeded(object && object->minimize());
    }
    case DockPreviewCardAction::fullScreen: {
      bringBack();
      WindowRef object = access_->makeWindow(element);
      co_return succeeded(object && object->toggleFullscreen());
    }
  }
  // Reached only for a value without a case above, since every case returns.
  co_return WindowWriteResult::failed;
}

// Gives the object made during the listing, while perform makes a new one from the element. It can
// be null even for a known id, when no object could be made then.
WindowRef AXDockWindowCatalog::window(const DockPreviewWindow& window, pid_t pid) {
  auto app = windowObjects_.find(pid);
  if (app == windowObjects_.end()) return nullptr;
  auto found = app->second.find(window.id);
  return found == app->second.end() ? nullptr : found->second;
}

WindowRef AXDockWindowCatalog::window(const DockPreviewWindow& window, pid_t pid, ShouldExecute shouldExecute) {
  if (shouldExecute && !shouldExecute()) return nullptr;
  return this->window(window, pid);
}

// The id counter is not reset, so an application listed again after being dropped gets new
// negative ids and an old card cannot match them.
void AXDockWindowCatalog::prune(const std::set<pid_t>& keeping) {
  auto drop = [&](auto& map) { std::erase_if(map, [&](const auto& entry) { return !keeping.count(entry.first); }); };
  drop(elements_);
  drop(windowObjects_);
  drop(unresolvedIDs_);
}

// The pointer leads into elements_: a later successful listing changes the map behind it, and a
// failed listing or a prune ends its life.
const std::map<std::int64_t, AXUIElement>* AXDockWindowCatalog::elements(pid_t pid) const {
  auto found = elements_.find(pid);
  return found == elements_.end() ? nullptr : &found->second;
}

}  // namespace quillmere
