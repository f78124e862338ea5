// Helpers of the tests that fork a child owning the termination signals: the fork with a ready pipe, and
// the signal owner installed on the child's loop with its lines kept in a file.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fullkit/TerminationSignalSources.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::testing {

// Forks a child that runs `body`, which calls `ready` once it is set up; answers the child's pid once it
// has (-1 when it never did). A child whose body returns ends with status 3.
inline pid_t forkReadyChild(const std::function<void(const std::function<void()>& ready)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    body([&] {
      char byte = 'r';
      (void)!::write(fds[1], &byte, 1);
    });
    ::_exit(3);
  }
  ::close(fds[1]);
  char byte = 0;
  bool ok = ::read(fds[0], &byte, 1) == 1;
  ::close(fds[0]);
  return ok ? child : -1;
}

// Installs the termination signal owner on `loop`, its lines appended to the file "owner" in `root`;
// `terminating` turns true when a signal starts the termination. Answers the owner's removal.
inline std::function<void()> installLoggedSignalOwner(platform::MainLoop& loop, const std::filesystem::path& root,
                                                      bool& terminating) {
  TerminationSignalOwner::Options options;
  options.mainLoop = &loop;
  options.mainLoopWait = std::chrono::milliseconds(300);
  options.log = [root](const std::string& line) { std::ofstream(root / "owner", std::ios::app) << line << '\n'; };
  return TerminationSignalOwner::install([&terminating] { terminating = true; }, options);
}

}  // namespace quillmere::testing
