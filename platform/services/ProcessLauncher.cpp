/*
 * Records each launch at once and answers through the main loop, never inside the call.
 */
#include "platform/services/ProcessLauncher.h"

#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

void SimProcessLauncher::openApplication(const std::filesystem::path& bundle, const BundleOpenConfiguration& configuration,
                                         Completion completion) {
  launches_.push_back({bundle, configuration});
  loop_.post([completion = std::move(completion), error = error_] {
    if (completion) completion(error);
  });
  // Copies the launch, as a later push_back may move the elements of launches_.
  if (!error_ && observer_) loop_.post([observer = observer_, launch = launches_.back()] { observer(launch); });
}

}  // namespace quillmere::platform
