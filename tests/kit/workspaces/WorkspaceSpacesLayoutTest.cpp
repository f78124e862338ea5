/*
 * Checks how the desktop service's raw list becomes a WorkspaceSpacesLayout, and how windows and
 * saved desktops are looked up in it. The installed service and the last logged reason belong to
 * WorkspaceSpaces and outlive a single test, so the fixture takes the service out again and the
 * logging test begins with a successful read. currentLayout goes through the service, then the
 * separate Spaces setting, then the list, and gives nullopt with a logged reason when one of them
 * fails. The model test needs none of this and builds its layout by hand.
 */
#include <gtest/gtest.h>

#include "../library/LibraryTestSupport.h"
#include "WorkspaceTestSupport.h"
#include "kit/workspaces/WorkspaceSpacesLayout.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

using namespace workspace_test;

// The desktop service of the full flavour, answering a fixed list and counting the questions.
class ListedSpaces final : public WorkspaceSpacesService {
 public:
  // Tests change this while the service is installed; WorkspaceSpaces shares the same object, so
  // the next read sees the change.
  std::vector<WorkspaceDisplaySpacesInfo> list;
  int asked{0};
  std::vector<WorkspaceDisplaySpacesInfo> displaySpaces() override {
    ++asked;
    return list;
  }
  // Reading a layout needs displaySpaces alone, so the remaining calls give empty or false
  // answers.
  std::vector<std::uint64_t> spaceIDs(std::uint32_t) override { return {}; }
  bool moveWindow(std::uint32_t, std::uint64_t) override { return false; }
  std::map<std::uint32_t, platform::AXElement> accessibilityWindows(pid_t, const std::set<std::uint32_t>&, double) override { return {}; }
  bool activateWindow(std::uint32_t, pid_t) override { return false; }
};

class SpacesLayoutTest : public ::testing::Test {
 protected:
  // Without this the service would stay installed for the next test.
  ~SpacesLayoutTest() override { WorkspaceSpaces::setService(nullptr); }
  std::vector<std::string> reasons() const {
    std::vector<std::string> out;
    // rfind with position 0 tests for a prefix, so messages from other parts of the program are
    // left out.
    for (const auto& m : log.messages(LogLevel::info))
      if (m.rfind("[WorkspaceSpaces]", 0) == 0) out.push_back(m);
    return out;
  }
  static std::string line(const std::string& reason) {
    return "[WorkspaceSpaces] unavailable (" + reason + "); workspaces use the current desktop only";
  }

  testing_support::CapturedLog log;
  platform::TemporaryDirectory home{"quillmere-spaces"};
  // Each of the next members is built from earlier ones, so their order matters: loop, desktop,
  // simulated platform, then its installation, which is undone first.
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  std::shared_ptr<ListedSpaces> service = std::make_shared<ListedSpaces>();
  std::vector<WorkspaceScreenSnapshot> screens{screen(Rect(0, 0, 100, 100), true, "X")};
};

TEST_F(SpacesLayoutTest, UnavailableReasonsAreLoggedOncePerRun) {
  // A successful read first, so that no reason is remembered from an earlier test.
  WorkspaceSpaces::setService(service);
  service->list = {{"Main", {{1, std::string("u1"), false}}, 1}};
  ASSERT_TRUE(WorkspaceSpaces::currentLayout(screens));
  service->list.clear();
  // The read above already asked once, and the count has to start from 0 for the check that the
  // setting comes first.
  service->asked = 0;
  WorkspaceSpaces::setService(nullptr);
  EXPECT_FALSE(WorkspaceSpaces::currentLayout(screens));
  EXPECT_FALSE(WorkspaceSpaces::currentLayout(screens));
  EXPECT_EQ(reasons(), (std::vector<std::string>{line("no desktop service installed")}));

  WorkspaceSpaces::setService(service);
  desktop.setScreensHaveSeparateSpaces(false);
  EXPECT_FALSE(WorkspaceSpaces::currentLayout(screens));
  EXPECT_EQ(service->asked, 0) << "the setting is read before the service is asked";
  desktop.setScreensHaveSeparateSpaces(true);
  EXPECT_FALSE(WorkspaceSpaces::currentLayout(screens));  // empty list
  EXPECT_FALSE(WorkspaceSpaces::currentLayout(screens));
  service->list = {{"Main", {{1, std::string("u1"), false}}, 1}};
  EXPECT_TRUE(WorkspaceSpaces::currentLayout(screens));
  service->list.clear();
  EXPECT_FALSE(WorkspaceSpaces::currentLayout(screens));
  // Seven reads fail but only four lines appear. The same reason twice in a row is logged once;
  // the unreadable list is logged again because a successful read came between.
  EXPECT_EQ(reasons(), (std::vector<std::string>{line("no desktop service installed"), line("Displays have separate Spaces is off"),
                                                 line("desktop list unreadable"), line("desktop list unreadable")}));
}

TEST_F(SpacesLayoutTest, MainStandsForThePrimaryScreen) {
  WorkspaceSpaces::setService(service);
  // The service can name a display "Main" instead of giving its uuid; the layout puts in the
  // primary screen's uuid, here X.
  service->list = {{"Main", {{1, std::string("u1"), false}}, 1}, {"S", {{2, std::nullopt, false}}, 2}};
  auto layout = WorkspaceSpaces::currentLayout(screens);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->displays[0].displayUUID, "X");
  EXPECT_EQ(layout->displays[1].displayUUID, "S");
  // display returns a pointer into the layout, not a copy, so it is valid only while that layout
  // is.
  EXPECT_EQ(layout->display(std::string("S")), &layout->displays[1]);
  screens[0].isPrimary = false;
  layout = WorkspaceSpaces::currentLayout(screens);
  EXPECT_FALSE(layout->displays[0].displayUUID);
  // With no primary screen the first display has no uuid, yet asking for nullopt must not match
  // it.
  EXPECT_EQ(layout->display(std::nullopt), nullptr);
  EXPECT_EQ(layout->windowSpace(2)->desktop, (WorkspaceDesktop{"", 1})) << "a missing uuid reads as empty";
}

TEST(SpacesModelTest, WindowSpacesAndDesktopTargets) {
  // Display D: desktop 11, full screen 12, desktop 13; display E repeats space 11.
  WorkspaceSpacesLayout layout{{{std::string("D"), {{11, std::string("a"), false}, {12, std::string("f"), true}, {13, std::string("b"), false}}, 13},
                                {std::string("E"), {{11, std::string("other"), false}}, 11}}};
  // Full-screen spaces are not counted in the ordinals, so 13 is desktop 2 although it stands
  // third. The final true says that it is the space now shown.
  EXPECT_EQ(layout.windowSpace(13), (WorkspaceWindowSpace{13, WorkspaceDesktop{"b", 2}, true}));
  EXPECT_EQ(layout.windowSpace(12), (WorkspaceWindowSpace{12, std::nullopt, false}));
  EXPECT_FALSE(layout.windowSpace(99));
  EXPECT_EQ(layout.windowSpace(11)->desktop, (WorkspaceDesktop{"a", 1})) << "the first display answers";

  struct Case {
    const char* name;
    std::optional<WorkspaceDesktop> saved;
    std::uint64_t current;
    std::optional<WorkspaceDesktopTarget> expected;
  };
  // A target holds the space, its ordinal, the space now shown and whether the saved uuid was
  // missed. The uuid is tried first, then the ordinal, then the current desktop: "zz" with 3 is
  // beyond the two desktops and ends at 13. On full-screen space 12 there is no current desktop to
  // end at. The smallest ordinal guards against overflow, as taking 1 from it before a range check
  // would not fit.
  const Case cases[] = {
      {"uuid found, ordinal changed", WorkspaceDesktop{"b", 7}, 11, WorkspaceDesktopTarget{13, 2, 11, false}},
      {"ordinal beyond the count: the current desktop", WorkspaceDesktop{"zz", 3}, 13, WorkspaceDesktopTarget{13, 2, 13, true}},
      {"ordinal 1: the first desktop, not the current", WorkspaceDesktop{"zz", 1}, 13, WorkspaceDesktopTarget{11, 1, 13, true}},
      {"nothing fits while full screen shows", WorkspaceDesktop{"zz", 5}, 12, std::nullopt},
      {"the smallest ordinal never matches", WorkspaceDesktop{"zz", std::numeric_limits<std::int64_t>::min()}, 12, std::nullopt},
      {"no saved desktop: the current one", std::nullopt, 13, WorkspaceDesktopTarget{13, 2, 13, false}},
      {"no saved desktop on a full-screen space", std::nullopt, 12, std::nullopt},
  };
  for (const auto& c : cases) {
    // Set for each case, so the cases do not depend on their order.
    layout.displays[0].currentSpaceID = c.current;
    EXPECT_EQ(layout.desktopTarget(c.saved, std::string("D")), c.expected) << c.name;
  }
  // An unknown display gives no target, even when no particular desktop was saved.
  EXPECT_FALSE(layout.desktopTarget(std::nullopt, std::string("nope")));
}

}  // namespace
}  // namespace quillmere
