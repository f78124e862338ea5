// The kept-state checker on small fixture trees written to a scratch folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/layers/CacheCheck.h"
#include "tests/support/FixtureTree.h"

namespace quillmere::layers {
namespace {

using testing::FixtureTree;

// One fixture: the whole text of platform/ui/A.cpp and the described findings it must give, in the
// order the checker returns them. An empty list means the source breaks no rule.
struct Case {
  const char* name;
  std::string source;  // platform/ui/A.cpp
  std::vector<std::string> expected;
};

class CacheCheck : public ::testing::TestWithParam<Case> {};

TEST_P(CacheCheck, ReportsEveryKeptStateThatIsNoBoundedCacheAndRegistersNoReset) {
  // B.cpp keeps the same kind of static map outside platform/ui and no case expects it, so each
  // case also checks that the scan stays within platform/ui.
  FixtureTree tree("quillmere-caches", {{"platform/ui/A.cpp", GetParam().source}, {"kit/ui/B.cpp", "std::map<int, int>& m() { static std::map<int, int> m; return m; }\n"}});
  const std::vector<Unbounded> allowed = {{"platform/ui/A.cpp", "scratch", "working space"}};
  std::vector<std::string> found;
  for (const KeptState& k : checkKeptState(tree.root(), allowed))
    if (k.line != 0) found.push_back(describe(k));
  EXPECT_EQ(found, GetParam().expected);
}

// The tail of describe's text for a finding that has a line; a change to that wording must be made
// here too.
const char* const kUnbounded = " keeps values across drawings, but is no BoundedCache and registers no reset";

// Lines count from 1: in thread_local_cache the variable stands after two line breaks, hence
// A.cpp:3.
const Case kCases[] = {
    {"thread_local_cache",
     "namespace {\nint f() {\n  thread_local std::vector<Known> known;\n  return 0;\n}\n}  // namespace\n",
     {std::string("platform/ui/A.cpp:3: known") + kUnbounded}},
    {"static_map_cache",
     "std::map<const void*, Mask>& made() {\n  static std::map<const void*, Mask> made;\n  return made;\n}\n",
     {std::string("platform/ui/A.cpp:2: made") + kUnbounded}},
    {"a_bounded_cache_or_a_class_holding_one",
     "class Kept {\n  BoundedCache<int> kept_{\"k\", 8};\n};\n"
     "Kept& a() { thread_local Kept kept; return kept; }\n"
     "int b() { static BoundedCache<Made> made(\"m\", 64); return 0; }\n",
     {}},
    {"a_reset_registered_beside_it",
     "Store& s() {\n  static Store store;\n  static const bool registered = SharedStateResets::add(\"s\", [] { s() = {}; });\n  return store;\n}\n",
     {}},
    {"constants_counters_pointers_and_functions_keep_no_values",
     "static std::string trimmed(std::string s) { return s; }\n"
     "class C {\n  static std::vector<int> list();\n  static Animation linear(double d = 0.35) { return {}; }\n};\n"
     "int f() {\n  static const std::vector<std::string> names{\"a\"};\n  static std::atomic<uint32_t> next{1};\n"
     "  static Window* down = nullptr;\n  static uint64_t order = 0;\n  // static std::vector<int> commented;\n  return 0;\n}\n",
     {}},
    {"a_template_holding_const_is_no_constant",
     "Handler& h() {\n  static std::function<bool(const std::string&)> handler;\n  return handler;\n}\n",
     {std::string("platform/ui/A.cpp:2: handler") + kUnbounded}},
    {"allowed_by_name", "void f() {\n  thread_local std::vector<Segment> scratch;\n}\n", {}},
};

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Trees, CacheCheck, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

// A leftover has no line to point at, so describe gives it a text of its own, without a number
// after the file.
TEST(CacheCheck, ReportsAnAllowedNameThatKeepsNothing) {
  FixtureTree tree("quillmere-caches", {{"platform/ui/A.cpp", "int f() { return 0; }\n"}});
  const auto found = checkKeptState(tree.root(), {{"platform/ui/A.cpp", "gone", "once a cache"}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(describe(found[0]), "platform/ui/A.cpp: gone is allowed but no such variable keeps values there");
}

}  // namespace
}  // namespace quillmere::layers
