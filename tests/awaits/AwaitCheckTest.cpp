// The await checker on small fixture files written to a scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/FixtureTree.h"
#include "tests/awaits/AwaitCheck.h"

namespace quillmere::awaits {
namespace {

namespace fs = std::filesystem;

using testing::FixtureTree;

struct Case {
  const char* name;
  const char* text;
  std::vector<std::string> expected;  // described, for the file "kit/a/A.cpp"
};

class AwaitCheck : public ::testing::TestWithParam<Case> {};

TEST_P(AwaitCheck, ReportsEveryAwaitInsideAConditionOrALogicalOperand) {
  // The file sits under kit because check() enters only a fixed set of folders; outside them the
  // text would not be read and the result would be empty. Going through check() instead of
  // checkText() also covers the folder walk and the root-relative path in the descriptions.
  FixtureTree tree("quillmere-awaits", std::map<std::string, std::string>{{"kit/a/A.cpp", GetParam().text}});
  std::vector<std::string> described;
  for (const auto& v : check(tree.root())) described.push_back(describe(v));
  EXPECT_EQ(described, GetParam().expected);
}

// In `use(ready ? f(co_await g()) : 0)` leftOf() passes the bracket after `f`, which raises the
// level to 1, then meets `?` and reports the ?: operand. In the last row it meets `||` at level 0
// and returns before it reaches the `if`, so that await gives a single line.
const Case kCases[] = {
    {"bound_first_passes",
     "Task<> f() {\n"
     "  const bool slept = co_await sleep(1);\n"
     "  if (!slept) co_return;\n"
     "  auto&& value = co_await read();\n"
     "  if (ok) co_return co_await next();\n"
     "  while (more) co_await step();\n"
     "  for (int i = 0; i < n; ++i) co_await step(i);\n"
     "  x = f(a, co_await b);\n"
     "  co_await run([&] { return a && b; });\n"
     "  return a || b;\n"
     "}\n",
     {}},
    {"conditions",
     "Task<> f() {\n"
     "  if (!co_await sleep(1)) co_return;\n"
     "  if (co_await isCancelled()) co_return;\n"
     "  while (auto v = co_await stream.next()) use(v);\n"
     "  for (auto& w : co_await windows()) use(w);\n"
     "  if constexpr (true) {}\n"
     "  if (check(co_await isCancelled())) co_return;\n"
     "  do { step(); } while (co_await more());\n"
     "  if (auto r = co_await read(); r) co_return;\n"
     "}\n",
     {"kit/a/A.cpp:2: co_await inside the condition of an if", "kit/a/A.cpp:3: co_await inside the condition of an if",
      "kit/a/A.cpp:4: co_await inside the condition of a while", "kit/a/A.cpp:5: co_await inside the head of a for",
      "kit/a/A.cpp:7: co_await inside the condition of an if", "kit/a/A.cpp:8: co_await inside the condition of a while",
      "kit/a/A.cpp:9: co_await inside the condition of an if"}},
    {"conditional_and_logical_operands",
     "Task<> f() {\n"
     "  auto a = ready ? co_await fast() : slow;\n"
     "  auto b = co_await pick() ? 1 : 2;\n"
     "  bool c = stop || co_await isCancelled();\n"
     "  bool d = co_await isCancelled() && stop;\n"
     "  bool e = stop or co_await isCancelled();\n"
     "  use(ready ? f(co_await g()) : 0);\n"
     "  co_return first && (co_await second());\n"
     "}\n",
     {"kit/a/A.cpp:2: co_await inside an operand of ?:", "kit/a/A.cpp:3: co_await inside an operand of ?:",
      "kit/a/A.cpp:4: co_await inside an operand of ||", "kit/a/A.cpp:5: co_await inside an operand of &&",
      "kit/a/A.cpp:6: co_await inside an operand of ||", "kit/a/A.cpp:7: co_await inside an operand of ?:",
      "kit/a/A.cpp:8: co_await inside an operand of &&"}},
    {"comments_literals_and_preprocessor_lines_are_no_code",
     "// if (!co_await sleep(1)) co_return;\n"
     "/* while (co_await x) */\n"
     "#define WAIT if (co_await x) \\\n  co_return\n"
     "const char* s = \"if (co_await x)\";\n"
     "const char* r = R\"(a || co_await b)\";\n"
     "Task<> f() { const int n = 1'000; const bool c = co_await more(); if (c) co_return; }\n",
     {}},
    {"the_innermost_rule_is_named_once",
     "Task<> f() {\n"
     "  if (a || co_await b) co_return;\n"
     "}\n",
     {"kit/a/A.cpp:2: co_await inside an operand of ||"}},
};

// GoogleTest appends the returned string to the test's name, so row names must be unique and hold
// only ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, AwaitCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(AwaitCheckTree, TestsBenchmarksAndFuzzTargetsAreCheckedAndOtherFoldersAreNot) {
  // One await on one line, so a file that is read adds its name to the result exactly once.
  const char* bad = "Task<> f() { if (co_await x) co_return; }\n";
  // docs is not among the folders check() enters, and A.txt lies in a scanned folder but fails the
  // extension test. P.h shows that headers are read too.
  FixtureTree tree("quillmere-awaits", std::map<std::string, std::string>{{"tests/kit/T.cpp", bad}, {"bench/B.cpp", bad}, {"fuzz/F.cpp", bad}, {"docs/D.cpp", bad},
                    {"kit/a/A.txt", bad}, {"platform/P.h", bad}});
  std::vector<std::string> files;
  for (const auto& v : check(tree.root())) files.push_back(v.file);
  // This is path order, not visiting order: check() walks platform before tests, bench and fuzz,
  // and sorts once all are read.
  EXPECT_EQ(files, (std::vector<std::string>{"bench/B.cpp", "fuzz/F.cpp", "platform/P.h", "tests/kit/T.cpp"}));
}

}  // namespace
}  // namespace quillmere::awaits
