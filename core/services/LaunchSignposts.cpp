/*
 * Builds a new signposter over the installed log on each call, or returns nullopt without a
 * platform or log.
 */
#include "core/services/LaunchSignposts.h"

#include "platform/Platform.h"

namespace quillmere {

std::optional<platform::Signposter> LaunchSignposts::signposter() {
  if (!platform::Platform::installed() || !platform::Platform::current().systemLog) return std::nullopt;
  return platform::Signposter(*platform::Platform::current().systemLog, subsystem, category);
}

}  // namespace quillmere
