/*
 * Builds the user-visible sentences for captures, restores, updates and display names, and decides
 * the order in which displays are listed. Most texts follow one pattern: collect the parts that
 * apply, look up a localized wording for each, then join them with the list separator or the
 * middle dot, with a fixed text or no value when there are no parts. The display labels first find
 * the main display's frame and count how often each name occurs, because a position is added only
 * where a name is missing or shared. The functions keep no state between calls apart from a
 * constant table of blanks.
 */
#include "kit/vocabulary/WorkspaceResultTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/services/AppEnvironment.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/vocabulary/WorkspaceBounds.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {

using appshell::localized;
using appshell::localizedFormat;
using appshell::localizedPlural;
using platform::LocalizedArgument;

namespace {

constexpr std::string_view kPartSeparator = " \u00B7 ";

// `english` must hold a %d placeholder, which takes `count`. There is no plural choice here, so
// callers whose wording changes for one item handle that case themselves or use localizedPlural.
std::string counted(std::string_view key, std::string_view english, std::int64_t count) {
  return localizedFormat(key, english, {}, {LocalizedArgument(count)});
}

// The separator goes only between parts: none gives an empty string and one part comes back
// unchanged.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) text += separator;
    text += parts[i];
  }
  return text;
}

// Leading and trailing blanks (spaces, tabs and the no-break and typographic spaces), new lines kept.
std::string trimmingBlanks(const std::string& text) {
  // Apart from the space and the tab, these are sequences of two or three bytes in UTF-8. Matching
  // whole sequences keeps the trimming from cutting a character in half.
  static const std::vector<std::string> blanks = {" ", "\t", "\u00A0", "\u2002", "\u2003", "\u2009", "\u202F", "\u3000"};
  std::size_t begin = 0, end = text.size();
  // Each round removes at most one blank from the front and then tries the whole list again, so
  // mixed runs go too. A tab, a no-break space and then "Studio" takes two rounds that move and a
  // third that finds nothing and ends the loop.
  for (bool moved = true; moved && begin < end;) {
    moved = false;
    for (const auto& b : blanks) {
      if (end - begin >= b.size() && text.compare(begin, b.size(), b) == 0) {
        begin += b.size();
        moved = true;
        break;
      }
    }
  }
  // The same from the back. The length test against what remains keeps `end` from passing `begin`,
  // so text made only of blanks yields an empty string.
  for (bool moved = true; moved && begin < end;) {
    moved = false;
    for (const auto& b : blanks) {
      if (end - begin >= b.size() && text.compare(end - b.size(), b.size(), b) == 0) {
        end -= b.size();
        moved = true;
        break;
      }
    }
  }
  return text.substr(begin, end - begin);
}

// Names where a display lies relative to the main one, by comparing centres. Without a main frame
// the answer is "Main" for whichever display is asked about, and a display with exactly the main
// frame also reads as "Main".
std::string position(const DisplayTopology::DisplayInfo& display, const std::optional<platform::Rect>& mainFrame) {
  if (!mainFrame || display.isPrimary || display.frame == *mainFrame)
    return localized("settings.workspaces.display.position.main", "Main");
  const double dx = display.frame.midX() - mainFrame->midX();
  const double dy = display.frame.midY() - mainFrame->midY();
  // The larger distance decides, and a tie goes to the horizontal pair. With centres at (960, 540)
  // for the main display and (2880, 700) for the other, dx is 1920 and dy is 160, so the answer is
  // "Right".
  if (std::abs(dx) >= std::abs(dy))
    return dx < 0 ? localized("settings.workspaces.display.position.left", "Left")
                  : localized("settings.workspaces.display.position.right", "Right");
  // Y grows downwards here, so a negative difference means above.
  return dy < 0 ? localized("settings.workspaces.display.position.above", "Above")
                : localized("settings.workspaces.display.position.below", "Below");
}

}  // namespace

std::string workspaceListSeparator() { return localized("settings.workspaces.list.separator", ", ", "Separator between names in a list"); }

std::optional<std::string> captureNotIncludedSummary(const std::map<WorkspaceCaptureExclusionReason, std::int64_t>& counts) {
  using R = WorkspaceCaptureExclusionReason;
  // A reason missing from the map counts as zero. Using find keeps the lookup from inserting into
  // the caller's map, which is const.
  auto count = [&](R reason) {
    auto it = counts.find(reason);
    return it == counts.end() ? std::int64_t{0} : it->second;
  };
  std::vector<std::string> parts;
  if (count(R::minimized) > 0) parts.push_back(counted("settings.workspaces.capture.reason.minimized", "%d minimized", count(R::minimized)));
  if (count(R::appHidden) > 0) parts.push_back(counted("settings.workspaces.capture.reason.appHidden", "%d in hidden apps", count(R::appHidden)));
  if (count(R::otherDesktopUnread) > 0)
    parts.push_back(counted("settings.workspaces.capture.reason.otherDesktopUnread", "%d on other desktops couldn\u2019t be read",
                            count(R::otherDesktopUnread)));
  if (parts.empty()) return std::nullopt;
  // The total covers just the three reasons that can appear as parts, so the headline agrees with
  // the list after it. Another reason in the map changes neither. The sum saturates instead of
  // overflowing.
  std::int64_t total = 0;
  for (R reason : {R::minimized, R::appHidden, R::otherDesktopUnread})
    if (count(reason) > 0) total = saturatingAdd(total, count(reason));
  // One window has its own string, because the counted wording is plural. A single hidden-app
  // window gives "1 window not included: 1 in hidden apps".
  const std::string headline = total == 1 ? localized("settings.workspaces.capture.notIncluded.one", "1 window not included")
                                          : counted("settings.workspaces.capture.notIncluded", "%d windows not included", total);
  return headline + ": " + joined(parts, workspaceListSeparator());
}

// Negative counts are treated like zero. The limit in the text comes from WorkspaceBounds, so it
// follows a change of that constant.
std::optional<std::string> captureBeyondBoundSummary(std::int64_t count) {
  if (count <= 0) return std::nullopt;
  const std::string headline = count == 1 ? localized("settings.workspaces.capture.notIncluded.one", "1 window not included")
                                          : counted("settings.workspaces.capture.notIncluded", "%d windows not included", count);
  return headline + ": " +
         appshell::localizedFormat("settings.workspaces.capture.reason.beyondBound", "a workspace holds at most %@", {},
                                   {LibraryNames::grouped(WorkspaceBounds::maximumSlots)});
}

std::string keptOnlyUntilQuitText() {
  return AppDisplayName::format(localized("library.inMemory.keptUntilQuit", "Kept only until %@ quits",
                                          "A save while the configuration file could not be opened: it lasts until the program quits"));
}

std::string captureResultMessage(const std::vector<WorkspaceCaptureExclusionReason>& reasons) {
  std::map<WorkspaceCaptureExclusionReason, std::int64_t> counts;
  // A reason's first occurrence starts from zero, because the map value-initialises a new entry.
  // Two minimized windows end as "No windows to save. 2 windows not included: 2 minimized".
  for (auto reason : reasons) ++counts[reason];
  std::string message = localized("settings.workspaces.capture.empty", "No windows to save");
  if (auto summary = captureNotIncludedSummary(counts)) message += ". " + *summary;
  return message;
}

// The ordinal matters only for a failed desktop move, where a missing one selects the wording
// without a number. The switch has no default, so a compiler that warns about unhandled
// enumerators can point out a new note; the empty string after it serves values outside the
// enumeration.
std::string placementNoteText(WorkspacePlacementNote note, std::optional<std::int64_t> desktopOrdinal) {
  using N = WorkspacePlacementNote;
  switch (note) {
    case N::mapped: return localized("settings.workspaces.result.note.mapped", "on another display");
    case N::assignedByWindowOrder: return localized("settings.workspaces.result.note.windowOrder", "matched by window order, not by title");
    case N::unminimize: return localized("settings.workspaces.result.note.unminimize", "restored from the Dock");
    case N::moveOnly: return localized("settings.workspaces.result.note.moveOnly", "moved only, can\u2019t resize");
    case N::unhide: return localized("settings.workspaces.result.note.unhide", "app was unhidden");
    case N::desktopNotFound: return localized("settings.workspaces.result.note.savedDesktopNotFound", "saved desktop not found");
    case N::desktopMoveFailed:
      if (desktopOrdinal)
        return counted("settings.workspaces.result.note.desktopMoveFailed", "couldn\u2019t move to Desktop %d", *desktopOrdinal);
      return localized("settings.workspaces.result.note.desktopMoveFailed.unnamed", "couldn\u2019t move to its desktop");
  }
  return {};
}

std::string slotResultSummary(const WorkspaceApplyReport::SlotResult& slot) {
  using S = WorkspaceApplyReport::Status;
  // A failed slot returns here, so its notes and desktop are not reported.
  if (slot.status == S::failed) {
    if (slot.reason) return slot.reason->localizedDescription(slot.appName);
    return localized("settings.workspaces.result.failed", "Not placed");
  }
  std::vector<std::string> parts;
  if (slot.status == S::placedWithNote) {
    // The set is ordered by the enumeration, which is the listing order.
    for (auto note : slot.notes) parts.push_back(placementNoteText(note, slot.desktopOrdinal));
  }
  // The text for a failed move already names the desktop when its number is known. Adding "on
  // Desktop 3" after "couldn’t move to Desktop 3" would contradict it, so the location is left out
  // then.
  const bool moveFailed = slot.notes.count(WorkspacePlacementNote::desktopMoveFailed) > 0;
  if (!slot.isOnCurrentDesktop && !moveFailed && slot.desktopOrdinal)
    parts.push_back(counted("settings.workspaces.result.onDesktop", "on Desktop %d", *slot.desktopOrdinal));
  const std::string placed = localized("settings.workspaces.result.placed", "Placed");
  if (parts.empty()) return placed;
  // A slot placed without notes on desktop 3, while another desktop is current, reads "Placed · on
  // Desktop 3".
  return placed + std::string(kPartSeparator) + joined(parts, workspaceListSeparator());
}

std::optional<std::string> nonMemberResultText(const std::optional<WorkspaceApplyReport::NonMemberSummary>& summary) {
  using P = WorkspaceNonMemberPolicy;
  if (!summary || summary->policy == P::leave || summary->appNames.empty()) return std::nullopt;
  const std::vector<LocalizedArgument> names{LocalizedArgument(joined(summary->appNames, workspaceListSeparator()))};
  // Checked before the policy, since a declined request must not be reported as done. The names
  // are the same in both cases.
  if (summary->wasDeclined)
    return localizedFormat("settings.workspaces.result.nonMember.declined", "Didn\u2019t quit %@: not confirmed", {}, names);
  switch (summary->policy) {
    case P::minimize: return localizedFormat("settings.workspaces.result.nonMember.minimized", "Minimized windows of %@", {}, names);
    case P::quit: return localizedFormat("settings.workspaces.result.nonMember.quit", "Quit %@", {}, names);
    case P::hidePreviousWorkspace:
    case P::hide: return localizedFormat("settings.workspaces.result.nonMember.hid", "Hid %@", {}, names);
    // Already handled by the early return; listed so that the switch names this policy too.
    case P::leave: break;
  }
  return std::nullopt;
}

// The parts keep this fixed order, and zero counts are dropped. Three updated slots and one
// unmatched slot give "3 updated · 1 not open, saved positions kept".
std::string updatePositionsResultText(const WorkspaceUpdateResult& result) {
  std::vector<std::string> parts;
  if (result.updatedSlotCount > 0) parts.push_back(counted("settings.workspaces.update.updated", "%d updated", result.updatedSlotCount));
  if (result.addedSlotCount > 0) parts.push_back(counted("settings.workspaces.update.added", "%d added", result.addedSlotCount));
  if (result.removedSlotCount > 0) parts.push_back(counted("settings.workspaces.update.removed", "%d removed", result.removedSlotCount));
  if (result.unmatchedSlotCount > 0)
    parts.push_back(counted("settings.workspaces.update.unmatched", "%d not open, saved positions kept", result.unmatchedSlotCount));
  // The two texts shared with the runtime toasts take the plural forms.
  if (result.unaddedWindowCount > 0)
    parts.push_back(localizedPlural("runtimeToast.workspace.updateNotAdded", result.unaddedWindowCount,
                                    platform::PluralForms("%d open window not in this workspace was not added",
                                                          "%d open windows not in this workspace were not added"),
                                    "Runtime toast: open windows of the workspace's apps that no slot takes",
                                    {LocalizedArgument(result.unaddedWindowCount)}));
  if (result.replacedPlacementCount > 0)
    parts.push_back(localizedPlural("runtimeToast.workspace.updatePlacementReplaced", result.replacedPlacementCount,
                                    platform::PluralForms("%d layout replaced by saved position", "%d layouts replaced by saved positions"),
                                    "Runtime toast: slots that followed a layout now keep the window's position",
                                    {LocalizedArgument(result.replacedPlacementCount)}));
  if (parts.empty()) return localized("settings.workspaces.update.nothing", "No windows changed");
  return joined(parts, kPartSeparator);
}

// No topology or no displays gives an empty list; otherwise label i belongs to display i, so
// callers can index the labels with a display index.
std::vector<std::string> workspaceDisplayLabels(const std::optional<DisplayTopology>& topology) {
  std::vector<std::string> labels;
  if (!topology || topology->displays.empty()) return labels;
  const auto& displays = topology->displays;
  std::optional<platform::Rect> mainFrame;
  // The first display marked primary supplies the reference frame. If none is marked, the frame
  // stays absent and positions read as "Main".
  for (const auto& d : displays) {
    if (d.isPrimary) {
      mainFrame = d.frame;
      break;
    }
  }
  std::vector<std::string> names;
  std::map<std::string, int> carriers;
  // Names must all be counted before the first label is made, since a later display can turn an
  // earlier name into a shared one. Missing and all-blank names both become empty and are not
  // counted. The comparison is exact after trimming, so "Studio" and "studio" are separate names.
  for (const auto& d : displays) {
    names.push_back(d.name ? trimmingBlanks(*d.name) : std::string());
    if (!names.back().empty()) ++carriers[names.back()];
  }
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty()) {
      labels.push_back(localizedFormat("settings.workspaces.display.unnamed", "%@ Display", {}, {LocalizedArgument(position(displays[i], mainFrame))}));
    } else if (carriers[name] > 1) {
      // Two displays called "Studio", the second to the right of the main one, become "Studio
      // (Main)" and "Studio (Right)".
      labels.push_back(localizedFormat("settings.workspaces.display.withPosition", "%@ (%@)", {},
                                       {LocalizedArgument(name), LocalizedArgument(position(displays[i], mainFrame))}));
    } else {
      labels.push_back(name);
    }
  }
  return labels;
}

// The final comparison by index settles equal frames, so two different indices are never tied. The
// range is checked first because `displays` may be indexed only with values from 0 to size - 1.
bool isDisplayOrderedBefore(std::int64_t a, std::int64_t b, const std::vector<DisplayTopology::DisplayInfo>& displays) {
  const auto size = static_cast<std::int64_t>(displays.size());
  const bool aIn = a >= 0 && a < size, bIn = b >= 0 && b < size;
  if (aIn != bIn) return aIn;
  if (aIn) {
    const auto& fa = displays[static_cast<std::size_t>(a)].frame;
    const auto& fb = displays[static_cast<std::size_t>(b)].frame;
    if (fa.minX() != fb.minX()) return fa.minX() < fb.minX();
    if (fa.minY() != fb.minY()) return fa.minY() < fb.minY();
  }
  return a < b;
}

std::vector<std::int64_t> orderedDisplayIndices(const std::set<std::int64_t>& used,
                                                const std::optional<std::vector<DisplayTopology::DisplayInfo>>& displays) {
  // Without display information the set's own ascending order is the answer.
  if (!displays) return {used.begin(), used.end()};
  std::vector<std::int64_t> all;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(displays->size()); ++i) all.push_back(i);
  // Sorts all the topology's indices and then filters, so the order does not depend on which ones
  // are in use.
  std::stable_sort(all.begin(), all.end(), [&](std::int64_t a, std::int64_t b) { return isDisplayOrderedBefore(a, b, *displays); });
  std::vector<std::int64_t> ordered;
  for (auto i : all)
    if (used.count(i)) ordered.push_back(i);
  // Indices the topology does not cover are kept, not lost. With two displays, the second further
  // left, and used indices {-1, 0, 1, 5}, the result is 1, 0, -1, 5.
  for (auto i : used)
    if (i < 0 || i >= static_cast<std::int64_t>(displays->size())) ordered.push_back(i);
  return ordered;
}

// More than one match is needed because `name` itself is expected to be among `names`. A missing
// name is normalised to an empty string, so two missing or blank names make each other ambiguous.
// For "Studio" in {"Studio", "studio "} the count is 2 and the answer is true.
bool isAmbiguousDisplayName(const std::optional<std::string>& name, const std::vector<std::optional<std::string>>& names) {
  auto normalised = [](const std::optional<std::string>& n) {
    return n ? platform::UnicodeText::lowercased(trimmed(*n)) : std::string();
  };
  const std::string wanted = normalised(name);
  return std::count_if(names.begin(), names.end(), [&](const auto& n) { return normalised(n) == wanted; }) > 1;
}

}  // namespace quillmere
