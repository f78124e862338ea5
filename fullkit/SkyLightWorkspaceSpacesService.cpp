#include "fullkit/SkyLightWorkspaceSpacesService.h"

#include <array>
#include <cassert>
#include <cstring>

#include "fullkit/MainThread.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::DefaultsValue;
using platform::PrivateLoader;
namespace priv = platform::priv;

namespace {

constexpr std::int32_t kAllSpacesMask = 7;
constexpr std::uint32_t kRemoteTokenCode = 0x636f636f;  // "coco"

// Seconds on the uptime clock: the walk's deadline is measured there.
double uptimeSeconds() {
  if (platform::Platform::installed() && platform::Platform::current().clock) {
    return std::chrono::duration<double>(platform::Platform::current().clock->uptime()).count();
  }
  return std::chrono::duration<double>(platform::SystemClock().uptime()).count();
}

// A number as an unsigned 64-bit value; none for anything else.
std::optional<std::uint64_t> unsignedNumber(const DefaultsValue& value) {
  if (auto i = value.getInteger()) return static_cast<std::uint64_t>(*i);
  if (auto d = value.getDouble()) return static_cast<std::uint64_t>(*d);
  return std::nullopt;
}

std::optional<std::uint64_t> spaceID(const DefaultsValue::Dictionary& space) {
  auto it = space.find("id64");
  if (it == space.end()) it = space.find("ManagedSpaceID");
  if (it == space.end()) return std::nullopt;
  return unsignedNumber(it->second);
}

}  // namespace

std::shared_ptr<SkyLightWorkspaceSpacesService> SkyLightWorkspaceSpacesService::make(PrivateLoader& loader) {
  auto skyLight = loader.open(priv::kSkyLightPath, platform::kLoadNow);
  auto hiServices = loader.open(priv::kHIServicesPath, platform::kLoadNow);
  if (!skyLight || !hiServices) return nullptr;

  auto mainConnection = platform::resolveSymbol<priv::SLSMainConnectionIDFn>(loader, *skyLight, "SLSMainConnectionID");
  if (!mainConnection) return nullptr;
  Functions f;
  auto copyDisplays =
      platform::resolveSymbol<priv::CGSCopyManagedDisplaySpacesFn>(loader, *skyLight, "CGSCopyManagedDisplaySpaces");
  if (!copyDisplays) return nullptr;
  auto copyWindows = platform::resolveSymbol<priv::CGSCopySpacesForWindowsFn>(loader, *skyLight, "CGSCopySpacesForWindows");
  if (!copyWindows) return nullptr;
  auto create = platform::resolveSymbol<priv::AXUIElementCreateWithRemoteTokenFn>(loader, *hiServices,
                                                                                 "_AXUIElementCreateWithRemoteToken");
  if (!create) return nullptr;
  auto getWindow = platform::resolveSymbol<priv::AXUIElementGetWindowFn>(loader, *hiServices, "_AXUIElementGetWindow");
  if (!getWindow) return nullptr;

  const platform::PrivateClass* moveClass = loader.lookUpClass(priv::kMoveOperationClassName);
  if (!moveClass) return nullptr;
  auto allocMethod = moveClass->classMethod(priv::kAllocSelector);
  auto initMethod = moveClass->instanceMethod(priv::kInitMoveSelector);
  auto performMethod = moveClass->instanceMethod(priv::kPerformSelector);
  if (!allocMethod || !initMethod || !performMethod) return nullptr;
  auto alloc = allocMethod->as<priv::ObjCAllocFn>();
  auto initMove = initMethod->as<priv::InitMoveWindowsFn>();
  auto perform = performMethod->as<priv::PerformWithBridgeDelegateFn>();
  if (!alloc || !initMove || !perform) return nullptr;

  f.connection = (*mainConnection)();
  f.copyManagedDisplaySpaces = std::move(*copyDisplays);
  f.copySpacesForWindows = std::move(*copyWindows);
  f.createWithRemoteToken = std::move(*create);
  f.getWindow = std::move(*getWindow);
  f.alloc = std::move(*alloc);
  f.initMove = std::move(*initMove);
  f.perform = std::move(*perform);

  auto front = platform::resolveSymbol<priv::SLPSSetFrontProcessWithOptionsFn>(loader, *skyLight,
                                                                             "_SLPSSetFrontProcessWithOptions");
  auto process = platform::resolveSymbol<priv::GetProcessForPIDFn>(loader, *hiServices, "GetProcessForPID");
  if (front && process) f.frontProcess = FrontProcess{std::move(*front), std::move(*process)};
  return std::make_shared<SkyLightWorkspaceSpacesService>(std::move(f));
}

std::vector<WorkspaceDisplaySpacesInfo> SkyLightWorkspaceSpacesService::parseDisplaySpaces(
    const std::optional<DefaultsValue>& answer) {
  const DefaultsValue::Array* displays = answer ? answer->getArray() : nullptr;
  if (!displays) return {};
  for (const auto& d : *displays) {
    if (!d.getDictionary()) return {};  // not an array of dictionaries
  }
  std::vector<WorkspaceDisplaySpacesInfo> result;
  for (const auto& d : *displays) {
    const auto& display = *d.getDictionary();
    auto identifier = display.find("Display Identifier");
    if (identifier == display.end() || !identifier->second.getString()) continue;
    auto current = display.find("Current Space");
    if (current == display.end() || !current->second.getDictionary()) continue;
    auto currentID = spaceID(*current->second.getDictionary());
    if (!currentID) continue;

    WorkspaceDisplaySpacesInfo info;
    info.displayIdentifier = *identifier->second.getString();
    info.currentSpaceID = *currentID;
    auto spaces = display.find("Spaces");
    const DefaultsValue::Array* list = spaces == display.end() ? nullptr : spaces->second.getArray();
    for (const auto& s : list ? *list : DefaultsValue::Array{}) {
      const auto* space = s.getDictionary();
      if (!space) continue;
      auto id = spaceID(*space);
      if (!id) continue;
      bool fullScreen = false;
      if (auto type = space->find("type"); type != space->end() && type->second.isNumber()) {
        auto kind = unsignedNumber(type->second);
        if (kind == 4u) {
          fullScreen = true;
        } else if (kind != 0u) {
          continue;  // the system's own kinds of desktop
        }
      }
      WorkspaceSpaceInfo entry;
      entry.id = *id;
      if (auto uuid = space->find("uuid"); uuid != space->end() && uuid->second.getString()) {
        entry.uuid = *uuid->second.getString();
      }
      entry.isFullScreen = fullScreen;
      info.spaces.push_back(std::move(entry));
    }
    result.push_back(std::move(info));
  }
  return result;
}

std::vector<WorkspaceDisplaySpacesInfo> SkyLightWorkspaceSpacesService::displaySpaces() {
  return parseDisplaySpaces(f_.copyManagedDisplaySpaces(f_.connection));
}

std::vector<std::uint64_t> SkyLightWorkspaceSpacesService::spaceIDs(std::uint32_t windowID) {
  DefaultsValue::Array windows{DefaultsValue(static_cast<std::int64_t>(windowID))};
  auto answer = f_.copySpacesForWindows(f_.connection, kAllSpacesMask, DefaultsValue(std::move(windows)));
  const DefaultsValue::Array* list = answer ? answer->getArray() : nullptr;
  if (!list) return {};
  std::vector<std::uint64_t> ids;
  for (const auto& v : *list) {
    auto id = unsignedNumber(v);
    if (!id) return {};  // not an array of numbers
    ids.push_back(*id);
  }
  return ids;
}

bool SkyLightWorkspaceSpacesService::moveWindow(std::uint32_t windowID, std::uint64_t spaceID) {
  assert(isOnMainThread());
  priv::ObjCObject allocated = f_.alloc();
  if (!allocated) return false;
  DefaultsValue::Array windows{DefaultsValue(static_cast<std::int64_t>(windowID))};
  priv::ObjCObject operation = f_.initMove(allocated, DefaultsValue(std::move(windows)), spaceID);
  if (!operation) return false;
  f_.perform(operation);
  return true;  // the operation is released as it goes out of scope
}

std::array<std::uint8_t, 20> SkyLightWorkspaceSpacesService::remoteToken(pid_t pid, std::uint64_t element) {
  std::array<std::uint8_t, 20> token{};
  auto put = [&](std::size_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) token[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(0, static_cast<std::uint32_t>(pid), 4);
  put(8, kRemoteTokenCode, 4);
  put(12, element, 8);
  return token;
}

std::map<std::uint32_t, platform::AXElement> SkyLightWorkspaceSpacesService::accessibilityWindows(
    pid_t pid, const std::set<std::uint32_t>& windowIDs, double timeout) {
  assert(isOnMainThread());
  std::map<std::uint32_t, platform::AXElement> found;
  if (windowIDs.empty() || !(timeout > 0)) return found;
  platform::Accessibility* ax = platform::Platform::installed() ? platform::Platform::current().accessibility : nullptr;
  auto token = remoteToken(pid, 0);
  double deadline = uptimeSeconds() + timeout;
  for (std::uint64_t element = 0; element <= maxElementNumber && found.size() < windowIDs.size(); ++element) {
    if (uptimeSeconds() >= deadline) break;
    for (std::size_t i = 0; i < 8; ++i) token[12 + i] = static_cast<std::uint8_t>(element >> (8 * i));
    auto made = f_.createWithRemoteToken(token);
    if (!made) continue;
    if (ax) ax->setMessagingTimeout(*made, elementMessagingTimeout);
    std::uint32_t windowID = 0;
    if (f_.getWindow(*made, windowID) != platform::AXError::success) continue;
    if (!windowIDs.count(windowID) || found.count(windowID) || !ax) continue;
    platform::AXValue role;
    if (ax->copyAttribute(*made, "AXRole", role) != platform::AXError::success) continue;
    const auto* text = std::get_if<std::string>(&role.v);
    if (text && *text == "AXWindow") found.emplace(windowID, *made);
  }
  return found;
}

bool SkyLightWorkspaceSpacesService::activateWindow(std::uint32_t windowID, pid_t pid) {
  if (!f_.frontProcess) return false;
  priv::ProcessSerialNumber process{};
  if (f_.frontProcess->getProcessForPID(pid, process) != 0) return false;
  return f_.frontProcess->setFrontProcess(process, windowID, userInitiatedFrontOption) == 0;
}

}  // namespace quillmere
