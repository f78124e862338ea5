// The one mapping from a helper channel error to a WindowWriteResult.
#include <cctype>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowHelperProtocol.h"

namespace quillmere::SystemEventsWindowBridge {

std::optional<std::int64_t> trailingErrorNumber(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  if (text.empty() || text.back() != ')') return std::nullopt;
  std::size_t open = text.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  // The length leaves out both parentheses: for "x (12)" the size is 6 and the opening one is at
  // 2, which gives 2 characters, "12".
  std::string_view inside = text.substr(open + 1, text.size() - open - 2);
  if (inside.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (inside[0] == '+' || inside[0] == '-') {
    negative = inside[0] == '-';
    i = 1;
  }
  // A sign without digits is not a number.
  if (i == inside.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < inside.size(); ++i) {
    // The cast matters because isdigit is undefined for negative char values, which non-ASCII
    // bytes can be.
    if (!std::isdigit(static_cast<unsigned char>(inside[i]))) return std::nullopt;
    int digit = inside[i] - '0';
    // Checked before multiplying, so the value never overflows. The sign is applied last, so the
    // smallest 64-bit integer is refused: its magnitude is one above INT64_MAX.
    if (value > (INT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// The order decides when several causes are present: session first, then automation, then
// accessibility.
WindowWriteResult writeResult(const std::optional<DomainError>& error) {
  if (!error) return WindowWriteResult::success;
  const DomainError& session = WindowHelperChannel::sessionUnavailableError();
  // Only the outermost error is compared here, by domain and code; its causes are not searched.
  if (error->domain == session.domain && error->code == session.code) return WindowWriteResult::sessionUnavailable;
  for (std::int64_t code : error->statusCodes())
    if (code == WindowHelperProtocol::eventNotPermitted) return WindowWriteResult::automationNotPermitted;
  constexpr std::int64_t disabled = WindowHelperProtocol::accessibilityAPIDisabled;
  // Each error in the chain is tried in three places, since the number may appear only in the text
  // of the failure reason. A reason without a trailing number gives none, which never equals the
  // code.
  for (const DomainError* e : error->chain()) {
    if (e->domain == DomainError::osStatusDomain && e->code == disabled) return WindowWriteResult::accessibilityNotPermitted;
    if (e->appleScriptErrorNumber == disabled) return WindowWriteResult::accessibilityNotPermitted;
    if (e->failureReason && trailingErrorNumber(*e->failureReason) == disabled)
      return WindowWriteResult::accessibilityNotPermitted;
  }
  return WindowWriteResult::failed;
}

}  // namespace quillmere::SystemEventsWindowBridge
