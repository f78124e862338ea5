/*
 * Converts between a result, its stored number and its case name.
 */
#include "core/backends/WindowWriteResult.h"

namespace quillmere {

// The range check relies on superseded being the last case: 6 is accepted, 7 and -1 are not. A
// case added after it must replace it here.
std::optional<WindowWriteResult> WindowWriteResult::fromCode(std::int64_t code) {
  if (code < 0 || code > superseded) return std::nullopt;
  return WindowWriteResult(static_cast<Value>(code));
}

std::string_view WindowWriteResult::name() const {
  switch (value_) {
    case success: return "success";
    case automationNotPermitted: return "automationNotPermitted";
    case sessionUnavailable: return "sessionUnavailable";
    case accessibilityNotPermitted: return "accessibilityNotPermitted";
    case scriptMissing: return "scriptMissing";
    case failed: return "failed";
    case superseded: return "superseded";
  }
  return "failed";
}

}  // namespace quillmere
