// Where analytics events go and as which project: the analytics service's base address (scheme, host
// and port; the client adds the track path and query) and the project token of each build flavour. Each
// is a setting in the user defaults with the build's value as its default; a process may override the
// address (quillmere-sim's --analytics-url points it at a server of the script's own on loopback).
//
// Addresses are checked before use: http or https only, a host, no user name, path, query or fragment,
// and plain http only to a loopback host, so the project token never crosses a network in clear.
// Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/vocabulary/AnalyticsVocabulary.h"
#include "platform/foundation/Expected.h"

namespace quillmere {

namespace platform {
class UserDefaults;
}

struct AnalyticsServiceSettings {
  struct Key {
    static constexpr const char* serviceURL = "productAnalyticsServiceURL";
    static constexpr const char* fullProjectToken = "productAnalyticsProjectTokenFull";
    static constexpr const char* liteProjectToken = "productAnalyticsProjectTokenLite";
  };
  struct Default {
    static constexpr const char* serviceURL = "https://api.mixpanel.com";
    static constexpr const char* fullProjectToken = "3f6c0b9e2a41d8c75e19a0b4d6f28c13";
    static constexpr const char* liteProjectToken = "8d21e7a4c05b93f6a1e4d7c20b9f5a68";
  };
  static constexpr const char* trackPath = "/track";
  static constexpr const char* trackQuery = "ip=0&verbose=1";

  std::string serviceURL{Default::serviceURL};
  std::string fullProjectToken{Default::fullProjectToken};
  std::string liteProjectToken{Default::liteProjectToken};

  const std::string& projectToken(ProductVariant variant) const {
    return variant == ProductVariant::full ? fullProjectToken : liteProjectToken;
  }

  // The address override when set, else the stored texts over the defaults. A stored token that is not
  // 32 lower-case hex digits is ignored (with a warning).
  static AnalyticsServiceSettings read(const platform::UserDefaults* defaults);
  // read() of the preferences' user defaults.
  static AnalyticsServiceSettings current();

  // The process-wide address override; none removes it.
  static void setServiceURLOverride(std::optional<std::string> url);
  static std::optional<std::string> serviceURLOverride();

  // "<scheme>://<host>[:<port>]/track?ip=0&verbose=1" for a base address, or why it cannot be used.
  static platform::Expected<std::string, std::string> trackURL(std::string_view serviceURL);
  static bool isProjectToken(std::string_view token);
};

}  // namespace quillmere
