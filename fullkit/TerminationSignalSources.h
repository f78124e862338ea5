// TerminationSignalSources: the program's handling of SIGTERM, SIGINT and SIGHUP.
//
// TerminationSignalOwner is the one owner of those signals in the running program: a signal starts the
// program's ordinary termination on the main loop (where the switcher-key takeover restores the system's
// keys from its will-terminate observer). When the termination cannot run (a second signal arrives while
// it is under way, or the main loop does not answer within its wait) the owner runs the emergency restores
// registered with it on its own thread, then ends the process as the signal would have ended it.
//
// makeSignalSources is what the switcher-key takeover does when the process is told to end by SIGTERM,
// SIGINT or SIGHUP while the system's switcher keys are off: restore them, then end as the signal would
// have ended it. The signal's handler only writes the signal's number to a pipe (all it may safely do); a
// serial thread of its own, the signal queue, reads it, asks the main loop to run the restore and waits at
// most 200 ms for that, runs the restore itself when the main thread does not answer (it may be the one
// that hangs), then ends the process: the signal's default disposition again, and the signal raised.
//
// The restore must be safe on any thread and more than once (it takes what it restores under a lock).
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

namespace platform {
class MainLoop;
}

struct TerminationSignalOptions {
  std::vector<int> signals{SIGTERM, SIGINT, SIGHUP};
  // Where the restore is asked to run first; none: straight on the signal queue.
  platform::MainLoop* mainLoop{nullptr};
  std::chrono::milliseconds mainThreadWait{200};
  // Ends the process for a signal; by default the signal's default disposition and raise().
  std::function<void(int)> end;
  // The signal path's log lines, without the component prefix; by default Logger::info with
  // "[SwitcherTakeover] " before them.
  std::function<void(const std::string&)> log;
};

// Installs the handlers and answers the function that removes them (main thread): the sources stop and
// every signal's disposition goes back to the default. One set of sources per signal at a time.
std::function<void()> makeSignalSources(std::function<void()> restore, TerminationSignalOptions options);

class TerminationSignalOwner {
 public:
  struct Options {
    std::vector<int> signals{SIGTERM, SIGINT, SIGHUP};
    // Where the termination is started; none: a signal ends the process at once (after the restores).
    platform::MainLoop* mainLoop{nullptr};
    std::chrono::milliseconds mainLoopWait{2000};
    // Whether the main loop has turned once (any thread); until it has, the wait above goes on. None: the
    // wait is bounded from the signal on.
    std::function<bool()> hasMainLoopTurned;
    // Whether the program's termination has begun another way (any thread); a signal then leaves it to end
    // the process, and a second signal ends it at once.
    std::function<bool()> isTerminating;
    // Ends the process for a signal; by default the signal's default disposition and raise().
    std::function<void(int)> end;
    // The owner's log lines, without the component prefix; by default Logger::info after "[Termination] ".
    std::function<void(const std::string&)> log;
  };

  // Installs the owner (main thread): `terminate` runs on the main loop at the first signal and starts the
  // program's termination. Answers the function that removes it (the signals' default dispositions again).
  static std::function<void()> install(std::function<void()> terminate, Options options);
  static bool isInstalled();
  // While an owner is installed: a restore (safe on any thread, and more than once) that the owner runs
  // when it ends the process without the termination; answers its removal. None without an owner.
  static std::optional<std::function<void()>> addEmergencyRestore(std::function<void()> restore);
};

// The end of a signal's way: default disposition, then raise().
void endProcessWithSignal(int signal);

}  // namespace quillmere
