// The simulated desktop the window catalogue tests run on (the windows tests' fixture), with helpers to
// list an application's windows and act on a card, and the full flavour's window-id lookup answered by the
// simulated private call, so that a window can lose its number (SimPrivate::setWindowIdReadsZero).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/dock/AXDockWindowCatalog.h"
#include "kit/dock/DockWindowCatalog.h"
#include "platform/private/PrivateFunctions.h"
#include "tests/kit/windows/WindowsFixture.h"

namespace quillmere::testing {

class DockCatalogTest : public WindowsTest {
 protected:
  DockWindowListingResult list(DockWindowCatalog& catalog, pid_t pid) {
    auto result = run(catalog.windows(pid));
    if (!result) return platform::unexpected(WindowWriteResult(WindowWriteResult::failed));
    return *result;
  }
  DockWindowListing listed(DockWindowCatalog& catalog, pid_t pid) {
    DockWindowListingResult result = list(catalog, pid);
    EXPECT_TRUE(result.hasValue());
    return result ? *result : DockWindowListing{};
  }
  WindowWriteResult perform(DockWindowCatalog& catalog, std::optional<DockPreviewCardAction> action,
                            const DockPreviewWindow& card, pid_t pid, std::function<bool()> guard = [] { return true; }) {
    return run(catalog.perform(action, card, pid, std::move(guard))).value_or(WindowWriteResult::failed);
  }
  static std::vector<std::string> titles(const DockWindowListing& listing) {
    std::vector<std::string> out;
    for (const auto& w : listing.windows) out.push_back(w.title);
    return out;
  }
  // The window-id lookup the full flavour installs, answered by the simulated private call.
  void installPrivateWindowIDLookup() {
    auto call = platform::resolveDefaultSymbol<platform::priv::AXUIElementGetWindowFn>(sim.privateFunctions(), "_AXUIElementGetWindow");
    ASSERT_TRUE(call);
    Window::setWindowIDLookup([call = *call](const AXUIElement& element) -> std::optional<std::uint32_t> {
      std::uint32_t id = 0;
      if (call(element.element(), id) != AXError::success || id == 0) return std::nullopt;
      return id;
    });
  }
  sim::SimPrivate& privateCalls() { return sim.privateFunctions(); }
  static sim::WindowSpec dialog(std::string title, Rect frame) {
    sim::WindowSpec s = spec(std::move(title), frame);
    s.subrole = "AXDialog";
    return s;
  }

  AXDockWindowCatalog catalog{std::make_shared<LiveDockWindowAccess>()};
};

}  // namespace quillmere::testing
