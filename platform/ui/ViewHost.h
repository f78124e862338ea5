// ViewHost: mounts a root view with an environment and keeps its node tree: it runs update passes
// (re-evaluating only the views whose inputs changed), lays the tree out for a proposal, draws it with
// cairo, routes input by hit testing (topmost first) and focus, presents sheets, alerts, dialogs,
// popovers and menus, and answers accessibility queries. Windows and hosting views own one; tests use
// the tests' ViewHarness over one.
//
// Time: animations, transitions, timelines and deferred work read and schedule on the host's MainLoop
// (the installed platform's, unless given). Without a loop, nothing animates. Updates requested by state
// changes run on the loop's next turn, or at once through updateIfNeeded().
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/runloop/MainLoop.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Input.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace quillmere::platform {
class UserDefaults;
}

namespace quillmere::platform::ui {

class GraphicsContext;
class PlatformView;
class Presentation;
class TextEngine;
class Window;
struct AXElementInfo;

struct ViewHostOptions {
  MainLoop* loop{nullptr};          // null: the installed platform's main loop, if any
  EnvironmentValues environment{};  // the root environment
  TextEngine* textEngine{nullptr};  // null: pango (or what the environment says)
  UserDefaults* defaults{nullptr};  // for app storage; null: the platform's standard suite
  // Called when the host wants to be drawn again (windows redraw; tests ignore it).
  std::function<void()> onNeedsDisplay;
};

class ViewHost {
 public:
  using Options = ViewHostOptions;

  explicit ViewHost(View root, Options options = {});
  ~ViewHost();
  ViewHost(const ViewHost&) = delete;
  ViewHost& operator=(const ViewHost&) = delete;

  void setRootView(View root);
  const View& rootView() const { return rootView_; }
  void setEnvironment(EnvironmentValues environment);
  const EnvironmentValues& environment() const { return environment_; }
  // Sets the environment for the next pass, on the loop's next turn or sooner when a size, a drawing or
  // an event asks for one: the window a view joins gives it several values in a row, which then make one
  // pass over the views instead of one each. Without a loop, at once.
  void setEnvironmentForNextPass(EnvironmentValues environment);
  template <class T>
  void setEnvironment(const EnvironmentKey<T>& key, T value) {
    setEnvironment(environment_.setting(key, std::move(value)));
  }

  // ---- Layout
  // The proposal the root gets (the window's content size); unspecified: the ideal size.
  void setProposal(ProposedSize proposal);
  const ProposedSize& proposal() const { return proposal_; }
  // The root's size for the current proposal.
  Size size();
  // The ideal size (what a window sizes itself to).
  Size fittingSize();
  Size sizeThatFits(const ProposedSize& proposal);

  // Runs the pending updates (views whose dependencies changed) and lays out again when needed.
  void updateIfNeeded();
  bool needsUpdate() const { return !dirty_.empty() || rootDirty_ || (layoutDirty_ && !layoutHeld_); }

  // ---- Drawing
  // Draws the root's tree. Presentations are not drawn here: each is a window of its own, and one
  // presented by a host in no window is not shown.
  void draw(GraphicsContext& ctx);
  // Draws into a new bitmap of the root's size at `scale`.
  Bitmap render(double scale = 2);

  // ---- Input (window coordinates, points, y down). Each answers whether something took the event.
  bool sendMouse(const MouseEvent& event);
  bool sendScroll(const ScrollEvent& event);
  bool sendKey(const KeyEvent& event);
  // The pointer left the host.
  void pointerExited();
  std::optional<Cursor> cursor() const { return cursor_; }
  // The tooltip (help) of the view under the pointer, once it rested there.
  std::optional<std::string> tooltip() const { return tooltip_; }

  // ---- Focus. A host shown in a window keeps none of its own: the window's one responder holds it
  // (Window::focusedNode); a host in no window keeps it here.
  Node* focusedNode() const;
  // Gives keyboard focus to `node` (a focusable view, or the first focusable one inside it); null clears.
  bool focus(Node* node);
  // Moves focus to the next (or previous) focusable view, as Tab does.
  bool moveFocus(bool backwards = false);
  // Click-to-focus, the one rule for a window's press and a host's: the nearest view up `chain` (from the
  // view hit at `at`) that takes the focus takes it (a represented view: the view in it that was
  // clicked); a focused view that takes clicks hears of this one.
  void focusForClick(const std::vector<Node*>& chain, Point at);
  // The window whose responder holds this host's focus: the one its own hosting view is in.
  Window* focusWindow() const;
  // The focus moved from `old` to `now` (either none): the views and bindings concerned hear of it.
  void focusDidChange(Node* old, Node* now);
  // The hosting view moved to a window: a focus kept here goes to that window's responder.
  void hostingViewDidMoveToWindow();

  // ---- Presentations
  const std::vector<std::shared_ptr<Presentation>>& presentations() const { return presentations_; }
  // Gives each presentation of this host a window of its own once the host is shown in one (a popover a
  // child window, a sheet or an alert a sheet window), and places those windows for the anchors and
  // content sizes of now. Runs after every update; a hosting view calls it when it moves to a window.
  void updatePresentationWindows();

  // ---- Where the host is shown
  // The platform view that shows this host (its hosting view); a presented sheet's or popover's content
  // is shown by its presenter's. Null in a bare host (tests).
  PlatformView* hostingView() const;
  void setHostingView(PlatformView* view) { hostingView_ = view; }
  // This host's top-left in its hosting view's coordinates (a presentation's content: where it is shown).
  Point originInHostingView();

  // ---- Tree access
  Node* root() const { return root_.get(); }
  // Expires when the host is destroyed (a presentation's content host goes with its presentation).
  std::weak_ptr<bool> aliveToken() const { return alive_; }
  Node* nodeWithSerial(uint64_t serial) const;
  // The views that give their content a keyboard shortcut, registered as they are mounted and gone as
  // they leave: the key path finds default, cancel and Command buttons among them.
  std::vector<Node*> keyboardShortcutNodes() const;
  MainLoop* loop() const { return loop_; }
  Duration now() const;
  UserDefaults* defaults() const;
  TextEngine& textEngine() const;
  bool isAnimating();
  // How many bodies were evaluated since the host was made (tests and benchmarks).
  uint64_t bodyEvaluations() const { return evaluations_; }
  // How many times a node here was marked to update again: something its view read changed of itself (a
  // state, a model it observes), as opposed to a new view or environment from above.
  uint64_t marks() const { return marks_; }
  // While held (its window kept out of sight), what changes is still marked and counted, but no update
  // runs: nothing the content would do in one happens until it is let go.
  void setHeld(bool held);
  void noteEvaluation() { ++evaluations_; }
  uint64_t passId() const { return passId_; }
  // Time until every running animation and transition has finished.
  Duration remainingAnimationTime();

  // ---- For node kinds
  void scheduleUpdate(Node& node);
  void unscheduleUpdate(Node& node);
  void requestLayout();
  void requestDisplay();
  void noteAnimation(Duration until);
  void scheduleRemovalSweep(Duration at);
  void addPresentation(std::shared_ptr<Presentation> p);
  void removePresentation(const Presentation* p);
  void registerNode(Node& node);
  void unregisterNode(Node& node);
  // Runs `fn` after the current update pass (or on the next turn outside one).
  void afterUpdate(std::function<void()> fn);
  // Runs `fn` once the passes now under way have run their course and nothing is left to update (at
  // once outside them): a lazy container's reach follows the layout they settle on, not one they pass
  // through (content whose size is read and then made in later passes).
  void whenSettled(std::function<void()> fn);
  struct HoverRecord;

 private:
  // An update pass on the loop's next turn, unless one is posted or a pass runs (it takes what is dirty).
  void postUpdate();
  // Brings the tree up to date without laying it out (the first update of a new host).
  void mountPass();
  void rebuildRoot(UpdatePass& pass);
  void runPass(UpdatePass& pass);
  void layout(UpdatePass* pass);
  void collectPreferences();
  void sweepRemovals();
  bool routeMouse(const MouseEvent& event);
  void updateHover(Point location);

  View rootView_;
  Options options_;
  MainLoop* loop_{nullptr};
  EnvironmentValues environment_;
  std::unique_ptr<Node> root_;
  ProposedSize proposal_{};
  Size size_{};
  bool rootDirty_{true};
  bool layoutDirty_{true};
  bool layoutHeld_{false};
  bool inPass_{false};
  bool updatePosted_{false};
  std::map<uint64_t, Node*> dirty_;
  // Every live node by serial, and only those: a node leaves it as it leaves the host (unregisterNode), so
  // a serial kept across an event or an update (a press's nodes, the focus, the hover) finds its node or
  // nothing, never a node that has gone; nodeWithSerial checks it in debug builds. Nodes are registered as
  // they are made, so serials mostly come in rising order: a sorted list takes them at its end, and a
  // removed one leaves a hole until holes are many.
  class NodeIndex {
   public:
    void insert(uint64_t serial, Node* node);
    void erase(uint64_t serial);
    Node* find(uint64_t serial) const;

   private:
    std::vector<std::pair<uint64_t, Node*>> entries_;  // ascending serials; removed ones hold null
    std::size_t holes_{0};
  };
  NodeIndex nodes_;
  uint64_t focused_{0};
  std::vector<uint64_t> shortcuts_;  // the keyboardShortcutNodes' serials, ascending
  std::vector<std::shared_ptr<Presentation>> presentations_;
  std::vector<std::function<void()>> afterPass_;
  std::vector<std::function<void()>> whenSettled_;
  Duration animationsUntil_{0};
  uint64_t evaluations_{0};
  uint64_t passId_{0};
  Transaction pendingTransaction_;
  ScopedTimer removalTimer_;
  ScopedTimer tooltipTimer_;
  std::optional<Duration> removalAt_;
  std::optional<Cursor> cursor_;
  std::optional<std::string> tooltip_;
  // Pointer tracking.
  std::vector<uint64_t> hovered_;
  uint64_t representedHover_{0};  // the represented view under the pointer
  std::optional<Point> lastPointer_;
  struct Press;
  std::unique_ptr<Press> press_;
  uint64_t marks_{0};
  bool held_{false};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
  PlatformView* hostingView_{nullptr};
  // The presentation whose content this host is (its owner outlives it).
  const Presentation* presentedBy_{nullptr};
  bool placingWindows_{false};
  friend class ViewHarness;
  friend class HostingView;
  friend class PresentationWindow;
  friend class Presentation;
};

// Presentations a host shows: sheets, alerts, confirmation dialogs, popovers and menus. Shown in a
// window, each but a menu has a window of its own (PresentationWindow; a menu has a MenuWindow); a host
// in no window shows none of them, though its presented content still lives and answers its harness.
class Presentation {
 public:
  enum class Kind : uint8_t { sheet, alert, confirmationDialog, popover, menu };
  struct Action {
    std::string title;
    ButtonRole role{ButtonRole::none};
    bool enabled{true};
    std::function<void()> perform;
  };

  Presentation();
  virtual ~Presentation();
  Presentation(const Presentation&) = delete;
  Presentation& operator=(const Presentation&) = delete;
  Kind kind() const { return kind_; }
  // The view that presents it (the anchor of a popover or menu).
  Node* anchor() const;
  // Sheets and popovers: their content, mounted in a host of its own.
  ViewHost* contentHost() const { return content_.get(); }
  // The window that shows it; none outside a window (and for menus).
  Window* window() const { return window_.get(); }
  // Alerts and dialogs: title, message and buttons.
  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  const std::vector<Action>& actions() const { return actions_; }
  // Runs the action with that title (an alert's button, a menu item) and dismisses; false when there is
  // none or it is disabled.
  virtual bool choose(const std::string& title);
  // Dismisses as the user would (Escape, clicking outside): sets the presenting binding to false.
  void dismiss();
  // Hides its window and lets it go (after the event under way).
  void releaseWindow();
  bool isPresented() const { return presented_; }

  // Internal.
  Kind kind_{Kind::sheet};
  uint64_t anchorSerial_{0};
  ViewHost* owner_{nullptr};
  // Shared with the hosting view of its window, which may outlive it for the rest of an event.
  std::shared_ptr<ViewHost> content_;
  std::string title_;
  std::string message_;
  std::vector<Action> actions_;
  std::function<void()> onDismiss_;
  bool presented_{true};
  Edge arrowEdge_{Edge::top};
  std::unique_ptr<Window> window_;
};

}  // namespace quillmere::platform::ui
