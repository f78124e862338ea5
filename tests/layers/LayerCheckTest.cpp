// The include checker on small fixture trees written to a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/FixtureTree.h"
#include "tests/layers/LayerCheck.h"

namespace quillmere::layers {
namespace {

namespace fs = std::filesystem;

using testing::FixtureTree;

// The comment and the blank line take no rank, since a rank is the number of folders read so far:
// vocabulary is 0, library 1 and app 2.
const char* const kOrder = "# bottom first\nvocabulary\nlibrary\n\napp\n";
// The indent before ui is there on purpose: readOrder trims it, giving foundation 0, appkit 1, ui
// 2 and sim 3. Untrimmed, the name would not match the folder and platform/ui would be reported as
// having no place.
const char* const kPlatformOrder = "# bottom first\nfoundation\nappkit\n  ui\nsim\n";

// Keeps the order check returns, so the expected texts can be compared as a list and a failure
// prints readable lines.
std::vector<std::string> described(const std::vector<Violation>& violations) {
  std::vector<std::string> out;
  for (const auto& v : violations) out.push_back(describe(v));
  return out;
}

// A tree as relative path and text, with the described violations expected from it. The included
// files need not exist in the tree, because check judges an include by its path alone.
struct Case {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<std::string> expected;
};

class LayerCheck : public ::testing::TestWithParam<Case> {};

TEST_P(LayerCheck, ReportsEveryIncludeOfAHigherLayerOrFolder) {
  std::map<std::string, std::string> files = GetParam().files;
  // Both order files go into each tree, since a missing one is a violation of its own and would
  // spoil the expected list. emplace leaves an existing key alone, so a case that brings its own
  // order file keeps it.
  files.emplace("kit/layers.txt", kOrder);
  files.emplace("platform/layers.txt", kPlatformOrder);
  FixtureTree tree("quillmere-layers", files);
  // The whole list is compared, so an extra violation or a changed order fails the case as well as
  // a missing one.
  EXPECT_EQ(described(check(tree.root())), GetParam().expected);
}

// Expected texts stand in check's order, by file as a plain string and then by line: core/C.cpp,
// fullkit/F.cpp, kit/library/A.cpp. A folder without a place gives one line however many includes
// touch it: in folder_without_a_place, both the include from kit/mystery and the one into it are
// skipped, as one end has no rank. In kit_folder_including_a_higher_one, app (2) is above library
// (1), and the spaces around the '#' still match the include pattern.
const Case kCases[] = {
    {"downward_includes_pass",
     {{"kit/vocabulary/V.h", "#include <string>\n#include \"platform/P.h\"\n"},
      {"kit/library/A.h", "#include \"kit/vocabulary/V.h\"\n#include \"kit/library/B.h\"\n#include \"core/C.h\"\n"},
      {"kit/app/X.cpp", "#include \"kit/library/A.h\"\n"},
      {"core/C.h", "#include \"platform/P.h\"\n"},
      {"fullkit/F.cpp", "#include \"kit/app/X.h\"\n"},
      {"app/main.cpp", "#include \"fullkit/F.h\"\n#include \"kit/app/X.h\"\n"},
      {"platform/sim/S.cpp", "#include \"platform/P.h\"\n"}},
     {}},
    {"kit_folder_including_a_higher_one",
     {{"kit/vocabulary/V.h", "#pragma once\n\n#include \"kit/library/A.h\"\n"},
      {"kit/library/B.cpp", "  #  include \"kit/app/X.h\"\n"}},
     {"kit/library/B.cpp:1: includes kit/app/X.h (app is above library)",
      "kit/vocabulary/V.h:3: includes kit/library/A.h (library is above vocabulary)"}},
    {"lower_layer_including_a_higher_one",
     {{"platform/P.h", "#include \"core/C.h\"\n"},
      {"core/services/C.cpp", "#include \"kit/library/A.h\"\n#include \"app/sim/H.h\"\n"},
      {"kit/library/A.h", "#include \"fullkit/F.h\"\n"}},
     {"core/services/C.cpp:1: includes kit/library/A.h (kit is above core)",
      "core/services/C.cpp:2: includes app/sim/H.h (app is above core)",
      "kit/library/A.h:1: includes fullkit/F.h (fullkit is above kit)",
      "platform/P.h:1: includes core/C.h (core is above platform)"}},
    {"platform_rooms_including_their_own_and_lower_ones",
     {{"platform/foundation/Geometry.h", "#include \"platform/Platform.h\"\n"},
      {"platform/appkit/Screens.h", "#include \"platform/foundation/Geometry.h\"\n"},
      {"platform/ui/Window.h", "#include \"platform/appkit/Screens.h\"\n#include \"platform/ui/internal/Pointer.h\"\n"},
      {"platform/ui/internal/Pointer.h", "#include \"platform/ui/Window.h\"\n"},
      {"platform/sim/SimWindowBridge.cpp", "#include \"platform/ui/Window.h\"\n#include \"platform/foundation/Geometry.h\"\n"},
      {"platform/Platform.cpp", "#include \"platform/foundation/Geometry.h\"\n"},
      {"app/sim/Host.cpp", "#include \"platform/sim/SimWindowBridge.h\"\n"}},
     {}},
    {"test_support_in_the_program",
     {{"platform/ui/ViewHarness.cpp", "#include \"platform/ui/View.h\"\n"},
      {"kit/library/A.cpp", "#include \"tests/support/RunTask.h\"\n"},
      {"tests/support/ViewHarness.cpp", "#include \"platform/ui/View.h\"\n"}},
     {"kit/library/A.cpp:1: includes tests/support/RunTask.h (the tests' support is not built into the program)",
      "platform/ui/ViewHarness.cpp: a test harness belongs in tests/, not in the program's libraries"}},
    {"simulated_desktop_included_outside_app",
     {{"core/C.cpp", "#include \"platform/sim/SimWindowBridge.h\"\n"},
      {"kit/library/A.cpp", "#include \"platform/sim/Desktop.h\"\n"},
      {"fullkit/F.cpp", "#include \"platform/sim/Desktop.h\"\n"}},
     {"core/C.cpp:1: includes platform/sim/SimWindowBridge.h (only app installs the simulated desktop)",
      "fullkit/F.cpp:1: includes platform/sim/Desktop.h (only app installs the simulated desktop)",
      "kit/library/A.cpp:1: includes platform/sim/Desktop.h (only app installs the simulated desktop)"}},
    {"platform_room_including_a_higher_one",
     {{"platform/ui/Window.cpp", "#include \"platform/ui/Window.h\"\n#include \"platform/sim/Desktop.h\"\n"},
      {"platform/ui/internal/Icons.cpp", "#include \"platform/sim/ApplicationColour.h\"\n"},
      {"platform/foundation/F.h", "#include \"platform/appkit/A.h\"\n"}},
     {"platform/foundation/F.h:1: includes platform/appkit/A.h (appkit is above foundation)",
      "platform/ui/Window.cpp:2: includes platform/sim/Desktop.h (sim is above ui)",
      "platform/ui/internal/Icons.cpp:1: includes platform/sim/ApplicationColour.h (sim is above ui)"}},
    {"platform_room_without_a_place",
     {{"platform/mystery/M.h", "#include \"platform/sim/S.h\"\n"}, {"platform/ui/W.h", "#include \"platform/mystery/M.h\"\n"}},
     {"platform/mystery: platform/mystery has no place in platform/layers.txt"}},
    {"folder_without_a_place",
     {{"kit/mystery/M.h", "#include \"kit/app/X.h\"\n"}, {"kit/library/A.h", "#include \"kit/mystery/M.h\"\n"}},
     {"kit/mystery: kit/mystery has no place in kit/layers.txt"}},
    {"comments_tests_and_benchmarks_are_free",
     {{"kit/library/A.h", "// #include \"kit/app/X.h\"\n/* the app's #include \"kit/app/X.h\" */\n"},
      {"tests/kit/library/T.cpp", "#include \"kit/app/X.h\"\n"},
      {"bench/b.cpp", "#include \"app/sim/H.h\"\n"}},
     {}},
};

// The generator takes the test's name from the case, so two cases must not share one.
INSTANTIATE_TEST_SUITE_P(Trees, LayerCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The third case has a file that is present but holds only a comment and a blank line. It reads as
// an empty order and must give the same message as a file that is not there.
TEST(LayerCheckOrder, AMissingOrderFileIsReported) {
  const struct {
    const char* present;
    const char* text;
    const char* expected;
  } cases[] = {
      {"platform/layers.txt", kPlatformOrder, "kit/layers.txt: the kit's folder order is missing or empty"},
      {"kit/layers.txt", kOrder, "platform/layers.txt: the platform's folder order is missing or empty"},
      {"kit/layers.txt", "# only comments\n\n", "kit/layers.txt: the kit's folder order is missing or empty"},
  };
  for (const auto& c : cases) {
    // Names the running case in a failure, which would otherwise show only this loop's line.
    SCOPED_TRACE(c.expected);
    // Each tree has a folder in both the kit and the platform, and just one of the two order
    // files. The includes themselves go downward, so they add nothing once an order is there.
    FixtureTree tree("quillmere-layers", std::map<std::string, std::string>{
                                             {"kit/library/A.h", "#include \"kit/vocabulary/V.h\"\n"},
                                             {"platform/ui/W.h", "#include \"platform/foundation/G.h\"\n"},
                                             {c.present, c.text}});
    const auto violations = described(check(tree.root()));
    // Looks for one message instead of comparing the list, because more violations come with it.
    // In the first case kit/library is also reported as having no place, and in the third the
    // platform's order is missing too.
    EXPECT_NE(std::find(violations.begin(), violations.end(), c.expected), violations.end());
  }
}

}  // namespace
}  // namespace quillmere::layers
