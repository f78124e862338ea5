/*
 * Turns a numeric cloud failure code into an exception whose text can be logged or shown. One
 * table in describe() serves both texts: what() puts the code before the sentence, while
 * localizedDescription() gives the sentence alone. The user info is taken over at construction and
 * later searched for the retry delay.
 */
#include "platform/cloud/CloudError.h"

namespace quillmere::platform {

namespace {
const char* describe(int code) {
  switch (code) {
    case CloudError::internalError: return "An internal error occurred.";
    case CloudError::partialFailure: return "Some items failed.";
    case CloudError::networkUnavailable: return "The network is unavailable.";
    case CloudError::networkFailure: return "The network connection failed.";
    case CloudError::serviceUnavailable: return "The service is unavailable.";
    case CloudError::requestRateLimited: return "Too many requests; try again later.";
    case CloudError::notAuthenticated: return "No iCloud account is signed in.";
    case CloudError::unknownItem: return "The record does not exist.";
    case CloudError::serverRecordChanged: return "The record was changed on the server.";
    case CloudError::changeTokenExpired: return "The change token has expired.";
    case CloudError::zoneBusy: return "The record zone is busy.";
    case CloudError::quotaExceeded: return "The iCloud storage is full.";
    case CloudError::zoneNotFound: return "The record zone does not exist.";
    case CloudError::accountTemporarilyUnavailable: return "The iCloud account is temporarily unavailable.";
    // The constructor takes any int, so a code without a case of its own still gets a text.
    default: return "The operation could not be completed.";
  }
}

// Code 7 gives "CKError 7: Too many requests; try again later."
std::string whatText(int code) { return "CKError " + std::to_string(code) + ": " + describe(code); }
}  // namespace

CloudError::CloudError(int code, DefaultsValue::Dictionary userInfo)
    : std::runtime_error(whatText(code)), code_(code), userInfo_(std::move(userInfo)) {}

std::optional<double> CloudError::retryAfterSeconds() const {
  auto it = userInfo_.find("retryAfterSeconds");
  if (it == userInfo_.end()) return std::nullopt;
  // The delay may be held as a double or an integer: an integer 30 comes back as 30.0, and another
  // type counts as no delay.
  if (auto d = it->second.getDouble()) return d;
  if (auto i = it->second.getInteger()) return static_cast<double>(*i);
  return std::nullopt;
}

std::string CloudError::localizedDescription() const { return describe(code_); }

}  // namespace quillmere::platform
