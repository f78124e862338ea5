// Every surface of the assembled program, as quillmere-sim's scripts build it, answers a pointer as it
// answers assistive technology. For each surface of the table (how to open it from a fresh program), every
// element of its windows that offers a press and can be seen, with the pointer resting anywhere on the
// surface first (so that controls shown only under the pointer are met too), page after page of its
// scroll area to the end, is clicked with real events through the window server at a point of its visible
// frame that no other pressable element covers; in another fresh program the same element is pressed
// through accessibility with the pointer at the same point, and the two programs must then show the same
// thing: the same windows with the same elements, presentations, toasts, other applications' windows,
// opened addresses, pasteboard and beeps. A click must change something (what the program shows, its
// stored library, the key window or the focus), unless the element is listed below as one that by design
// does nothing. Each window a click opens is on the window server's list and drawn. A press that opens a
// menu opens the menu's own window; then every item of that menu is chosen three ways, each in a fresh
// program: a click on its drawn row, the keyboard (Down to it or its first letter typed, then Return or
// Space) and accessibility, with the same outcome, and Escape closes the menu leaving things as they were;
// a right click on any element that opens a menu is checked the same way. A click that raises an alert
// is followed by a click on each of its buttons, Return and Escape, each against a press of the button it
// answers as. The title-bar buttons of every titled window are clicked where they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "kit/ui/ModalAlert.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/DesktopRenderer.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/PresentationWindow.h"
#include "platform/ui/TitleBarButtons.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {
namespace {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;

// ---- One fresh program --------------------------------------------------------------------------------

// A home for one program: on memory-backed storage where the machine has it, since a surface takes a few
// hundred fresh programs and each one's library and preferences are synced to disk as they are written.
platform::TemporaryDirectory freshHome() {
  const char* set = std::getenv("TMPDIR");
  const std::string was = set ? set : "";
  std::error_code ec;
  const bool memory = std::filesystem::is_directory("/dev/shm", ec);
  if (memory) ::setenv("TMPDIR", "/dev/shm", 1);
  platform::TemporaryDirectory home("quillmere-conformance");
  if (memory && set) ::setenv("TMPDIR", was.c_str(), 1);
  if (memory && !set) ::unsetenv("TMPDIR");
  return home;
}

// The front alert of the program that is a panel of its own, if one is up.
ui::AlertWindow* frontAlertPanel() {
  ui::AlertWindow* front = nullptr;
  for (ui::Window* w : ui::Window::allWindows())
    if (auto* alert = dynamic_cast<ui::AlertWindow*>(w); alert && alert->isVisible()) front = alert;
  return front;
}

class Program {
 public:
  Program() = default;
  // An alert still up is answered, so that its panel goes with the program.
  ~Program() {
    for (int i = 0; i < 8; ++i) {
      ui::AlertWindow* alert = frontAlertPanel();
      if (!alert) break;
      alert->cancelOperation();
      host.loop().runUntilIdle();
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Runs each line; the first that fails ends the run with a message naming it.
  ::testing::AssertionResult runAll(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
      if (!host.runLine(line, ++number_)) return ::testing::AssertionFailure() << "line \"" << line << "\": " << err.str();
    return ::testing::AssertionSuccess();
  }
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }

  platform::TemporaryDirectory home{freshHome()};
  std::ostringstream out, err;
  ScriptHost host{out, err, [this] {
                    ScriptOptions o;
                    o.home = home.path().string();
                    return o;
                  }()};

 private:
  int number_{0};
};

// The program's windows that take the mouse, front to back as the window server stacks them.
std::vector<ui::Window*> programWindows(ScriptHost& host) {
  std::vector<ui::Window*> out;
  for (const sim::OwnWindow* own : host.desktop().ownWindowsFrontToBack()) {
    if (!own->visible || own->alpha <= 0 || own->ignoresMouse) continue;
    if (ui::Window* w = ui::Window::withNumber(own->number); w && w->isVisible()) out.push_back(w);
  }
  return out;
}

void collectHostingViews(ui::PlatformView& view, std::vector<ui::HostingView*>& out) {
  if (view.isHidden()) return;
  if (auto* hosting = dynamic_cast<ui::HostingView*>(&view)) out.push_back(hosting);
  for (const auto& sub : view.subviews()) collectHostingViews(*sub, out);
}

std::string maskIdentifiers(const std::string& text);

std::string rectText(const Rect& r) {
  std::ostringstream s;
  s << formatNumber(r.minX()) << ',' << formatNumber(r.minY()) << ',' << formatNumber(r.width()) << ','
    << formatNumber(r.height());
  return s.str();
}

void dumpElement(std::ostream& s, const ui::AXElement& e, int depth) {
  s << std::string(depth * 2, ' ') << e.role << " \"" << e.label << '"';
  if (!e.value.empty()) s << " value=\"" << e.value << '"';
  if (!e.identifier.empty()) s << " id=" << e.identifier;
  if (!e.enabled) s << " disabled";
  for (const auto& a : e.actions) s << " [" << a << ']';
  s << " at " << rectText(e.frame) << '\n';
  for (const auto& c : e.children) dumpElement(s, c, depth + 1);
}

void dumpPresentations(std::ostream& s, ui::ViewHost& host, int depth) {
  for (const auto& p : host.presentations()) {
    if (!p->isPresented()) continue;
    s << std::string(depth * 2, ' ') << "presentation " << static_cast<int>(p->kind()) << " \"" << p->title() << "\" \""
      << p->message() << "\"\n";
    for (const auto& action : p->actions()) s << std::string(depth * 2 + 2, ' ') << "action \"" << action.title << "\"\n";
    if (ui::ViewHost* content = p->contentHost()) {
      for (const auto& c : ui::accessibilityTree(*content).children) dumpElement(s, c, depth + 1);
      dumpPresentations(s, *content, depth + 1);
    }
  }
}

// What the program shows and has done, for comparing two programs after the same press: its windows
// with their elements and presentations (an open menu by its items), the toasts, the other applications'
// windows, the addresses it opened, the pasteboard and the beeps. Key state is left out: a click makes
// its window key where an accessibility press does not.
std::string signature(Program& p) {
  p.host.loop().runUntilIdle();
  std::ostringstream s;
  if (p.host.quitRequested()) s << "quit requested\n";
  for (ui::Window* w : programWindows(p.host)) {
    s << "window \"" << w->title() << "\" level " << w->level() << " at " << rectText(w->frame()) << '\n';
    if (auto* menu = dynamic_cast<ui::MenuWindow*>(w)) {
      for (const auto& item : menu->items())
        s << "  item \"" << item.title << '"' << (item.enabled ? "" : " disabled")
          << (item.checked && *item.checked ? " checked" : "") << '\n';
      continue;
    }
    for (const auto& c : ui::accessibilityTree(*w).children) dumpElement(s, c, 1);
    std::vector<ui::HostingView*> hosts;
    if (ui::PlatformView* content = w->contentView()) collectHostingViews(*content, hosts);
    for (ui::HostingView* h : hosts) dumpPresentations(s, h->host(), 1);
  }
  for (const char* command : {"windows", "toasts", "urls", "pasteboard", "beeps"}) {
    p.take();
    if (!p.host.runLine(command, 0)) s << command << ": refused\n";
    s << command << ":\n" << p.take();
  }
  // Each program makes its own workspace identifiers, and lives in its own home.
  std::string text = maskIdentifiers(s.str());
  const std::string home = p.home.path().string();
  for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at)) text.replace(at, home.size(), "HOME");
  return text;
}

// The first line where two signatures part, with a little of each around it.
std::string firstDifference(const std::string& a, const std::string& b, const std::string& aName = "click",
                            const std::string& bName = "press") {
  std::istringstream as(a), bs(b);
  std::string la, lb;
  int line = 0;
  while (true) {
    const bool ha = static_cast<bool>(std::getline(as, la)), hb = static_cast<bool>(std::getline(bs, lb));
    ++line;
    if (!ha && !hb) return "(none)";
    if (!ha || !hb || la != lb)
      return "line " + std::to_string(line) + ":\n    " + aName + ": " + (ha ? la : "(end)") + "\n    " + bName + ": " +
             (hb ? lb : "(end)");
  }
}

// What has the keyboard's focus in a window, told as the same in two programs: the accessibility element
// of the focused node (or of the nearest node around it that has one).
std::string describeFocus(ui::Window& window, const ui::Node& focused) {
  const ui::AXElement tree = ui::accessibilityTree(window);
  for (const ui::Node* n = &focused; n; n = n->parent())
    for (const ui::AXElement* e : tree.all())
      if (e->nodeSerial == n->serial())
        return e->role + " \"" + e->label + "\"" + (e->identifier.empty() ? "" : " id=" + e->identifier) +
               (n == &focused ? "" : " (within)");
  return "a view without an element";
}

// What a click may change beside what the signature shows: which window is key and what has the focus in
// each window, and the library as the program stores it (shortcuts, the palette, cycles, layouts, gesture
// bindings, and the rest an export holds). Told alike in two programs, as the signature is.
std::string keyFocusAndStore(Program& p) {
  p.host.loop().runUntilIdle();
  std::ostringstream s;
  const ui::Window* key = ui::Window::keyWindow();
  s << "key window \"" << (key ? key->title() : std::string("(none)")) << "\"\n";
  for (ui::Window* w : programWindows(p.host)) {
    // A click anywhere makes the window's hosting view its first responder: what counts is the focused
    // view, a platform one or a declarative one inside a hosting view.
    s << "window \"" << w->title() << '"';
    if (ui::PlatformView* responder = w->firstResponder(); responder && !dynamic_cast<ui::HostingView*>(responder))
      s << " responder " << responder->accessibilityRole() << " \"" << responder->accessibilityLabel() << "\" id="
        << responder->accessibilityIdentifier();
    std::vector<ui::HostingView*> hosts;
    if (ui::PlatformView* content = w->contentView()) collectHostingViews(*content, hosts);
    for (ui::HostingView* h : hosts)
      if (const ui::Node* focused = h->host().focusedNode()) s << " focus " << describeFocus(*w, *focused);
    s << '\n';
  }
  for (const char* command : {"shortcuts", "palette config", "cycles", "layouts", "gestures"}) {
    p.take();
    if (!p.host.runLine(command, 0)) s << command << ": refused\n";
    s << command << ":\n" << p.take();
  }
  // The rest of what the library stores (workspaces and their triggers, settings), as an export holds it.
  const std::filesystem::path file = p.home.path() / "conformance-export.json";
  p.take();
  if (p.host.runLine("library export \"" + file.string() + "\"", 0)) {
    std::ifstream in(file, std::ios::binary);
    s << "library:\n" << in.rdbuf() << '\n';
  } else {
    s << "library export: refused\n";
  }
  p.err.str("");
  std::string text = maskIdentifiers(s.str());
  const std::string home = p.home.path().string();
  for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at)) text.replace(at, home.size(), "HOME");
  return text;
}

// The program's windows shown now, by number.
std::set<uint32_t> shownWindowNumbers() {
  std::set<uint32_t> out;
  for (ui::Window* w : ui::Window::allWindows())
    if (w->isVisible()) out.insert(w->windowNumber());
  return out;
}

ui::Window* windowNumbered(uint32_t number) {
  for (ui::Window* w : ui::Window::allWindows())
    if (w->windowNumber() == number) return w;
  return nullptr;
}

// A window is drawn where the window server shows it: it is on the server's list, and where nothing in
// front of it covers it, a picture of its frame differs from one of the same place with the window taken
// out over a good part of it (a window that draws nothing shows what lies behind it).
::testing::AssertionResult isDrawn(Program& p, ui::Window& window) {
  sim::Desktop& desktop = p.host.desktop();
  const platform::OwnWindow* own = desktop.ownWindow(window.windowNumber());
  if (!own || !own->visible || own->alpha <= 0)
    return ::testing::AssertionFailure() << "window \"" << window.title() << "\" is not on the window server's list";
  const platform::OwnWindow shown = *own;
  sim::DesktopRenderOptions options;
  options.area = shown.frame;
  const platform::ui::Bitmap with = sim::renderDesktop(desktop, options);
  platform::OwnWindow hidden = shown;
  hidden.alpha = 0;
  desktop.updateOwnWindow(hidden);
  const platform::ui::Bitmap without = sim::renderDesktop(desktop, options);
  desktop.updateOwnWindow(shown);
  if (with.isEmpty() || without.isEmpty() || with.pixelWidth() != without.pixelWidth() || with.pixelHeight() != without.pixelHeight())
    return ::testing::AssertionFailure() << "window \"" << window.title() << "\" at " << rectText(shown.frame) << " is on no display";
  // Every third pixel each way, of those where the window server shows this window: how many differ from
  // the picture without it, and how many from the colour most of them have (a window that fills its frame
  // with its background and draws nothing on it is one colour).
  long differing = 0, exposed = 0;
  std::map<uint32_t, long> colours;
  const double scale = with.scale() > 0 ? with.scale() : 1;
  for (int y = 1; y < with.pixelHeight(); y += 3) {
    for (int x = 1; x < with.pixelWidth(); x += 3) {
      const Point global{shown.frame.minX() + (x + 0.5) / scale, shown.frame.minY() + (y + 0.5) / scale};
      const auto front = desktop.windowAt(global);
      if (!front || front->number != shown.number) continue;
      ++exposed;
      const auto a = with.pixel(x, y), b = without.pixel(x, y);
      if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.03) ++differing;
      auto level = [](double c) { return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 31)); };
      ++colours[level(a.red) << 10 | level(a.green) << 5 | level(a.blue)];
    }
  }
  long most = 0;
  for (const auto& entry : colours) most = std::max(most, entry.second);
  // A two-hundredth of what shows of it in other colours: the text or the controls it draws.
  if (exposed > 0 && (exposed - most) * 200 < exposed)
    return ::testing::AssertionFailure() << "window \"" << window.title() << "\" at " << rectText(shown.frame)
                                         << " is one colour across what shows of it";
  // A twentieth of what shows of it: a sheet's or a menu's body, not only its shadow or a line of text.
  if (exposed == 0 || differing * 20 >= exposed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "window \"" << window.title() << "\" at " << rectText(shown.frame)
                                       << " shows what lies behind it over " << 100 - differing * 100 / exposed
                                       << "% of what shows of it";
}

// An alert: a panel of its own, or a view's alert or confirmation dialog in a window of its own.
bool isAlert(ui::Window& w) {
  if (dynamic_cast<ui::AlertWindow*>(&w)) return true;
  if (auto* presented = dynamic_cast<ui::PresentationWindow*>(&w))
    if (auto presentation = presented->presentation())
      return presentation->kind() == ui::Presentation::Kind::alert ||
             presentation->kind() == ui::Presentation::Kind::confirmationDialog;
  return false;
}

std::vector<ui::AlertButton> alertButtons(ui::Window& w) {
  if (auto* alert = dynamic_cast<ui::AlertWindow*>(&w)) return alert->buttons();
  if (auto* presented = dynamic_cast<ui::PresentationWindow*>(&w))
    if (auto presentation = presented->presentation()) return presentation->actions();
  return {};
}

// ---- Surfaces -----------------------------------------------------------------------------------------

struct SurfaceCase {
  const char* name;
  std::vector<std::string> open;  // after the common desktop below
  // A sheet's or alert's buttons (identifier or label) that Return and Escape answer as; empty: none.
  std::string returnPresses{}, escapePresses{};
  // Only the front window's elements: a popover closes at a click outside it.
  bool frontWindowOnly{false};
  // A click there is the release of a held drag, which does by design what no press does (the palette's
  // drop puts the window back where the drag found it first): each element is checked by where the
  // window server and the window's views send a click at its point.
  bool hitTestOnly{false};
  // A surface with many elements is checked in this many parts, each its own test, so that no one test
  // runs for minutes under the sanitizers; part `shard` takes every `shards`-th element and its menus.
  int shards{1};
  int shard{0};
  // Its lines open a popover.
  bool popover{false};
};

void PrintTo(const SurfaceCase& c, std::ostream* os) {
  *os << c.name;
  if (c.shards > 1) *os << " part " << c.shard + 1 << " of " << c.shards;
}

// Every surface starts from the same desktop: one display, two applications with windows and a saved
// workspace of them.
const std::vector<std::string>& commonDesktop() {
  static const std::vector<std::string> lines{
      "display add 1440x900 main uuid 00000000-0000-4000-8000-0000000000A1",
      "app launch com.example.editor name \"Editor\"",
      "window open com.example.editor \"Notes\" 40,60,700,500",
      "app launch com.example.terminal name \"Terminal\"",
      "window open com.example.terminal \"Shell\" 600,300,640,400",
      "workspace save \"Work\"",
  };
  return lines;
}

std::vector<std::string> linesOf(const SurfaceCase& c) {
  std::vector<std::string> lines = commonDesktop();
  lines.insert(lines.end(), c.open.begin(), c.open.end());
  lines.push_back("wait 1");
  return lines;
}

// An element to press: where it is in which window's tree, what it is, and where to click it.
struct Target {
  std::vector<std::string> lines;  // what opens the surface, scrolled to show the element (and the pointer's rest)
  std::size_t window{0};          // in programWindows' order
  std::vector<std::size_t> path;  // child indexes from the window's tree
  std::string role, label, identifier;
  Point point;      // global
  std::string key;  // which element of the surface it is: its window, role, label, identifier and occurrence
  std::string describe() const {
    return role + " \"" + label + "\"" + (identifier.empty() ? "" : " id=" + identifier);
  }
};

const ui::AXElement* at(const ui::AXElement& root, const std::vector<std::size_t>& path) {
  const ui::AXElement* e = &root;
  for (std::size_t i : path) {
    if (i >= e->children.size()) return nullptr;
    e = &e->children[i];
  }
  return e;
}

std::string pathText(const std::vector<std::size_t>& path) {
  std::string s;
  for (std::size_t i : path) s += '/' + std::to_string(i);
  return s;
}

// A point to rest the pointer on or to right-click: the centre of an element's visible frame, and which
// element it is.
struct Spot {
  Point point;  // global
  std::string key;
  std::string what;
  std::string owner;  // the innermost pressable or identified element around it, itself included
};

struct Collected {
  std::vector<Target> targets;
  std::vector<std::string> faults;  // pressable elements that cannot be clicked anywhere
  int scrolledAway{0};              // outside the viewport of their scroll area
  // The largest scroll area of the front window (global), which the surface is paged through.
  std::optional<Rect> scrollArea;
  std::vector<Spot> spots;  // every element that can be seen, where the window server gives it its window
};

// Every enabled element with a default action in the program's windows, with a point to click.
Collected collect(Program& p, bool frontWindowOnly) {
  Collected out;
  const auto windows = programWindows(p.host);
  for (std::size_t wi = 0; wi < windows.size(); ++wi) {
    ui::Window& window = *windows[wi];
    // A menu is chosen from by its rows; a window with a sheet refuses clicks until the sheet ends.
    if (dynamic_cast<ui::MenuWindow*>(&window) || window.attachedSheet()) continue;
    if (frontWindowOnly && wi > 0) break;
    const Point origin = UserInput::globalOrigin(window);
    const ui::AXElement tree = ui::accessibilityTree(window);
    struct Item {
      const ui::AXElement* element;
      std::vector<std::size_t> path;
      Rect visible;  // window coordinates, cut by the window and the scroll areas around it
      std::string key, owner;
    };
    std::vector<Item> items, everything;
    std::map<std::string, int> occurrences;
    const Rect bounds{0, 0, window.frame().width(), window.frame().height()};
    std::function<void(const ui::AXElement&, std::vector<std::size_t>&, Rect, const std::string&)> walk =
        [&](const ui::AXElement& e, std::vector<std::size_t>& path, Rect clip, const std::string& around) {
          const Rect visible = e.frame.intersection(clip);
          std::string key = std::to_string(wi) + '|' + e.role + '|' + e.label + '|' + maskIdentifiers(e.identifier);
          key += '#' + std::to_string(occurrences[key]++);
          const bool pressable = e.hasDefaultAction && e.enabled;
          const std::string owner = pressable || !e.identifier.empty() ? key : around;
          if (pressable) items.push_back({&e, path, visible, key, owner});
          if (!path.empty()) everything.push_back({&e, path, visible, key, owner});
          const Rect inner = e.role == "AXScrollArea" ? visible : clip;
          for (std::size_t i = 0; i < e.children.size(); ++i) {
            path.push_back(i);
            walk(e.children[i], path, inner, owner);
            path.pop_back();
          }
        };
    std::vector<std::size_t> path;
    walk(tree, path, bounds, std::string());
    if (wi == 0) {
      for (const ui::AXElement* e : tree.all()) {
        if (e->role != "AXScrollArea") continue;
        const Rect g = e->frame.intersection(bounds).offsetBy(origin.x, origin.y);
        if (!out.scrollArea || g.width() * g.height() > out.scrollArea->width() * out.scrollArea->height()) out.scrollArea = g;
      }
    }
    for (const Item& item : everything) {
      if (item.visible.width() < 1 || item.visible.height() < 1) continue;
      const Point global{item.visible.midX() + origin.x, item.visible.midY() + origin.y};
      const auto front = p.host.desktop().windowAt(global);
      if (!front || front->number != window.windowNumber()) continue;
      const ui::AXElement& e = *item.element;
      out.spots.push_back({global, item.key, e.role + " \"" + e.label + '"', item.owner});
    }
    auto isPrefix = [](const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) {
      return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
    };
    for (const Item& item : items) {
      const ui::AXElement& e = *item.element;
      Target t{{}, wi, item.path, e.role, e.label, e.identifier, {}, item.key};
      if (e.frame.width() <= 0 || e.frame.height() <= 0) {
        out.faults.push_back(t.describe() + " in \"" + window.title() + "\" offers a press but has no frame");
        continue;
      }
      if (item.visible.width() <= 0 || item.visible.height() <= 0) {
        ++out.scrolledAway;
        continue;
      }
      // Candidate points, the centre first, then a grid over the visible frame.
      std::vector<Point> candidates{{item.visible.midX(), item.visible.midY()}};
      constexpr int kSteps = 8;
      for (int yi = 0; yi <= kSteps; ++yi)
        for (int xi = 0; xi <= kSteps; ++xi)
          candidates.push_back({item.visible.minX() + 0.5 + (item.visible.width() - 1) * xi / kSteps,
                                item.visible.minY() + 0.5 + (item.visible.height() - 1) * yi / kSteps});
      std::optional<Point> chosen;
      bool coveredByWindow = true;
      for (const Point local : candidates) {
        // Another pressable element there (not one around this one) would take the click.
        bool covered = false;
        for (const Item& other : items) {
          if (other.element == item.element || isPrefix(other.path, item.path)) continue;
          if (other.visible.contains(local)) {
            covered = true;
            break;
          }
        }
        if (covered) continue;
        const Point global{local.x + origin.x, local.y + origin.y};
        const auto front = p.host.desktop().windowAt(global);
        if (!front || front->number != window.windowNumber()) continue;
        coveredByWindow = false;
        chosen = global;
        break;
      }
      if (!chosen) {
        if (!coveredByWindow)
          out.faults.push_back(t.describe() + " in \"" + window.title() + "\": every point is covered by another pressable element");
        continue;
      }
      t.point = *chosen;
      out.targets.push_back(std::move(t));
    }
  }
  return out;
}

std::string maskIdentifiers(const std::string& text) {
  static const std::regex uuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  return std::regex_replace(text, uuid, "UUID");
}

// The program opened on the surface, the pointer at the target's point: the target's element, the one of
// its role, label and identifier (each program makes its own workspace identifiers) whose frame holds the
// point; the pointer over it may have changed what is around it.
const ui::AXElement* findTarget(Program& p, const Target& t, ui::AXElement& treeOut) {
  const auto windows = programWindows(p.host);
  if (t.window >= windows.size()) return nullptr;
  treeOut = ui::accessibilityTree(*windows[t.window]);
  const Point origin = UserInput::globalOrigin(*windows[t.window]);
  const Point local{t.point.x - origin.x, t.point.y - origin.y};
  const std::string identifier = maskIdentifiers(t.identifier);
  // By identifier where it has one (a shortcut chip under the pointer reads as a button), else by role
  // and label.
  auto same = [&](const ui::AXElement& e) {
    if (!e.hasDefaultAction) return false;
    if (!identifier.empty()) return maskIdentifiers(e.identifier) == identifier;
    return e.role == t.role && e.label == t.label;
  };
  if (const ui::AXElement* e = at(treeOut, t.path); e && same(*e)) return e;
  for (const ui::AXElement* e : treeOut.all())
    if (same(*e) && e->frame.contains(local)) return e;
  return nullptr;
}

// Where a click at the target's point lands: the window server gives it to the target's window, and the
// deepest view there lies inside the target's element.
::testing::AssertionResult clickReaches(Program& p, const Target& t) {
  const auto front = p.host.desktop().windowAt(t.point);
  const auto windows = programWindows(p.host);
  if (t.window >= windows.size()) return ::testing::AssertionFailure() << "its window is gone";
  ui::Window& window = *windows[t.window];
  if (!front || front->number != window.windowNumber()) return ::testing::AssertionFailure() << "another window is in front there";
  ui::AXElement tree;
  const ui::AXElement* e = findTarget(p, t, tree);
  if (!e) return ::testing::AssertionFailure() << "the element is not there";
  const Point origin = UserInput::globalOrigin(window);
  const Point local{t.point.x - origin.x, t.point.y - origin.y};
  std::vector<ui::HostingView*> hosts;
  if (ui::PlatformView* content = window.contentView()) collectHostingViews(*content, hosts);
  for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
    const Rect at = (*it)->rectInWindow();
    if (!at.contains(local) || !(*it)->host().root()) continue;
    const ui::Node* hit = (*it)->host().root()->hitTest({local.x - at.minX(), local.y - at.minY()});
    for (const ui::Node* n = hit; n; n = n->parent())
      if (n->serial() == e->nodeSerial) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the view hit there lies outside the element";
  }
  return ::testing::AssertionFailure() << "no view takes the point";
}

class SurfaceConformance : public ::testing::TestWithParam<SurfaceCase> {};

std::string pointText(Point p) { return formatNumber(p.x) + "," + formatNumber(p.y); }

// Elements whose click by design changes nothing that can be seen or is stored (or whose effect is the
// simulated system's, which shows nothing): the surface ("*" for every one), text in the element's
// description (a menu item's is `item "TITLE"`), and why.
struct NoEffect {
  const char* surface;
  const char* element;
  const char* reason;
};
const NoEffect kNoEffect[] = {
    // The sidebar's row of the pane shown: a click shows that pane.
    {"GeneralPane", "AXGroup \"General\"", "the sidebar's row of the pane already shown"},
    {"HelpPopover", "AXGroup \"General\"", "the sidebar's row of the pane already shown"},
    {"GesturesPane", "AXGroup \"Gestures\"", "the sidebar's row of the pane already shown"},
    {"PalettePane", "AXGroup \"Palette\"", "the sidebar's row of the pane already shown"},
    {"ActionsPane", "AXGroup \"Actions\"", "the sidebar's row of the pane already shown"},
    {"WorkspacesPane", "AXGroup \"Workspaces\"", "the sidebar's row of the pane already shown"},
    {"DockPane", "AXGroup \"Dock\"", "the sidebar's row of the pane already shown"},
    {"SwitcherPane", "AXGroup \"Window Switcher\"", "the sidebar's row of the pane already shown"},
    {"LabsPane", "AXGroup \"Labs\"", "the sidebar's row of the pane already shown"},
    {"ConfigurationPane", "AXGroup \"Configuration\"", "the sidebar's row of the pane already shown"},
    {"AboutPane", "AXGroup \"About\"", "the sidebar's row of the pane already shown"},
    {"CycleEditorSheet", "AXButton \"Left Half\"",
     "the editor opens on its first step selected, and a click on a step selects it"},
    {"ConfigurationPane", "id=configuration.export",
     "the save panel it asks for is the simulated system's, which draws no window and waits for `panel answer`"},
    {"StatusMenu", "item \"Check for Updates\"",
     "the check asks the update feed, which the simulated network answers with no newer version, and shows nothing"},
};

const char* noEffectReason(const std::string& surface, const std::string& element) {
  for (const NoEffect& n : kNoEffect) {
    if (!*n.element) continue;
    if (std::string(n.surface) != "*" && surface.rfind(n.surface, 0) != 0) continue;
    if (element.find(n.element) != std::string::npos) return n.reason;
  }
  return nullptr;
}

// The open menu's choosable rows: their item titles and global centres.
struct MenuRow {
  std::size_t row;
  std::string title;
  Point centre;
  bool current;  // checked: the choice already made
};
std::vector<MenuRow> menuRows() {
  std::vector<MenuRow> out;
  ui::MenuWindow* menu = ui::MenuWindow::tracking();
  if (!menu || !menu->isOpen()) return out;
  const Rect g = menu->globalFrame();
  for (std::size_t r = 0; r < menu->rows().size(); ++r) {
    const auto& row = menu->rows()[r];
    const Point centre{g.minX() + row.frame.midX(), g.minY() + row.frame.midY()};
    const Point local{row.frame.midX(), row.frame.midY()};
    if (menu->choosableRowAt(local) != r) continue;
    const auto& item = menu->shownItem(r);
    out.push_back({r, item.title, centre, item.checked && *item.checked});
  }
  return out;
}

// What raises an alert: the surface's lines, then the pointer resting on the element and a click there,
// and a click on the row of the menu that opened, if it is an item that raises it; or nothing more, for
// an alert up once the lines ran.
struct AlertOpener {
  std::vector<std::string> lines;
  std::optional<Point> point;
  platform::MouseButton button{platform::MouseButton::left};
  std::optional<Point> row;
  std::string what;
};

::testing::AssertionResult openAlert(Program& p, const AlertOpener& o) {
  if (auto ran = p.runAll(o.lines); !ran) return ran;
  if (o.point) {
    p.host.input().movePointer(*o.point);
    if (auto ran = p.runAll({"wait 1"}); !ran) return ran;
    p.host.input().click(*o.point, o.button);
  }
  if (o.row) p.host.input().click(*o.row);
  if (!o.point && !o.row) return ::testing::AssertionSuccess();
  return p.runAll({"wait 1"});
}

ui::Window* frontAlert(Program& p) {
  for (ui::Window* w : programWindows(p.host))
    if (isAlert(*w)) return w;
  return nullptr;
}

bool stillShown(uint32_t number) {
  const ui::Window* w = windowNumbered(number);
  return w && w->isVisible();
}

// The front alert answered by a click on each of its buttons against a press of that button, by Return as
// by its default button and by Escape as by its cancel button (or, without one, closed), each in a fresh
// program.
void checkAlert(const AlertOpener& opener) {
  const std::string& what = opener.what;
  struct Button {
    std::string title;
    Point centre;
  };
  std::vector<Button> buttons;
  std::optional<std::string> byReturn, byEscape;
  {
    Program p;
    ASSERT_TRUE(openAlert(p, opener));
    ui::Window* alert = frontAlert(p);
    ASSERT_NE(alert, nullptr) << what << ": no alert is up";
    const ui::AXElement tree = ui::accessibilityTree(*alert);
    const Point origin = UserInput::globalOrigin(*alert);
    for (const ui::AXElement* e : tree.all())
      if (e->role == "AXButton" && e->hasDefaultAction && e->enabled)
        buttons.push_back({e->label, {origin.x + e->frame.midX(), origin.y + e->frame.midY()}});
    const auto actions = alertButtons(*alert);
    // An alert window names its keys' buttons; a view's alert answers them by role.
    const auto* window = dynamic_cast<const ui::AlertWindow*>(alert);
    const ui::AlertKeys keys = window ? window->keys() : ui::AlertKeys::byRole(actions);
    if (keys.byReturn && *keys.byReturn < actions.size()) byReturn = actions[*keys.byReturn].title;
    if (keys.byEscape && *keys.byEscape < actions.size()) byEscape = actions[*keys.byEscape].title;
  }
  EXPECT_FALSE(buttons.empty()) << what << ": the alert shows no button to click";
  std::cout << "[ alert    ] " << what << ": " << buttons.size() << " button(s)\n";
  std::map<std::string, std::string> pressedBy;
  for (const Button& button : buttons) {
    std::string clicked, pressed;
    {
      Program p;
      ASSERT_TRUE(openAlert(p, opener));
      ui::Window* alert = frontAlert(p);
      ASSERT_NE(alert, nullptr) << what;
      const uint32_t number = alert->windowNumber();
      p.host.input().click(button.centre);
      ASSERT_TRUE(p.runAll({"wait 1"}));
      EXPECT_FALSE(stillShown(number)) << what << ": a click on \"" << button.title << "\" leaves the alert up";
      clicked = signature(p);
    }
    {
      Program p;
      ASSERT_TRUE(openAlert(p, opener));
      ui::Window* alert = frontAlert(p);
      ASSERT_NE(alert, nullptr) << what;
      const ui::AXElement tree = ui::accessibilityTree(*alert);
      const ui::AXElement* e = nullptr;
      for (const ui::AXElement* candidate : tree.all())
        if (candidate->role == "AXButton" && candidate->label == button.title && candidate->hasDefaultAction) e = candidate;
      ASSERT_NE(e, nullptr) << what << ": no button \"" << button.title << "\" in a second program";
      e->perform("AXPress");
      ASSERT_TRUE(p.runAll({"wait 1"}));
      pressed = signature(p);
    }
    EXPECT_EQ(clicked, pressed) << what << ": \"" << button.title << "\" clicked and pressed part at " << firstDifference(clicked, pressed);
    pressedBy[button.title] = pressed;
  }
  for (const auto& [key, answersAs] : {std::pair<std::string, std::optional<std::string>>{"return", byReturn},
                                       std::pair<std::string, std::optional<std::string>>{"escape", byEscape}}) {
    Program p;
    ASSERT_TRUE(openAlert(p, opener));
    ui::Window* alert = frontAlert(p);
    ASSERT_NE(alert, nullptr) << what;
    const uint32_t number = alert->windowNumber();
    ASSERT_TRUE(p.runAll({"key " + key, "wait 1"}));
    const std::string keyed = signature(p);
    if (answersAs && pressedBy.count(*answersAs)) {
      EXPECT_EQ(keyed, pressedBy[*answersAs]) << what << ": " << key << " and a press of \"" << *answersAs << "\" part at "
                                              << firstDifference(keyed, pressedBy[*answersAs], key, "press");
    } else if (key == "escape") {
      EXPECT_FALSE(stillShown(number)) << what << ": Escape leaves an alert without a cancel button up";
    }
  }
}

// What opens a menu: the surface's lines, then the pointer resting on the opener and a click there; or
// nothing more, for a menu open once the lines ran.
struct MenuOpener {
  std::vector<std::string> lines;
  std::optional<Point> point;
  platform::MouseButton button{platform::MouseButton::left};
  std::string what;
};

::testing::AssertionResult openMenu(Program& p, const MenuOpener& o) {
  if (auto ran = p.runAll(o.lines); !ran) return ran;
  if (!o.point) return ::testing::AssertionSuccess();
  p.host.input().movePointer(*o.point);
  if (auto ran = p.runAll({"wait 1"}); !ran) return ran;
  p.host.input().click(*o.point, o.button);
  return ::testing::AssertionSuccess();
}

// The letter typed to reach a row: its title's first, where no other row begins with it (a typed letter
// finds the one row that begins with it wherever the highlight starts).
std::optional<char> typedLetter(const std::vector<MenuRow>& rows, std::size_t index) {
  auto initial = [](const std::string& title) -> std::optional<char> {
    if (title.empty() || !std::isalnum(static_cast<unsigned char>(title[0]))) return std::nullopt;
    return static_cast<char>(std::tolower(static_cast<unsigned char>(title[0])));
  };
  const auto mine = initial(rows[index].title);
  if (!mine) return std::nullopt;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (i != index && initial(rows[i].title) == mine) return std::nullopt;
  return mine;
}

// Each item of the menu that `opener` opens, chosen by a click on its row, by the keyboard (its letter
// typed, else Down or Up to it; then Return or Space, row by row in turn) and by accessibility, each in a
// fresh program: the three end alike. Escape closes the menu and leaves what was shown before it opened.
void checkMenu(const MenuOpener& opener) {
  const std::string& what = opener.what;
  std::vector<MenuRow> rows;
  Point rest;  // where the pointer rests once the menu is open
  {
    Program p;
    ASSERT_TRUE(openMenu(p, opener));
    rows = menuRows();
    rest = p.host.desktop().pointer();
    if (ui::MenuWindow* menu = ui::MenuWindow::tracking()) {
      EXPECT_TRUE(isDrawn(p, *menu)) << what;
    }
  }
  // Escape first: what the menu leaves when nothing is chosen.
  std::string escaped;
  {
    Program p;
    std::string before;
    if (opener.point) {
      ASSERT_TRUE(p.runAll(opener.lines));
      p.host.input().movePointer(*opener.point);
      ASSERT_TRUE(p.runAll({"wait 1"}));
      before = signature(p);
      p.host.input().click(*opener.point, opener.button);
    } else {
      ASSERT_TRUE(openMenu(p, opener));
    }
    ASSERT_NE(ui::MenuWindow::tracking(), nullptr) << what << ": the menu did not open again";
    ASSERT_TRUE(p.runAll({"key escape", "wait 1"}));
    EXPECT_EQ(ui::MenuWindow::tracking(), nullptr) << what << ": Escape leaves the menu open";
    if (opener.point) {
      const std::string after = signature(p);
      EXPECT_EQ(before, after) << what << ": Escape leaves what the menu's opening changed, at " << firstDifference(before, after, "before", "escape");
    }
    // With the pointer back where it rested, as after a click on a row.
    p.host.input().movePointer(rest);
    ASSERT_TRUE(p.runAll({"wait 0.5"}));
    escaped = signature(p) + keyFocusAndStore(p);
  }
  EXPECT_FALSE(rows.empty()) << what << ": the menu shows no item that can be chosen";
  std::cout << "[ menu     ] " << what << ": " << rows.size() << " item(s)\n";
  std::vector<AlertOpener> alerts;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const MenuRow& row = rows[index];
    std::string clicked, clickedState, keyed, pressed;
    {
      Program p;
      ASSERT_TRUE(openMenu(p, opener));
      const std::set<uint32_t> shown = shownWindowNumbers();
      p.host.input().click(row.centre);
      ASSERT_TRUE(p.runAll({"wait 1"}));
      clicked = signature(p);
      p.host.input().movePointer(rest);
      ASSERT_TRUE(p.runAll({"wait 0.5"}));
      clickedState = signature(p) + keyFocusAndStore(p);
      // What the item opened is drawn; an alert it raises is answered in turn.
      for (uint32_t number : shownWindowNumbers()) {
        if (shown.count(number)) continue;
        ui::Window* opened = windowNumbered(number);
        if (!opened) continue;
        if (isAlert(*opened))
          alerts.push_back({opener.lines, opener.point, opener.button, row.centre, what + ", the alert of item \"" + row.title + '"'});
        EXPECT_TRUE(isDrawn(p, *opened)) << what << ": what choosing \"" << row.title << "\" opened";
      }
    }
    const std::string choose = index % 2 ? "key space" : "key return";
    {
      Program p;
      ASSERT_TRUE(openMenu(p, opener));
      bool reached = false;
      if (const auto letter = typedLetter(rows, index)) {
        p.host.input().type(std::string(1, *letter));
        ui::MenuWindow* menu = ui::MenuWindow::tracking();
        reached = menu && menu->highlightedRow() == row.row;
        EXPECT_TRUE(reached) << what << ": typing \"" << *letter << "\" does not reach \"" << row.title << '"';
      } else {
        // Down from no highlight or one above the row, Up from one below it.
        for (int i = 0; i < 40 && !reached; ++i) {
          ui::MenuWindow* menu = ui::MenuWindow::tracking();
          if (!menu) break;
          const auto lit = menu->highlightedRow();
          reached = lit == row.row;
          if (!reached) {
            ASSERT_TRUE(p.runAll({lit && *lit > row.row ? "key up" : "key down"}));
          }
        }
        EXPECT_TRUE(reached) << what << ": Down never reaches \"" << row.title << '"';
      }
      ASSERT_TRUE(p.runAll({choose, "wait 1"}));
      keyed = signature(p);
    }
    {
      Program p;
      ASSERT_TRUE(openMenu(p, opener));
      ui::MenuWindow* menu = ui::MenuWindow::tracking();
      ASSERT_NE(menu, nullptr) << what;
      EXPECT_TRUE(menu->choose(row.title)) << what << ": accessibility cannot choose \"" << row.title << '"';
      ASSERT_TRUE(p.runAll({"wait 1"}));
      pressed = signature(p);
    }
    // An item is chosen for what it does: one that does no more than Escape is dead, unless it is the
    // choice already made.
    if (!row.current && clickedState == escaped && !noEffectReason(what, "item \"" + row.title + '"'))
      ADD_FAILURE() << what << ": choosing \"" << row.title << "\" does nothing more than Escape";
    EXPECT_EQ(clicked, pressed) << what << ", item \"" << row.title << "\" clicked and pressed part at "
                                << firstDifference(clicked, pressed);
    EXPECT_EQ(keyed, pressed) << what << ", item \"" << row.title << "\" chosen by " << choose << " and pressed part at "
                              << firstDifference(keyed, pressed);
  }
  for (const AlertOpener& alert : alerts) checkAlert(alert);
}

// Every pressable element of the surface, paged through its largest scroll area to its end: each page
// scrolls a further few wheel steps, and takes the elements no earlier page took. On each page the pointer
// rests on every element not rested on before, and takes the controls that shows; then each element is
// right-clicked, and every menu that opens is kept with what opened it.
struct Discovered {
  Collected found;
  std::vector<MenuOpener> contextMenus;
  int pages{0};
};

Discovered discover(const std::vector<std::string>& lines, const SurfaceCase& surface) {
  Discovered d;
  Collected& all = d.found;
  std::set<std::string> seen, plain, hovered, rightClicked, menus;
  std::vector<std::string> page = lines;
  std::string scroll;
  std::vector<std::string> lastPoints;
  // Far more than any surface shows: a scroll area that never ends is a fault.
  constexpr int kMaxPages = 200;
  for (int k = 0;; ++k) {
    if (k == kMaxPages) {
      ADD_FAILURE() << surface.name << ": still scrolling after " << kMaxPages << " pages";
      break;
    }
    Program p;
    const auto ran = p.runAll(page);
    if (!ran) {
      ADD_FAILURE() << ran.message();
      return d;
    }
    const Collected c = collect(p, surface.frontWindowOnly);
    std::vector<std::string> points;
    for (const auto& t : c.targets) points.push_back(t.key + '@' + pointText(t.point));
    if (k > 0 && points == lastPoints) break;  // the scroll area is at its end
    lastPoints = points;
    ++d.pages;
    auto take = [&](Target t, const std::vector<std::string>& at, const std::string& key) {
      if (!seen.insert(key).second) return;
      t.lines = at;
      t.key = key;
      all.targets.push_back(std::move(t));
    };
    for (const auto& t : c.targets) {
      plain.insert(t.key);
      take(t, page, t.key);
    }
    for (const auto& f : c.faults)
      if (std::find(all.faults.begin(), all.faults.end(), f) == all.faults.end()) all.faults.push_back(f);
    // A held drag follows the pointer: there the pointer stays put.
    if (!surface.hitTestOnly) {
      for (const Spot& spot : c.spots) {
        if (!hovered.insert(spot.key).second) continue;
        p.host.input().movePointer(spot.point);
        if (!p.runAll({"wait 0.5"})) continue;
        const Collected under = collect(p, surface.frontWindowOnly);
        std::vector<std::string> at = page;
        at.push_back("pointer move " + pointText(spot.point));
        at.push_back("wait 0.5");
        for (const auto& t : under.targets)
          if (!plain.count(t.key)) take(t, at, t.key + pathText(t.path));
      }
      for (const Spot& spot : c.spots) {
        if (!rightClicked.insert(spot.key).second) continue;
        p.host.input().click(spot.point, platform::MouseButton::right);
        ui::MenuWindow* menu = ui::MenuWindow::tracking();
        if (!menu) continue;
        std::string items;
        for (const auto& item : menu->items()) items += '|' + item.title;
        if (menus.insert(spot.owner + items).second)
          d.contextMenus.push_back({page, spot.point, platform::MouseButton::right,
                                    std::string(surface.name) + ", the right-click menu of " + spot.what});
        if (!p.runAll({"key escape", "wait 0.5"})) break;
      }
    }
    if (k == 0) {
      all.scrolledAway = c.scrolledAway;
      if (!c.scrollArea || c.scrolledAway == 0) break;
      const int steps = std::max(1, static_cast<int>(c.scrollArea->height() * 0.8 / 40));
      scroll = "scroll down " + std::to_string(steps) + " at " + formatNumber(std::floor(c.scrollArea->midX())) + ',' +
               formatNumber(std::floor(c.scrollArea->midY()));
    }
    page.push_back(scroll);
    page.push_back("wait 1");
  }
  return d;
}

// The menu open once the surface is open, if any (the status item's).
bool opensOnAMenu(const std::vector<std::string>& lines) {
  Program p;
  EXPECT_TRUE(p.runAll(lines));
  return ui::MenuWindow::tracking() != nullptr;
}

TEST_P(SurfaceConformance, EveryPressableElementAnswersAClickAsItsPress) {
  const SurfaceCase& surface = GetParam();
  const std::vector<std::string> lines = linesOf(surface);
  if (opensOnAMenu(lines)) {
    if (surface.shard == 0) checkMenu({lines, std::nullopt, platform::MouseButton::left, surface.name});
    return;
  }
  const Discovered discovered = discover(lines, surface);
  const Collected& found = discovered.found;
  if (surface.shard == 0)
    for (const auto& fault : found.faults) ADD_FAILURE() << surface.name << ": " << fault;
  if (found.targets.empty() && surface.frontWindowOnly) {
    std::cout << "[ surface  ] " << surface.name << ": shows nothing to press\n";
    return;
  }
  ASSERT_FALSE(found.targets.empty()) << surface.name << ": nothing to press";
  const auto mine = [&surface](std::size_t index) {
    return static_cast<int>(index % static_cast<std::size_t>(surface.shards)) == surface.shard;
  };
  std::vector<MenuOpener> menuOpeners;
  std::vector<AlertOpener> alertOpeners;
  int withoutEffect = 0;
  for (std::size_t index = 0; index < found.targets.size(); ++index) {
    if (!mine(index)) continue;
    const Target& t = found.targets[index];
    if (surface.hitTestOnly) {
      Program p;
      ASSERT_TRUE(p.runAll(t.lines));
      EXPECT_TRUE(clickReaches(p, t)) << surface.name << ": " << t.describe() << " at " << pointText(t.point);
      continue;
    }
    std::string before, clicked, after, pressed;
    bool opensMenu = false, opensAlert = false;
    {
      Program p;
      ASSERT_TRUE(p.runAll(t.lines));
      p.host.input().movePointer(t.point);
      ASSERT_TRUE(p.runAll({"wait 1"}));
      const std::set<uint32_t> shown = shownWindowNumbers();
      before = signature(p) + keyFocusAndStore(p);
      p.host.input().click(t.point);
      opensMenu = ui::MenuWindow::tracking() != nullptr;
      ASSERT_TRUE(p.runAll({"wait 1"}));
      clicked = signature(p);
      after = clicked + keyFocusAndStore(p);
      for (uint32_t number : shownWindowNumbers()) {
        if (shown.count(number)) continue;
        ui::Window* opened = windowNumbered(number);
        if (!opened) continue;
        if (isAlert(*opened)) opensAlert = true;
        EXPECT_TRUE(isDrawn(p, *opened)) << surface.name << ": what a click on " << t.describe() << " opened";
      }
    }
    {
      Program p;
      ASSERT_TRUE(p.runAll(t.lines));
      p.host.input().movePointer(t.point);
      ASSERT_TRUE(p.runAll({"wait 1"}));
      ui::AXElement tree;
      const ui::AXElement* e = findTarget(p, t, tree);
      ASSERT_NE(e, nullptr) << surface.name << ": " << t.describe() << " is not where it was in a second program";
      e->perform("AXPress");
      ASSERT_TRUE(p.runAll({"wait 1"}));
      pressed = signature(p);
    }
    EXPECT_EQ(clicked, pressed) << surface.name << ": " << t.describe() << " clicked at " << pointText(t.point)
                                << " and pressed part at " << firstDifference(clicked, pressed);
    if (before == after) {
      if (noEffectReason(surface.name, t.describe()))
        ++withoutEffect;
      else
        ADD_FAILURE() << surface.name << ": a click on " << t.describe() << " at " << pointText(t.point)
                      << " changes nothing (nor does its press)";
    }
    if (opensMenu) menuOpeners.push_back({t.lines, t.point, platform::MouseButton::left, std::string(surface.name) + ", the menu of " + t.describe()});
    if (opensAlert)
      alertOpeners.push_back({t.lines, t.point, platform::MouseButton::left, std::nullopt,
                              std::string(surface.name) + ", the alert of " + t.describe()});
  }
  for (const MenuOpener& opener : menuOpeners) checkMenu(opener);
  std::size_t contextMenus = 0;
  for (std::size_t index = 0; index < discovered.contextMenus.size(); ++index) {
    if (!mine(index)) continue;
    checkMenu(discovered.contextMenus[index]);
    ++contextMenus;
  }
  for (const AlertOpener& opener : alertOpeners) checkAlert(opener);
  const auto underPointer = std::count_if(found.targets.begin(), found.targets.end(), [](const Target& t) {
    return !t.lines.empty() && t.lines.back() == "wait 0.5";
  });
  std::cout << "[ surface  ] " << surface.name << ": " << found.targets.size() << " elements (" << underPointer
            << " shown under the pointer) on " << discovered.pages << " page(s), " << menuOpeners.size() << " menu(s), " << contextMenus << " right-click menu(s), "
            << alertOpeners.size() << " alert(s), " << withoutEffect << " listed as without effect";
  if (surface.shards > 1) std::cout << " in part " << surface.shard + 1 << " of " << surface.shards;
  std::cout << '\n';
}

// What the surface's lines open is on the window server's list and drawn; a popover the case names is
// open; an alert up is answered by each of its buttons, Return and Escape.
TEST_P(SurfaceConformance, OpensWhatItSaysDrawn) {
  const SurfaceCase& surface = GetParam();
  if (surface.shard > 0) GTEST_SKIP() << "checked by the surface's first part";
  bool popover = false, alert = false;
  {
    Program p;
    ASSERT_TRUE(p.runAll(linesOf(surface)));
    for (ui::Window* w : programWindows(p.host)) {
      EXPECT_TRUE(isDrawn(p, *w)) << surface.name;
      if (auto* presented = dynamic_cast<ui::PresentationWindow*>(w))
        if (auto presentation = presented->presentation(); presentation && presentation->kind() == ui::Presentation::Kind::popover)
          popover = true;
    }
    if (ui::Window* front = frontAlert(p); front && programWindows(p.host).front() == front) alert = true;
  }
  EXPECT_EQ(popover, surface.popover) << surface.name << (surface.popover ? ": no popover opened" : ": a popover opened");
  if (alert)
    checkAlert({linesOf(surface), std::nullopt, platform::MouseButton::left, std::nullopt, std::string(surface.name) + ", its alert"});
}

// The title-bar buttons of each titled window, as its tree shows them where the window draws them, clicked
// there: one that is enabled, of a window without a sheet, does what its press does, and something; the
// others do nothing.
TEST_P(SurfaceConformance, TitleBarButtonsAnswerAClick) {
  const SurfaceCase& surface = GetParam();
  if (surface.shard > 0) GTEST_SKIP() << "checked by the surface's first part";
  const std::vector<std::string> lines = linesOf(surface);
  struct Button {
    std::size_t window;
    std::vector<std::size_t> path;
    std::string what;
    Point centre;
    Point bareTitleBar;  // where a click reaches the title bar itself, beside the buttons
    bool live;
  };
  std::vector<Button> buttons;
  int titled = 0;
  {
    Program p;
    ASSERT_TRUE(p.runAll(lines));
    const auto windows = programWindows(p.host);
    for (std::size_t wi = 0; wi < windows.size(); ++wi) {
      ui::Window& w = *windows[wi];
      if (dynamic_cast<ui::MenuWindow*>(&w) || !(w.styleMask() & ui::kTitled)) continue;
      ++titled;
      const ui::AXElement tree = ui::accessibilityTree(w);
      const Point origin = UserInput::globalOrigin(w);
      const Rect area = ui::kTitleBarButtonsArea.insetBy(-2, -2);
      std::function<void(const ui::AXElement&, std::vector<std::size_t>&)> walk = [&](const ui::AXElement& e,
                                                                                     std::vector<std::size_t>& path) {
        if (e.role == "AXButton" && area.contains({e.frame.midX(), e.frame.midY()}))
          buttons.push_back({wi, path, "\"" + e.label + "\" of \"" + w.title() + "\"",
                             {origin.x + e.frame.midX(), origin.y + e.frame.midY()},
                             {origin.x + area.maxX() + 40, origin.y + e.frame.midY()},
                             e.enabled && e.hasDefaultAction && !w.attachedSheet()});
        for (std::size_t i = 0; i < e.children.size(); ++i) {
          path.push_back(i);
          walk(e.children[i], path);
          path.pop_back();
        }
      };
      std::vector<std::size_t> path;
      walk(tree, path);
    }
  }
  for (const Button& button : buttons) {
    std::string before, clicked, after;
    {
      Program p;
      ASSERT_TRUE(p.runAll(lines));
      p.host.input().movePointer(button.centre);
      ASSERT_TRUE(p.runAll({"wait 1"}));
      before = signature(p) + keyFocusAndStore(p);
      p.host.input().click(button.centre);
      ASSERT_TRUE(p.runAll({"wait 1"}));
      clicked = signature(p);
      after = clicked + keyFocusAndStore(p);
    }
    if (!button.live) {
      // A dead button's press reaches the title bar under it, as a press beside the buttons does (which
      // closes an open popover, say), and nothing more.
      std::string bare;
      {
        Program p;
        ASSERT_TRUE(p.runAll(lines));
        p.host.input().movePointer(button.centre);
        ASSERT_TRUE(p.runAll({"wait 1"}));
        p.host.input().click(button.bareTitleBar);
        ASSERT_TRUE(p.runAll({"wait 1"}));
        bare = signature(p) + keyFocusAndStore(p);
      }
      EXPECT_EQ(bare, after) << surface.name << ": the title-bar button " << button.what
                             << ", disabled or of a window with a sheet, answers a click at " << pointText(button.centre)
                             << " otherwise than the title bar beside it";
      continue;
    }
    EXPECT_NE(before, after) << surface.name << ": a click on the title-bar button " << button.what << " at "
                             << pointText(button.centre) << " changes nothing";
    Program p;
    ASSERT_TRUE(p.runAll(lines));
    p.host.input().movePointer(button.centre);
    ASSERT_TRUE(p.runAll({"wait 1"}));
    const auto windows = programWindows(p.host);
    ASSERT_LT(button.window, windows.size()) << surface.name << ": " << button.what;
    const ui::AXElement tree = ui::accessibilityTree(*windows[button.window]);
    const ui::AXElement* e = at(tree, button.path);
    ASSERT_NE(e, nullptr) << surface.name << ": " << button.what << " is not where it was in a second program";
    e->perform("AXPress");
    ASSERT_TRUE(p.runAll({"wait 1"}));
    const std::string pressed = signature(p);
    EXPECT_EQ(clicked, pressed) << surface.name << ": the title-bar button " << button.what << " clicked and pressed part at "
                                << firstDifference(clicked, pressed);
  }
  std::cout << "[ title bar] " << surface.name << ": " << buttons.size() << " button(s) in the trees of " << titled
            << " titled window(s)\n";
}

// Presses the first element of that identifier, else of that label, that offers a press, front window
// first; false when there is none.
bool pressNamed(Program& p, const std::string& name) {
  for (bool byIdentifier : {true, false}) {
    for (ui::Window* w : programWindows(p.host)) {
      const ui::AXElement tree = ui::accessibilityTree(*w);
      for (const ui::AXElement* e : tree.all()) {
        if (!e->hasDefaultAction || (byIdentifier ? e->identifier : e->label) != name) continue;
        e->perform("AXPress");
        return true;
      }
    }
  }
  return false;
}

// Return and Escape on a sheet or an alert do what a press of its default and its cancel button does.
TEST_P(SurfaceConformance, ReturnAndEscapeAnswerAsTheirButtons) {
  const SurfaceCase& surface = GetParam();
  if (surface.shard > 0) GTEST_SKIP() << "checked by the surface's first part";
  if (surface.returnPresses.empty() && surface.escapePresses.empty()) GTEST_SKIP() << "no default or cancel button";
  const std::vector<std::string> lines = linesOf(surface);
  for (const auto& [key, button] : {std::pair<std::string, std::string>{"return", surface.returnPresses},
                                    std::pair<std::string, std::string>{"escape", surface.escapePresses}}) {
    if (button.empty()) continue;
    std::string keyed, pressed;
    {
      Program p;
      ASSERT_TRUE(p.runAll(lines));
      ASSERT_TRUE(p.runAll({"key " + key, "wait 1"}));
      keyed = signature(p);
    }
    {
      Program p;
      ASSERT_TRUE(p.runAll(lines));
      ASSERT_TRUE(pressNamed(p, button)) << surface.name << ": no button " << button;
      ASSERT_TRUE(p.runAll({"wait 1"}));
      pressed = signature(p);
    }
    EXPECT_EQ(keyed, pressed) << surface.name << ": " << key << " and a press of " << button << " part at "
                              << firstDifference(keyed, pressed);
  }
}

// ---- Drags released outside ---------------------------------------------------------------------------

// A drag that starts in a surface and is released outside its window goes on reaching the surface and ends
// there: it leaves what the same drag released inside leaves (both end past the surface's far edge, where
// what is dragged stops), the pointer's later moves move nothing, and the next click is answered.
struct OutsideDrag {
  const char* name;
  std::vector<std::string> open;  // after the common desktop
  std::string from, outside, inside;
  std::vector<std::string> after;  // a later click, then what prints the surface's state
};

void PrintTo(const OutsideDrag& c, std::ostream* os) { *os << c.name; }

class DragReleasedOutside : public ::testing::TestWithParam<OutsideDrag> {};

TEST_P(DragReleasedOutside, EndsAsWhenReleasedInside) {
  const OutsideDrag& c = GetParam();
  auto run = [&](const std::string& to, bool withAfter) {
    std::vector<std::string> lines = commonDesktop();
    lines.insert(lines.end(), c.open.begin(), c.open.end());
    lines.push_back("wait 1");
    if (!to.empty()) {
      lines.push_back("drag from " + c.from + " to " + to);
      lines.push_back("wait 0.5");
      // A drag still held by the surface would follow the pointer back.
      lines.push_back("pointer move " + c.from);
      lines.push_back("wait 0.5");
    }
    if (withAfter) lines.insert(lines.end(), c.after.begin(), c.after.end());
    lines.push_back("wait 1");
    Program p;
    const auto ran = p.runAll(lines);
    EXPECT_TRUE(ran) << c.name << ": " << ran.message();
    const std::string printed = maskIdentifiers(p.take());
    return printed + signature(p);
  };
  const std::string outside = run(c.outside, true), inside = run(c.inside, true);
  EXPECT_EQ(outside, inside) << c.name << ": released outside and inside part at " << firstDifference(outside, inside, "outside", "inside");
  EXPECT_NE(outside, run("", true)) << c.name << ": the drag released outside did nothing";
  EXPECT_NE(outside, run(c.outside, false)) << c.name << ": the click after the drag did nothing";
}

const OutsideDrag kOutsideDrags[] = {
    // The palette's preview in the position editor, beyond the sheet and the settings window to the
    // right and below; the next drag moves it on from the canvas's edge, and the click saves.
    {"PalettePositionPreview",
     {"settings open layouts", "ui click \"palette.position\"", "ui click \"palette.position.set\""},
     "720,416",
     "1300,700",
     "1010,550",
     {"drag from 961,416 to 861,416", "wait 0.5", "click left at 956,525", "palette config"}},
    // The cycle editor's first step, below the sheet and the settings window: it goes last; Done saves.
    {"CycleStepReorder", {"settings open actions", "cycle open new \"Mine\""}, "948,198", "1300,800", "948,490",
     {"click left at 1016,528", "cycles"}},
    // A rectangle drawn on the layout editor's grid, beyond the sheet and the settings window; the click
    // saves it.
    {"LayoutEditorGrid", {"settings open actions", "click left at 1197,120"}, "467.5,190", "1300,800", "1010,545",
     {"click left at 956,525", "layouts"}},
    // A block of the on-screen editor, onto a second display the workspace has no overlay on; a click on
    // empty space clears the selection.
    {"OnScreenEditorBlock",
     {"display add 1280x800 at 1440,0", "settings open workspaces", "editor open \"Work\""},
     "390,200",
     "1700,300",
     "1439,300",
     {"click left at 1350,150", "editor"}},
};

INSTANTIATE_TEST_SUITE_P(Drags, DragReleasedOutside, ::testing::ValuesIn(kOutsideDrags),
                         [](const ::testing::TestParamInfo<OutsideDrag>& info) { return std::string(info.param.name); });

const SurfaceCase kSurfaces[] = {
    {"GeneralPane", {"settings open general"}},
    {"GesturesPane", {"settings open windows"}, "", "", false, false, 2},
    {"PalettePane", {"settings open layouts"}, "", "", false, false, 2},
    {"ActionsPane", {"settings open actions"}, "", "", false, false, 6},
    {"WorkspacesPane", {"settings open workspaces"}},
    {"DockPane", {"settings open dock"}},
    {"SwitcherPane", {"settings open switcher"}},
    {"LabsPane", {"settings open tools"}},
    {"ConfigurationPane", {"settings open advanced"}},
    {"AboutPane", {"settings open about"}},
    {"WorkspaceWindow", {"workspace window \"Work\""}},
    {"OnScreenEditor", {"settings open workspaces", "editor open \"Work\""}},
    {"OnScreenEditorPicker", {"settings open workspaces", "editor open \"Work\"", "drag from 150,600 to 550,850"}},
    {"Switcher", {"library set behavior.switcherEnabled true", "wait 1", "hold cmd", "key tab"}},
    {"OnboardingGuide", {"grant accessibility off", "wait 0.3", "onboarding press allow"}},
    {"UndoToast", {"toast present undo \"Deleted “Left Half”\""}},
    {"ClickableToast",
     {"toast present failed \"Action couldn’t be completed\" \"Accessibility permission is off\" target accessibilitySettings"}},
    {"RestoreCapsule",
     {"app quit com.example.terminal",
      "app install com.example.terminal name \"Terminal\" delay 3 window \"Shell\" 600,300,640,400",
      "workspace apply \"Work\" background"}},
    {"Onboarding", {"grant accessibility off"}},
    {"StatusMenu", {"click status-item"}},
    // Sheets, alerts and popovers, each a window of its own.
    {"WindowDetailsSheet",
     {"workspace window \"Work\"", "wait 1", "ui click \"Details\""},
     "workspace.sheet.done",
     "workspace.sheet.cancel"},
    {"CycleEditorAlert",
     {"settings open actions", "cycle open new \"Mine\"", "ui click \"Add step\"", "selector choose layout.place.preset.leftHalf"},
     "OK",
     "OK"},
    {"PalettePositionSheet",
     {"settings open layouts", "ui click \"palette.position\"", "ui click \"palette.position.set\""},
     "palette.position.editor.save",
     "palette.position.editor.cancel"},
    {"ActionSelectorSheet",
     {"settings open layouts", "click right at 884,564", "ui click \"Remove from Palette\"", "ui click \"palette.add\""},
     "",
     "Cancel",
     false, false, 8},
    {"CycleEditorSheet", {"settings open actions", "cycle open new \"Mine\""}},
    {"ICloudRestoreSheet",
     {"icloud account _alice", "wait 2", "icloud backup now", "settings open advanced", "wait 1",
      "ui click \"configuration.icloud.restore\""},
     "",
     "configuration.icloud.sheet.cancel"},
    {"LicencesSheet", {"settings open about", "ui click \"Open Source Licenses\""}, "about.licenses.done", "about.licenses.done"},
    {"HelpPopover", {"settings open general", "ui click \"Help\""}, "", "", true, false, 1, 0, true},
    {"ICloudWarningPopover", {"icloud account none", "settings open advanced", "wait 1", "ui click \"configuration.icloud.warning\""}, "", "", true, false, 1, 0, true},
    // The display picker, offering the one workspace saved on a display that comes back (its Restore
    // button), and two (its Restore menu).
    {"DisplayPicker",
     {"display add 1920x1080 uuid 00000000-0000-4000-8000-0000000000B2", "window open com.example.editor \"Draft\" 1500,100,800,600",
      "workspace save \"Desk\"", "display remove 2", "wait 3", "display add 1920x1080 uuid 00000000-0000-4000-8000-0000000000B2",
      "wait 2"}},
    {"DisplayPickerMenu",
     {"display add 1920x1080 uuid 00000000-0000-4000-8000-0000000000B2", "window open com.example.editor \"Draft\" 1500,100,800,600",
      "workspace save \"Desk\"", "window move \"Shell\" 200,200", "wait 1", "workspace save \"Evening\"", "display remove 2",
      "wait 3", "display add 1920x1080 uuid 00000000-0000-4000-8000-0000000000B2", "wait 2"}},
    // Overlays the program shows over other applications.
    {"PaletteOverlay", {"window focus \"Notes\"", "drag title \"Notes\" to 300,300 held"}, "", "", true, true},
    {"DockPreviews", {"pointer move 694,868"}, "", "", true},
    // The custom layout editor as the Actions pane's "+" opens it, empty and with a rectangle drawn.
    {"LayoutEditorSheet", {"settings open actions", "click left at 1197,120"}, "layoutEditor.save", "layoutEditor.cancel"},
    {"LayoutEditorSheetDrawn",
     {"settings open actions", "click left at 1197,120", "drag from 467.5,190 to 647.5,470"},
     "layoutEditor.save",
     "layoutEditor.cancel"},
};

std::vector<SurfaceCase> surfaceParts() {
  std::vector<SurfaceCase> out;
  for (const SurfaceCase& c : kSurfaces) {
    for (int k = 0; k < c.shards; ++k) {
      SurfaceCase part = c;
      part.shard = k;
      out.push_back(std::move(part));
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Surfaces, SurfaceConformance, ::testing::ValuesIn(surfaceParts()),
                         [](const ::testing::TestParamInfo<SurfaceCase>& info) {
                           std::string name = info.param.name;
                           if (info.param.shards > 1) name += "_" + std::to_string(info.param.shard + 1) + "of" + std::to_string(info.param.shards);
                           return name;
                         });

}  // namespace
}  // namespace quillmere::simhost
