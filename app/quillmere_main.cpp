// quillmere: the program. On Linux it runs on the simulated desktop; the probe switch answers first,
// before any other start-up step, and creates no window, log file or service.
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/services/ScreenRecordingPermission.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace {

// Answers the screen-recording probe as the platform reports the permission to a fresh process.
int answerScreenRecordingProbe(const std::vector<std::string>& arguments) {
  using quillmere::ScreenRecordingGrantProbe;
  quillmere::platform::VirtualMainLoop loop;
  quillmere::sim::Desktop desktop(loop);
  quillmere::sim::SimPlatform::Options options;
  options.arguments = arguments;
  std::unique_ptr<quillmere::platform::TemporaryDirectory> scratch;
  if (!quillmere::platform::FileLocations::rootFromEnvironment()) {
    // Nothing is written for the probe; a root is only needed to build the platform.
    scratch = std::make_unique<quillmere::platform::TemporaryDirectory>("quillmere-probe");
    options.root = scratch->path();
  }
  quillmere::sim::SimPlatform platform(loop, desktop, std::move(options));
  quillmere::platform::ScopedPlatform installed(platform.record());
  ScreenRecordingGrantProbe::answerIfRequested(arguments, std::cout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  if (quillmere::ScreenRecordingGrantProbe::isRequested(arguments)) {
    try {
      return answerScreenRecordingProbe(arguments);
    } catch (const std::exception& error) {
      // The probe's reader treats anything but "1" or "0" as unknown.
      std::cerr << "quillmere: " << error.what() << '\n';
      return 1;
    }
  }
  std::cout << "quillmere " << QUILLMERE_VERSION << ": use quillmere-sim to run the program on a simulated desktop\n";
  return 0;
}
