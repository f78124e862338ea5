// SharedStateResets: the process's shared objects that must look to each new program run (a scripted run
// of quillmere-sim, a test) as they would in a fresh process. Each object registers, on first use, how it
// goes back to its starting state; the script host and the test main reset them all between runs.
#pragma once

#include <functional>
#include <string>

namespace quillmere::platform {

class SharedStateResets {
 public:
  // Registers `reset` under `name`; a name already registered keeps its first reset. Any thread.
  static void add(const std::string& name, std::function<void()> reset);
  // Runs every registered reset, in the order they were registered. Main thread.
  static void resetAll();
};

}  // namespace quillmere::platform
