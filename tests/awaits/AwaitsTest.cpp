// The project's own tree awaits nothing inside a condition or a logical operator.
#include <gtest/gtest.h>

#include "quillmere_source_dir.h"
#include "tests/awaits/AwaitCheck.h"

namespace quillmere::awaits {
namespace {

TEST(Awaits, SourceTreeBindsEveryAwaitedValueBeforeTestingIt) {
  const auto violations = check(QUILLMERE_SOURCE_DIR);
  std::string report;
  for (const auto& v : violations) report += describe(v) + "\n";
  EXPECT_TRUE(violations.empty()) << report;
}

}  // namespace
}  // namespace quillmere::awaits
