/*
 * Runs a library write inside one try block, so an exception of any type from it ends as a log
 * line, a toast message and the caller's undo, with false as the result.
 */
#include "kit/ui/LibraryWriteFeedback.h"

#include <exception>

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/execution/Action.h"

namespace quillmere {

LibraryWriteFeedback& LibraryWriteFeedback::shared() {
  static LibraryWriteFeedback* feedback = new LibraryWriteFeedback();  // kept for the life of the process
  return *feedback;
}

void LibraryWriteFeedback::showFailure() {
  setMessage(InlineToastMessage(InlineToastMessage::Kind::failure,
                                standardLocalize("settings.libraryWrite.failed", "Couldn’t save the change"),
                                standardLocalize("settings.workspaces.slot.writeFailed.retry", "Please try again.")));
}

bool LibraryWrite::perform(const std::string& context, LibraryWriteFeedback& feedback,
                           const std::function<void()>& revert, const std::function<void()>& write) {
  try {
    // An empty function throws std::bad_function_call here, so a missing write counts as a failed
    // one.
    write();
    return true;
  } catch (...) {
    // The line names the one place every view's library write goes through.
    Logger::error(context + ": " + describeError(std::current_exception()), "LibraryWrite", "perform(_:feedback:revert:write:)");
    // The message is set before the undo runs; an empty `revert` means the caller has nothing to
    // undo.
    feedback.showFailure();
    if (revert) revert();
  }
  return false;
}

}  // namespace quillmere
