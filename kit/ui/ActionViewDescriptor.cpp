/*
 * Turns an Action into the content and texts a view draws, choosing both by the action's kind. A
 * cycle has its steps resolved against a library snapshot, and a workspace is reduced to its
 * applications and counts; other kinds carry their own payload over. The helpers for titles,
 * previews and steps are plain functions of their arguments, and the hash at the end lets
 * descriptors serve as keys.
 */
#include "kit/ui/ActionViewDescriptor.h"

#include <unordered_set>

#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {

namespace {

// substr() stops at the end of the text, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

ActionViewDescriptor described(const Action& action, ActionViewContent content, std::string title,
                               std::optional<std::string> subtitle = std::nullopt) {
  ActionViewDescriptor d;
  d.actionID = action.actionID();
  d.content = std::move(content);
  // The label is copied before the next line moves the title away; in the other order it would
  // lose its text. It holds the full title and leaves the subtitle out.
  d.accessibilityLabel = title;
  d.title = std::move(title);
  d.subtitle = std::move(subtitle);
  return d;
}

}  // namespace

NormalizedRect LayoutPreviewContent::unitRect() const {
  if (const Custom* c = customLayout()) return c->gridRect.normalized();
  // The content is either a custom layout or a preset, so past the test above preset() is not
  // null.
  const PresetLayout p = *preset();
  if (p == PresetLayout::center) return {0.25, 0.25, 0.5, 0.5};
  return p.unitRect().value_or(NormalizedRect{0, 0, 1, 1});
}

Action LayoutPreviewContent::action() const {
  if (const Custom* c = customLayout()) return Action(PlacementSpec(CustomPlacement{c->id, c->name, c->gridRect}));
  return Action(*preset());
}

std::optional<ActionViewDescriptor> ActionViewDescriptor::make(const Action& action) {
  if (action.cycle()) {
    // A cycle needs the library, so the current snapshot is fetched for this kind alone. With no
    // current snapshot the empty one stands in.
    const auto snapshot = LibraryRuntimeSnapshot::current();
    return make(action, snapshot ? *snapshot : LibraryRuntimeSnapshot::empty());
  }
  return make(action, LibraryRuntimeSnapshot::empty());
}

std::optional<ActionViewDescriptor> ActionViewDescriptor::make(const Action& action,
                                                               const LibraryRuntimeSnapshot& snapshot) {
  switch (action.kind()) {
    case Action::Kind::layout: {
      const LayoutAction& layout = *action.layout();
      if (const PlacementSpec* place = layout.place()) {
        if (const PresetLayout* preset = place->preset())
          return described(action, LayoutPreviewContent(*preset), action.localizedTitle());
        if (const CustomPlacement* custom = place->custom()) {
          // The content's id is the whole action id, which tells custom layouts apart everywhere.
          return described(action,
                           LayoutPreviewContent::custom(action.actionID().rawValue(), custom->name, custom->gridRect),
                           custom->name);
        }
        return std::nullopt;  // inline placements have no picture
      }
      if (const ResizeAction* resize = layout.resize()) return described(action, *resize, action.localizedTitle());
      // With placements and resizes handled above, what remains is taken to be a move, and a move
      // that is neither a position nor a nudge becomes the system centring. A new form of layout
      // action must be tested before this dereference.
      const MoveAction& move = *layout.move();
      if (const MovePosition* position = move.movePosition())
        return described(action, *position, position->localizedName());
      if (const NudgeDirection* nudge = move.nudge()) return described(action, *nudge, action.localizedTitle());
      return described(action, ActionViewContent::MacOSCenter{}, action.localizedTitle());
    }
    case Action::Kind::windowControl: return described(action, *action.windowControl(), action.localizedTitle());
    case Action::Kind::screen: return described(action, *action.screen(), action.localizedTitle());
    case Action::Kind::restore: return described(action, *action.restore(), action.localizedTitle());
    case Action::Kind::focus: return described(action, *action.focus(), action.localizedTitle());
    case Action::Kind::quick: return described(action, *action.quick(), action.localizedTitle());
    case Action::Kind::workspace: {
      WorkspacePreviewContent preview = workspacePreview(action.workspace()->content);
      std::string subtitle = workspaceSubtitle(preview);
      // The title is the same general word for any workspace; the action id, the applications and
      // the counts tell two of them apart.
      return described(action, std::move(preview), standardLocalize("Workspace", "Workspace"), std::move(subtitle));
    }
    case Action::Kind::cycle: {
      const CycleAction& cycle = *action.cycle();
      // A cycle whose steps cannot be found still gets a descriptor, with its name and an empty
      // member list.
      return described(action, ActionViewContent::Cycle{cycleMembers(cycle, snapshot), cycle.name}, cycle.name);
    }
  }
  return std::nullopt;
}

ActionViewDescriptor ActionViewDescriptor::placeholder() { return ActionViewDescriptor{}; }

std::string ActionViewDescriptor::truncatedTitle(int maximumLength) const {
  // Raising the limit to at least 1 keeps a negative length from turning into a huge unsigned one.
  const std::size_t limit = static_cast<std::size_t>(std::max(maximumLength, 1));
  const auto starts = platform::UnicodeText::characterStarts(title);
  if (starts.size() <= limit) return title;
  if (maximumLength < 2) return "\u2026";
  // Counts characters, not bytes, so a multi-byte character is never split. One place goes to the
  // ellipsis: "Workspace" with a maximum of 5 keeps four characters and becomes "Work…".
  return title.substr(0, starts[limit - 1]) + "\u2026";
}

std::string ActionViewDescriptor::workspaceSubtitle(const WorkspacePreviewContent& preview) {
  const std::string apps = preview.slotCount == 1 ? "1 app" : std::to_string(preview.slotCount) + " apps";
  const std::string displays =
      preview.displayCount == 1 ? "1 display" : std::to_string(preview.displayCount) + " displays";
  return apps + " \u00B7 " + displays;
}

WorkspacePreviewContent ActionViewDescriptor::workspacePreview(const WorkspaceContent& content) {
  WorkspacePreviewContent preview;
  std::unordered_set<std::string> seen;
  for (const WorkspaceSlot& slot : content.slots)
    if (seen.insert(slot.app.bundleID).second) preview.bundleIdentifiers.push_back(slot.app.bundleID);
  // Slots are counted with repeats, unlike the identifiers: slots for A, B and A give the
  // identifiers A, B and a slot count of 3.
  preview.slotCount = static_cast<int>(content.slots.size());
  const std::size_t displays = content.displayTopology ? content.displayTopology->displays.size() : 0;
  // A missing topology, or one with no displays, counts as one display.
  preview.displayCount = displays >= 2 ? static_cast<int>(displays) : 1;
  return preview;
}

std::vector<LayoutPreviewContent> ActionViewDescriptor::cycleMembers(const CycleAction& cycle,
                                                                     const LibraryRuntimeSnapshot& snapshot) {
  std::vector<LayoutPreviewContent> members;
  const auto entry = snapshot.cycles.find(ActionID(std::string(ActionID::cyclePrefix) + cycle.id));
  if (entry == snapshot.cycles.end()) return members;
  std::unordered_set<std::string> seen;
  for (const ActionID& member : entry->second.memberIDs) {
    const std::string& raw = member.rawValue();
    // A repeated step is dropped here and the first occurrence keeps its place: A, B, A yields A,
    // B. Steps that are neither presets nor custom layouts, or that no longer resolve, are passed
    // over silently, so the result can be shorter than the cycle.
    if (!seen.insert(raw).second) continue;
    if (startsWith(raw, ActionID::presetPrefix)) {
      if (auto preset = PresetLayout::fromRawValue(std::string_view(raw).substr(ActionID::presetPrefix.size())))
        members.emplace_back(*preset);
    } else if (startsWith(raw, ActionID::customLayoutPrefix)) {
      if (auto layout = snapshot.customLayouts.find(member); layout != snapshot.customLayouts.end()) {
        // The id is stored without its prefix here, whereas make() stores the whole action id, so
        // ids from the two sources should not be compared.
        members.push_back(LayoutPreviewContent::custom(raw.substr(ActionID::customLayoutPrefix.size()),
                                                       layout->second.name, layout->second.gridRect));
      }
    }
  }
  return members;
}

}  // namespace quillmere

std::size_t std::hash<quillmere::ActionViewDescriptor>::operator()(
    const quillmere::ActionViewDescriptor& d) const noexcept {
  std::size_t h = std::hash<std::string>()(d.actionID ? d.actionID->rawValue() : std::string());
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  // Only the content's kind is mixed in, not its payload. Equal descriptors still hash alike, and
  // cycles that differ just in their members collide and are told apart by operator==.
  mix(static_cast<std::size_t>(d.content.kind()));
  mix(std::hash<std::string>()(d.title));
  mix(std::hash<std::string>()(d.subtitle.value_or(std::string())));
  // Separates a missing subtitle from an empty one, which the line above hashes alike.
  mix(d.subtitle.has_value());
  return h;
}
