// The process's shared objects go back to their start when the outermost installed platform ends, and only
// then: a platform installed inside another one (a second program in the same test) leaves them alone. The
// end of a program run on a platform that stays resets the program's objects only.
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

TEST(SharedStateResets, TheEndOfAProgramRunResetsOnlyTheProgramsObjects) {
  static std::string trail;
  trail.clear();
  SharedStateResets::add("SharedStateResetsTest.cache", [] { trail += "c"; });
  SharedStateResets::addForProgramRun("SharedStateResetsTest.service", [] { trail += "s"; });
  SharedStateResets::addForProgramRun("SharedStateResetsTest.hook", [] { trail += "h"; });
  Platform platform;
  {
    ScopedPlatform installed(platform);
    SharedStateResets::resetProgramRun();
    EXPECT_EQ(trail, "sh");
    trail.clear();
  }
  EXPECT_NE(trail.find("csh"), std::string::npos) << "the platform's end resets both kinds, in order: " << trail;
}

}  // namespace
}  // namespace quillmere::platform
