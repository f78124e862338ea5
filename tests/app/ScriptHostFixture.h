// ScriptHostFixture: a scripted run of the assembled program in a home of its own, for tests that drive
// it line by line and read what it printed.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {

class ScriptHostFixture : public ::testing::Test {
 protected:
  explicit ScriptHostFixture(const std::string& homePrefix) : home(homePrefix) {}

  bool run(const std::string& line) { return host.runLine(line, ++number); }
  // What the run printed since the last take.
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }

  platform::TemporaryDirectory home;
  std::ostringstream out, err;
  ScriptHost host{out, err, [this] {
                    ScriptOptions o;
                    o.home = home.path().string();
                    return o;
                  }()};
  int number{0};
};

// The workspace id a "workspace save" line printed ("saved ID …"); empty when it printed something else.
inline std::string savedWorkspaceID(const std::string& printed) {
  if (printed.rfind("saved ", 0) != 0) return {};
  return printed.substr(6, printed.find(' ', 6) - 6);
}

}  // namespace quillmere::simhost
