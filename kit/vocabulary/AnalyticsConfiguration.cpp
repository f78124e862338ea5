#include "kit/vocabulary/AnalyticsConfiguration.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>
#include <iterator>

namespace quillmere {

namespace {
constexpr std::string_view roleRawValues[] = {"action", "binding", "cycle"};
static_assert(std::size(roleRawValues) == std::size(AnalyticsConfigurationRole::allCases));
}  // namespace

std::optional<AnalyticsConfigurationRole> AnalyticsConfigurationRole::fromRawValue(std::string_view rawValue) {
  for (std::size_t i = 0; i < std::size(roleRawValues); ++i)
    if (roleRawValues[i] == rawValue) return AnalyticsConfigurationRole(static_cast<Value>(i));
  return std::nullopt;
}

std::string_view AnalyticsConfigurationRole::rawValue() const { return roleRawValues[value_]; }

std::optional<std::string> canonicalJSON(const nlohmann::json& document) {
  // nlohmann's objects keep their members sorted by key, so a compact dump is canonical. It refuses
  // texts that are not UTF-8, which counts as "cannot be encoded".
  try {
    return document.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  hex.reserve(2 * length);
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

AnalyticsConfiguration::AnalyticsConfiguration(std::string key, std::string type, Role role,
                                               AnalyticsProperties values, const std::optional<std::string>& signature)
    : key(std::move(key)), type(std::move(type)), role(role), values(std::move(values)) {
  // Values hold texts the program made (feature keys, words), so the canonical form always exists; a
  // stray non-UTF-8 text still gets a stable fingerprint from the replaced form.
  std::string data = canonicalJSON(toJSON(this->values))
                         .value_or(toJSON(this->values).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (signature) data += *signature;
  fingerprint = sha256Hex(data);
}

}  // namespace quillmere
