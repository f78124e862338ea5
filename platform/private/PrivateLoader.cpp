/*
 * Holds the process's one loader pointer without owning it, and answers with a loader that
 * resolves nothing while it is null.
 */
#include "platform/private/PrivateLoader.h"

namespace quillmere::platform {

namespace {
PrivateLoader* gInstalled = nullptr;
}  // namespace

PrivateLoader& PrivateLoader::current() {
  static NoPrivateLoader none;
  return gInstalled ? *gInstalled : none;
}

void PrivateLoader::install(PrivateLoader* loader) { gInstalled = loader; }
PrivateLoader* PrivateLoader::installed() { return gInstalled; }

}  // namespace quillmere::platform
