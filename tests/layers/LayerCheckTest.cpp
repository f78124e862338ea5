// The include checker on small fixture trees written to a scratch folder.
#include <gtest/gtest.h>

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

const char* const kOrder = "# bottom first\nvocabulary\nlibrary\n\napp\n";

std::vector<std::string> described(const std::vector<Violation>& violations) {
  std::vector<std::string> out;
  for (const auto& v : violations) out.push_back(describe(v));
  return out;
}

struct Case {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<std::string> expected;
};

class LayerCheck : public ::testing::TestWithParam<Case> {};

TEST_P(LayerCheck, ReportsEveryIncludeOfAHigherLayerOrFolder) {
  std::map<std::string, std::string> files = GetParam().files;
  files.emplace("kit/layers.txt", kOrder);
  FixtureTree tree("quillmere-layers", files);
  EXPECT_EQ(described(check(tree.root())), GetParam().expected);
}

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
    {"folder_without_a_place",
     {{"kit/mystery/M.h", "#include \"kit/app/X.h\"\n"}, {"kit/library/A.h", "#include \"kit/mystery/M.h\"\n"}},
     {"kit/mystery: kit/mystery has no place in kit/layers.txt"}},
    {"comments_tests_and_benchmarks_are_free",
     {{"kit/library/A.h", "// #include \"kit/app/X.h\"\n/* the app's #include \"kit/app/X.h\" */\n"},
      {"tests/kit/library/T.cpp", "#include \"kit/app/X.h\"\n"},
      {"bench/b.cpp", "#include \"app/sim/H.h\"\n"}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Trees, LayerCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LayerCheckOrder, AMissingOrderFileIsReported) {
  FixtureTree tree("quillmere-layers", std::map<std::string, std::string>{{"kit/library/A.h", "#include \"kit/vocabulary/V.h\"\n"}});
  const auto violations = described(check(tree.root()));
  ASSERT_FALSE(violations.empty());
  EXPECT_EQ(violations.front(), "kit/layers.txt: the kit's folder order is missing or empty");
}

}  // namespace
}  // namespace quillmere::layers
