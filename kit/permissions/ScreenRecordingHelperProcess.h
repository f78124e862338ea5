// ScreenRecordingHelperProcess: one run of the screen-recording probe. A screen-capture grant reaches a
// running process only after it relaunches, so the program asks a fresh copy of itself: its own
// executable started with "--check-screen-recording", which prints "1" or "0" and exits.
//
//   auto probe = ScreenRecordingHelperProcess::current();
//   std::optional<bool> granted = co_await probe.check();   // none: no executable, time-out, bad output
//
// check() runs the blocking run() on a worker thread of its own (never on the main loop) and resumes the
// awaiting task on its loop; virtual time waits for the answer. run() blocks for at most `timeout`
// seconds of real time, then ends the child and answers none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/runloop/Task.h"

namespace quillmere {

struct ScreenRecordingHelperProcess {
  static constexpr double defaultTimeout = 2.0;

  // Absent when there is nothing to start.
  std::optional<std::filesystem::path> executableURL;
  double timeout{defaultTimeout};

  // The probe of the running program: the main bundle's executable when the main bundle is an application
  // bundle (extension "app" in any case) and the executable exists, else none; the default time-out. Main
  // thread (reads the installed platform).
  static ScreenRecordingHelperProcess current();
  // The executable of an application bundle: "Contents/MacOS/" and the bundle's executable name; none when
  // the path is not an application bundle or no such file exists.
  static std::optional<std::filesystem::path> executableOfBundle(const std::filesystem::path& bundle,
                                                                 const std::string& executableName);

  // Without an executable: none at once, nothing started. Loop thread; the answer arrives on the loop. The
  // task keeps its own copy of the fields, so it may outlive this value.
  platform::Task<std::optional<bool>> check() const;
  // Starts `executable` with exactly the probe switch, standard output to a pipe, standard error to the null
  // device, and waits up to `timeout` seconds for it to end: "1" (trimmed) is true, "0" false, anything
  // else none; the exit status is not looked at. A probe that does not end in time is terminated. Any
  // thread; blocking.
  static std::optional<bool> run(const std::filesystem::path& executable, double timeout);

  // The time-out as its warning prints it: a decimal number with at least one fractional digit ("2.0").
  static std::string describeSeconds(double seconds);
};

}  // namespace quillmere
