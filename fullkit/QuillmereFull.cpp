#include "fullkit/QuillmereFull.h"

#include <memory>

#include "core/backends/WindowControlBackend.h"
#include "core/services/CursorHooks.h"
#include "fullkit/SkyLightCursorControllers.h"
#include "fullkit/SkyLightWorkspaceSpacesService.h"
#include "kit/app/ProductVariant.h"
#include "kit/switcher/SystemSwitcherTakeover.h"
#include "kit/windows/Window.h"
#include "kit/workspaces/WorkspaceSpacesService.h"
#include "platform/Platform.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/private/PrivateFunctions.h"
#include "platform/private/PrivateLoader.h"

namespace quillmere {

namespace priv = platform::priv;

QuillmereFull::Environment QuillmereFull::Environment::live() {
  Environment e;
  e.loader = &platform::PrivateLoader::current();
  if (platform::Platform::installed()) {
    auto& p = platform::Platform::current();
    if (p.defaults) e.defaults = &p.defaults->standard();
    e.notifications = p.notifications;
  }
  e.signalHooks = TerminationSignalHooks::live();
  e.moduleBundle = [] { return ResourceBundles::require(bundleName); };
  return e;
}

void QuillmereFull::activate() { activate(Environment::live()); }

void QuillmereFull::resetHooks() {
  setSystemSwitcherTakeover(nullptr);
  WorkspaceSpaces::setService(nullptr);
  Window::setWindowIDLookup(nullptr);
  CursorShape::setController(nullptr);
  CursorVisibility::setController(nullptr);
  AboutPaneExtensions::setProductAcknowledgements(std::nullopt);
  resetBackgroundCursorConnectionForTesting();
}

std::optional<std::function<std::optional<std::uint32_t>(const platform::AXElement&)>> QuillmereFull::makeWindowIDLookup(
    platform::PrivateLoader& loader) {
  auto getWindow = platform::resolveDefaultSymbol<priv::AXUIElementGetWindowFn>(loader, "_AXUIElementGetWindow");
  if (!getWindow) {
    auto library = loader.open(priv::kHIServicesPath, platform::kLoadNow);
    if (!library) return std::nullopt;
    getWindow = platform::resolveSymbol<priv::AXUIElementGetWindowFn>(loader, *library, "_AXUIElementGetWindow");
    if (!getWindow) return std::nullopt;
  }
  return [call = std::move(*getWindow)](const platform::AXElement& element) -> std::optional<std::uint32_t> {
    std::uint32_t id = 0;
    if (call(element, id) != platform::AXError::success || id == 0) return std::nullopt;
    return id;
  };
}

AboutPaneExtensions::Provider QuillmereFull::makeAcknowledgementsProvider(std::function<platform::Bundle()> moduleBundle) {
  auto cache = std::make_shared<std::optional<std::vector<Acknowledgement>>>();
  return [cache, moduleBundle = std::move(moduleBundle)] {
    if (!*cache) *cache = moduleBundle ? Acknowledgements::load(moduleBundle()) : std::vector<Acknowledgement>{};
    return **cache;
  };
}

void QuillmereFull::activate(Environment environment) {
  // The hooks go back to their defaults when the program run ends, as a new process starts with them.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("QuillmereFull", [] { QuillmereFull::resetHooks(); });
  platform::PrivateLoader& loader = environment.loader ? *environment.loader : platform::PrivateLoader::current();

  WindowControlBackend::setCurrent(WindowControlBackend::accessibility);
  CursorVisibility::setController(std::make_shared<SkyLightCursorVisibilityController>());
  CursorShape::setController(std::make_shared<SkyLightCursorShapeController>());

  if (auto lookup = makeWindowIDLookup(loader)) {
    auto call = std::move(*lookup);
    Window::setWindowIDLookup([call](const AXUIElement& element) { return call(element.element()); });
  } else {
    Window::setWindowIDLookup(nullptr);
  }

  WorkspaceSpaces::setService(SkyLightWorkspaceSpacesService::make(loader));

  std::shared_ptr<SymbolicHotKeySwitcherTakeover> takeover;
  if (environment.defaults) {
    takeover = SymbolicHotKeySwitcherTakeover::make(loader, *environment.defaults, environment.signalHooks);
  }
  if (takeover) {
    if (environment.notifications) takeover->installTerminationObserver(*environment.notifications);
    takeover->restoreIfNeeded();
  }
  setSystemSwitcherTakeover(takeover);

  AboutPaneExtensions::setProductAcknowledgements(makeAcknowledgementsProvider(std::move(environment.moduleBundle)));
}

}  // namespace quillmere
