// The window object's creation, identity (window id, re-finding, equality) and structure.
#include "kit/windows/Window.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <sstream>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "core/services/ScreenUtility.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/windows/SystemEventsWindowOperations.h"
#include "kit/windows/WindowChangeObservation.h"
#include "kit/windows/WindowInternal.h"
#include "kit/windows/WindowUtil.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Screens.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/WindowServer.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::Platform;
using platform::Rect;
using namespace window_detail;

namespace window_detail {

// Falls back to the system clock when the platform supplies none. resolveWindowId() measures its
// waiting time with this.
double uptimeSeconds() {
  const Platform& p = Platform::current();
  return platform::toSeconds(p.clock ? p.clock->uptime() : platform::SystemClock().uptime());
}

std::optional<pid_t> frontmostPid() {
  auto* workspace = Platform::current().workspace;
  if (!workspace) return std::nullopt;
  auto app = workspace->frontmostApplication();
  if (!app) return std::nullopt;
  return app->processIdentifier();
}

pid_t ownPid() {
  if (auto* own = Platform::current().ownApplication) return own->processIdentifier();
  return ::getpid();
}

// A screen without a display ID is left out, so the result can be shorter than the screen list and
// its indexes need not match. It is empty when either service is missing.
std::vector<Rect> screenDisplayBounds() {
  std::vector<Rect> out;
  auto* screens = Platform::current().screens;
  auto* server = Platform::current().windowServer;
  if (!screens || !server) return out;
  for (const auto& screen : screens->screens()) {
    if (auto id = ScreenGeometry::displayID(screen)) out.push_back(server->displayBounds(*id));
  }
  return out;
}

// Reads the program's pid and the protected ids once, so one object can judge many windows by the
// same facts. Inside an open snapshot both come from that snapshot and agree with the other
// decisions made in it.
ExternalWindowTest::ExternalWindowTest() {
  if (auto snapshot = OwnWindowProtection::currentSnapshot()) {
    ownPID_ = snapshot->geometry().ownPID;
    protectedWindowIDs_ = snapshot->geometry().protectedWindowIDs;
  } else {
    ownPID_ = ownPid();
    protectedWindowIDs_ = OwnWindowProtection::protectedWindowIDs();
  }
}

// An unknown pid is refused, but an unknown window id is accepted on the pid alone. With own pid
// 100 and protected id 7, (200, none) and (200, 8) pass, while (100, 8), (200, 7) and (none, 8) do
// not.
bool ExternalWindowTest::operator()(std::optional<pid_t> pid, std::optional<std::uint32_t> windowID) const {
  if (!pid || *pid == ownPID_) return false;
  return !windowID || protectedWindowIDs_.count(*windowID) == 0;
}

std::string describe(const Rect& r) {
  std::ostringstream s;
  s << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
  return s.str();
}

}  // namespace window_detail

namespace {

// Passes when the platform has no main loop. Like any assert, it vanishes when NDEBUG is defined.
void assertMainThread() {
  assert((!Platform::current().mainLoop || Platform::current().mainLoop->onMainThread()) &&
         "windows are used on the main thread");
}

// An empty function means that no lookup is installed; windowId(), refresh() and find() then match
// by frame, title and subrole instead.
Window::WindowIDLookup& lookupHook() {
  static Window::WindowIDLookup hook;
  return hook;
}

std::string lowercased(const std::string& text) { return platform::UnicodeText::lowercased(text); }

// The title or subrole term of a match score: `equal` when both trimmed texts are non-empty and equal
// ignoring case, `different` when both are non-empty and differ, 0 otherwise.
double textTerm(const std::optional<std::string>& target, const std::optional<std::string>& candidate, double equal,
                double different) {
  if (!target || !candidate) return 0;
  std::string a = trimmed(*target), b = trimmed(*candidate);
  if (a.empty() || b.empty()) return 0;
  return lowercased(std::move(a)) == lowercased(std::move(b)) ? equal : different;
}

// Adds up the differences of the four frame values, so 0 is a perfect fit and lower is better.
// (10, 20, 300, 200) against (12, 20, 300, 203) gives 5.
double distanceScore(const Rect& a, const Rect& b) {
  return std::abs(a.y() - b.y()) + std::abs(a.x() - b.x()) + std::abs(a.width() - b.width()) +
         std::abs(a.height() - b.height());
}

std::vector<WindowRef> wrapAll(const std::vector<AXUIElement>& elements) {
  std::vector<WindowRef> out;
  out.reserve(elements.size());
  for (const auto& e : elements) out.push_back(Window::make(e));
  return out;
}

// No value means the window list could not be read; an empty vector means it was read and held no
// windows. refresh() gives up at once on the first.
std::optional<std::vector<WindowRef>> applicationWindowsOf(pid_t pid) {
  auto elements = read<std::vector<AXUIElement>>(applicationElementFor(pid), kWindows);
  if (!elements) return std::nullopt;
  return wrapAll(*elements);
}

}  // namespace

// ---- Creation ---------------------------------------------------------------------------------------------

Window::Window(Passkey, Backing backing)
    : backing_(std::move(backing)),
      systemEventsShouldExecute_([] { return WindowControlBackend::isSystemEvents(); }) {}

Window::~Window() {
  // Release the chain of cached application objects one link at a time.
  WindowRef next = std::move(cachedApplicationElement_);
  // Each object gives up its link before it is destroyed, so its own destructor finds nothing to
  // release and a long chain does not nest destructor calls. A use count above 1 ends the loop,
  // because another owner still needs the rest of the chain.
  while (next && next.use_count() == 1) {
    WindowRef after = std::move(next->cachedApplicationElement_);
    next.reset();
    next = std::move(after);
  }
}

WindowRef Window::make(const AXUIElement& element) {
  assertMainThread();
  auto w = std::make_shared<Window>(Passkey{}, element);
  // A failed read leaves the cache empty, and storedOrReadPid() tries again later. refresh() needs
  // this pid and returns false without it.
  if (auto pid = element.pid()) w->cachedPid_ = *pid;
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::defaultTimeout, element);
  return w;
}

WindowRef Window::makeApplication(pid_t pid) {
  assertMainThread();
  AXUIElement element = applicationElementFor(pid);
  auto w = std::make_shared<Window>(Passkey{}, element);
  w->cachedPid_ = pid;
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::defaultTimeout, element);
  return w;
}

// There is no accessibility element here, so no pid is read and no timeout is set. Without a pid
// the window stands for whatever targetPID() reports at the time of each pid() call.
WindowRef Window::make(std::optional<pid_t> pid, std::optional<std::uint32_t> windowID) {
  return std::make_shared<Window>(Passkey{}, SystemEventsTarget{pid, windowID});
}

WindowRef Window::make(const WindowHelperWindowFacts& entry, pid_t pid, ShouldExecute shouldExecute) {
  // Callers must expect null: a pid below 1 or an unusable identity makes no window.
  if (pid < 1 || !entry.isUsableIdentity()) return nullptr;
  auto w = make(pid, entry.windowID);
  w->systemEventsIdentity_ = entry;
  w->systemEventsShouldExecute_ = gatedShouldExecute(std::move(shouldExecute));
  return w;
}

// The backend is asked at each call, not when the closure is made, so work queued before a switch
// of backend is held back after it. The inner closure runs only if that test passes; an empty one
// counts as consent.
Window::ShouldExecute Window::gatedShouldExecute(ShouldExecute shouldExecute) {
  return [inner = std::move(shouldExecute)] {
    if (!WindowControlBackend::isSystemEvents()) return false;
    return inner ? inner() : true;
  };
}

void Window::setSystemEventsShouldExecute(ShouldExecute shouldExecute) {
  systemEventsShouldExecute_ = std::move(shouldExecute);
}

const Window::WindowIDLookup& Window::windowIDLookup() { return lookupHook(); }
void Window::setWindowIDLookup(WindowIDLookup lookup) { lookupHook() = std::move(lookup); }

// ---- Identity ---------------------------------------------------------------------------------------------

std::optional<pid_t> Window::systemEventsPid() const {
  const auto* target = systemEventsTarget();
  if (target && target->pid) return target->pid;
  return SystemEventsWindowOperations::current().targetPID();
}

std::optional<pid_t> Window::storedOrReadPid() const {
  // Only a successful read is stored, so a failure is tried again on the next call.
  if (cachedPid_) return cachedPid_;
  const AXUIElement* e = element();
  if (!e) return std::nullopt;
  if (auto pid = e->pid()) {
    cachedPid_ = *pid;
    return cachedPid_;
  }
  return std::nullopt;
}

std::optional<pid_t> Window::pid() const {
  if (isSystemEventsBacked()) return systemEventsPid();
  return storedOrReadPid();
}

std::optional<std::uint32_t> Window::windowId() const {
  // Tries the cheapest source first: the target's id, the cached id, the installed lookup, then
  // the window-list match. A target's missing id is returned as it is and is not searched for.
  if (const auto* target = systemEventsTarget()) return target->windowID;
  if (cachedWindowId_) return cachedWindowId_;
  if (const auto& lookup = windowIDLookup()) {
    // The element can be dereferenced because windows backed by a System Events target have
    // returned above.
    auto id = lookup(*element());
    // An id of 0 counts as no answer and leads on to the window-list match.
    if (id && *id != 0) {
      cachedWindowId_ = id;
      if (auto p = storedOrReadPid()) WindowChangeObservation::observe(*p);
      return id;
    }
  }
  return resolveWindowId();
}

std::optional<std::uint32_t> Window::resolveWindowId() const {
  // After an attempt at 10.0 s, one at 10.4 s is refused and one at 11.0 s goes ahead. A clock
  // that reads earlier than the last attempt does not block.
  const double now = uptimeSeconds();
  // A failed attempt counts too: one window-list scan a second at most.
  if (lastResolutionAttempt_ && now - *lastResolutionAttempt_ < 1.0 && now >= *lastResolutionAttempt_) {
    return std::nullopt;
  }
  // Stored before the early returns below, so an attempt that ends for lack of a pid or a frame
  // also counts.
  lastResolutionAttempt_ = now;

  std::optional<pid_t> p;
  if (const auto* target = systemEventsTarget()) {
    p = target->pid;
  } else {
    p = storedOrReadPid();
  }
  if (!p) {
    Logger::info("Failed to get PID for windowId fallback");
    return std::nullopt;
  }
  WindowChangeObservation::observe(*p);

  const Rect own = frame();
  // An all-zero frame says nothing about which window this is, so it must not enter the
  // comparison.
  if (own == Rect{}) {
    Logger::info("Window frame is zero, cannot fallback match");
    return std::nullopt;
  }

  auto list = WindowUtil::onScreenWindowInfos();
  std::optional<std::string> title, subrole;
  if (const AXUIElement* e = element()) {
    title = readTitle(*e);
    subrole = read<std::string>(*e, kSubrole);
  }

  // Points into the list, which therefore has to stay alive until the id and title have been
  // copied out below.
  const WindowInfo* best = nullptr;
  double bestScore = 0;
  size_t scanned = 0;
  for (const WindowInfo& entry : *list) {
    if (entry.pid != *p) continue;
    ++scanned;
    // A close frame is required; the title only ranks the entries that pass, so an equal title
    // cannot rescue a window that is somewhere else.
    if (!isApproximatelyEqual(entry.frame, own, 5.0)) continue;
    // The lowest score wins. An entry 3 points off with the same title scores 2.5 and beats an
    // exact frame with a different title, which scores 20. On equal scores the earlier entry
    // stays.
    double score = distanceScore(entry.frame, own) + textTerm(title, entry.title, -0.5, 20);
    if (!best || score < bestScore) {
      best = &entry;
      bestScore = score;
    }
  }
  if (!best) {
    Logger::info("Window ID fallback failed for PID: " + std::to_string(*p) + ". Scanned " + std::to_string(scanned) +
                 " windows.");
    return std::nullopt;
  }
  // The title kept here is the window list's, not the one read from the element. refresh() later
  // uses these values to find the window again.
  cachedWindowId_ = best->id;
  cachedTitle_ = best->title;
  cachedSubrole_ = subrole;
  return best->id;
}

// Ranks the candidates whose frame is near `target`; null when none is. A candidate 4 points off
// with equal title and subrole scores 4 - 0.5 - 0.25 = 3.25, while an exact frame with both
// different scores 30. Equal scores keep the earlier candidate.
WindowRef Window::bestFrameMatch(const std::vector<WindowRef>& candidates, const std::optional<std::string>& title,
                                 const std::optional<std::string>& subrole, Rect target, double tolerance) {
  WindowRef best;
  double bestScore = 0;
  for (const WindowRef& candidate : candidates) {
    const Rect f = candidate->frame();
    if (!isApproximatelyEqual(f, target, tolerance)) continue;
    std::optional<std::string> candidateTitle, candidateSubrole;
    if (const AXUIElement* e = candidate->element()) {
      // Title and subrole are read only when there is something to compare with; otherwise their
      // term is 0 anyway.
      if (title) candidateTitle = readTitle(*e);
      if (subrole) candidateSubrole = read<std::string>(*e, kSubrole);
    }
    double score = distanceScore(f, target) + textTerm(title, candidateTitle, -0.5, 20) +
                   textTerm(subrole, candidateSubrole, -0.25, 10);
    if (!best || score < bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  return best;
}

// Compares ids only and ignores frames and titles, so windows lying exactly on each other are
// still told apart. An id of 0 from the lookup never matches.
WindowRef Window::matchByWindowID(const std::vector<WindowRef>& candidates, std::uint32_t windowID) {
  const auto& lookup = windowIDLookup();
  if (!lookup) return nullptr;
  for (const WindowRef& candidate : candidates) {
    const AXUIElement* e = candidate->element();
    if (!e) continue;
    auto id = lookup(*e);
    if (id && *id != 0 && *id == windowID) return candidate;
  }
  return nullptr;
}

// Finds the window again among its application's current windows and swaps the element inside this
// object, so the holders of the WindowRef need no new one. On false the old element stays in
// place.
bool Window::refresh() {
  assertMainThread();
  const AXUIElement* old = element();
  if (!old || !cachedPid_) return false;
  const pid_t p = *cachedPid_;
  WindowChangeObservation::observe(p);

  auto candidates = applicationWindowsOf(p);
  if (!candidates) return false;

  WindowRef match;
  const bool hasLookup = static_cast<bool>(windowIDLookup());
  bool matchedByID = false;
  if (cachedWindowId_) {
    // Asks whether the window server still lists the id. If it does not, refresh() fails when a
    // lookup is installed and otherwise tries the frame match below.
    auto entries = WindowUtil::windowInfos({*cachedWindowId_});
    if (!entries.empty()) {
      const WindowInfo& entry = entries.front();
      if (hasLookup) {
        match = matchByWindowID(*candidates, *cachedWindowId_);
      } else {
        // The window list's current title goes before the cached one, which may be out of date.
        match = bestFrameMatch(*candidates, entry.title ? entry.title : cachedTitle_, cachedSubrole_, entry.frame, 10.0);
      }
      matchedByID = static_cast<bool>(match);
    }
  }
  if (!match) {
    // With the lookup installed and the id known, the id is the only authority.
    if (cachedWindowId_ && hasLookup) return false;
    const Rect own = frame();
    if (own == Rect{}) return false;
    auto title = cachedTitle_ ? cachedTitle_ : readTitle(*old);
    auto subrole = cachedSubrole_ ? cachedSubrole_ : read<std::string>(*old, kSubrole);
    match = bestFrameMatch(*candidates, title, subrole, own, 10.0);
    if (!match) return false;
  }

  // Copied, because `match` is a separate object that may be gone when this method returns.
  const AXUIElement fresh = *match->element();
  if (matchedByID) {
    Logger::debug([&] {
      return "Window refresh: Matched by cached ID. Old element: " + old->element().description() +
             ", New element: " + fresh.element().description();
    });
  }
  // `old` points into the backing that is replaced here, so it must not be used after this line.
  backing_ = fresh;
  // The role is only marked as unread and comes back on the next role() call; title and subrole
  // are read again at once.
  cachedRole_ = {};
  cachedTitle_ = readTitle(fresh);
  cachedSubrole_ = read<std::string>(fresh, kSubrole);
  return true;
}

// Goes from the id to the window list for the owning pid, then to that application's windows, and
// picks one by id or, without a lookup, by frame and title. Null when any of these steps finds
// nothing.
WindowRef Window::find(std::uint32_t windowID) {
  assertMainThread();
  auto entries = WindowUtil::windowInfos({windowID});
  if (entries.empty()) return nullptr;
  const WindowInfo& entry = entries.front();
  WindowChangeObservation::observe(entry.pid);
  auto app = makeApplication(entry.pid);
  auto candidates = app->applicationWindows();
  if (!candidates) return nullptr;
  WindowRef match = windowIDLookup() ? matchByWindowID(*candidates, windowID)
                                     : bestFrameMatch(*candidates, entry.title, std::nullopt, entry.frame, 10.0);
  if (!match) return nullptr;
  std::optional<std::string> subrole;
  if (const AXUIElement* e = match->element()) subrole = read<std::string>(*e, kSubrole);
  WindowAccess::adoptFound(*match, windowID, entry.title, std::move(subrole));
  return match;
}

std::optional<std::string> Window::role() const {
  if (const auto* target = systemEventsTarget()) {
    // A target with a pid but no window id stands for the application itself.
    if (!target->windowID && target->pid) return std::string(kApplicationRole);
    if (systemEventsIdentity_) return systemEventsIdentity_->role;
    return std::nullopt;
  }
  if (systemEventsIdentity_) return systemEventsIdentity_->role;
  // The `read` flag is kept apart from the value, so a role that could not be read is remembered
  // too and not asked for again until refresh() resets it.
  if (!cachedRole_.read) {
    cachedRole_.value = read<std::string>(*element(), kRole);
    cachedRole_.read = true;
  }
  return cachedRole_.value;
}

bool Window::isExternal() const {
  auto p = pid();
  if (!p || *p == ownPid()) return false;
  const ExternalWindowTest external;
  // The pid is tested first because windowId() may have to scan the window list, which is needless
  // for a window that is refused by its process.
  return external(p, std::nullopt) && external(p, windowId());
}

std::string Window::description() const {
  std::optional<pid_t> p;
  if (const auto* target = systemEventsTarget()) {
    p = target->pid;
  } else {
    p = storedOrReadPid();
  }
  // Describing a window can resolve and cache its id, so it is more than a plain read. In the
  // text, pid -1 and id 0 stand for unknown values.
  auto id = windowId();
  return "Window(pid: " + std::to_string(p ? *p : -1) + ", id: " + std::to_string(id ? *id : 0) + ")";
}

bool operator==(const Window& a, const Window& b) {
  const AXUIElement* ea = a.element();
  const AXUIElement* eb = b.element();
  // An element-backed window never equals a target-backed one, even if both name the same window.
  // Cached ids, titles and roles play no part.
  if (ea || eb) return ea && eb && *ea == *eb;
  return *a.systemEventsTarget() == *b.systemEventsTarget();
}

// Uses the same data as operator==, so equal windows hash alike. The presence marks keep pid 7
// without a window (1, 7, 0) apart from window 7 without a pid (0, 1, 7). refresh() can change the
// hash, because it replaces the element.
std::size_t Window::hash() const {
  if (const AXUIElement* e = element()) return std::hash<platform::AXElement>()(e->element());
  const auto& t = *systemEventsTarget();
  std::size_t h = 0x9e3779b97f4a7c15ull;
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(t.pid ? 1 : 0);
  if (t.pid) mix(std::hash<pid_t>()(*t.pid));
  mix(t.windowID ? 1 : 0);
  if (t.windowID) mix(std::hash<std::uint32_t>()(*t.windowID));
  return h;
}

// ---- Structure --------------------------------------------------------------------------------------------

WindowRef Window::windowElement() const {
  const AXUIElement* e = element();
  if (!e) return nullptr;
  // A window returns itself, so its caches stay in use; another element is asked for its
  // containing window, which gets a new object.
  if (role() == std::optional<std::string>(kWindowRole)) return std::const_pointer_cast<Window>(shared_from_this());
  auto window = read<AXUIElement>(*e, kWindow);
  if (!window) return nullptr;
  return make(*window);
}

// `holder` owns the window that the reference may point to, so the caller must keep it alive as
// long as it uses the result.
const Window& Window::windowOrSelf(WindowRef& holder) const {
  holder = windowElement();
  return holder ? *holder : *this;
}

WindowRef Window::applicationElement() const {
  if (cachedApplicationElement_) return cachedApplicationElement_;
  if (isOwnApplicationElement_ || role() == std::optional<std::string>(kApplicationRole)) {
    // Kept as a flag: storing the object in itself would keep it alive for ever.
    isOwnApplicationElement_ = true;
    return std::const_pointer_cast<Window>(shared_from_this());
  }
  auto p = pid();
  if (!p) return nullptr;
  cachedApplicationElement_ = makeApplication(*p);
  return cachedApplicationElement_;
}

// No value covers a target-backed window, an unknown application and a failed read; an empty
// vector means the application has no windows.
std::optional<std::vector<WindowRef>> Window::applicationWindows() const {
  if (!element()) return std::nullopt;
  WindowRef app = applicationElement();
  if (!app || !app->element()) return std::nullopt;
  auto elements = read<std::vector<AXUIElement>>(*app->element(), kWindows);
  if (!elements) return std::nullopt;
  return wrapAll(*elements);
}

// Makes new objects on each call, so nothing cached on a child carries over to the next call.
std::vector<WindowRef> Window::children() const {
  const AXUIElement* e = element();
  if (!e) return {};
  return wrapAll(e->children());
}

namespace {

// Searches direct children only and returns the first button with that subrole. The role is
// checked first, which saves the subrole read for other children.
std::optional<AXUIElement> buttonWithSubrole(const Window& w, const char* subrole) {
  if (!w.element()) return std::nullopt;
  for (const WindowRef& child : w.children()) {
    const AXUIElement* e = child->element();
    if (!e) continue;
    if (child->role() != std::optional<std::string>(kButtonRole)) continue;
    auto childSubrole = read<std::string>(*e, kSubrole);
    if (!childSubrole) continue;
    if (*childSubrole == subrole) return *e;
  }
  return std::nullopt;
}

}  // namespace

std::optional<AXUIElement> Window::closeButtonElement() const { return buttonWithSubrole(*this, kCloseButton); }
std::optional<AXUIElement> Window::minimizeButtonElement() const { return buttonWithSubrole(*this, kMinimizeButton); }
std::optional<AXUIElement> Window::zoomButtonElement() const { return buttonWithSubrole(*this, kZoomButton); }

}  // namespace quillmere
