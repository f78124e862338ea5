// ActionViewDescriptor: what any view needs to draw one action as a picture: which action it is, what kind
// of picture (ActionViewContent) and the texts that go with it. A layout is carried as its preset or grid
// rectangle, a workspace as its applications and counts, a cycle as the layouts of its steps, so views
// never look the action up again. Built from an Action by make(); the only library read is a cycle's
// steps, from the current snapshot.
//
//   if (auto d = ActionViewDescriptor::make(action)) ... ActionView(*d, hovered, selected, config) ...
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/appearance/GridRect.h"
#include "kit/execution/Action.h"
#include "kit/vocabulary/ActionID.h"

namespace quillmere {

struct LibraryRuntimeSnapshot;

// One layout step: a built-in preset or a user layout.
class LayoutPreviewContent {
 public:
  struct Custom {
    std::string id;  // tells layouts apart; its form depends on where the content was built
    std::string name;
    GridRect gridRect;
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  LayoutPreviewContent(PresetLayout preset) : value_(preset) {}  // NOLINT: a preset is a layout preview
  LayoutPreviewContent(Custom custom) : value_(std::move(custom)) {}  // NOLINT
  static LayoutPreviewContent custom(std::string id, std::string name, GridRect gridRect) {
    return Custom{std::move(id), std::move(name), gridRect};
  }

  const PresetLayout* preset() const { return std::get_if<PresetLayout>(&value_); }
  const Custom* customLayout() const { return std::get_if<Custom>(&value_); }
  // The rectangle as fractions of the card (y down): a custom layout's cells over 12, the centre preset
  // (0.25, 0.25, 0.5, 0.5), another preset its unit rectangle or the whole card.
  NormalizedRect unitRect() const;
  // The placement action this preview draws.
  Action action() const;

  friend bool operator==(const LayoutPreviewContent&, const LayoutPreviewContent&) = default;

 private:
  std::variant<PresetLayout, Custom> value_;
};

struct WorkspacePreviewContent {
  std::vector<std::string> bundleIdentifiers;  // each application once, in slot order
  int slotCount{0};
  int displayCount{1};  // at least 1
  friend bool operator==(const WorkspacePreviewContent&, const WorkspacePreviewContent&) = default;
};

class ActionViewContent {
 public:
  enum class Kind {
    layout, movePosition, nudge, resize, windowControl, screen, restore, focus, quick, workspace, cycle,
    macOSCenter, openApplication, empty,
  };
  struct Cycle {
    std::vector<LayoutPreviewContent> members;
    std::string name;
    friend bool operator==(const Cycle&, const Cycle&) = default;
  };
  struct MacOSCenter {
    friend bool operator==(const MacOSCenter&, const MacOSCenter&) = default;
  };
  struct OpenApplication {
    friend bool operator==(const OpenApplication&, const OpenApplication&) = default;
  };
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  using Value = std::variant<LayoutPreviewContent, MovePosition, NudgeDirection, ResizeAction, WindowControlAction,
                             ScreenAction, RestoreAction, FocusAction, QuickAction, WorkspacePreviewContent, Cycle,
                             MacOSCenter, OpenApplication, Empty>;

  ActionViewContent() : value_(Empty{}) {}
  template <class T>
    requires std::is_constructible_v<Value, T>
  ActionViewContent(T value) : value_(std::move(value)) {}  // NOLINT: each payload is a content

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  // Gesture feedback shows these kinds as a symbol on a round medallion rather than as a drawn frame.
  bool drawsMedallion() const {
    switch (kind()) {
      case Kind::nudge:
      case Kind::resize:
      case Kind::windowControl:
      case Kind::screen:
      case Kind::restore:
      case Kind::focus:
      case Kind::quick:
      case Kind::openApplication: return true;
      default: return false;
    }
  }
  const Value& value() const { return value_; }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&value_);
  }

  friend bool operator==(const ActionViewContent& a, const ActionViewContent& b) { return a.value_ == b.value_; }

 private:
  Value value_;
};

struct ActionViewDescriptor {
  std::optional<ActionID> actionID;  // none for placeholders that stand for no action
  ActionViewContent content;
  std::string title;
  std::optional<std::string> subtitle;  // only workspaces have one
  std::string accessibilityLabel;

  // The descriptor of an action, or none for an inline grid placement (it has no picture). Cycles read
  // their steps from `snapshot`, or from the current library snapshot.
  static std::optional<ActionViewDescriptor> make(const Action& action);
  static std::optional<ActionViewDescriptor> make(const Action& action, const LibraryRuntimeSnapshot& snapshot);
  // What a card shows while it has no action: empty content, no texts.
  static ActionViewDescriptor placeholder();

  // The title cut to at most `maximumLength` characters (at least 1), ending in "…" when cut.
  std::string truncatedTitle(int maximumLength) const;

  // The counts line of a workspace: "3 apps · 2 displays".
  static std::string workspaceSubtitle(const WorkspacePreviewContent& preview);
  // A workspace's applications in slot order (each once), slot count and display count.
  static WorkspacePreviewContent workspacePreview(const WorkspaceContent& content);
  // A cycle's distinct layout steps that the snapshot can draw, in order.
  static std::vector<LayoutPreviewContent> cycleMembers(const CycleAction& cycle, const LibraryRuntimeSnapshot& snapshot);

  friend bool operator==(const ActionViewDescriptor&, const ActionViewDescriptor&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::ActionViewDescriptor> {
  std::size_t operator()(const quillmere::ActionViewDescriptor& d) const noexcept;
};
