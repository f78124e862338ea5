/*
 * Stands in for private system libraries: a caller opens a library by path or asks for a name
 * directly, and makeSymbol returns a closure that acts on the simulated desktop. Closures that use
 * this object first check that it still exists. Much of the shared state concerns Spaces: spaces_
 * holds the ordered list per display, currentSpaces_ the one shown, and windowSpaces_ the windows
 * pinned to one. Placing a window or switching Space ends in refreshOffCurrentDesktop, which tells
 * the desktop which windows are out of view. Full-screen events from the desktop change the same
 * tables.
 */
#include "platform/sim/SimPrivate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/appkit/Cursor.h"
#include "platform/ax/Accessibility.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimHotKeys.h"

namespace quillmere::sim {

using platform::DefaultsValue;
using platform::PrivateSymbol;
using platform::SystemCursor;
namespace priv = platform::priv;

namespace {

// The one connection id these functions accept. Callers get it from the two connection functions
// and pass it back.
constexpr std::uint32_t kMainConnection = 0x5a17;
constexpr std::int32_t kCGErrorFailure = 1000;
constexpr std::int32_t kCGErrorIllegalArgument = 1001;
constexpr std::int32_t kProcNotFound = -600;
constexpr std::int32_t kSpacesMaskAll = 7;

// Which library holds each name.
struct NameHome {
  const char* name;
  const char* library;  // nullptr: the public frameworks, always loaded
};
// Both symbol lookups consult this table before makeSymbol, so a new function needs a row here as
// well as a branch there. With only one of the two, the lookup answers nullopt.
constexpr NameHome kNames[] = {
    {"_CGSDefaultConnection", priv::kSkyLightPath},
    {"SLSMainConnectionID", priv::kSkyLightPath},
    {"CGSSetConnectionProperty", priv::kSkyLightPath},
    {"CGSCopyManagedDisplaySpaces", priv::kSkyLightPath},
    {"CGSCopySpacesForWindows", priv::kSkyLightPath},
    {"CGSSetSymbolicHotKeyEnabled", priv::kSkyLightPath},
    {"CGSIsSymbolicHotKeyEnabled", priv::kSkyLightPath},
    {"_SLPSSetFrontProcessWithOptions", priv::kSkyLightPath},
    {"CoreCursorSet", priv::kHIServicesPath},
    {"_AXUIElementCreateWithRemoteToken", priv::kHIServicesPath},
    {"_AXUIElementGetWindow", priv::kHIServicesPath},
    {"GetProcessForPID", priv::kHIServicesPath},
    {"CGDisplayHideCursor", nullptr},
    {"CGDisplayShowCursor", nullptr},
};

const NameHome* homeOf(std::string_view name) {
  for (const auto& n : kNames) {
    if (name == n.name) return &n;
  }
  return nullptr;
}

// Integers pass unchanged and doubles lose their fraction, so 12.9 becomes 12. Other kinds of
// value give nullopt, which callers treat as a bad or skippable entry.
std::optional<std::int64_t> numberOf(const DefaultsValue& v) {
  if (auto i = v.getInteger()) return i;
  if (auto d = v.getDouble()) return static_cast<std::int64_t>(*d);
  return std::nullopt;
}

// A move operation object: the windows and the desktop it was made with.
struct MoveOperation {
  std::vector<std::uint32_t> windows;
  // Stays 0 until the init method fills it in; init refuses 0 as a target. An operation that was
  // only allocated has no windows either, so performing it moves nothing.
  std::uint64_t space{0};
};

}  // namespace

// An object-runtime class of the simulated system, with its methods by selector.
class SimPrivate::Class final : public platform::PrivateClass {
 public:
  explicit Class(std::string name) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  std::optional<PrivateSymbol> classMethod(std::string_view selector) const override {
    return find(classMethods_, selector);
  }
  std::optional<PrivateSymbol> instanceMethod(std::string_view selector) const override {
    return find(instanceMethods_, selector);
  }

  // The transparent comparator std::less<> lets find() search with a string_view without building
  // a string.
  std::map<std::string, PrivateSymbol, std::less<>> classMethods_;
  std::map<std::string, PrivateSymbol, std::less<>> instanceMethods_;
  // Borrowed from the SimPrivate that owns the class, and read at lookup time, so a selector
  // removed after the class was built disappears too.
  const std::set<std::string, std::less<>>* removed_{nullptr};

 private:
  std::optional<PrivateSymbol> find(const std::map<std::string, PrivateSymbol, std::less<>>& methods,
                                    std::string_view selector) const {
    if (removed_ && removed_->count(selector)) return std::nullopt;
    auto it = methods.find(selector);
    if (it == methods.end()) return std::nullopt;
    return it->second;
  }
  std::string name_;
};

SimPrivate::SimPrivate(Desktop& desktop, SimHotKeys& hotKeys, platform::SimCursor& cursor,
                       platform::Accessibility& accessibility)
    : desktop_(desktop), hotKeys_(hotKeys), cursor_(cursor), accessibility_(accessibility) {
  // A library's position here determines its handle, so entries must not be reordered or erased
  // once handles are out.
  libraries_.push_back({priv::kSkyLightPath});
  libraries_.push_back({priv::kHIServicesPath});

  std::weak_ptr<bool> alive = alive_;
  auto move = std::make_unique<Class>(priv::kMoveOperationClassName);
  move->removed_ = &removedNames_;
  // Alloc gives out an empty operation behind an untyped pointer. Init and perform cast it back
  // without a check, so they must be called on an object that came from here.
  move->classMethods_[priv::kAllocSelector] = PrivateSymbol(std::function<priv::ObjCAllocFn>(
      [] { return priv::ObjCObject(std::make_shared<MoveOperation>()); }));
  move->instanceMethods_[priv::kInitMoveSelector] = PrivateSymbol(std::function<priv::InitMoveWindowsFn>(
      [](const priv::ObjCObject& self, const DefaultsValue& windows, std::uint64_t space) -> priv::ObjCObject {
        auto* op = static_cast<MoveOperation*>(self.get());
        const auto* list = windows.getArray();
        if (!op || !list || space == 0) return nullptr;
        for (const auto& w : *list) {
          auto n = numberOf(w);
          // One entry that is no number fails the whole init with null, and the caller then has no
          // operation to perform.
          if (!n) return nullptr;
          op->windows.push_back(static_cast<std::uint32_t>(*n));
        }
        op->space = space;
        return self;
      }));
  move->instanceMethods_[priv::kPerformSelector] =
      PrivateSymbol(std::function<priv::PerformWithBridgeDelegateFn>([this, alive](const priv::ObjCObject& self) {
        if (alive.expired()) return;
        auto* op = static_cast<MoveOperation*>(self.get());
        if (!op) return;
        // Counts requests and not moves: one naming an unknown Space is counted although
        // placeWindowOnSpace then refuses it.
        ++moveRequests_;
        // The window server carries the move out later; the request returns at once.
        std::vector<std::uint32_t> windows = op->windows;
        const std::uint64_t space = op->space;
        // Without a delay the windows have moved by the time the call returns, and no loop turn is
        // needed.
        if (moveDelay_ <= platform::Duration{0}) {
          for (auto w : windows) placeWindowOnSpace(w, space);
          return;
        }
        // The task carries copies of the window ids and the Space, since the operation may be
        // released before the delay is over. It checks alive again because this object may be gone
        // by then as well.
        desktop_.loop().after(moveDelay_, [this, alive, windows, space] {
          if (alive.expired()) return;
          for (auto w : windows) placeWindowOnSpace(w, space);
        });
      }));
  classes_.emplace(priv::kMoveOperationClassName, std::move(move));

  auto cursorClass = std::make_unique<Class>(priv::kCursorClassName);
  cursorClass->removed_ = &removedNames_;
  cursorClass->instanceMethods_[priv::kCoreCursorTypeSelector] = PrivateSymbol(std::function<priv::CoreCursorTypeFn>(
      [this, alive](const SystemCursor& c) -> std::optional<DefaultsValue> {
        if (alive.expired()) return std::nullopt;
        // Counted before the type is worked out, so reads that end in nullopt are included.
        ++coreTypeReads_;
        auto type = coreCursorType(c);
        if (!type) return std::nullopt;
        return DefaultsValue(*type);
      }));
  classes_.emplace(priv::kCursorClassName, std::move(cursorClass));

  // Ordinary windows closing also reach fullScreenExited, which ignores a window that has no
  // full-screen entry.
  subscription_ = desktop_.subscribe([this](const DesktopChange& change) {
    if (change.event == DesktopEvent::windowFullScreenEntered) fullScreenEntered(change.window);
    // A closed full-screen window takes its Space with it.
    else if (change.event == DesktopEvent::windowFullScreenExited || change.event == DesktopEvent::windowDestroyed)
      fullScreenExited(change.window);
  });
}

SimPrivate::~SimPrivate() { *alive_ = false; }

SimPrivate::Library* SimPrivate::library(std::string_view path) {
  for (auto& l : libraries_) {
    if (l.path == path) return &l;
  }
  return nullptr;
}

const SimPrivate::Library* SimPrivate::library(std::string_view path) const {
  for (const auto& l : libraries_) {
    if (l.path == path) return &l;
  }
  return nullptr;
}

// The attempt is counted before the presence check, so openCount includes failed opens of a
// removed library; an unknown path is counted nowhere. The handle is the index plus one, 1 for the
// first library and 2 for the second, which leaves 0 free to mean no library.
std::optional<platform::LibraryHandle> SimPrivate::open(std::string_view path, int) {
  Library* l = library(path);
  if (!l) return std::nullopt;
  ++l->opens;
  if (!l->present) return std::nullopt;
  l->loaded = true;
  return platform::LibraryHandle{static_cast<std::uint64_t>(l - libraries_.data()) + 1};
}

// Undoes the plus one of open(). The name must belong to the very library behind the handle:
// CoreCursorSet asked of handle 1 gives nullopt, since its home is the second library. Names of
// the public frameworks have no library and resolve only through defaultSymbol. Removing a library
// also stops handles given out earlier from resolving.
std::optional<PrivateSymbol> SimPrivate::symbol(platform::LibraryHandle handle, std::string_view name) {
  if (handle.id == 0 || handle.id > libraries_.size()) return std::nullopt;
  const Library& l = libraries_[handle.id - 1];
  const NameHome* home = homeOf(name);
  if (!l.present || !home || !home->library || l.path != home->library) return std::nullopt;
  return makeSymbol(l.path, name);
}

// Searches what the process has loaded: a library's name is found only after open() or
// setLoadedIntoProcess() has marked that library loaded.
std::optional<PrivateSymbol> SimPrivate::defaultSymbol(std::string_view name) {
  const NameHome* home = homeOf(name);
  if (!home) return std::nullopt;
  if (home->library) {
    const Library* l = library(home->library);
    if (!l || !l->present || !l->loaded) return std::nullopt;
  }
  return makeSymbol(home->library ? home->library : "", name);
}

// The move class goes away together with the SkyLight library, whether or not that was ever
// opened. The cursor class depends on no library and disappears only by name.
const platform::PrivateClass* SimPrivate::lookUpClass(std::string_view name) {
  if (removedNames_.count(name)) return nullptr;
  const Library* skyLight = library(priv::kSkyLightPath);
  if (name == priv::kMoveOperationClassName && (!skyLight || !skyLight->present)) return nullptr;
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

void SimPrivate::removeLibrary(std::string_view path) {
  if (Library* l = library(path)) {
    l->present = false;
    l->loaded = false;
  }
}

// Marking a removed library as loaded does not bring it back, because defaultSymbol asks for
// present as well.
void SimPrivate::setLoadedIntoProcess(std::string_view path, bool loaded) {
  if (Library* l = library(path)) l->loaded = loaded;
}

// One set covers functions, classes and selectors. It is checked at lookup, so a symbol already
// handed out keeps working.
void SimPrivate::removeName(std::string_view name) { removedNames_.emplace(name); }

int SimPrivate::openCount(std::string_view path) const {
  const Library* l = library(path);
  return l ? l->opens : 0;
}

// ---- The functions ----------------------------------------------------------------------------------

std::optional<PrivateSymbol> SimPrivate::makeSymbol(std::string_view, std::string_view name) {
  if (removedNames_.count(name)) return std::nullopt;
  // A caller may keep a symbol longer than this object lives. The closures hold only a weak
  // pointer, which expires when alive_ is released, and they test it before touching members.
  std::weak_ptr<bool> alive = alive_;
  auto live = [alive] { return !alive.expired(); };

  if (name == "_CGSDefaultConnection" || name == "SLSMainConnectionID") {
    return PrivateSymbol(std::function<std::uint32_t()>([] { return kMainConnection; }));
  }
  if (name == "CGSSetConnectionProperty") {
    return PrivateSymbol(std::function<priv::CGSSetConnectionPropertyFn>(
        [this, live](std::uint32_t connection, std::uint32_t target, const DefaultsValue& key,
                     const DefaultsValue& value) -> std::int32_t {
          if (!live()) return kCGErrorFailure;
          if (connection != kMainConnection || target != kMainConnection) return kCGErrorIllegalArgument;
          // A forced error returns before the property is stored, so the background-cursor flag
          // keeps its earlier value.
          if (connectionPropertyResult_ != 0) return connectionPropertyResult_;
          const auto* k = key.getString();
          // This flag lets the display cursor functions below work while the program is not
          // frontmost. A value that is no boolean turns it off; other keys are accepted with 0 and
          // change nothing.
          if (k && *k == "SetsCursorInBackground") setsCursorInBackground_ = value.getBool().value_or(false);
          return 0;
        }));
  }
  if (name == "CGSCopyManagedDisplaySpaces") {
    return PrivateSymbol(std::function<priv::CGSCopyManagedDisplaySpacesFn>(
        [this, live](std::uint32_t connection) -> std::optional<DefaultsValue> {
          if (!live() || connection != kMainConnection) return std::nullopt;
          return managedDisplaySpaces();
        }));
  }
  if (name == "CGSCopySpacesForWindows") {
    return PrivateSymbol(std::function<priv::CGSCopySpacesForWindowsFn>(
        [this, live](std::uint32_t connection, std::int32_t mask,
                     const DefaultsValue& windowIDs) -> std::optional<DefaultsValue> {
          if (!live() || connection != kMainConnection) return std::nullopt;
          const auto* list = windowIDs.getArray();
          if (!list) return std::nullopt;
          DefaultsValue::Array answer;
          // One of the three low bits is enough, and the bits are not told apart: mask 5 gets the
          // full answer, mask 8 an empty array.
          if ((mask & kSpacesMaskAll) == 0) return DefaultsValue(answer);
          for (const auto& w : *list) {
            auto n = numberOf(w);
            if (!n) continue;
            // The answer is one flat list that does not say which window a Space belongs to. Two
            // windows on Space 3 give 3, 3, and an unknown window adds nothing.
            for (auto space : spacesOfWindow(static_cast<std::uint32_t>(*n))) {
              answer.emplace_back(static_cast<std::int64_t>(space));
            }
          }
          return DefaultsValue(answer);
        }));
  }
  if (name == "CGSSetSymbolicHotKeyEnabled") {
    return PrivateSymbol(std::function<priv::CGSSetSymbolicHotKeyEnabledFn>(
        [this, live](std::int32_t hotKey, bool enabled) -> std::int32_t {
          if (!live()) return kCGErrorFailure;
          // Logged before the fault check, so refused calls appear in the record too. A fault
          // returns its code and leaves the hot key as it was; a stored fault of 0 counts as none.
          hotKeyCalls_.push_back({hotKey, enabled});
          if (auto it = hotKeyFaults_.find(hotKey); it != hotKeyFaults_.end() && it->second != 0) return it->second;
          return hotKeys_.setSymbolicHotKeyEnabled(hotKey, enabled) ? 0 : kCGErrorIllegalArgument;
        }));
  }
  if (name == "CGSIsSymbolicHotKeyEnabled") {
    return PrivateSymbol(std::function<priv::CGSIsSymbolicHotKeyEnabledFn>([this, live](std::int32_t hotKey) {
      // A hot key the table doesn't know reads as disabled.
      return live() && hotKeys_.isSymbolicHotKeyEnabled(hotKey).value_or(false);
    }));
  }
  if (name == "_SLPSSetFrontProcessWithOptions") {
    return PrivateSymbol(std::function<priv::SLPSSetFrontProcessWithOptionsFn>(
        [this, live](const priv::ProcessSerialNumber& psn, std::uint32_t windowID, std::uint32_t) -> std::int32_t {
          if (!live()) return kCGErrorFailure;
          // The low half of the serial number is the pid, as GetProcessForPID below fills it in.
          auto pid = static_cast<pid_t>(psn.lowLongOfPSN);
          const Application* app = desktop_.application(pid);
          if (!app || app->terminated) return kProcNotFound;
          const AppWindow* w = desktop_.window(windowID);
          if (!w || w->pid != pid) return kCGErrorIllegalArgument;
          // Only a window pinned to a Space can need a switch; an unpinned one counts as being on
          // whichever Space its display shows.
          if (auto space = windowSpaces_.find(windowID); space != windowSpaces_.end()) {
            // Bringing a window forward shows its desktop.
            if (auto display = displayOfWindow(windowID)) setCurrentSpace(*display, space->second);
          }
          return desktop_.focusWindow(windowID) ? 0 : kCGErrorFailure;
        }));
  }
  if (name == "GetProcessForPID") {
    return PrivateSymbol(std::function<priv::GetProcessForPIDFn>(
        [this, live](pid_t pid, priv::ProcessSerialNumber& psn) -> std::int32_t {
          if (!live()) return kProcNotFound;
          const Application* app = desktop_.application(pid);
          if (!app || app->terminated) return kProcNotFound;
          psn = {0, static_cast<std::uint32_t>(pid)};
          return 0;
        }));
  }
  if (name == "CoreCursorSet") {
    return PrivateSymbol(std::function<priv::CoreCursorSetFn>(
        [this, live](std::uint32_t connection, std::int32_t type) -> std::int32_t {
          if (!live() || connection != kMainConnection) return kCGErrorIllegalArgument;
          if (coreCursorSetResult_ != 0) return coreCursorSetResult_;
          // Every cursor the simulated system knows, by its window-server type.
          const SystemCursor::Kind kinds[] = {SystemCursor::Kind::arrow, SystemCursor::Kind::resizeLeftRight,
                                              SystemCursor::Kind::resizeUpDown, SystemCursor::Kind::columnResize,
                                              SystemCursor::Kind::rowResize};
          // Finds the cursor by trying direction values 0 to 15 for these kinds until
          // coreCursorType gives the wanted number, so overrides apply here too. Type 43 is
          // reached at columnResize with directions 3, as 40 + 3. A cursor overridden to nullopt
          // matches no number and can't be set this way.
          for (auto kind : kinds) {
            for (std::uint8_t dirs = 0; dirs < 16; ++dirs) {
              SystemCursor c{kind, dirs};
              if (coreCursorType(c) == type) {
                ++coreCursorSets_;
                cursor_.set(c);
                return 0;
              }
            }
          }
          return kCGErrorIllegalArgument;
        }));
  }
  if (name == "_AXUIElementCreateWithRemoteToken") {
    return PrivateSymbol(std::function<priv::AXUIElementCreateWithRemoteTokenFn>(
        [this, live](std::span<const std::uint8_t> token) -> std::optional<platform::AXElement> {
          if (!live() || token.size() != 20) return std::nullopt;
          std::int32_t pid = 0;
          std::uint32_t code = 0;
          std::uint64_t element = 0;
          // The 20 bytes are the pid at 0, four bytes that are not read, the code at 8 and the
          // element at 12, in the machine's own byte order. memcpy is needed because offset 12 is
          // not aligned for a 64-bit read.
          std::memcpy(&pid, token.data(), 4);
          std::memcpy(&code, token.data() + 8, 4);
          std::memcpy(&element, token.data() + 12, 8);
          // Recorded and charged before the token is judged, so a well-sized token that matches no
          // window costs as much time as a good one.
          remoteTokenRequests_.push_back(element);
          // Asking for elements one by one is slow; the desktop service's time limit is spent here.
          desktop_.loop().charge(remoteTokenCost_);
          // The range check must precede the cast to 32 bits; without it element 0x100000005 would
          // be taken for window 5.
          if (code != 0x636f636f || element > UINT32_MAX) return std::nullopt;
          const AppWindow* w = desktop_.window(static_cast<std::uint32_t>(element));
          if (!w || w->pid != pid) return std::nullopt;
          return platform::AXElement(platform::AXElement::Kind::window, pid, w->number);
        }));
  }
  if (name == "_AXUIElementGetWindow") {
    return PrivateSymbol(std::function<priv::AXUIElementGetWindowFn>(
        [this, live](const platform::AXElement& element, std::uint32_t& windowID) -> platform::AXError {
          if (!live()) return platform::AXError::failure;
          auto number = accessibility_.windowNumber(element);
          if (!number) return platform::AXError::illegalArgument;
          // Windows listed in zeroWindowIds_ report success with id 0, so a caller has to check
          // the id as well as the error. On an error windowID is left untouched.
          windowID = zeroWindowIds_.count(*number) ? 0 : *number;
          return platform::AXError::success;
        }));
  }
  if (name == "CGDisplayHideCursor" || name == "CGDisplayShowCursor") {
    bool hide = name == "CGDisplayHideCursor";
    return PrivateSymbol(std::function<priv::CGDisplayCursorFn>([this, live, hide](std::uint32_t) -> std::int32_t {
      if (!live()) return kCGErrorFailure;
      // A background process reaches the display cursor only through its background connection.
      auto own = desktop_.frontmostPid();
      bool frontmost = own && *own == desktop_.ownPid();
      if (!setsCursorInBackground_ && !frontmost) return kCGErrorFailure;
      if (hide) {
        // Hides are counted so that shows balance them: two hides need two shows. A show with no
        // hide outstanding still returns 0 but does not reach the cursor.
        ++displayHideCount_;
        cursor_.hide();
      } else if (displayHideCount_ > 0) {
        --displayHideCount_;
        cursor_.unhide();
      }
      return 0;
    }));
  }
  return std::nullopt;
}

// ---- Cursor types -------------------------------------------------------------------------------------

void SimPrivate::overrideCoreCursorType(const SystemCursor& cursor, std::optional<std::int64_t> type) {
  for (auto& [c, t] : coreTypeOverrides_) {
    if (c == cursor) {
      t = type;
      return;
    }
  }
  // A stored nullopt is an override in its own right, meaning the cursor has no type; it differs
  // from having no entry, which falls back to the built-in numbers.
  coreTypeOverrides_.emplace_back(cursor, type);
}

std::optional<std::int64_t> SimPrivate::coreCursorType(const SystemCursor& cursor) const {
  for (const auto& [c, t] : coreTypeOverrides_) {
    if (c == cursor) return t;
  }
  switch (cursor.kind) {
    case SystemCursor::Kind::arrow: return 0;
    case SystemCursor::Kind::resizeLeftRight: return 8;
    case SystemCursor::Kind::resizeUpDown: return 11;
    // The bases 40, 60 and 80 lie 20 apart, so with directions 0 to 15 the ranges 40–55, 60–75 and
    // 80–95 never meet, nor do they touch the single numbers.
    case SystemCursor::Kind::columnResize: return 40 + cursor.directions;
    case SystemCursor::Kind::rowResize: return 60 + cursor.directions;
    case SystemCursor::Kind::openHand: return 5;
    case SystemCursor::Kind::pointingHand: return 13;
    case SystemCursor::Kind::crosshair: return 7;
    case SystemCursor::Kind::frameResize: return 80 + cursor.directions;
  }
  return std::nullopt;
}

// ---- Desktops -------------------------------------------------------------------------------------------

std::string SimPrivate::displayIdentifier(std::uint32_t display) { return Desktop::displayUUIDFromId(display); }

// Spaces are made on first use: a display nobody has asked about gets one of type 0, which also
// becomes its current Space.
void SimPrivate::ensureSpaces(std::uint32_t display) {
  if (spaces_.count(display)) return;
  appendSpace(display, 0);
}

// Returns the live list, so adding a Space or a window entering full screen changes it under a
// caller that is still iterating.
const std::vector<SimSpace>& SimPrivate::spaces(std::uint32_t display) {
  ensureSpaces(display);
  return spaces_[display];
}

std::uint64_t SimPrivate::addSpace(std::uint32_t display, int type) {
  ensureSpaces(display);
  return appendSpace(display, type);
}

std::uint64_t SimPrivate::appendSpace(std::uint32_t display, int type) {
  // One counter serves all displays, so an id names a single Space anywhere, and
  // placeWindowOnSpace can search by id alone.
  std::uint64_t id = nextSpaceId_++;
  char uuid[40];
  // The id fills the last twelve hex digits, so 26 ends in 00000000001A. The 36 characters and the
  // terminator fit the buffer.
  std::snprintf(uuid, sizeof uuid, "5A5A5A5A-0000-4000-8000-%012llX", static_cast<unsigned long long>(id));
  auto& list = spaces_[display];
  list.push_back({id, uuid, type});
  // Only a display's first Space becomes current by being added; later ones wait for
  // setCurrentSpace or full screen.
  if (!currentSpaces_.count(display)) currentSpaces_[display] = id;
  return id;
}

bool SimPrivate::setCurrentSpace(std::uint32_t display, std::uint64_t space) {
  ensureSpaces(display);
  const auto& list = spaces_[display];
  // A Space of another display is refused, so currentSpaces_ is never pointed at a Space from the
  // wrong list.
  if (std::none_of(list.begin(), list.end(), [&](const SimSpace& s) { return s.id == space; })) return false;
  currentSpaces_[display] = space;
  refreshOffCurrentDesktop();
  return true;
}

std::uint64_t SimPrivate::currentSpace(std::uint32_t display) {
  ensureSpaces(display);
  return currentSpaces_[display];
}

std::optional<std::uint32_t> SimPrivate::displayOfWindow(std::uint32_t window) const {
  const AppWindow* w = desktop_.window(window);
  if (!w) return std::nullopt;
  const Display* d = desktop_.displayFor(w->frame);
  if (!d) return std::nullopt;
  return d->id;
}

std::vector<std::uint64_t> SimPrivate::spacesOfWindow(std::uint32_t window) {
  if (!desktop_.window(window)) return {};
  // A pinned window keeps its Space even while another is shown. Otherwise the answer follows the
  // display under the window's frame and changes as that display switches Space.
  if (auto it = windowSpaces_.find(window); it != windowSpaces_.end()) return {it->second};
  auto display = displayOfWindow(window);
  if (!display) return {};
  return {currentSpace(*display)};
}

bool SimPrivate::placeWindowOnSpace(std::uint32_t window, std::uint64_t space) {
  if (!desktop_.window(window)) return false;
  // Searches only displays whose Spaces have been made already; an id found nowhere leaves the
  // window's placement unchanged.
  for (const auto& [display, list] : spaces_) {
    for (const auto& s : list) {
      if (s.id == space) {
        windowSpaces_[window] = space;
        refreshOffCurrentDesktop();
        return true;
      }
    }
  }
  return false;
}

void SimPrivate::refreshOffCurrentDesktop() {
  std::set<std::uint32_t> off;
  for (const auto& [window, windowSpace] : windowSpaces_) {
    const auto space = windowSpace;  // clang 14 captures no structured binding
    for (const auto& [display, list] : spaces_) {
      const bool here = std::any_of(list.begin(), list.end(), [space](const SimSpace& s) { return s.id == space; });
      // Windows never placed have no entry and so are never hidden. With Spaces 1 and 2 and 1
      // shown, a window pinned to 2 goes into the set; switching to 2 takes it out, because the
      // set is rebuilt from nothing each time.
      if (here && currentSpaces_[display] != space) off.insert(window);
    }
  }
  desktop_.setWindowsOffCurrentDesktop(std::move(off));
}

void SimPrivate::fullScreenEntered(std::uint32_t window) {
  // A second event for the same window must not overwrite the saved state, or leaving full screen
  // would return to the full-screen Space itself.
  if (fullScreenSpaces_.count(window)) return;
  const auto display = displayOfWindow(window);
  if (!display) return;
  ensureSpaces(*display);
  FullScreenSpace entry;
  entry.display = *display;
  // What was shown and where the window was pinned are saved ahead of the writes below, which
  // replace both.
  entry.shownBefore = currentSpaces_[*display];
  if (auto it = windowSpaces_.find(window); it != windowSpaces_.end()) entry.windowSpaceBefore = it->second;
  entry.space = appendSpace(*display, 4);
  // The new Space sits right after the desktop the window left, as the system puts it.
  auto& list = spaces_[*display];
  // appendSpace puts the Space last, so it is taken off and inserted again: with 1, 2, 3 and 1
  // shown, new Space 4 gives 1, 4, 2, 3. If the Space shown before is not in the list, the new one
  // stays at the end.
  SimSpace made = list.back();
  list.pop_back();
  auto after = std::find_if(list.begin(), list.end(), [&](const SimSpace& s) { return s.id == entry.shownBefore; });
  list.insert(after == list.end() ? list.end() : after + 1, made);
  windowSpaces_[window] = entry.space;
  currentSpaces_[*display] = entry.space;
  fullScreenSpaces_[window] = entry;
  refreshOffCurrentDesktop();
}

void SimPrivate::fullScreenExited(std::uint32_t window) {
  auto found = fullScreenSpaces_.find(window);
  if (found == fullScreenSpaces_.end()) return;
  // Copied because the erase on the next line destroys the entry, whose values are needed to the
  // end.
  const FullScreenSpace entry = found->second;
  fullScreenSpaces_.erase(found);
  auto& list = spaces_[entry.display];
  list.erase(std::remove_if(list.begin(), list.end(), [&](const SimSpace& s) { return s.id == entry.space; }), list.end());
  if (entry.windowSpaceBefore) windowSpaces_[window] = *entry.windowSpaceBefore;
  else windowSpaces_.erase(window);
  // The Space shown before may be gone. If one window goes from Space 1 to its own 4, a second
  // enters from 4 into 5, and the first leaves, then 4 no longer exists when the second leaves,
  // and the first Space in the list is shown instead.
  const bool before = std::any_of(list.begin(), list.end(), [&](const SimSpace& s) { return s.id == entry.shownBefore; });
  // If the user has already switched to another Space, that one stays current.
  if (currentSpaces_[entry.display] == entry.space)
    currentSpaces_[entry.display] = before ? entry.shownBefore : (list.empty() ? 0 : list.front().id);
  refreshOffCurrentDesktop();
}

DefaultsValue SimPrivate::managedDisplaySpaces() {
  DefaultsValue::Array displays;
  for (const auto& d : desktop_.displays()) {
    DefaultsValue::Array list;
    // spaces() makes the first Space of a display not used before, so a display is never listed
    // without one.
    for (const auto& s : spaces(d.id)) {
      DefaultsValue::Dictionary space{{"id64", static_cast<std::int64_t>(s.id)},
                                      {"ManagedSpaceID", static_cast<std::int64_t>(s.id)},
                                      {"type", s.type},
                                      {"uuid", s.uuid}};
      list.emplace_back(std::move(space));
    }
    std::uint64_t current = currentSpace(d.id);
    // The current Space is given by its two id keys alone; its type and uuid have to be looked up
    // in the Spaces list by id.
    DefaultsValue::Dictionary currentSpace{{"id64", static_cast<std::int64_t>(current)},
                                           {"ManagedSpaceID", static_cast<std::int64_t>(current)}};
    // The desktop's own UUID for the display is preferred, with the one derived from the display
    // id as the fallback.
    DefaultsValue::Dictionary entry{{"Display Identifier", desktop_.displayUUID(d.id).value_or(displayIdentifier(d.id))},
                                    {"Current Space", std::move(currentSpace)},
                                    {"Spaces", std::move(list)}};
    displays.emplace_back(std::move(entry));
  }
  return DefaultsValue(displays);
}

}  // namespace quillmere::sim
