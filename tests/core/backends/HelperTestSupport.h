// Test support for the window helper's channel and the bridge: a helper process the test answers by hand,
// and a logger whose lines the test reads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowHelperChannel.h"
#include "core/services/Logger.h"
#include "tests/support/CapturedLog.h"

namespace quillmere::testing {

// One started helper: the lines written to it; the test plays its output and its end.
struct FakeHelper : WindowHelperProcess {
  std::vector<std::string> lines;
  bool terminated{false};
  WindowHelperProcessEvents events;

  void write(std::string line) override { lines.push_back(std::move(line)); }
  void terminate() override { terminated = true; }

  void say(const std::string& chunk) { events.output(chunk); }
  void end() { events.exit(); }
};

// Starts FakeHelpers (or fails with `startError`), keeping every one started.
struct FakeLauncher {
  std::vector<std::shared_ptr<FakeHelper>> started;
  std::optional<DomainError> startError;

  WindowHelperChannel::Launcher launcher() {
    return [this](const std::filesystem::path&, WindowHelperProcessEvents events)
               -> platform::Expected<std::shared_ptr<WindowHelperProcess>, DomainError> {
      if (startError) return platform::unexpected(*startError);
      auto helper = std::make_shared<FakeHelper>();
      helper->events = std::move(events);
      started.push_back(helper);
      return std::shared_ptr<WindowHelperProcess>(helper);
    };
  }
  FakeHelper& last() { return *started.back(); }
};


}  // namespace quillmere::testing
