/*
 * Gives the overlays one static way to reach the installed platform, with a neutral answer for
 * each service that is absent: an empty list, a zero, a null or the English text. The platform is
 * looked up on every call and not cached, so one installed later is picked up. The switch for
 * runtime surfaces and the hooks are process-wide state kept here.
 */
#include "kit/overlays/OverlayServices.h"

#include "core/services/AppEnvironment.h"
#include "platform/Platform.h"
#include "platform/cg/EventSystem.h"
#include "platform/runloop/Clock.h"
#include "platform/ui/Window.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace {

const platform::Localizer& currentLocalizer() {
  // Static because the function returns a reference, which must outlive the call.
  static const platform::Localizer fallback;
  if (platform::Platform::installed() && platform::Platform::current().localizer) {
    return *platform::Platform::current().localizer;
  }
  return fallback;
}

platform::Platform* installed() { return platform::Platform::installed() ? &platform::Platform::current() : nullptr; }

// Three states: unset leaves the choice to the test-process check, while true or false overrides
// it.
std::optional<bool> gShown;

}  // namespace

std::string localizedString(std::string_view key, std::string_view english, std::string_view comment) {
  return currentLocalizer().string(key, english, comment);
}

std::string localizedFormat(std::string_view key, std::string_view english, std::string_view comment,
                            const std::vector<platform::LocalizedArgument>& arguments) {
  return currentLocalizer().format(key, english, comment, arguments);
}

std::vector<platform::Screen> OverlayPlatform::screens() {
  auto* p = installed();
  return p && p->screens ? p->screens->screens() : std::vector<platform::Screen>{};
}

std::optional<platform::Screen> OverlayPlatform::mainScreen() {
  auto* p = installed();
  return p && p->screens ? p->screens->mainScreen() : std::nullopt;
}

platform::Point OverlayPlatform::mouseLocation() {
  auto* p = installed();
  return p && p->events ? p->events->pointerLocationAppKit() : platform::Point{};
}

std::uint64_t OverlayPlatform::modifierFlags() {
  auto* p = installed();
  return p && p->events ? p->events->modifierFlags() : 0;
}

double OverlayPlatform::absoluteTime() {
  auto* p = installed();
  // Without a clock the time stands still at 0, so any interval measured from it is 0 too.
  return p && p->clock ? p->clock->absoluteTime() : 0;
}

double OverlayPlatform::uptime() {
  auto* p = installed();
  return p && p->clock ? platform::toSeconds(p->clock->uptime()) : 0;
}

platform::MainLoop* OverlayPlatform::mainLoop() {
  auto* p = installed();
  return p ? p->mainLoop : nullptr;
}

void OverlayPlatform::post(std::function<void()> work) {
  if (platform::MainLoop* loop = mainLoop()) {
    // With a loop the work runs after this call returns; without one it has finished by then, so
    // callers must cope with both orders.
    loop->post(std::move(work));
  } else {
    work();
  }
}

platform::ui::WindowBridge* OverlayPlatform::windowBridge() { return platform::ui::Window::defaultBridge(); }

bool RuntimeSurfaces::suppressed() { return gShown ? !*gShown : TestProcess::isActive(); }

// Saves the earlier value, unset included, so nested scopes restore correctly when they end in
// reverse order: unset, true, false, then back to true and unset.
ScopedRuntimeSurfaces::ScopedRuntimeSurfaces(bool shown) : previous_(gShown) { gShown = shown; }

ScopedRuntimeSurfaces::~ScopedRuntimeSurfaces() { gShown = previous_; }

OverlayHooks& OverlayHooks::shared() {
  static OverlayHooks hooks;
  return hooks;
}

}  // namespace quillmere
