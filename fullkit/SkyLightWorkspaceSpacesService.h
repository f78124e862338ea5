// SkyLightWorkspaceSpacesService: the full flavour's WorkspaceSpacesService, over private window-server and
// application-services functions looked up by name when it is made: the desktops of each display and of
// each window, window moves between desktops (a move operation object of the window server), a process's
// window elements found by remote token (windows on other desktops included), and bringing a process to
// the front with one of its windows. Holds no mutable state after creation. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kit/workspaces/WorkspaceSpacesService.h"
#include "platform/private/PrivateFunctions.h"
#include "platform/private/PrivateLoader.h"

namespace quillmere {

class SkyLightWorkspaceSpacesService final : public WorkspaceSpacesService {
 public:
  // None when a library, a function, the move class or one of its methods is missing; the front-process
  // pair is optional.
  static std::shared_ptr<SkyLightWorkspaceSpacesService> make(platform::PrivateLoader& loader);

  std::vector<WorkspaceDisplaySpacesInfo> displaySpaces() override;
  std::vector<std::uint64_t> spaceIDs(std::uint32_t windowID) override;
  bool moveWindow(std::uint32_t windowID, std::uint64_t spaceID) override;
  std::map<std::uint32_t, platform::AXElement> accessibilityWindows(pid_t pid, const std::set<std::uint32_t>& windowIDs,
                                                                   double timeout) override;
  bool activateWindow(std::uint32_t windowID, pid_t pid) override;

  // Reads one answer of CGSCopyManagedDisplaySpaces; an unreadable answer gives an empty list.
  static std::vector<WorkspaceDisplaySpacesInfo> parseDisplaySpaces(const std::optional<platform::DefaultsValue>& answer);
  // The 20-byte remote token of an element: pid, zero, "coco", element number (little-endian).
  static std::array<std::uint8_t, 20> remoteToken(pid_t pid, std::uint64_t element);

  static constexpr std::uint64_t maxElementNumber = 32767;
  static constexpr float elementMessagingTimeout = 0.25f;
  static constexpr std::uint32_t userInitiatedFrontOption = 0x200;

  struct FrontProcess {
    std::function<platform::priv::SLPSSetFrontProcessWithOptionsFn> setFrontProcess;
    std::function<platform::priv::GetProcessForPIDFn> getProcessForPID;
  };
  struct Functions {
    std::uint32_t connection{0};
    std::function<platform::priv::CGSCopyManagedDisplaySpacesFn> copyManagedDisplaySpaces;
    std::function<platform::priv::CGSCopySpacesForWindowsFn> copySpacesForWindows;
    std::function<platform::priv::AXUIElementCreateWithRemoteTokenFn> createWithRemoteToken;
    std::function<platform::priv::AXUIElementGetWindowFn> getWindow;
    std::function<platform::priv::ObjCAllocFn> alloc;
    std::function<platform::priv::InitMoveWindowsFn> initMove;
    std::function<platform::priv::PerformWithBridgeDelegateFn> perform;
    std::optional<FrontProcess> frontProcess;
  };
  explicit SkyLightWorkspaceSpacesService(Functions functions) : f_(std::move(functions)) {}

 private:
  const Functions f_;
};

}  // namespace quillmere
