// LaunchPhases: the start-up steps the entry point runs before the application object exists, each a
// signposted interval: "Full activation", then "Updater start". A phase body handles its own failures;
// the next phase always runs. The sandboxed flavour passes empty bodies.
#pragma once

#include <functional>

namespace quillmere {

struct LaunchPhases {
  static constexpr const char* fullActivation = "Full activation";
  static constexpr const char* updaterStart = "Updater start";
  static void run(const std::function<void()>& activateFullFlavour, const std::function<void()>& startUpdater);
};

}  // namespace quillmere
