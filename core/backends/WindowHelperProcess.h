// WindowHelperProcess: one running window helper, as the helper channel sees it: hand it a request line,
// end its input. UserUnixTaskHelperProcess runs the helper script as a user script task with pipes on
// its standard input and output (platform::ScriptTask), reports each chunk of its output and, once, its
// end, on the main loop.
//
// The end is reported by whichever comes first: the end of the helper's output, or 0.2 s after the task
// completed (a helper whose output stays open through a grandchild still ends). Output posted before the
// end reaches `output` first; output after it is dropped.
// Threads: main loop only (writes go to the task's serial write queue).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/backends/DomainError.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/ScriptTask.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

struct WindowHelperProcessEvents {
  std::function<void(std::string chunk)> output;  // each non-empty chunk, in order
  std::function<void()> exit;                     // once, when the helper has ended
};

class WindowHelperProcess {
 public:
  virtual ~WindowHelperProcess() = default;
  // Hands one encoded line to the helper's input; returns at once, reports no failure to the caller.
  virtual void write(std::string line) = 0;
  // Ends the helper's input (after every line handed over before); returns at once.
  virtual void terminate() = 0;
  // The helper owes an answer to a request just written (see platform::ScriptTask::expectOutput).
  virtual platform::PendingWork expectAnswer() { return {}; }
};

class UserUnixTaskHelperProcess final : public WindowHelperProcess,
                                        public std::enable_shared_from_this<UserUnixTaskHelperProcess> {
 public:
  // How long after the task's completion its end is reported when the output has not ended by then.
  static constexpr double exitReportDelay = 0.2;

  // Starts the script at `url` through `launcher` (default: the platform's); fails with the system's
  // error when the file cannot be run as a user script, and starts nothing then.
  static platform::Expected<std::shared_ptr<UserUnixTaskHelperProcess>, DomainError> start(
      const std::filesystem::path& url, WindowHelperProcessEvents events, platform::MainLoop& loop,
      platform::ScriptTaskLauncher& launcher);
  static platform::Expected<std::shared_ptr<UserUnixTaskHelperProcess>, DomainError> start(
      const std::filesystem::path& url, WindowHelperProcessEvents events);

  void write(std::string line) override;
  void terminate() override;
  platform::PendingWork expectAnswer() override;

  bool hasExited() const { return exited_; }

  struct Token {};  // make_shared access
  UserUnixTaskHelperProcess(Token, WindowHelperProcessEvents events, platform::MainLoop& loop);

 private:
  void handleOutput(std::string chunk);
  void reportExit();

  WindowHelperProcessEvents events_;
  platform::MainLoop& loop_;
  std::unique_ptr<platform::ScriptTask> task_;
  platform::ScopedTimer exitReport_;
  bool exited_{false};  // the end has been reported; never cleared
};

}  // namespace quillmere
