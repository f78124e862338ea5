/*
 * Activates the full flavour against the simulated system and checks which process-wide hooks it
 * leaves installed. Each test first shapes the simulation, by removing a private name or library
 * or by seeding defaults, and then activates, because activation acts on what it finds at that
 * moment. Missing private calls must leave the matching hook at its default while the rest still
 * goes in. The window id lookup and the acknowledgements provider are also built directly, without
 * a full activation, to count library opens and bundle lookups.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "FullKitFixture.h"
#include "fullkit/QuillmereFull.h"
#include "fullkit/SkyLightWorkspaceSpacesService.h"
#include "kit/app/ProductVariant.h"
#include "platform/private/PrivateFunctions.h"

namespace quillmere::testing {
namespace {

namespace priv = platform::priv;

class ActivationTest : public FullKitTest {
 protected:
  // Points each dependency of the activation at the fixture. The callbacks capture the fixture, so
  // they must not be called after the test has ended.
  QuillmereFull::Environment environment() {
    QuillmereFull::Environment e;
    e.loader = &priv();
    e.defaults = &defaults();
    e.notifications = &sim.notifications();
    // Counts the request and hands back a callback that does nothing, so no real signal handling
    // enters the test process.
    e.signalHooks = {[this](std::function<void()>) {
      ++signalInstalls;
      return std::function<void()>([] {});
    }};
    // Counting the lookups lets the tests tell a lazy or cached read from a repeated one.
    e.moduleBundle = [this] {
      ++bundleLookups;
      return platform::Bundle({}, home.path() / "bundle");
    };
    return e;
  }
  // The directory is created first because a file stream does not create it. Opening truncates, so
  // a later call replaces the text, and the temporary stream is closed, and so flushed, when the
  // statement ends.
  void writeAcknowledgements(const std::string& text) {
    std::filesystem::create_directories(home.path() / "bundle");
    std::ofstream(home.path() / "bundle" / "Acknowledgements.json") << text;
  }
  int signalInstalls{0};
  int bundleLookups{0};
};

TEST_F(ActivationTest, InstallsTheFullFlavoursHooks) {
  // Relies on the fixture having put the hooks back after an earlier test in the same process;
  // otherwise the variant could already be full.
  EXPECT_EQ(ProductVariant::current(), ProductVariant::lite);
  QuillmereFull::activate(environment());
  // The fixture starts on the system events backend, so this value shows that activation switched
  // it.
  EXPECT_EQ(WindowControlBackend::current(), WindowControlBackend::accessibility);
  EXPECT_EQ(ProductVariant::current(), ProductVariant::full);
  EXPECT_NE(dynamic_cast<SkyLightCursorVisibilityController*>(&CursorVisibility::controller()), nullptr);
  EXPECT_NE(dynamic_cast<SkyLightCursorShapeController*>(&CursorShape::controller()), nullptr);
  EXPECT_NE(dynamic_cast<SkyLightWorkspaceSpacesService*>(WorkspaceSpaces::service()), nullptr);
  EXPECT_NE(systemSwitcherTakeover(), nullptr);
  EXPECT_TRUE(AboutPaneExtensions::productAcknowledgements().has_value());
  EXPECT_EQ(bundleLookups, 0);  // the acknowledgements are read on first use only

  pid_t pid = launch("com.example.notes");
  auto window = open(pid, {0, 0, 300, 200});
  const auto& lookup = Window::windowIDLookup();
  // Stops here when no lookup was installed, since the checks below call it.
  ASSERT_TRUE(lookup);
  AXUIElement element(platform::AXElement(platform::AXElement::Kind::window, pid, window));
  EXPECT_EQ(lookup(element), std::optional<std::uint32_t>(window));
  priv().setWindowIdReadsZero(window);
  EXPECT_EQ(lookup(element), std::nullopt);  // a successful call that reads 0 is no id
  // An application element is not a window, so the lookup must give no id instead of a wrong one.
  EXPECT_EQ(lookup(AXUIElement(platform::AXElement::application(pid))), std::nullopt);
}

// Taking over the switcher needs the call that turns symbolic hot keys off. Without it no takeover
// object is installed, one warning is logged, and shortcut 1 stays enabled.
TEST_F(ActivationTest, WithoutTheHotKeyCallTheSwitcherKeysStayUntouched) {
  priv().removeName("CGSSetSymbolicHotKeyEnabled");
  QuillmereFull::activate(environment());
  EXPECT_EQ(systemSwitcherTakeover(), nullptr);
  auto warnings = messages(LogLevel::warning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                       "CGSSetSymbolicHotKeyEnabled is unavailable; the system \u2318Tab and \u2318` shortcuts stay on"),
            1);
  EXPECT_TRUE(priv().hotKeyCalls().empty());
  EXPECT_EQ(sim.hotKeys().isSymbolicHotKeyEnabled(1), true);
}

// With both libraries gone there are no Spaces, switcher or window id hooks, and callers see null
// or empty values. Cursor control is the exception and must still work.
TEST_F(ActivationTest, WithoutTheWindowServerEveryPrivateHookKeepsItsDefault) {
  priv().removeLibrary(priv::kSkyLightPath);
  priv().removeLibrary(priv::kHIServicesPath);
  QuillmereFull::activate(environment());
  EXPECT_EQ(WorkspaceSpaces::service(), nullptr);
  EXPECT_EQ(systemSwitcherTakeover(), nullptr);
  EXPECT_FALSE(Window::windowIDLookup());
  // The cursor controllers are installed all the same and fall back to the public calls.
  CursorVisibility::controller().hide();
  EXPECT_FALSE(sim.cursor().isVisible());
  CursorVisibility::controller().unhide();
  EXPECT_TRUE(sim.cursor().isVisible());
}

// Opening the library is the second resort. While it is loaded in the process the open count stays
// 0; once it is not, the lookup opens it one time; with the name itself gone, neither route finds
// the call.
TEST_F(ActivationTest, TheWindowIdCallIsLookedUpByTheDefaultSearchFirst) {
  EXPECT_TRUE(QuillmereFull::makeWindowIDLookup(priv()).has_value());
  EXPECT_EQ(priv().openCount(priv::kHIServicesPath), 0);
  priv().setLoadedIntoProcess(priv::kHIServicesPath, false);
  EXPECT_TRUE(QuillmereFull::makeWindowIDLookup(priv()).has_value());
  EXPECT_EQ(priv().openCount(priv::kHIServicesPath), 1);
  priv().removeName("_AXUIElementGetWindow");
  EXPECT_FALSE(QuillmereFull::makeWindowIDLookup(priv()).has_value());
}

TEST_F(ActivationTest, TheLaunchRestoreRunsBeforeActivationReturns) {
  // Stands for a record left by an earlier run that turned shortcut 27 off. It must be in place
  // before activation, which turns the shortcut on again and deletes the record.
  defaults().set(SymbolicHotKeySwitcherTakeover::recordKey, platform::DefaultsValue::Array{27});
  sim.hotKeys().setSymbolicHotKeyEnabled(27, false);
  QuillmereFull::activate(environment());
  EXPECT_EQ(sim.hotKeys().isSymbolicHotKeyEnabled(27), true);
  EXPECT_EQ(defaults().objectForKey(SymbolicHotKeySwitcherTakeover::recordKey), std::nullopt);
  // Quitting restores through the termination observer.
  systemSwitcherTakeover()->setTakenOver({SystemSwitcherShortcut::commandTab});
  // Shortcut 1 is the one taken over for Command-Tab. It is off now, so the check after the
  // termination notification shows a real change.
  EXPECT_EQ(sim.hotKeys().isSymbolicHotKeyEnabled(1), false);
  sim.notifications().post(SymbolicHotKeySwitcherTakeover::willTerminateNotification);
  EXPECT_EQ(sim.hotKeys().isSymbolicHotKeyEnabled(1), true);
}

// Bad input gives an empty list, not an error: an empty file, broken JSON and a record lacking a
// required field all count 0. An unknown field, such as extra in the first case, is ignored.
TEST_F(ActivationTest, AcknowledgementsAreLoadedOnceOnFirstUse) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
  };
  const Case cases[] = {
      {"a list", R"([{"identity":"a","name":"A","version":"1","license":"MIT","text":"T","extra":1}])", 1},
      {"empty", "", 0},
      {"malformed", "[{", 0},
      {"a record without its version", R"([{"identity":"a","name":"A","license":"MIT","text":"T"}])", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeAcknowledgements(c.text);
    bundleLookups = 0;
    // A new provider for each case, since the provider keeps the list it loaded first.
    auto provider = QuillmereFull::makeAcknowledgementsProvider(environment().moduleBundle);
    EXPECT_EQ(provider().size(), c.count);
    // Changes the file behind the provider. In the first case a second read would give 0 instead
    // of 1; in the others the count is 0 either way, and the single bundle lookup shows the
    // caching.
    writeAcknowledgements("[]");
    EXPECT_EQ(provider().size(), c.count);  // the same list again
    EXPECT_EQ(bundleLookups, 1);
  }
  // A missing bundle directory is treated like an empty list.
  std::filesystem::remove_all(home.path() / "bundle");
  EXPECT_TRUE(QuillmereFull::makeAcknowledgementsProvider(environment().moduleBundle)().empty());
}

}  // namespace
}  // namespace quillmere::testing
