// The settings panes made again at each body of the detail column compare equal while they carry the
// same inputs, so their bodies are not run again; any difference in what they carry, a callback held by
// a lambda with captures included, makes them unequal, so a changed pane is never kept stale.
#include <gtest/gtest.h>

#include "kit/settings/AboutSettingsView.h"
#include "kit/settings/DockSettingsView.h"
#include "kit/settings/SameCallback.h"
#include "kit/settings/SwitcherSettingsView.h"
#include "platform/ui/Node.h"

namespace quillmere {
namespace {

using Flow = std::function<void(ScreenRecordingRequestOrigin)>;

void firstFlow(ScreenRecordingRequestOrigin) {}
void secondFlow(ScreenRecordingRequestOrigin) {}

TEST(PaneEqualityTest, CallbacksAreTheSameOnlyWhenBothAreEmptyOrCallOnePlainFunction) {
  int calls = 0;
  const Flow captured = [&calls](ScreenRecordingRequestOrigin) { ++calls; };
  const Flow captureless = [](ScreenRecordingRequestOrigin) {};
  struct Case {
    const char* name;
    Flow a, b;
    bool same;
  };
  const Case cases[] = {
      {"both empty", {}, {}, true},
      {"one plain function", &firstFlow, &firstFlow, true},
      {"two plain functions", &firstFlow, &secondFlow, false},
      {"empty and plain", {}, &firstFlow, false},
      {"plain and empty", &firstFlow, {}, false},
      {"a captured lambda and its copy", captured, captured, false},
      {"a captureless lambda and its copy", captureless, captureless, false},
      {"a lambda and a plain function", captureless, &firstFlow, false},
  };
  for (const auto& c : cases) EXPECT_EQ(sameCallback(c.a, c.b), c.same) << c.name;
}

TEST(PaneEqualityTest, PaneViewsCompareEverythingTheyCarry) {
  EXPECT_EQ((DockSettingsView{nullptr, nullptr, {}}), (DockSettingsView{nullptr, nullptr, {}}));
  EXPECT_NE((DockSettingsView{nullptr, nullptr, {}}), (DockSettingsView{nullptr, nullptr, &firstFlow}));
  EXPECT_EQ((DockSettingsView{nullptr, nullptr, &firstFlow}), (DockSettingsView{nullptr, nullptr, &firstFlow}));

  EXPECT_EQ((SwitcherSettingsView{nullptr, &firstFlow, nullptr}), (SwitcherSettingsView{nullptr, &firstFlow, nullptr}));
  EXPECT_NE((SwitcherSettingsView{nullptr, &firstFlow, nullptr}), (SwitcherSettingsView{nullptr, &secondFlow, nullptr}));
  int calls = 0;
  const Flow captured = [&calls](ScreenRecordingRequestOrigin) { ++calls; };
  EXPECT_NE((SwitcherSettingsView{nullptr, captured, nullptr}), (SwitcherSettingsView{nullptr, captured, nullptr}));

  using Entries = std::function<std::vector<Acknowledgement>()>;
  const Entries none = +[] { return std::vector<Acknowledgement>{}; };
  const Entries some = +[] { return std::vector<Acknowledgement>(1); };
  EXPECT_EQ(AboutSettingsView{none}, AboutSettingsView{none});
  EXPECT_NE(AboutSettingsView{none}, AboutSettingsView{some});
  EXPECT_EQ(AboutSettingsView{}, AboutSettingsView{});
}

}  // namespace
}  // namespace quillmere
