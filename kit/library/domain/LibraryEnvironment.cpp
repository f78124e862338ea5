/*
 * Finds the environment through two non-owning pointers, where one bound on the calling thread
 * takes precedence over the process-wide one.
 */
#include "kit/library/domain/LibraryEnvironment.h"

#include <stdexcept>

namespace quillmere {

namespace {
thread_local LibraryEnvironment* bound = nullptr;
LibraryEnvironment* installedShared = nullptr;
}  // namespace

LibraryEnvironment& LibraryEnvironment::current() {
  if (bound) return *bound;
  if (installedShared) return *installedShared;
  throw std::logic_error("LibraryEnvironment: no library is open");
}

bool LibraryEnvironment::hasCurrent() { return bound || installedShared; }

void LibraryEnvironment::installShared(LibraryEnvironment* environment) { installedShared = environment; }

LibraryEnvironment* LibraryEnvironment::sharedEnvironment() { return installedShared; }

LibraryEnvironment::ScopedBinding::ScopedBinding(LibraryEnvironment& environment)
    : previous_(bound), box_(environment.hotPathBox()) {
  bound = &environment;
}

// Puts back the pointer saved at construction, so nested bindings must end innermost first, on the
// thread that made them.
LibraryEnvironment::ScopedBinding::~ScopedBinding() { bound = previous_; }

}  // namespace quillmere
