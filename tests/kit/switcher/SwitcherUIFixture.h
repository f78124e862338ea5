// The fixture of the switcher's panel and view tests: the overlay tests' simulated desktop (one 1440 x 900
// display, runtime surfaces on, the view layer's windows on it) with an action registry made current,
// and a model with a small session.
#pragma once

#include <memory>
#include <string>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/switcher/SwitcherModel.h"
#include "tests/kit/overlays/OverlaysFixture.h"

namespace quillmere {

class SwitcherUITest : public OverlaysTest {
 protected:
  SwitcherUITest() { ActionRegistry::setCurrentProvider([this] { return &registry; }); }
  ~SwitcherUITest() override { ActionRegistry::setCurrentProvider({}); }

  static SwitcherItem item(std::int32_t pid, std::int64_t key, std::string title = "Window") {
    SwitcherItem result;
    result.pid = pid;
    result.window.id = key;
    result.window.windowID = static_cast<std::uint32_t>(key);
    result.window.title = std::move(title);
    result.window.size = platform::Size{800, 600};
    return result;
  }
  static SwitcherSession session(int count, std::int64_t selected = 0) {
    SwitcherSession s;
    for (int i = 0; i < count; ++i) s.items.push_back(item(100 + i % 3, i + 1, "Window " + std::to_string(i + 1)));
    s.selectedIndex = selected;
    return s;
  }
  // The model showing `s` in `presentation` on the display's visible frame below the menu bar.
  void show(const SwitcherSession& s, SwitcherPresentation presentation) {
    model->session.set(s);
    model->geometry.set(SwitcherGeometry(static_cast<int>(s.items.size()), presentation, kVisible));
  }

  static constexpr platform::Rect kVisible{0, 25, 1440, 875};
  ActionRegistry registry{std::make_shared<ActionCatalog>()};
  std::shared_ptr<SwitcherModel> model{std::make_shared<SwitcherModel>()};
};

}  // namespace quillmere
