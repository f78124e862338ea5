/*
 * Forwards launch and get-URL calls to one application host built on the simulated platform's loop
 * and notifications; the platform is held by reference and must outlive this object.
 */
#include "platform/sim/SimApplicationHost.h"

#include "platform/sim/SimPlatform.h"

namespace quillmere::sim {

SimApplicationHost::SimApplicationHost(SimPlatform& platform)
    : platform_(platform), host_(platform.loop(), platform.notifications()) {}

SimApplicationHost::~SimApplicationHost() = default;

void SimApplicationHost::launch(platform::ApplicationDelegate& delegate) {
  host_.launch(delegate, platform_.launchEvent());
}

void SimApplicationHost::openURL(std::string url) { host_.deliverGetURLEvent(platform::GetURLEvent{std::move(url)}); }

}  // namespace quillmere::sim
