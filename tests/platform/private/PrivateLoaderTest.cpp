/*
 * Checks how private system functions are found by name at run time and how their simulated
 * versions behave. A PrivateLoader opens libraries and looks up symbols, and a PrivateSymbol hands
 * out its function only for the matching signature. SimPrivate is a loader backed by the simulated
 * desktop, hot keys and cursor, and tests can make it lose a library or fail a call. A last test
 * covers the launch event of the simulated platform.
 */
#include <gtest/gtest.h>

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/private/PrivateFunctions.h"
#include "platform/private/PrivateLoader.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::platform {
namespace {

TEST(PrivateLoaderTest, NothingResolvesUntilALoaderIsInstalled) {
  // The test stops here if a loader is already installed, since the checks below describe the
  // state without one.
  ASSERT_EQ(PrivateLoader::installed(), nullptr);
  // current() gives a usable object even with nothing installed. It answers each lookup with an
  // empty result, so a caller handles one kind of failure.
  auto& loader = PrivateLoader::current();
  EXPECT_EQ(loader.open(priv::kSkyLightPath, kLoadNow), std::nullopt);
  EXPECT_EQ(loader.defaultSymbol("CGSSetSymbolicHotKeyEnabled"), std::nullopt);
  EXPECT_EQ(loader.lookUpClass(priv::kMoveOperationClassName), nullptr);
}

TEST(PrivateLoaderTest, ASymbolAnswersOnlyItsOwnSignature) {
  // Wrapped in std::function because the symbol needs an exact signature to compare with, and a
  // bare lambda does not name one. Returning the key shows that the call reaches this function
  // with its argument.
  PrivateSymbol symbol(std::function<std::int32_t(std::int32_t, bool)>([](std::int32_t k, bool) { return k; }));
  auto right = symbol.as<priv::CGSSetSymbolicHotKeyEnabledFn>();
  ASSERT_TRUE(right);
  EXPECT_EQ((*right)(27, true), 27);
  // A wrong signature gives an empty result in place of a call with mismatched arguments. An empty
  // symbol answers the same way.
  EXPECT_FALSE(symbol.as<priv::CGSIsSymbolicHotKeyEnabledFn>());
  EXPECT_FALSE(PrivateSymbol().as<priv::CGSIsSymbolicHotKeyEnabledFn>());
}

// Declaration order matters: the desktop refers to the loop, and the platform refers to both and
// to the home folder, so the platform must be built last and destroyed first.
class SimPrivateTest : public ::testing::Test {
 protected:
  TemporaryDirectory home;
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  sim::SimPrivate& p() { return sim.privateFunctions(); }
};

TEST_F(SimPrivateTest, LibrariesAndTheDefaultSearch) {
  auto library = p().open(priv::kSkyLightPath, kLoadNow);
  ASSERT_TRUE(library);
  EXPECT_TRUE(resolveSymbol<priv::SLSMainConnectionIDFn>(p(), *library, "SLSMainConnectionID"));
  // A name is found in its own library only.
  EXPECT_FALSE(resolveSymbol<priv::CoreCursorSetFn>(p(), *library, "CoreCursorSet"));
  // The default search is not tied to one library: it looks through those loaded into the process,
  // as the next steps show by unloading one.
  EXPECT_TRUE(resolveDefaultSymbol<priv::CoreCursorSetFn>(p(), "CoreCursorSet"));

  p().setLoadedIntoProcess(priv::kHIServicesPath, false);
  EXPECT_FALSE(resolveDefaultSymbol<priv::CoreCursorSetFn>(p(), "CoreCursorSet"));
  EXPECT_TRUE(p().open(priv::kHIServicesPath, kLoadNow));  // opening loads it
  EXPECT_TRUE(resolveDefaultSymbol<priv::CoreCursorSetFn>(p(), "CoreCursorSet"));

  p().removeLibrary(priv::kSkyLightPath);
  EXPECT_FALSE(p().open(priv::kSkyLightPath, kLoadNow));
  // The handle was obtained before the removal, and it stops resolving as well.
  EXPECT_FALSE(resolveSymbol<priv::SLSMainConnectionIDFn>(p(), *library, "SLSMainConnectionID"));
  EXPECT_EQ(p().lookUpClass(priv::kMoveOperationClassName), nullptr);
  // The count covers attempts: the open that succeeded at the start and the one that failed after
  // the removal.
  EXPECT_EQ(p().openCount(priv::kSkyLightPath), 2);
}

TEST_F(SimPrivateTest, SymbolicHotKeysAreTheRegistrarsWithFaults) {
  auto set = resolveDefaultSymbol<priv::CGSSetSymbolicHotKeyEnabledFn>(p(), "CGSSetSymbolicHotKeyEnabled");
  auto is = resolveDefaultSymbol<priv::CGSIsSymbolicHotKeyEnabledFn>(p(), "CGSIsSymbolicHotKeyEnabled");
  ASSERT_TRUE(set && is);
  EXPECT_EQ((*set)(1, false), 0);
  EXPECT_FALSE((*is)(1));
  // The resolved function and the hot key registrar share one state, so a change made through one
  // is seen through the other.
  EXPECT_EQ(sim.hotKeys().isSymbolicHotKeyEnabled(1), false);
  // From here on, setting key 1 returns 1000 and changes nothing, so the key stays disabled.
  p().failSymbolicHotKey(1, 1000);
  EXPECT_EQ((*set)(1, true), 1000);
  EXPECT_FALSE((*is)(1));
  EXPECT_NE((*set)(99, false), 0);  // a key the system does not know
}

TEST_F(SimPrivateTest, DisplayIdentifiersAreUUIDs) {
  // The display number fills the last group as twelve upper-case hex digits, 0x2a becoming
  // 00000000002A. The 4 and the 8 sit where a UUID keeps its version and variant.
  auto id = sim::SimPrivate::displayIdentifier(0x2a);
  EXPECT_EQ(id, "00000000-0000-4000-8000-00000000002A");
  auto display = desktop.addDisplay({800, 600});
  EXPECT_EQ(p().spaces(display).size(), 1u);
  EXPECT_EQ(p().currentSpace(display), p().spaces(display)[0].id);
  EXPECT_FALSE(p().setCurrentSpace(display, 999));
}

TEST_F(SimPrivateTest, OutlivedFunctionsAnswerFailure) {
  // Declared outside the block so that the function outlives the SimPrivate it came from. Calling
  // it then must give an error code without touching the destroyed object. Key 1 is still enabled
  // afterwards, which shows that the call had no effect.
  std::optional<std::function<priv::CGSSetSymbolicHotKeyEnabledFn>> set;
  {
    sim::SimPrivate shortLived(desktop, sim.hotKeys(), sim.cursor(), sim.accessibility());
    set = resolveDefaultSymbol<priv::CGSSetSymbolicHotKeyEnabledFn>(shortLived, "CGSSetSymbolicHotKeyEnabled");
  }
  ASSERT_TRUE(set);
  EXPECT_NE((*set)(1, false), 0);
  EXPECT_EQ(sim.hotKeys().isSymbolicHotKeyEnabled(1), true);
}

}  // namespace
}  // namespace quillmere::platform

namespace quillmere::platform {
namespace {

TEST(SimLaunchEventTest, ALoginLaunchCarriesTheLoginMarker) {
  TemporaryDirectory home;
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform atLogin{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, true}};
  EXPECT_EQ(atLogin.launchEvent(), AppleEvent::openApplication(true));
  // The last option decides this: a login launch carries the property, and for a launch by the
  // user the property is absent, not set to another value.
  EXPECT_EQ(atLogin.launchEvent().paramDescriptor(keyAEPropData)->enumCodeValue, keyAELaunchedAsLogInItem);
  sim::SimPlatform byUser{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  EXPECT_EQ(byUser.launchEvent().eventID, kAEOpenApplication);
  EXPECT_FALSE(byUser.launchEvent().paramDescriptor(keyAEPropData));
}

}  // namespace
}  // namespace quillmere::platform
