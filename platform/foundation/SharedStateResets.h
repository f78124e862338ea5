// SharedStateResets: the process's shared objects that must look to each new program run (a scripted run
// of quillmere-sim, a relaunch inside it, a test) as they would in a fresh process. Each object registers,
// on first use, how it goes back to its starting state; nothing resets one by hand. The outermost
// platform's end and the program's own shutdown reset them all; a host that ends the program and keeps the
// platform (the simulator's quit and relaunch) resets those of the program run.
#pragma once

#include <functional>
#include <string>

namespace quillmere::platform {

class SharedStateResets {
 public:
  // Registers `reset` under `name`, for the end of the platform: a cache, a record the host reads after the
  // program ended. A name already registered keeps its first reset. Any thread. Gives true, so that a
  // function-local static can hold the registration: `static const bool registered = add(...);`.
  static bool add(const std::string& name, std::function<void()> reset);
  // The same for an object of the program itself (a service, a controller, a hook it installs): reset at the
  // end of each program run too.
  static bool addForProgramRun(const std::string& name, std::function<void()> reset);

  // The program ended: runs the program run's resets, in the order they were registered. Main thread.
  static void resetProgramRun();
  // Runs every registered reset, in the order they were registered. Main thread.
  static void resetAll();
};

}  // namespace quillmere::platform
