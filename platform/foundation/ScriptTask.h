// ScriptTask: a user script run as a child process (the platform's user Unix task), with pipes on its
// standard input and output. Output is read on the main loop, at most 1 MiB per wake-up (so a script that
// floods its output cannot starve the loop's timers), and delivered there; writes and the closing
// of standard input go through one serial write queue (a thread of the task), so the main thread never
// blocks on a full pipe; a write to a script that has gone fails with EPIPE and never raises SIGPIPE in
// the program.
//
//   auto task = ScriptTaskLauncher::shared().start(path, {}, {.output = onChunk, .completion = onEnd});
//   task.value()->write("{\"id\":1,\"op\":\"ping\"}\n");
//   task.value()->closeInput();   // after every write handed over before it
//
// Threads: start, write, closeInput, stopReading and expectOutput on the loop's thread. `output` and
// `completion` run on the loop's thread; `writeFailed` runs on the write queue's thread. No event is
// delivered once the ScriptTask object is destroyed (the child is not killed: it ends when it sees the end
// of its input, which destruction closes).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Expected.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

// Why a script could not be started: the system's error number and its text.
struct ScriptTaskError {
  int code{0};
  std::string message;
  friend bool operator==(const ScriptTaskError&, const ScriptTaskError&) = default;
};

struct ScriptTaskEvents {
  // Each chunk the script writes to its standard output, in order, then one empty chunk at the end of its
  // output. Loop thread.
  std::function<void(std::string chunk)> output;
  // Once, when the script has ended: an error text unless it exited with status 0. Loop thread.
  std::function<void(std::optional<std::string> error)> completion;
  // A write to (or the close of) standard input failed. The write queue's thread.
  std::function<void(std::string description)> writeFailed;
};

class ScriptTask {
 public:
  virtual ~ScriptTask() = default;
  // Hands `bytes` to the script's standard input through the write queue; returns at once.
  virtual void write(std::string bytes) = 0;
  // Closes standard input on the write queue, after every write handed over before. Idempotent.
  virtual void closeInput() = 0;
  // No further output is delivered (the reader is removed); the completion still comes.
  virtual void stopReading() = 0;
  // The script owes the program output (a request was written): a VirtualMainLoop does not move time
  // until output arrives or the token is finished. Empty where no real process answers.
  virtual PendingWork expectOutput() = 0;
  // The child's process id (0 where there is no real process).
  virtual pid_t processIdentifier() const = 0;
};

class ScriptTaskLauncher {
 public:
  virtual ~ScriptTaskLauncher() = default;
  // Starts `script` (an executable file) with `arguments`; fails with the system's error when it cannot
  // be run. On success the script is already starting.
  virtual Expected<std::unique_ptr<ScriptTask>, ScriptTaskError> start(const std::filesystem::path& script,
                                                                      std::vector<std::string> arguments,
                                                                      ScriptTaskEvents events) = 0;

  // The installed launcher, else a process launcher over the installed platform's main loop. Main thread.
  static ScriptTaskLauncher& shared();
  // Installs `launcher` for the process (nullptr: back to the default). Main thread.
  static void install(ScriptTaskLauncher* launcher);
  static ScriptTaskLauncher* installed();
};

// Real child processes (posix_spawn). Standard error is inherited.
class ProcessScriptTaskLauncher final : public ScriptTaskLauncher {
 public:
  explicit ProcessScriptTaskLauncher(MainLoop& loop) : loop_(loop) {}
  Expected<std::unique_ptr<ScriptTask>, ScriptTaskError> start(const std::filesystem::path& script,
                                                              std::vector<std::string> arguments,
                                                              ScriptTaskEvents events) override;

 private:
  MainLoop& loop_;
};

// Installs a launcher for a scope and puts the previous one back (tests, the simulator).
class ScopedScriptTaskLauncher {
 public:
  explicit ScopedScriptTaskLauncher(ScriptTaskLauncher& launcher) : previous_(ScriptTaskLauncher::installed()) {
    ScriptTaskLauncher::install(&launcher);
  }
  ~ScopedScriptTaskLauncher() { ScriptTaskLauncher::install(previous_); }
  ScopedScriptTaskLauncher(const ScopedScriptTaskLauncher&) = delete;
  ScopedScriptTaskLauncher& operator=(const ScopedScriptTaskLauncher&) = delete;

 private:
  ScriptTaskLauncher* previous_;
};

}  // namespace quillmere::platform
