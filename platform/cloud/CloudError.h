// CloudError: a failure reported by the cloud database service, with its numeric code and the user info
// the service attaches ("retryAfterSeconds", "NSDebugDescription", "RequestUUID", and for a conflicting
// save the server's record). Every cloud operation that fails throws one.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/foundation/DefaultsValue.h"

namespace quillmere::platform {

class CloudRecord;

class CloudError : public std::runtime_error {
 public:
  enum Code : int {
    internalError = 1,
    partialFailure = 2,
    networkUnavailable = 3,
    networkFailure = 4,
    serviceUnavailable = 6,
    requestRateLimited = 7,
    notAuthenticated = 9,
    unknownItem = 11,
    serverRecordChanged = 14,
    changeTokenExpired = 21,
    zoneBusy = 23,
    quotaExceeded = 25,
    zoneNotFound = 26,
    accountTemporarilyUnavailable = 36,
  };

  explicit CloudError(int code, DefaultsValue::Dictionary userInfo = {});

  int code() const { return code_; }
  const DefaultsValue::Dictionary& userInfo() const { return userInfo_; }
  // The wait the service asks for before a retry ("retryAfterSeconds"), when it names one as a number.
  std::optional<double> retryAfterSeconds() const;
  // The service's text for the code (the service's own "localized description").
  std::string localizedDescription() const;

  // A conflicting save carries the server's current record.
  const std::shared_ptr<const CloudRecord>& serverRecord() const { return serverRecord_; }
  void setServerRecord(std::shared_ptr<const CloudRecord> record) { serverRecord_ = std::move(record); }

 private:
  int code_;
  DefaultsValue::Dictionary userInfo_;
  std::shared_ptr<const CloudRecord> serverRecord_;
};

}  // namespace quillmere::platform
