// quillmere-sim's `pasteboard`: the general pasteboard's plain text as the program left it, or that it is
// empty; the simulated desktop keeps the last text written, in place of what was there.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "platform/Platform.h"
#include "platform/appkit/Pasteboard.h"

namespace quillmere::simhost {
namespace {

TEST(PasteboardCommand, PrintsTheLastTextWrittenOrEmpty) {
  std::ostringstream out, err;
  ScriptHost host{out, err};
  ASSERT_TRUE(host.runLine("pasteboard", 1));
  platform::Pasteboard* pasteboard = platform::Platform::current().pasteboard;
  ASSERT_NE(pasteboard, nullptr) << "the simulated desktop installs its pasteboard";
  pasteboard->setString("first");
  pasteboard->setString("quillmere://workspace/apply?id=A");
  ASSERT_TRUE(host.runLine("pasteboard", 2));
  pasteboard->clearContents();
  ASSERT_TRUE(host.runLine("pasteboard", 3));
  EXPECT_FALSE(host.runLine("pasteboard now", 4));
  EXPECT_EQ(out.str(), "pasteboard empty\nquillmere://workspace/apply?id=A\npasteboard empty\n");
}

}  // namespace
}  // namespace quillmere::simhost
