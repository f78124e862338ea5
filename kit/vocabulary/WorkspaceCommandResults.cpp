/*
 * Gives the names and user texts for the results of workspace commands. A position update has a
 * name only; an undo refusal has a name and a message, and both delegate to the wrapped
 * WorkspaceApplyRefusal when its kind is `refused`.
 */
#include "kit/vocabulary/WorkspaceCommandResults.h"

#include "kit/vocabulary/Localized.h"

namespace quillmere {

std::string_view rawName(WorkspacePositionUpdate::Kind kind) {
  using K = WorkspacePositionUpdate::Kind;
  switch (kind) {
    case K::updated: return "updated";
    case K::alreadyInPlace: return "alreadyInPlace";
    case K::notInWorkspace: return "notInWorkspace";
    case K::noWindow: return "noWindow";
    case K::failed: return "failed";
  }
  return "failed";
}

std::string WorkspaceUndoRefusal::name() const {
  switch (kind) {
    // `refusal` is read only for this kind, so the name is that of the underlying cause, such as
    // "busy", and not "refused".
    case Kind::refused: return std::string(refusal.name());
    case Kind::nothingToUndo: return "nothingToUndo";
    case Kind::writeFailed: return "writeFailed";
  }
  return "nothingToUndo";
}

std::string WorkspaceUndoRefusal::localizedMessage() const {
  switch (kind) {
    case Kind::refused: return refusal.localizedMessage();
    case Kind::nothingToUndo:
      return appshell::localized("workspace.undo.nothing", "Nothing to undo", "Refusal: no workspace operation to undo");
    case Kind::writeFailed:
      return appshell::localized("workspace.undo.writeFailed", "Couldn\u2019t undo the change; try again",
                                 "Refusal: writing the previous workspace content back failed");
  }
  return {};
}

}  // namespace quillmere
