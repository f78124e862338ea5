// The program's model of the optional screen-recording permission: the in-process check, the flag that
// says it was granted during this run and takes effect after a relaunch, and the probe switch with which
// a second copy of the program reports the permission as a fresh process sees it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runloop/Observable.h"

namespace quillmere {

struct ScreenRecordingPermission {
  // The system's preflight of screen-capture access (never prompts).
  static bool isGranted();
};

enum class ScreenRecordingRequestOrigin { toggle, allowButton };

// Main thread. Observers are told only when a write changes the value.
class ScreenRecordingRequestSession {
 public:
  static ScreenRecordingRequestSession& shared();

  const platform::Observable<bool>& isGrantedPendingRelaunch() const { return isGrantedPendingRelaunch_; }
  void setGrantedPendingRelaunch(bool value) { isGrantedPendingRelaunch_.set(value); }
  void markGrantedPendingRelaunch() { isGrantedPendingRelaunch_.set(true); }

 private:
  platform::Observable<bool> isGrantedPendingRelaunch_{false};
};

struct ScreenRecordingGrantProbe {
  static constexpr const char* argument = "--check-screen-recording";

  // True when an argument after the first (the program path) is the switch exactly.
  static bool isRequested(const std::vector<std::string>& arguments);
  // With the switch: writes "1" or "0" and a newline to standard output and exits with status 0. Without
  // it: returns at once.
  static void handleIfRequested(const std::vector<std::string>& arguments);
  // The same, writing to `out` and answering whether it answered the probe instead of exiting.
  static bool answerIfRequested(const std::vector<std::string>& arguments, std::ostream& out);
  static std::string output(bool granted) { return granted ? "1" : "0"; }
  // The probe's output, trimmed: "1" true, "0" false, anything else none.
  static std::optional<bool> parse(std::string_view output);
};

}  // namespace quillmere
