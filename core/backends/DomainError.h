// DomainError: an error as the system's error objects carry it: a domain, a code, the user-info texts the
// callers read (localised description, failure reason, the AppleScript error number) and the underlying
// error it wraps. The window helper's failures, the channel's own errors and the bridge's mapping to
// WindowWriteResult all speak in these values. A plain value; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct DomainError {
  // The system's status-code domain: the helper's error numbers and the Apple event errors live here.
  static constexpr const char* osStatusDomain = "NSOSStatusErrorDomain";
  static constexpr const char* posixDomain = "NSPOSIXErrorDomain";

  std::string domain;
  std::int64_t code{0};
  std::optional<std::string> localizedDescription;   // user info "NSLocalizedDescription"
  std::optional<std::string> failureReason;          // user info "NSLocalizedFailureReason"
  std::optional<std::int64_t> appleScriptErrorNumber;  // user info "NSAppleScriptErrorNumber", when an integer
  std::shared_ptr<const DomainError> underlying;     // user info "NSUnderlyingError"

  DomainError() = default;
  DomainError(std::string domain, std::int64_t code, std::optional<std::string> localizedDescription = std::nullopt)
      : domain(std::move(domain)), code(code), localizedDescription(std::move(localizedDescription)) {}

  // This error wrapping `inner` as its underlying error.
  DomainError wrapping(DomainError inner) const;

  // The text for log lines: the localised description, else
  // "The operation couldn’t be completed. (<domain> error <code>.)".
  std::string description() const;

  // The chain: this error, then each underlying error in turn.
  std::vector<const DomainError*> chain() const;
  // The codes of the chain's errors in the status-code domain, in chain order.
  std::vector<std::int64_t> statusCodes() const;

  // Domain, code and the user-info texts, recursively through the underlying errors.
  friend bool operator==(const DomainError& a, const DomainError& b);
};

}  // namespace quillmere
