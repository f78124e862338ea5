/*
 * Runs two given bodies in order, testing each inside its measured interval because calling an
 * empty std::function would throw.
 */
#include "kit/app/LaunchPhases.h"

#include "core/services/LaunchSignposts.h"

namespace quillmere {

void LaunchPhases::run(const std::function<void()>& activateFullFlavour, const std::function<void()>& startUpdater) {
  LaunchSignposts::measure(fullActivation, [&] {
    if (activateFullFlavour) activateFullFlavour();
  });
  LaunchSignposts::measure(updaterStart, [&] {
    if (startUpdater) startUpdater();
  });
}

}  // namespace quillmere
