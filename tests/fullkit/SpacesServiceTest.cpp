/*
 * Runs the desktop (Space) service against a simulated window server whose private functions are
 * looked up by name, so a test can add desktops or take a function away. Listing goes through a
 * static parser that is also fed handmade dictionaries. Moving, finding and activating windows go
 * through a service built by the fixture, and the results are checked both in its answers and in
 * the requests the simulation counted. The last tests separate the names without which no service
 * is made from those that only cost it activation.
 */
#include <gtest/gtest.h>

#include "FullKitFixture.h"
#include "fullkit/SkyLightWorkspaceSpacesService.h"
#include "platform/private/PrivateFunctions.h"

namespace quillmere::testing {
namespace {

using platform::DefaultsValue;
using Dict = DefaultsValue::Dictionary;
using Array = DefaultsValue::Array;
namespace priv = platform::priv;

class SpacesServiceTest : public FullKitTest {
 protected:
  // The factory answers null when a required function cannot be found, which is why callers assert
  // the pointer before they use it.
  std::shared_ptr<SkyLightWorkspaceSpacesService> service() { return SkyLightWorkspaceSpacesService::make(priv()); }
};

// The display starts with one desktop, so the two added here sit at indexes 1 and 2 and the list
// has three entries. Type 0 reads as an ordinary desktop and type 4 as a full-screen one.
TEST_F(SpacesServiceTest, ListsEachDisplaysDesktops) {
  auto second = priv().addSpace(display, 0);
  auto full = priv().addSpace(display, 4);
  priv().setCurrentSpace(display, second);
  auto s = service();
  ASSERT_TRUE(s);
  auto displays = s->displaySpaces();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(displays[0].displayIdentifier, sim::SimPrivate::displayIdentifier(display));
  EXPECT_EQ(displays[0].currentSpaceID, second);
  ASSERT_EQ(displays[0].spaces.size(), 3u);
  EXPECT_FALSE(displays[0].spaces[1].isFullScreen);
  EXPECT_EQ(displays[0].spaces[2].id, full);
  EXPECT_TRUE(displays[0].spaces[2].isFullScreen);
  EXPECT_TRUE(displays[0].spaces[0].uuid.has_value());
}

TEST_F(SpacesServiceTest, ReadsTheWindowServersDescriptions) {
  Dict current{{"id64", 5}};
  // The first entry carries both ids and comes out as 5, not 9: "id64" wins, and "ManagedSpaceID"
  // counts only when it is absent, as in the entry that yields 6. A bad entry is dropped alone, so
  // six entries give the three desktops 5, 6 and 8.
  Dict good{{"Display Identifier", "A"},
            {"Current Space", current},
            {"Spaces", Array{Dict{{"id64", 5}, {"ManagedSpaceID", 9}, {"type", 0}, {"uuid", "U"}},
                             Dict{{"ManagedSpaceID", 6}},                   // no type: ordinary
                             Dict{{"id64", 7}, {"type", 2}},                // the system's own kind: skipped
                             Dict{{"id64", 8}, {"type", 4}},                // full screen
                             Dict{{"id64", "x"}},                           // not a number: skipped
                             Dict{{"type", 0}}}}};                          // no id: skipped
  // A display without an identifier, or whose current desktop has no id, is left out whole, which
  // is why two of the four displays remain.
  Dict noIdentifier{{"Current Space", current}};
  Dict noCurrentID{{"Display Identifier", "B"}, {"Current Space", Dict{{"uuid", "U"}}}};
  // A "Spaces" value of the wrong type does not cost the display its place: it stays with an empty
  // list, and its current id 3 comes from the "ManagedSpaceID" fallback.
  Dict noSpaces{{"Display Identifier", "C"}, {"Current Space", Dict{{"ManagedSpaceID", 3}}}, {"Spaces", "none"}};
  auto displays = SkyLightWorkspaceSpacesService::parseDisplaySpaces(DefaultsValue(Array{good, noIdentifier, noCurrentID, noSpaces}));
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].displayIdentifier, "A");
  EXPECT_EQ(displays[0].spaces,
            (std::vector<WorkspaceSpaceInfo>{{5, "U", false}, {6, std::nullopt, false}, {8, std::nullopt, true}}));
  EXPECT_EQ(displays[1].displayIdentifier, "C");
  EXPECT_EQ(displays[1].currentSpaceID, 3u);
  EXPECT_TRUE(displays[1].spaces.empty());

  // The outer value is stricter than the entries inside it: a missing value, a list with one
  // element that is no dictionary, or a bare dictionary gives no displays at all, even though
  // `good` parses by itself.
  EXPECT_TRUE(SkyLightWorkspaceSpacesService::parseDisplaySpaces(std::nullopt).empty());
  EXPECT_TRUE(SkyLightWorkspaceSpacesService::parseDisplaySpaces(DefaultsValue(Array{good, 3})).empty());
  EXPECT_TRUE(SkyLightWorkspaceSpacesService::parseDisplaySpaces(DefaultsValue(good)).empty());
}

TEST_F(SpacesServiceTest, MovesAWindowToAnotherDesktop) {
  pid_t pid = launch("com.example.notes");
  auto window = open(pid, {100, 100, 600, 400});
  auto other = priv().addSpace(display);
  auto s = service();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->spaceIDs(window), (std::vector<std::uint64_t>{priv().currentSpace(display)}));
  EXPECT_TRUE(s->spaceIDs(9999).empty());
  EXPECT_TRUE(s->moveWindow(window, other));
  // Read before the refused move below, so the count of 1 belongs to the successful move.
  EXPECT_EQ(priv().moveRequests(), 1);
  EXPECT_EQ(s->spaceIDs(window), (std::vector<std::uint64_t>{other}));
  EXPECT_FALSE(s->moveWindow(window, 0));  // the operation refuses a desktop id of 0
}

TEST_F(SpacesServiceTest, FindsWindowElementsByRemoteToken) {
  pid_t pid = launch("com.example.notes");
  // The sheet is asked for along with the two windows but can never be matched, so it keeps the
  // search from ending early.
  auto sheet = open(pid, {100, 100, 300, 200}, "AXSheet");
  auto a = open(pid, {100, 100, 600, 400});
  auto b = open(pid, {200, 200, 600, 400});
  auto s = service();
  ASSERT_TRUE(s);
  auto found = s->accessibilityWindows(pid, {a, b, sheet}, 1.0);
  EXPECT_EQ(found.size(), 2u);  // the sheet's role is not a window's
  EXPECT_EQ(found.at(a), platform::AXElement(platform::AXElement::Kind::window, pid, a));
  // The walk goes on past the last window while the sheet is still wanted, within the budget.
  EXPECT_GT(priv().remoteTokenRequests().back(), b);

  auto before = priv().remoteTokenRequests().size();
  found = s->accessibilityWindows(pid, {a}, 1.0);
  EXPECT_EQ(found.size(), 1u);
  // Element ids are tried from 0 upwards, one token request each, so reaching window `a` takes a +
  // 1 requests: for an id of 7, the eight ids 0 to 7. The earlier search has already filled the
  // log, hence the difference.
  EXPECT_EQ(priv().remoteTokenRequests().size() - before, a + 1);  // stops at the window's element
  EXPECT_EQ(priv().remoteTokenRequests().back(), a);

  before = priv().remoteTokenRequests().size();
  // A zero time budget or an empty set of wanted windows must return before the first token is
  // tried, so the request count stays where it was.
  EXPECT_TRUE(s->accessibilityWindows(pid, {a}, 0).empty());
  EXPECT_TRUE(s->accessibilityWindows(pid, {}, 1.0).empty());
  EXPECT_EQ(priv().remoteTokenRequests().size(), before);
}

// Both numbers are stored lowest byte first: the pid 0x01020304 becomes 04 03 02 01, then come
// four zero bytes, four constant bytes and the eight bytes of the element id. Every byte within
// each argument differs, so a swapped order or a shifted field shows up.
TEST_F(SpacesServiceTest, TheRemoteTokenLayout) {
  auto token = SkyLightWorkspaceSpacesService::remoteToken(0x01020304, 0x1122334455667788ull);
  const std::array<std::uint8_t, 20> expected{0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0x6f, 0x63, 0x6f, 0x63,
                                              0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(token, expected);
}

TEST_F(SpacesServiceTest, BringsAProcessForwardWithOneWindow) {
  pid_t pid = launch("com.example.notes");
  auto a = open(pid, {100, 100, 600, 400});
  // The second window and the second application give the call something to get wrong: the process
  // must come to the front and the key window must be `a`, not merely some window of that process.
  auto b = open(pid, {200, 200, 600, 400});
  pid_t other = launch("com.example.other");
  open(other, {0, 0, 100, 100});
  auto s = service();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->activateWindow(a, pid));
  EXPECT_EQ(desktop.frontmostPid(), pid);
  EXPECT_EQ(desktop.keyWindow(), a);
  EXPECT_FALSE(s->activateWindow(b, 4242));  // no such process
}

TEST_F(SpacesServiceTest, MakingNeedsEveryRequiredName) {
  // Losing any one of these must make the factory answer null instead of a service that fails
  // later, in the middle of an operation.
  const char* required[] = {"SLSMainConnectionID", "CGSCopyManagedDisplaySpaces", "CGSCopySpacesForWindows",
                            "_AXUIElementCreateWithRemoteToken", "_AXUIElementGetWindow",
                            priv::kMoveOperationClassName, priv::kInitMoveSelector};
  for (const char* name : required) {
    SCOPED_TRACE(name);
    // Removing a name changes the loader itself, so each round gets a new one; otherwise later
    // rounds would also lack the earlier names and prove nothing about their own.
    sim::SimPrivate fresh(desktop, sim.hotKeys(), sim.cursor(), sim.accessibility());
    fresh.removeName(name);
    EXPECT_EQ(SkyLightWorkspaceSpacesService::make(fresh), nullptr);
  }
  sim::SimPrivate noLibrary(desktop, sim.hotKeys(), sim.cursor(), sim.accessibility());
  noLibrary.removeLibrary(priv::kHIServicesPath);
  EXPECT_EQ(SkyLightWorkspaceSpacesService::make(noLibrary), nullptr);
}

// These two functions serve activation alone. Without either one the service is still made, and
// activating a real window of a running process answers false.
TEST_F(SpacesServiceTest, WithoutTheFrontProcessCallsTheServiceStillExists) {
  for (const char* name : {"GetProcessForPID", "_SLPSSetFrontProcessWithOptions"}) {
    SCOPED_TRACE(name);
    sim::SimPrivate fresh(desktop, sim.hotKeys(), sim.cursor(), sim.accessibility());
    fresh.removeName(name);
    pid_t pid = launch("com.example.notes");
    auto w = open(pid, {0, 0, 100, 100});
    auto s = SkyLightWorkspaceSpacesService::make(fresh);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->activateWindow(w, pid));
  }
}

}  // namespace
}  // namespace quillmere::testing
