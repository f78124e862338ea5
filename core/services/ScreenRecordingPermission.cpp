/*
 * Answers whether screen capture is permitted, either in this process or through a command-line
 * probe. The probe goes from argument check to a one-line answer to process exit, and parse turns
 * such a line back into a Boolean for the reader. The session is separate: one process-wide flag
 * that a shared-state reset returns to false.
 */
#include "core/services/ScreenRecordingPermission.h"

#include <cstdlib>
#include <iostream>

#include "platform/Platform.h"
#include "platform/cg/WindowServer.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

bool ScreenRecordingPermission::isGranted() {
  // Without a platform or window server the answer is no, so the probe prints 0 instead of
  // failing.
  if (!platform::Platform::installed() || !platform::Platform::current().windowServer) return false;
  return platform::Platform::current().windowServer->preflightScreenCapture();
}

ScreenRecordingRequestSession& ScreenRecordingRequestSession::shared() {
  static ScreenRecordingRequestSession session;
  // Runs once, after the session is built. The callback needs no capture because the session is
  // static.
  static const bool registered = [] {
    platform::SharedStateResets::add("ScreenRecordingRequestSession", [] { session.setGrantedPendingRelaunch(false); });
    return true;
  }();
  (void)registered;
  return session;
}

bool ScreenRecordingGrantProbe::isRequested(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == argument) return true;
  }
  return false;
}

bool ScreenRecordingGrantProbe::answerIfRequested(const std::vector<std::string>& arguments, std::ostream& out) {
  if (!isRequested(arguments)) return false;
  out << output(ScreenRecordingPermission::isGranted()) << '\n';
  out.flush();
  return true;
}

void ScreenRecordingGrantProbe::handleIfRequested(const std::vector<std::string>& arguments) {
  if (!answerIfRequested(arguments, std::cout)) return;
  std::exit(0);
}

std::optional<bool> ScreenRecordingGrantProbe::parse(std::string_view output) {
  constexpr std::string_view space = " \t\n\r\v\f";
  auto first = output.find_first_not_of(space);
  if (first == std::string_view::npos) return std::nullopt;
  auto last = output.find_last_not_of(space);
  // For "1\n" first and last are both 0, so the length is 1; "10" stays whole and gives none.
  std::string_view trimmed = output.substr(first, last - first + 1);
  if (trimmed == "1") return true;
  if (trimmed == "0") return false;
  return std::nullopt;
}

}  // namespace quillmere
