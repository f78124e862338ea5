// The user at a modal alert, for fixtures that raise alerts: records each request and answers it at once
// with the button of the given title.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/ui/ModalAlert.h"
#include "platform/runloop/Promise.h"

namespace quillmere::testing {

// A runner that appends each request to `shown` and chooses the button titled `answer` as it is when the
// alert comes (the first button when none has that title). Both must outlive the runner.
inline ModalAlert::Runner answeringWith(std::vector<ModalAlert::Request>& shown, const std::string& answer) {
  return [&shown, &answer](ModalAlert::Request request) {
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < request.buttons.size(); ++i)
      if (request.buttons[i] == answer) chosen = i;
    shown.push_back(std::move(request));
    platform::Promise<std::size_t> promise;
    promise.set(chosen);
    return promise.future();
  };
}

}  // namespace quillmere::testing
