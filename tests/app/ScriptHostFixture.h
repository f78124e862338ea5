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

}  // namespace quillmere::simhost
