// PermissionWindowContent: what a permission window asks for: the keys of its heading and title, the
// capabilities it lists, whether it goes on to ask for the window-control helper script, and whether it
// offers to quit. Two contents exist: the launch onboarding's and the screen-recording window's.
#pragma once

#include <string>
#include <vector>

#include "core/services/ExecutionAvailability.h"

namespace quillmere {

struct PermissionWindowContent {
  std::string titleKey;
  std::string windowTitleKey;
  std::vector<PermissionCapability> capabilities;
  bool asksForWindowControlScript{false};
  bool offersQuit{false};

  PermissionWindowContent(std::string titleKey, std::string windowTitleKey,
                          std::vector<PermissionCapability> capabilities, bool asksForWindowControlScript, bool offersQuit)
      : titleKey(std::move(titleKey)),
        windowTitleKey(std::move(windowTitleKey)),
        capabilities(std::move(capabilities)),
        asksForWindowControlScript(asksForWindowControlScript),
        offersQuit(offersQuit) {}

  // Read the window-control backend now: only System Events asks for the script.
  static PermissionWindowContent onboarding();
  static PermissionWindowContent screenRecording();

  friend bool operator==(const PermissionWindowContent&, const PermissionWindowContent&) = default;
};

}  // namespace quillmere
