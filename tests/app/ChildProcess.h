// A program the end-to-end tests start: standard output on a pipe (standard input too, when asked),
// standard error discarded, and never under a test host, which would keep the library in memory. Killed
// and reaped if the test leaves early. Every wait is bounded and reads the pipe while it lasts, so the
// child never blocks on a full pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::testing {

// A program built beside the running test (build/app/NAME for build/tests/test_app).
std::filesystem::path builtProgram(const std::string& name);

class ChildProcess {
 public:
  enum class Input { none, pipe };

  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments, Input input = Input::none);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  // Writes to standard input (with Input::pipe); closing it ends a script read from there.
  void send(const std::string& lines);
  void closeInput();
  // Reads standard output until `text` has appeared `times` times in all, or `limit` has passed.
  bool waitFor(const std::string& text, std::chrono::milliseconds limit, int times = 1);
  // Reads standard output until it ends (true) or `limit` has passed (false): the rest of an ended child's
  // output, or a running child's pause between checks of what it writes elsewhere.
  bool readOutputFor(std::chrono::milliseconds limit);
  void signal(int number);
  // The exit status once the child has ended, or none by `limit`; the rest of its output is read then.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  // Closes standard input and waits (up to 30 s for the output) for the exit status.
  std::optional<int> finish();

 private:
  int occurrences(const std::string& text) const;

  pid_t pid_{0};
  int in_{-1};
  int out_{-1};
  std::string output_;
};

}  // namespace quillmere::testing
