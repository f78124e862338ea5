// SimScriptTaskLauncher: the platform's user-script task on the simulated desktop. In place of running the
// script (a bash front end for osascript, which this system does not have) it runs the stand-in helper,
// SimWindowHelper, against the desktop, over the same line protocol: lines written to the task are
// handled in order, answers come back as output on the main loop, closing the input ends the task.
//
// The script file must exist and be executable, as for a real task. The version the stand-in answers is
// the one the file declares ("const VERSION = N"); a file without a declaration does not know "version".
// Main thread.
#pragma once

#include <memory>

#include "platform/foundation/ScriptTask.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowHelper.h"

namespace quillmere::sim {

class SimScriptTaskLauncher final : public platform::ScriptTaskLauncher {
 public:
  SimScriptTaskLauncher(platform::MainLoop& loop, Desktop& desktop);
  ~SimScriptTaskLauncher() override;

  platform::Expected<std::unique_ptr<platform::ScriptTask>, platform::ScriptTaskError> start(
      const std::filesystem::path& script, std::vector<std::string> arguments, platform::ScriptTaskEvents events) override;

  // Settings every task started from now on begins with (the version comes from the file).
  SimWindowHelper::Settings& settings() { return settings_; }
  // The helper of the task started last (tests and the simulator change its settings while it runs).
  SimWindowHelper* currentHelper();
  int startCount() const { return startCount_; }

 private:
  platform::MainLoop& loop_;
  Desktop& desktop_;
  SimWindowHelper::Settings settings_;
  std::weak_ptr<SimWindowHelper> current_;
  int startCount_{0};
};

}  // namespace quillmere::sim
