// The project's own tree keeps the include rule.
#include <gtest/gtest.h>

#include "quillmere_source_dir.h"
#include "tests/layers/LayerCheck.h"

namespace quillmere::layers {
namespace {

TEST(Layers, SourceTreeIncludesOnlyItsOwnFolderAndThoseBelow) {
  const auto violations = check(QUILLMERE_SOURCE_DIR);
  std::string report;
  for (const auto& v : violations) report += describe(v) + "\n";
  EXPECT_TRUE(violations.empty()) << report;
}

}  // namespace
}  // namespace quillmere::layers
