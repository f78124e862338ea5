// ViewHarness: mounts a view for a test and drives it as a user would: finds views by accessibility
// identifier or label (or by their text), reads their frames, text and enabled and hidden state, sends
// clicks, hovers, drags, scrolls and keys, advances the virtual clock, opens and answers presented
// sheets, alerts, dialogs, popovers and menus, and writes PNG files.
//
//   VirtualMainLoop loop;
//   ViewHarness h(loop, VStack({Text("A"), Button("Go", [&] { went = true; })}), HarnessOptions(Size{200, 100}));
//   h.click(h.find("Go"));
//   EXPECT_EQ(h.find("A").frame(), Rect(...));
//
// By default the harness measures text with the deterministic metrics table, at scale 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ViewHost.h"
#include "tests/support/MetricsTableTextEngine.h"

namespace quillmere::platform::ui {

// A node of a harness's host, found by a query; it resolves the node again at every call.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(ViewHost* host, uint64_t serial, std::string query)
      : host_(host), alive_(host ? host->aliveToken() : std::weak_ptr<bool>()), serial_(serial), query_(std::move(query)) {}
  bool exists() const { return node() != nullptr; }
  explicit operator bool() const { return exists(); }
  Node* node() const;
  // In host (window content) coordinates; an empty rect when the node is gone.
  Rect frame() const;
  Rect presentedFrame() const;
  // The text of the first Text inside (its own text when it is one).
  std::string text() const;
  // Every Text inside, in order, joined by a space.
  std::string allText() const;
  bool isEnabled() const;
  bool isHidden() const;
  // The opacity the node is drawn with now (its own and its ancestors' opacity modifiers and transitions).
  double presentedOpacity() const;
  const std::string& query() const { return query_; }

 private:
  ViewHost* host_{nullptr};
  std::weak_ptr<bool> alive_;
  uint64_t serial_{0};
  std::string query_;
};

struct HarnessOptions {
  std::optional<Size> size;           // the proposal; none: the view's ideal size
  double scale{2};
  bool metricsTable{true};            // deterministic text metrics; false: pango
  EnvironmentValues environment{};
  HarnessOptions() = default;
  HarnessOptions(std::optional<Size> s, double sc = 2, bool table = true) : size(s), scale(sc), metricsTable(table) {}  // NOLINT
};

class ViewHarness {
 public:
  ViewHarness(VirtualMainLoop& loop, View root, HarnessOptions options = {});
  // A harness over a host that exists (a presented sheet's content).
  explicit ViewHarness(ViewHost& host, VirtualMainLoop* loop = nullptr);
  ~ViewHarness();
  ViewHarness(const ViewHarness&) = delete;
  ViewHarness& operator=(const ViewHarness&) = delete;

  ViewHost& host() { return *host_; }
  void setRoot(View root) { host_->setRootView(std::move(root)); settle(); }
  void setSize(Size size) { host_->setProposal(size); settle(); }
  template <class T>
  void setEnvironment(const EnvironmentKey<T>& key, T value) {
    host_->setEnvironment(key, std::move(value));
    settle();
  }

  // ---- Finding: by accessibility identifier, then accessibility label, then shown text.
  NodeRef find(const std::string& query);
  NodeRef findText(const std::string& text);
  std::vector<NodeRef> findAll(const std::string& query);
  bool has(const std::string& query) { return find(query).exists(); }
  AXElement accessibility();

  // ---- Input
  void click(const NodeRef& node, uint64_t modifierFlags = 0);
  void click(Point at, uint64_t modifierFlags = 0, int clickCount = 1);
  void doubleClick(const NodeRef& node);
  void rightClick(const NodeRef& node);
  void press(Point at);
  void release(Point at);
  void hover(const NodeRef& node);
  void moveMouse(Point to);
  void exitMouse();
  // A left-button drag in `steps` moves.
  void drag(Point from, Point to, int steps = 4);
  void scroll(Point at, double dx, double dy);
  void key(const std::string& name, uint64_t modifierFlags = 0);
  void keyUp(const std::string& name, uint64_t modifierFlags = 0);
  void keyEvent(const KeyEvent& event);
  void type(const std::string& text);

  // ---- Time
  void settle();
  void advance(double seconds);
  // Runs every running animation and transition to its end.
  void finishAnimations();

  // ---- Presentations
  Presentation* presented(Presentation::Kind kind);
  Presentation* sheet() { return presented(Presentation::Kind::sheet); }
  Presentation* alert() { return presented(Presentation::Kind::alert); }
  Presentation* dialog() { return presented(Presentation::Kind::confirmationDialog); }
  Presentation* popover() { return presented(Presentation::Kind::popover); }
  MenuPresentation* menu();
  // Chooses in the topmost alert, dialog or menu; false when there is nothing to choose.
  bool choose(const std::string& title);
  // A harness over the topmost sheet's or popover's content.
  std::unique_ptr<ViewHarness> presentedContent();

  // ---- Output
  Bitmap render();
  bool writePNG(const std::string& path);
  // A dump of the node tree with frames (test messages).
  std::string dumpTree();

  Size size() { return host_->size(); }

 private:
  void dispatchMouse(MouseEvent e);
  // False once the host is gone (a harness over a sheet that was dismissed): every call does nothing.
  bool alive() const { return !hostAlive_.expired(); }
  std::weak_ptr<bool> hostAlive_;
  VirtualMainLoop* loop_{nullptr};
  std::unique_ptr<ViewHost> owned_;
  ViewHost* host_{nullptr};
  double scale_{2};
  Point pointer_{};
};

}  // namespace quillmere::platform::ui
