// LibraryWriteFeedback and LibraryWrite::perform: how the settings report a failed library write. Views
// change the library through perform(), which logs a failure, sets the one process-wide feedback's
// failure message (shown by the window's inline failure toast) and lets the caller undo its local
// change; success is never reported. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/InlineToastMessage.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class LibraryWriteFeedback {
 public:
  static LibraryWriteFeedback& shared();

  const std::optional<InlineToastMessage>& message() const { return message_.get(); }
  // A write that equals the current one (same id, or both none) is stored without notifying.
  void setMessage(std::optional<InlineToastMessage> message) { message_.set(std::move(message)); }

  // A new failure message: "settings.libraryWrite.failed", then "settings.workspaces.slot.writeFailed.retry".
  void showFailure();

 private:
  platform::Observable<std::optional<InlineToastMessage>> message_{std::nullopt};
};

struct LibraryWrite {
  // Runs `write`; when it throws, logs "<context>: <error>", shows the feedback's failure and runs `revert`.
  // Never rethrows. True when the write went through, so a caller may follow a stored change only.
  static bool perform(const std::string& context, LibraryWriteFeedback& feedback, const std::function<void()>& revert,
                      const std::function<void()>& write);
};

}  // namespace quillmere
