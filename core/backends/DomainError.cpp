/*
 * Implements an error value whose causes form a linked chain of shared, constant errors, which
 * chain walks for statusCodes.
 */
#include "core/backends/DomainError.h"

namespace quillmere {

DomainError DomainError::wrapping(DomainError inner) const {
  // Works on a copy, so this error is unchanged; an underlying error it already had is replaced in
  // the copy, not kept behind inner.
  DomainError outer = *this;
  outer.underlying = std::make_shared<const DomainError>(std::move(inner));
  return outer;
}

std::string DomainError::description() const {
  if (localizedDescription) return *localizedDescription;
  return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

// The pointers refer to this error and its causes, so they must not be used after this error is
// gone.
std::vector<const DomainError*> DomainError::chain() const {
  std::vector<const DomainError*> links;
  for (const DomainError* e = this; e; e = e->underlying.get()) links.push_back(e);
  return links;
}

std::vector<std::int64_t> DomainError::statusCodes() const {
  std::vector<std::int64_t> codes;
  for (const DomainError* e : chain())
    if (e->domain == osStatusDomain) codes.push_back(e->code);
  return codes;
}

bool operator==(const DomainError& a, const DomainError& b) {
  if (a.domain != b.domain || a.code != b.code || a.localizedDescription != b.localizedDescription ||
      a.failureReason != b.failureReason || a.appleScriptErrorNumber != b.appleScriptErrorNumber)
    return false;
  if (!a.underlying || !b.underlying) return !a.underlying && !b.underlying;
  return *a.underlying == *b.underlying;
}

}  // namespace quillmere
