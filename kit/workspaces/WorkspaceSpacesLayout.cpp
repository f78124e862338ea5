/*
 * Reads the desktops from the installed service into plain values and answers questions on them
 * without asking the service again. currentLayout() tests service, system setting and list in turn
 * and leaves through unavailable() at the first that fails; the two share the last logged reason.
 * The lookups on the layout then resolve a display by uuid, a space by id and a saved desktop to a
 * live one.
 */
#include "kit/workspaces/WorkspaceSpacesLayout.h"

#include "core/services/Logger.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"

namespace quillmere {

namespace {
// Lives for the whole process. A successful read clears it, so the same reason is logged again if
// the desktops go away later.
std::optional<std::string>& lastUnavailableReason() {
  static std::optional<std::string> reason;
  return reason;
}

// Answers true with no platform or screens interface installed, so that their absence does not
// rule desktops out.
bool screensHaveSeparateSpaces() {
  if (!platform::Platform::installed() || !platform::Platform::current().screens) return true;
  return platform::Platform::current().screens->screensHaveSeparateSpaces();
}
}  // namespace

std::optional<WorkspaceSpacesLayout> WorkspaceSpaces::unavailable(const std::string& reason) {
  auto& last = lastUnavailableReason();
  if (last != reason) {
    last = reason;
    Logger::info("[WorkspaceSpaces] unavailable (" + reason + "); workspaces use the current desktop only");
  }
  return std::nullopt;
}

std::optional<WorkspaceSpacesLayout> WorkspaceSpaces::currentLayout(const std::vector<WorkspaceScreenSnapshot>& screens) {
  WorkspaceSpacesService* service = WorkspaceSpaces::service();
  if (!service) return unavailable("no desktop service installed");
  if (!screensHaveSeparateSpaces()) return unavailable("Displays have separate Spaces is off");
  auto list = service->displaySpaces();
  if (list.empty()) return unavailable("desktop list unreadable");
  lastUnavailableReason().reset();
  std::optional<std::string> primaryUUID;
  for (const auto& s : screens)
    if (s.isPrimary) {
      primaryUUID = s.uuid;
      break;
    }
  WorkspaceSpacesLayout layout;
  layout.displays.reserve(list.size());
  for (auto& info : list) {
    // "Main" names the primary display without its uuid, so the uuid comes from the screens passed
    // in; a display left without one is not found by display().
    std::optional<std::string> uuid = info.displayIdentifier == "Main" ? primaryUUID : std::optional<std::string>(info.displayIdentifier);
    layout.displays.push_back(WorkspaceSpacesLayout::Display{std::move(uuid), std::move(info.spaces), info.currentSpaceID});
  }
  return layout;
}

std::vector<WorkspaceSpaceInfo> WorkspaceSpacesLayout::Display::desktopSpaces() const {
  std::vector<WorkspaceSpaceInfo> out;
  for (const auto& s : spaces)
    if (!s.isFullScreen) out.push_back(s);
  return out;
}

const WorkspaceSpacesLayout::Display* WorkspaceSpacesLayout::display(const std::optional<std::string>& uuid) const {
  if (!uuid) return nullptr;
  for (const auto& d : displays)
    if (d.displayUUID && *d.displayUUID == *uuid) return &d;
  return nullptr;
}

std::optional<WorkspaceWindowSpace> WorkspaceSpacesLayout::windowSpace(std::uint64_t spaceID) const {
  for (const auto& d : displays) {
    for (const auto& s : d.spaces) {
      if (s.id != spaceID) continue;
      WorkspaceWindowSpace out{spaceID, std::nullopt, spaceID == d.currentSpaceID};
      if (!s.isFullScreen) {
        // Full-screen spaces are not counted: in desktop 10, full-screen 11, desktop 12, space 12
        // gets ordinal 2, matching its place in desktopSpaces().
        std::int64_t ordinal = 0;
        for (const auto& desktop : d.spaces) {
          if (desktop.isFullScreen) continue;
          ++ordinal;
          if (desktop.id == spaceID) break;
        }
        out.desktop = WorkspaceDesktop{s.uuid.value_or(""), ordinal};
      }
      return out;
    }
  }
  return std::nullopt;
}

std::optional<WorkspaceDesktopTarget> WorkspaceSpacesLayout::desktopTarget(const std::optional<WorkspaceDesktop>& saved,
                                                                           const std::optional<std::string>& uuid) const {
  const Display* d = display(uuid);
  if (!d) return std::nullopt;
  const auto desktops = d->desktopSpaces();
  const std::uint64_t current = d->currentSpaceID;
  std::optional<std::size_t> currentIndex;
  for (std::size_t i = 0; i < desktops.size(); ++i)
    if (desktops[i].id == current) {
      currentIndex = i;
      break;
    }
  // While the display shows a full-screen space there is no current desktop to fall back on, and
  // this gives none.
  auto atCurrent = [&](bool fallback) -> std::optional<WorkspaceDesktopTarget> {
    if (!currentIndex) return std::nullopt;
    return WorkspaceDesktopTarget{current, static_cast<std::int64_t>(*currentIndex) + 1, current, fallback};
  };
  if (!saved) return atCurrent(false);
  // The uuid goes first since it still fits after a reorder: a desktop saved as third and now
  // first returns ordinal 1, not marked as fallback.
  for (std::size_t i = 0; i < desktops.size(); ++i)
    if (desktops[i].uuid.value_or("") == saved->uuid)
      return WorkspaceDesktopTarget{desktops[i].id, static_cast<std::int64_t>(i) + 1, current, false};
  const std::int64_t n = saved->ordinal;
  // With 3 desktops, saved ordinal 2 picks index 1; 0 or 4 goes on to the current desktop, also
  // marked as fallback.
  if (n >= 1 && n <= static_cast<std::int64_t>(desktops.size()))
    return WorkspaceDesktopTarget{desktops[static_cast<std::size_t>(n - 1)].id, n, current, true};
  return atCurrent(true);
}

}  // namespace quillmere
