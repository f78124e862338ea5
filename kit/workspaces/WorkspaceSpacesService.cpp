/*
 * Keeps the process's one desktop service in a function-local static; service() lends a pointer
 * without ownership, and setService() replaces what is held.
 */
#include "kit/workspaces/WorkspaceSpacesService.h"

namespace quillmere {

namespace {
std::shared_ptr<WorkspaceSpacesService>& hook() {
  static std::shared_ptr<WorkspaceSpacesService> service;
  return service;
}
}  // namespace

WorkspaceSpacesService* WorkspaceSpaces::service() { return hook().get(); }
void WorkspaceSpaces::setService(std::shared_ptr<WorkspaceSpacesService> service) { hook() = std::move(service); }

}  // namespace quillmere
