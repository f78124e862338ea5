// The process's shared objects go back to their start when the outermost installed platform ends, and only
// then: a platform installed inside another one (a second program in the same test) leaves them alone.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere::platform {
namespace {

TEST(SharedStateResets, TheOutermostPlatformEndingResetsEveryRegisteredObjectOnceInOrder) {
  static std::string trail;
  trail.clear();
  SharedStateResets::add("SharedStateResetsTest.first", [] { trail += "1"; });
  SharedStateResets::add("SharedStateResetsTest.second", [] {
    trail += "2";
    // A reset that brings a new object into use: it is reset in the same pass, after the others.
    SharedStateResets::add("SharedStateResetsTest.third", [] { trail += "3"; });
  });
  SharedStateResets::add("SharedStateResetsTest.first", [] { trail += "x"; });  // the first registration holds
  Platform outer, inner;
  {
    ScopedPlatform installed(outer);
    {
      ScopedPlatform nested(inner);
    }
    EXPECT_EQ(trail, "");
  }
  EXPECT_EQ(trail, "123");
  EXPECT_FALSE(Platform::installed());
}

}  // namespace
}  // namespace quillmere::platform
