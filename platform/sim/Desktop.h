// sim::Desktop: the simulated desktop that every simulated platform interface reads and writes: displays,
// the Dock, running applications and their windows, the program's own windows, the pointer, the keyboard's
// modifiers and the privacy grants. Tests and quillmere-sim change it through this API and read it back.
//
// Global coordinates: origin at the top-left of the primary display, y down.
// Threading: main thread only. Time: the desktop's delays (launches, full-screen transitions) run as timers
// on the VirtualMainLoop it was made with. Listeners are called inline, during the change; interfaces built
// on the desktop post their own notifications to the main loop.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/appkit/OwnWindow.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/SystemSettings.h"

namespace quillmere::sim {

using platform::Duration;
using platform::Point;
using platform::Rect;
using platform::Size;

struct Display {
  uint32_t id{0};
  Rect frame;           // global
  double scale{2.0};
  double refreshRate{60.0};
  bool main{false};
  // The UUID the display was given when it was attached; none: one made from its id (displayUUID).
  std::optional<std::string> uuid;
  std::optional<uint32_t> mirrors;  // the display this one mirrors
  std::string name;                 // the screen's localized name; empty: "Display N"
  bool hasUUID{true};               // false: the system has no UUID for it
};

// ---- The Dock -----------------------------------------------------------------------------------------

enum class DockSide { bottom, left, right };

struct DockConfig {
  DockSide side{DockSide::bottom};
  double thickness{64};  // points, measured from the display's edge
  bool autoHide{false};  // hidden Docks take no room from the visible frame and show only under the pointer
  uint32_t displayId{0};  // 0: the main display
};

// What a Dock icon stands for; each has its own subrole ("AXApplicationDockItem", "AXFolderDockItem"...).
enum class DockItemKind { application, folder, trash, separator, minimizedWindow };
// How an item answers "AXURL": as a URL object, as a string, or not at all.
enum class DockItemURLForm { url, string, absent };

// One icon of the Dock: the pinned applications first, then running regular applications not pinned,
// then the other items (folders, minimised windows, the trash).
struct DockItem {
  uint32_t id{0};  // stable for a bundle identifier (or an extra item's title) for the life of the desktop
  DockItemKind kind{DockItemKind::application};
  std::string bundleIdentifier;
  std::string title;
  std::string url;  // the application's bundle URL ("file:///Applications/<title>.app/" by default)
  DockItemURLForm urlForm{DockItemURLForm::url};
  Rect frame;       // global; empty when the Dock has no display
  bool running{false};
};

// ---- Applications -------------------------------------------------------------------------------------

// Raw values as the system's activation policies.
enum class ActivationPolicy { regular = 0, accessory = 1, prohibited = 2 };

// Accessibility error codes a fault may answer (the same numbers as platform::AXError).
inline constexpr int32_t kAXFailure = -25200;
inline constexpr int32_t kAXCannotComplete = -25204;
inline constexpr int32_t kAXAttributeUnsupported = -25205;

// How an application's windows take writes that arrive through Accessibility (the "application's rules").
// Moves and resizes by the simulated user ignore all of these.
struct WindowRules {
  Size minimumSize{0, 0};
  std::optional<Size> maximumSize;
  Size sizeStep{0, 0};           // > 0: sizes snap down to minimumSize + k * step (terminals and the like)
  std::optional<Rect> maxFrame;  // writes are clamped so that the frame lies within (e.g. a visible frame)
  bool positionSettable{true};
  bool sizeSettable{true};
  bool minimizedSettable{true};
  bool fullScreenCapable{true};  // has "AXFullScreen" and a full-screen button
  bool fullScreenSettable{true};
  int32_t refuseWrites{0};   // non-zero: every attribute write answers this code and changes nothing
  int32_t refuseActions{0};  // non-zero: every action answers this code and does nothing
  Duration fullScreenDelay{platform::seconds(0.7)};  // enter and exit; reads show the old state meanwhile
  Duration minimizeDelay{0};  // minimise and restore asked of the application; reads show the old state meanwhile
};

// Title-bar buttons, a bit each.
enum WindowButton : uint32_t {
  kCloseButton = 1,
  kMinimizeButton = 2,
  kZoomButton = 4,
  kFullScreenButton = 8,
  kStandardButtons = 15,
};

// An element inside a window other than its title-bar buttons (toolbars, groups, tabs, web areas,
// sheets...). Later siblings lie on top of earlier ones.
struct UIElement {
  uint32_t id{0};      // unique within the desktop; assigned by addWindowElement
  uint32_t parent{0};  // 0: the window itself, else another element of the same window
  std::string role{"AXGroup"};
  std::string subrole;
  std::string title;        // empty: no "AXTitle"
  std::string description;  // empty: no "AXDescription"
  std::string identifier;
  Rect frame;  // global
  std::optional<bool> enabled;      // none: no "AXEnabled"
  std::optional<bool> modal{false};  // none: no "AXModal"
  uint32_t closeButton{0};  // "AXCloseButton": another element of the window; 0: none
  uint32_t closes{0};       // a button that closes this element of the window (with all inside it) when pressed
  bool selected{false};     // a tab: the one its group shows
  Duration latency{0};      // charged on top of the application's latency for every exchange with it
};

struct WindowSpec {
  std::string title{};
  Rect frame{};
  std::string role{"AXWindow"};
  std::string subrole{"AXStandardWindow"};  // also "AXDialog", "AXFloatingWindow", "AXSystemDialog"
  std::optional<WindowRules> rules{};        // none: the application's default rules
  uint32_t buttons{kStandardButtons};
  int layer{0};
  double alpha{1.0};
  std::string identifier{};  // "AXIdentifier"
  std::string document{};    // "AXDocument" (a file URL), empty: none
  bool activate{true};     // the new window becomes its application's main and focused window
};

struct AppWindow {
  uint32_t number{0};  // window-server number, unique for the life of the desktop (never reused)
  pid_t pid{0};
  std::string title;
  std::string role{"AXWindow"};
  std::string subrole{"AXStandardWindow"};
  Rect frame;  // global; the display's frame while in full screen
  WindowRules rules;
  uint32_t buttons{kStandardButtons};
  int layer{0};
  double alpha{1.0};
  std::string identifier;
  std::string document;
  bool minimized{false};
  bool fullScreen{false};                 // the state reads see; changes when a transition ends
  std::optional<bool> fullScreenPending;  // the state a running transition goes to
  Rect frameBeforeFullScreen;
  std::vector<UIElement> elements;
  Duration latency{0};  // charged on top of the application's latency for every exchange with the window
};

// Faults of a whole application, for its Accessibility answers.
struct AppFaults {
  Duration latency{0};               // charged to the virtual clock per Accessibility call
  bool answersAccessibility{true};   // false: every call answers -25204 at once
  int32_t refuseWrites{0};           // non-zero: writes to the application and its windows answer this
  bool failsWindowListing{false};    // the window helper's listing of the application's windows fails
  // How long the application takes to carry out a request to hide, show itself or quit (0: at once).
  Duration hideDelay{0};
  Duration unhideDelay{0};
  Duration quitDelay{0};
};

struct AppSpec {
  std::string bundleIdentifier;
  std::string name;  // localised name; empty: the last part of the bundle identifier
  std::optional<std::string> displayName;  // the bundle's "CFBundleDisplayName"; none: it declares none
  ActivationPolicy policy{ActivationPolicy::regular};
  Duration launchDelay{0};
  AppFaults faults;
  WindowRules defaultRules;          // for windows opened without rules of their own
  std::vector<WindowSpec> windows;   // opened, in order, when the launch finishes
  bool activateOnLaunch{true};
  std::string bundleURL;  // empty: "file:///Applications/<name>.app/"
  // The bundle's information property list ("LSUIElement", "LSBackgroundOnly", ...).
  std::map<std::string, std::variant<bool, double, std::string>, std::less<>> info;
};

struct Application {
  pid_t pid{0};
  std::string bundleIdentifier;
  std::string name;
  std::string bundleURL;  // "file:///Applications/<name>.app/"
  std::optional<std::string> displayName;  // the bundle's "CFBundleDisplayName"
  ActivationPolicy policy{ActivationPolicy::regular};
  platform::WallTime launchDate{};
  bool finishedLaunching{false};
  bool terminated{false};
  bool hidden{false};
  bool enhancedUserInterface{false};
  AppFaults faults;
  WindowRules defaultRules;
  uint32_t mainWindow{0};     // 0: none
  uint32_t focusedWindow{0};  // 0: none
};

// ---- The program's own windows ------------------------------------------------------------------------

// Their one record (platform/appkit/OwnWindow.h); addOwnWindow assigns the number from the window-server
// numbers. A deferred window is added when it is first shown: until then it is in none of the lists.
using platform::OwnWindow;

// ---- The window server's view -------------------------------------------------------------------------

// One entry of the window server's list: applications' windows, the program's own windows and the system's
// surfaces (the menu bar, the Dock, desktop pictures).
struct ServerWindow {
  uint32_t number{0};
  pid_t pid{0};
  std::string ownerName;
  std::string title;
  Rect bounds;  // global
  int layer{0};
  double alpha{1.0};
  bool onScreen{true};
  bool desktopElement{false};  // desktop pictures: left out by the "exclude desktop elements" option
  friend bool operator==(const ServerWindow&, const ServerWindow&) = default;
};

// Window-server layers of the system's surfaces.
inline constexpr int kDesktopWindowLayer = -2147483624;
inline constexpr int kDockWindowLayer = 20;
inline constexpr int kMainMenuWindowLayer = 24;

// ---- Changes --------------------------------------------------------------------------------------------

enum class DesktopEvent {
  displayAdded,
  displayRemoved,
  displayChanged,  // moved, made main, refresh rate
  dockChanged,     // configuration, items, pinned list
  applicationLaunched,        // the pid exists; not yet finished launching
  applicationFinishedLaunching,
  applicationTerminated,
  applicationActivated,       // became frontmost
  applicationDeactivated,
  applicationHidden,
  applicationShown,
  windowCreated,
  windowDestroyed,
  windowMoved,
  windowResized,
  windowMinimized,
  windowDeminimized,
  windowFullScreenEntered,  // at the end of the transition
  windowFullScreenExited,
  windowTitleChanged,
  windowElementsChanged,    // an element inside the window was added or closed
  windowOrderChanged,       // z-order
  mainWindowChanged,        // pid's main window; window is the new one (0: none)
  focusedWindowChanged,     // pid's focused window; window is the new one (0: none)
  windowDesktopChanged,     // it left or came back to its display's current desktop
  ownWindowsChanged,
  pointerMoved,
  modifiersChanged,
  grantsChanged,
};

// Display configuration flags, as the system's reconfiguration callback has them.
inline constexpr uint32_t kDisplayMovedFlag = 1u << 1;
inline constexpr uint32_t kDisplaySetMainFlag = 1u << 2;
inline constexpr uint32_t kDisplaySetModeFlag = 1u << 3;
inline constexpr uint32_t kDisplayAddFlag = 1u << 4;
inline constexpr uint32_t kDisplayRemoveFlag = 1u << 5;

struct DesktopChange {
  DesktopEvent event;
  pid_t pid{0};
  uint32_t window{0};
  uint32_t display{0};
  uint32_t flags{0};  // display events: the reconfiguration flags above
};

class DesktopListeners;

// A listener's registration; dropping it removes the listener (also during a notification).
class DesktopSubscription {
 public:
  DesktopSubscription() = default;
  DesktopSubscription(std::weak_ptr<DesktopListeners> listeners, uint64_t id);
  DesktopSubscription(DesktopSubscription&&) noexcept;
  DesktopSubscription& operator=(DesktopSubscription&&) noexcept;
  DesktopSubscription(const DesktopSubscription&) = delete;
  DesktopSubscription& operator=(const DesktopSubscription&) = delete;
  ~DesktopSubscription();
  void reset();

 private:
  std::weak_ptr<DesktopListeners> listeners_;
  uint64_t id_{0};
};

// ---- The desktop ----------------------------------------------------------------------------------------

class Desktop {
 public:
  // Height of the menu bar at the top of every display.
  static constexpr double kMenuBarHeight = 24.0;
  static constexpr pid_t kDockPid = 100;
  static constexpr pid_t kOwnPid = 500;
  static constexpr pid_t kWindowServerPid = 90;  // owner of the menu bars
  static constexpr const char* kDockBundleIdentifier = "com.apple.dock";
  static constexpr const char* kOwnBundleIdentifier = "com.brindlow.quillmere";

  // Starts with no display, the Dock and the program itself running, Accessibility trusted and no
  // screen-capture permission.
  explicit Desktop(platform::VirtualMainLoop& loop);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  platform::VirtualMainLoop& loop() const { return loop_; }

  // Listens to every change; see DesktopEvent.
  [[nodiscard]] DesktopSubscription subscribe(std::function<void(const DesktopChange&)> listener);

  // -- Displays
  // Adds a display; the first one added is the primary display and the main one unless another asks.
  // Without `at`, it goes to the right of the rightmost display, top-aligned with the primary.
  // A display given a `uuid` keeps it when it is removed and attached again (the system's persistent id).
  uint32_t addDisplay(Size size, std::optional<Point> at = std::nullopt, double scale = 2.0, bool makeMain = false,
                      std::optional<std::string> uuid = std::nullopt);
  // Windows left on no display move to the main display.
  bool removeDisplay(uint32_t id);
  bool moveDisplay(uint32_t id, Point origin);
  bool setRefreshRate(uint32_t id, double hertz);
  // Name, mirror source and whether the system gives the display a UUID (no change notification: set
  // them as a display is added).
  bool setDisplayDetails(uint32_t id, std::string name, std::optional<uint32_t> mirrors, bool hasUUID);
  const std::vector<Display>& displays() const { return displays_; }
  const Display* display(uint32_t id) const;
  // The display's persistent UUID (upper case): its own when it was given one, else one made from its id;
  // none for a display that is not attached or that the system gives no UUID.
  std::optional<std::string> displayUUID(uint32_t id) const;
  // The UUID made from a display's id ("00000000-0000-4000-8000-" and the id in twelve hex digits).
  static std::string displayUUIDFromId(uint32_t id);
  // The attached display that has this UUID.
  const Display* displayWithUUID(std::string_view uuid) const;
  const Display* primaryDisplay() const;  // the first: its top-left is the origin of global coordinates
  const Display* mainDisplay() const;
  const Display* displayAt(Point p) const;
  // The display with the most of the rect on it; the nearest to its centre when none overlaps.
  const Display* displayFor(const Rect& r) const;
  // The display's frame less the menu bar and the Dock.
  Rect visibleFrame(const Display& display) const;
  Rect menuBarFrame(const Display& display) const;
  // The user's "Displays have separate Spaces" setting; on unless turned off.
  bool screensHaveSeparateSpaces() const { return separateSpaces_; }
  void setScreensHaveSeparateSpaces(bool on) { separateSpaces_ = on; }

  // -- The Dock (an application "com.apple.dock" with pid kDockPid)
  const DockConfig& dock() const { return dock_; }
  void setDock(DockConfig config);
  void setDockPinned(std::vector<std::string> bundleIdentifiers);
  const std::vector<std::string>& dockPinned() const { return dockPinned_; }
  // The Dock quits (its process ends) or starts again with a new pid; without a Dock process there are no
  // Dock items, no strip and no Dock answers.
  void quitDock();
  pid_t restartDock();
  bool dockRunning() const;
  const Display* dockDisplay() const;
  // Where the Dock's strip is now: none without a display, or while auto-hidden and not under the pointer.
  std::optional<Rect> dockStripFrame() const;
  std::vector<DockItem> dockItems() const;

  // -- Applications
  // Makes an application known for launching by identifier.
  void installApplication(AppSpec spec);
  const AppSpec* installedApplication(std::string_view bundleIdentifier) const;
  std::vector<const AppSpec*> installedApplications() const;
  // Where an application's bundle lives: its own URL, else "file:///Applications/<name>.app/".
  static std::string bundleURL(const AppSpec& spec);
  // The pid exists at once; after its launch delay the launch finishes, the queued windows open and, when
  // asked, the application becomes frontmost. The application also becomes known for later launches.
  pid_t launchApplication(AppSpec spec);
  // Launches an installed application; 0 when none is installed with that identifier.
  pid_t launchApplication(std::string_view bundleIdentifier);
  // Its windows close (their elements go stale), the application is marked terminated.
  bool quitApplication(pid_t pid);
  // Makes it frontmost and brings its main window (else its front window) to the front.
  bool activateApplication(pid_t pid);
  bool setApplicationHidden(pid_t pid, bool hidden);
  // What another program asks of an application: carried out after the application's delay (at once for
  // none); false when the application cannot take the request now.
  bool requestApplicationHidden(pid_t pid, bool hidden);
  bool requestQuit(pid_t pid);
  bool requestMinimized(uint32_t number, bool minimized);
  bool setApplicationFaults(pid_t pid, AppFaults faults);
  bool setDefaultWindowRules(pid_t pid, WindowRules rules);
  bool setEnhancedUserInterface(pid_t pid, bool on);
  // -- For the simulated platform (SimOwnApplication, SimWorkspace) --
  // A regular application shows in the Dock and can be frontmost; an accessory one only while active.
  bool setActivationPolicy(pid_t pid, ActivationPolicy policy);
  // -- end --
  // Any application ever run, terminated ones too; nullptr when the pid never existed.
  const Application* application(pid_t pid) const;
  // The first running application with that identifier.
  const Application* runningApplication(std::string_view bundleIdentifier) const;
  // Not terminated, in launch order (the Dock and the program itself first).
  std::vector<const Application*> runningApplications() const;
  std::optional<pid_t> frontmostPid() const { return frontmost_; }
  pid_t dockPid() const { return dockPid_; }
  pid_t ownPid() const { return kOwnPid; }
  // URLs opened through the workspace, in order; System Settings' own URLs open it on their pane.
  void openURL(std::string url);
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  // Off: no application takes URLs, so opening one fails and nothing opens (on at first).
  bool opensURLs() const { return opensURLs_; }
  void setOpensURLs(bool opens) { opensURLs_ = opens; }

  // -- Windows of applications
  // Opens a window of a running application and answers its number: at once when the application has
  // finished launching, else when it does (the number is reserved now). 0 when the pid is not running.
  uint32_t openWindow(pid_t pid, WindowSpec spec);
  bool closeWindow(uint32_t number);
  // Activates its application, makes it main and focused, unminimises it and brings it to the front.
  bool focusWindow(uint32_t number);
  // To the front of the z-order of its layer, nothing else.
  bool raiseWindow(uint32_t number);
  bool setWindowMain(uint32_t number);     // its application's main and focused window
  bool setWindowFocused(uint32_t number);  // its application's focused window
  bool minimizeWindow(uint32_t number);
  bool unminimizeWindow(uint32_t number);
  // Starts a transition that ends after the window's fullScreenDelay (at once when 0); false when the
  // window cannot go full screen. Asking for the state a running transition already goes to does nothing.
  bool setFullScreen(uint32_t number, bool on);
  // Toggles between the frame and the visible frame of its display.
  bool zoomWindow(uint32_t number);
  // The simulated user moves and resizes: no clamping.
  bool setWindowFrame(uint32_t number, Rect frame);
  bool moveWindow(uint32_t number, Point origin);
  bool resizeWindow(uint32_t number, Size size);
  // The application moves or resizes as asked through Accessibility, clamped by the window's rules.
  bool requestWindowPosition(uint32_t number, Point origin);
  bool requestWindowSize(uint32_t number, Size size);
  // The frame the window's rules make of a requested one (size first, then position).
  Rect constrainedFrame(const AppWindow& window, Rect requested) const;
  bool setWindowTitle(uint32_t number, std::string title);
  bool setWindowRules(uint32_t number, WindowRules rules);
  // Adds an element inside a window (parent 0: the window); answers its id, 0 when the window is unknown.
  uint32_t addWindowElement(uint32_t number, UIElement element);
  const UIElement* windowElement(uint32_t number, uint32_t id) const;
  // The application closes an element of the window with everything inside it; their handles go stale.
  // A closed tab's later siblings move into its place, and a closed selected tab passes the selection to
  // the tab that took its place (else the one before it).
  bool removeWindowElement(uint32_t number, uint32_t id);
  // The application presses a button element: one that closes a part closes it. False when the element
  // is unknown, not a button or disabled.
  bool pressWindowElement(uint32_t number, uint32_t id);
  // A slow element: every exchange with it takes this much longer than with the rest of its application.
  bool setWindowElementLatency(uint32_t number, uint32_t id, Duration latency);
  // A slow window: every exchange with the window element itself takes this much longer.
  bool setWindowLatency(uint32_t number, Duration latency);
  // A browser-style tab strip right below the title bar: an "AXTabGroup" of "AXRadioButton" tabs, each with
  // a close button titled "×" and described "close tab"; the first is selected. Answers the group's id.
  static constexpr double kTitleBarHeight = 28;
  static constexpr double kTabStripHeight = 28;
  uint32_t addTabGroup(uint32_t number, const std::vector<std::string>& titles);
  // The tabs of the window's first tab group, in order.
  std::vector<const UIElement*> tabs(uint32_t number) const;
  // A sheet below the title bar, centred, with a "Close" button that is its "AXCloseButton". Answers its id.
  uint32_t addSheet(uint32_t number, std::string title);

  const AppWindow* window(uint32_t number) const;
  // Every application window, front to back (z-order within layers, higher layers first).
  std::vector<const AppWindow*> windows() const;
  // One application's windows, front to back.
  std::vector<const AppWindow*> windowsOf(pid_t pid) const;
  // The key window: the frontmost application's focused window.
  std::optional<uint32_t> keyWindow() const;
  // Whether the window server shows it now (not minimised, application not hidden, not pending open, on
  // its display's current desktop).
  bool isOnScreen(const AppWindow& window) const;
  // -- For the simulated desktops (SimPrivate) --
  // The windows on a desktop their display does not show: they leave the application's "AXWindows" and
  // the on-screen list, and only the desktop service reaches them.
  void setWindowsOffCurrentDesktop(std::set<uint32_t> numbers);
  bool isOnCurrentDesktop(const AppWindow& window) const { return !offCurrentDesktop_.count(window.number); }
  // -- end --

  // -- The window server
  // Every window the server knows, front to back: higher layers first, z-order within a layer. A copy of
  // windowServerSnapshot(); readers on a hot path take the snapshot.
  std::vector<ServerWindow> windowServerList() const;
  // The same list, shared and immutable. It is built once per change that can alter it and handed out
  // again until the next one; a snapshot kept across changes goes on showing the state it was taken in.
  std::shared_ptr<const std::vector<ServerWindow>> windowServerSnapshot() const;
  // The frontmost on-screen entry containing the point (alpha above 0), with the desktop pictures.
  std::optional<ServerWindow> windowAt(Point p) const;

  // -- The program's own windows (the view layer fills these)
  uint32_t addOwnWindow(OwnWindow window);
  bool updateOwnWindow(const OwnWindow& window);  // by number
  bool removeOwnWindow(uint32_t number);
  bool orderOwnWindowFront(uint32_t number);
  // Directly behind `relativeTo` (any window in the z-order); false when either is unknown.
  bool orderOwnWindowBelow(uint32_t number, uint32_t relativeTo);
  const OwnWindow* ownWindow(uint32_t number) const;
  const std::vector<OwnWindow>& ownWindows() const { return ownWindows_; }
  // The own windows as the window server stacks them, front to back (level, then z-order).
  std::vector<const OwnWindow*> ownWindowsFrontToBack() const;

  // -- Pointer and keyboard
  Point pointer() const { return pointer_; }
  void movePointer(Point p);
  uint64_t modifierFlags() const { return modifierFlags_; }
  void setModifierFlags(uint64_t flags);
  uint32_t pressedMouseButtons() const { return pressedMouseButtons_; }  // bit n: button n
  void setPressedMouseButtons(uint32_t buttons) { pressedMouseButtons_ = buttons; }

  // -- Grants
  bool accessibilityTrusted() const { return accessibilityTrusted_; }
  void setAccessibilityTrusted(bool trusted);
  bool screenCaptureGranted() const { return screenCaptureGranted_; }
  void setScreenCaptureGranted(bool granted);
  bool postEventGranted() const { return postEventGranted_; }
  void setPostEventGranted(bool granted);
  // Times the program asked the user to grant Accessibility (isProcessTrusted with a prompt, untrusted).
  int accessibilityPrompts() const { return accessibilityPrompts_; }
  void noteAccessibilityPrompt() { ++accessibilityPrompts_; }
  // VoiceOver, the system's screen reader, is running.
  bool voiceOverEnabled() const { return voiceOverEnabled_; }
  void setVoiceOverEnabled(bool on) { voiceOverEnabled_ = on; }

  // -- System Settings and the permission store
  SystemSettings& systemSettings() { return *systemSettings_; }
  const SystemSettings& systemSettings() const { return *systemSettings_; }
  // Keeps the grants (and whether the program is listed in each privacy pane) in `file`, so that other
  // processes of the program on this machine (the screen-recording probe) see them: an existing file is
  // read now, and every later change is written to it.
  void attachPermissionStore(std::filesystem::path file);
  const std::optional<std::filesystem::path>& permissionStore() const { return permissionStore_; }
  // For SystemSettings: a privacy list changed.
  void notePermissionListChanged() { savePermissionStore(); }

 private:
  struct PendingWindow {
    uint32_t number;
    WindowSpec spec;
  };
  struct SystemWindows {
    uint32_t display;
    uint32_t menuBar;
    uint32_t desktopPicture;
  };

  void notify(DesktopChange change);
  // Runs `work` after `delay` on the loop (at once for none), unless the desktop is gone.
  void afterDelay(Duration delay, std::function<void()> work);
  void savePermissionStore() const;
  Application* findApp(pid_t pid);
  AppWindow* findWindow(uint32_t number);
  pid_t makeApplication(const AppSpec& spec, pid_t pid);
  void finishLaunch(pid_t pid);
  uint32_t createWindow(pid_t pid, uint32_t number, WindowSpec spec);
  void destroyWindow(uint32_t number, bool pickNewFocus);
  void orderFront(uint32_t number);
  void setMain(Application& app, uint32_t number);
  void setFocused(Application& app, uint32_t number);
  void pickNewMainAndFocus(Application& app);
  void pickNewFrontmost();
  void setFrontmost(std::optional<pid_t> pid);
  void setFrame(AppWindow& w, Rect frame);
  void endFullScreenTransition(uint32_t number);
  void rehomeWindows();
  uint32_t nextWindowNumber() { return nextWindowNumber_++; }
  uint32_t dockItemId(const std::string& bundleIdentifier) const;
  size_t dockItemCount() const;
  bool changesServerList(DesktopEvent event) const;
  std::vector<ServerWindow> buildWindowServerList() const;
  ServerWindow serverEntry(const AppWindow& w) const;
  ServerWindow serverEntry(const OwnWindow& o) const;
  ServerWindow menuBarEntry(const SystemWindows& sys, const Display& d) const;
  ServerWindow desktopPictureEntry(const SystemWindows& sys, const Display& d) const;
  ServerWindow dockStripEntry() const;

  platform::VirtualMainLoop& loop_;
  std::shared_ptr<DesktopListeners> listeners_;
  std::shared_ptr<bool> alive_;  // timers capture a weak reference
  std::vector<Display> displays_;
  uint32_t nextDisplayId_{1};
  std::vector<SystemWindows> systemWindows_;
  DockConfig dock_;
  std::vector<std::string> dockPinned_;
  pid_t dockPid_{kDockPid};
  uint32_t dockStripNumber_{0};
  mutable std::map<std::string, uint32_t> dockItemIds_;
  std::vector<AppSpec> installed_;
  std::map<pid_t, Application> apps_;
  std::vector<pid_t> launchOrder_;
  std::map<pid_t, std::vector<PendingWindow>> pendingWindows_;
  std::map<pid_t, platform::TimerHandle> launchTimers_;
  pid_t nextPid_{1001};
  std::map<uint32_t, AppWindow> windows_;
  std::map<uint32_t, platform::TimerHandle> fullScreenTimers_;
  std::vector<platform::TimerHandle> requestTimers_;
  std::set<uint32_t> offCurrentDesktop_;
  std::map<uint32_t, Rect> zoomRestore_;  // frames to go back to after a zoom
  std::map<pid_t, bool> activateOnLaunch_;
  std::vector<uint32_t> zOrder_;  // app and own windows, front to back
  std::vector<OwnWindow> ownWindows_;
  uint32_t nextWindowNumber_{1};
  uint32_t nextSystemWindowNumber_{0x40000000};
  uint32_t nextElementId_{1};
  std::optional<pid_t> frontmost_;
  std::vector<std::string> openedURLs_;
  bool opensURLs_{true};
  Point pointer_;
  bool pointerPlaced_{false};
  uint64_t modifierFlags_{0};
  uint32_t pressedMouseButtons_{0};
  bool accessibilityTrusted_{true};
  bool screenCaptureGranted_{false};
  bool postEventGranted_{true};
  bool separateSpaces_{true};
  int accessibilityPrompts_{0};
  bool voiceOverEnabled_{false};
  std::unique_ptr<SystemSettings> systemSettings_{std::make_unique<SystemSettings>(*this)};
  std::optional<std::filesystem::path> permissionStore_;
  // The window server's list, built on demand and kept until the generation moves on.
  uint64_t serverGeneration_{1};
  mutable std::shared_ptr<const std::vector<ServerWindow>> serverList_;
  mutable uint64_t serverListGeneration_{0};
};

}  // namespace quillmere::sim
