#include "kit/library/domain/LibraryEnvironment.h"

#include <stdexcept>

namespace quillmere {

namespace {
thread_local LibraryEnvironment* bound = nullptr;
LibraryEnvironment* sharedEnvironment = nullptr;
}  // namespace

LibraryEnvironment& LibraryEnvironment::current() {
  if (bound) return *bound;
  if (sharedEnvironment) return *sharedEnvironment;
  throw std::logic_error("LibraryEnvironment: no library is open");
}

bool LibraryEnvironment::hasCurrent() { return bound || sharedEnvironment; }

void LibraryEnvironment::installShared(LibraryEnvironment* environment) { sharedEnvironment = environment; }

LibraryEnvironment::ScopedBinding::ScopedBinding(LibraryEnvironment& environment)
    : previous_(bound), box_(environment.hotPathBox()) {
  bound = &environment;
}

LibraryEnvironment::ScopedBinding::~ScopedBinding() { bound = previous_; }

}  // namespace quillmere
