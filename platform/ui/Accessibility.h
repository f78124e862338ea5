// The accessibility of a view tree: what each element exposes (role, label, value, hint, identifier,
// traits, actions), the tree assistive technology would see (children combined or contained, hidden
// parts left out), and VoiceOver announcements, recorded for tests.
//
//   AXElement tree = accessibilityTree(host);
//   const AXElement* row = tree.find("workspace.progress.result");
//   row->perform("Undo");
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

class PlatformView;
class ViewHost;

// What one node contributes (filled by the node's kind and its accessibility modifiers).
struct AXNodeInfo {
  std::string role;  // empty: not an element by itself
  std::optional<std::string> label, value, hint, identifier;
  uint32_t traits{0};
  bool enabled{true};
  std::function<void()> press;  // the default action
  std::vector<std::pair<std::string, std::function<void()>>> actions;
  // A platform view represented here: its own elements stand in the tree.
  PlatformView* platformView{nullptr};
  // Where the element is (host coordinates) when that is not the node's whole frame: the part that
  // takes a click.
  std::optional<Rect> frame;
};

struct AXElement {
  std::string role;
  std::string subrole;  // the platform's finer kind, where it has one (a title-bar button's)
  std::string label;
  std::string value;
  std::string hint;
  std::string identifier;
  uint32_t traits{0};
  bool enabled{true};
  Rect frame;  // host coordinates
  std::vector<std::string> actions;  // custom action names
  bool hasDefaultAction{false};
  std::vector<AXElement> children;
  uint64_t nodeSerial{0};

  // Depth-first search by identifier, then by label.
  const AXElement* find(const std::string& identifier) const;
  const AXElement* findByLabel(const std::string& label) const;
  std::vector<const AXElement*> all() const;
  // A text dump, one element a line, indented by depth (test messages).
  std::string dump(int indent = 0) const;

  // Performs an action by name ("AXPress" or empty: the default action); false when there is none.
  bool perform(const std::string& action = "AXPress") const;

  // Internal: the callbacks behind actions.
  std::function<void()> pressCallback;
  std::vector<std::function<void()>> actionCallbacks;
  std::function<void(bool)> focusCallback;  // VoiceOver's cursor reached (true) or left (false)
};

class Window;

// Builds the tree of a host (after bringing it up to date).
AXElement accessibilityTree(ViewHost& host);
// The tree of a window: its hosted views', or its platform views' (frames in window coordinates).
AXElement accessibilityTree(Window& window);

// VoiceOver's cursor, which the user moves over the elements: the element it leaves and the one it reaches
// are told (`onAccessibilityFocusChange`). Only while VoiceOver runs: false when it does not.
bool moveAccessibilityFocus(const AXElement& element);
// How many accessibility actions were performed and VoiceOver cursor moves made in the program: whether
// any reached a window between two moments, as no event tells (a scroll to an element, a focus moved).
uint64_t accessibilityActionsPerformed();
// VoiceOver's cursor leaves what it is on (VoiceOver stops, or moves outside the program).
void clearAccessibilityFocus();

// VoiceOver announcements (AccessibilityNotification.Announcement): recorded in order.
void postAccessibilityAnnouncement(std::string text);
const std::vector<std::string>& accessibilityAnnouncements();
void clearAccessibilityAnnouncements();

}  // namespace quillmere::platform::ui
