/*
 * Resolves the service address and project tokens from the override, the user defaults and the
 * built-in values, and turns a base address into the track URL with curl's URL parser. read()
 * passes a stored address on unchecked and trackURL() judges it later, whereas a malformed token
 * is replaced already during the read. The override is the only mutable state shared between
 * calls.
 */
#include "kit/analytics/AnalyticsServiceSettings.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "core/services/AppPreferences.h"
#include "core/services/Logger.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere {

namespace {

std::mutex overrideMutex;
std::optional<std::string> addressOverride;  // guarded by overrideMutex

// Owns one curl URL handle for the length of a scope. It must not be copied, since both copies
// would clean up the same handle.
struct URLHandle {
  CURLU* url{curl_url()};
  ~URLHandle() {
    if (url) curl_url_cleanup(url);
  }
  std::optional<std::string> part(CURLUPart which) const {
    char* text = nullptr;
    // curl reports a part the address lacks as an error code, so none stands for absent as well as
    // for failed.
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  }
};

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 as curl normalises it (four decimal parts).
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (char ch : host) {
    if (ch == '.') ++dots;
    else if (ch < '0' || ch > '9') return false;
  }
  return dots == 3;
}

// A missing value falls back silently; one of the wrong type or form also logs a warning, which
// names the key but not the value.
std::string storedToken(const platform::UserDefaults* defaults, const char* key, const char* fallback) {
  if (!defaults) return fallback;
  auto value = defaults->objectForKey(key);
  if (!value) return fallback;
  const std::string* text = value->getString();
  if (text && AnalyticsServiceSettings::isProjectToken(*text)) return *text;
  Logger::warning(std::string("[ProductAnalytics] Ignoring the stored project token \"") + key +
                  "\": it is not 32 lower-case hexadecimal digits");
  return fallback;
}

}  // namespace

bool AnalyticsServiceSettings::isProjectToken(std::string_view token) {
  if (token.size() != 32) return false;
  for (char ch : token)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  return true;
}

AnalyticsServiceSettings AnalyticsServiceSettings::read(const platform::UserDefaults* defaults) {
  AnalyticsServiceSettings s;
  // The override replaces the address alone; the tokens still come from the defaults.
  if (auto forced = serviceURLOverride()) {
    s.serviceURL = *forced;
  } else if (defaults) {
    // A stored value that is not a text leaves the member's initial address in place.
    if (auto stored = defaults->objectForKey(Key::serviceURL); stored && stored->getString())
      s.serviceURL = *stored->getString();
  }
  s.fullProjectToken = storedToken(defaults, Key::fullProjectToken, Default::fullProjectToken);
  s.liteProjectToken = storedToken(defaults, Key::liteProjectToken, Default::liteProjectToken);
  return s;
}

AnalyticsServiceSettings AnalyticsServiceSettings::current() {
  auto defaults = AppPreferences::defaults();
  return read(defaults.get());
}

void AnalyticsServiceSettings::setServiceURLOverride(std::optional<std::string> url) {
  std::lock_guard lock(overrideMutex);
  addressOverride = std::move(url);
}

std::optional<std::string> AnalyticsServiceSettings::serviceURLOverride() {
  std::lock_guard lock(overrideMutex);
  // The copy is made before the lock is released, so the caller's text is unaffected by a later
  // override.
  return addressOverride;
}

platform::Expected<std::string, std::string> AnalyticsServiceSettings::trackURL(std::string_view serviceURL) {
  using platform::unexpected;
  URLHandle u;
  if (!u.url) return unexpected(std::string("no URL parser"));
  // curl needs a terminated string, which a string_view does not promise.
  std::string text(serviceURL);
  // With no flags curl guesses no scheme, so "example.com" alone fails here.
  if (curl_url_set(u.url, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return unexpected("\"" + text + "\" is not an address");
  auto scheme = u.part(CURLUPART_SCHEME);
  auto host = u.part(CURLUPART_HOST);
  if (!scheme || (*scheme != "http" && *scheme != "https"))
    return unexpected("\"" + text + "\" is neither http nor https");
  if (!host || host->empty()) return unexpected("\"" + text + "\" names no host");
  if (u.part(CURLUPART_USER) || u.part(CURLUPART_PASSWORD))
    return unexpected("\"" + text + "\" carries a user name");
  auto path = u.part(CURLUPART_PATH);
  if ((path && !path->empty() && *path != "/") || u.part(CURLUPART_QUERY) || u.part(CURLUPART_FRAGMENT))
    return unexpected("\"" + text + "\" is more than scheme, host and port");
  if (*scheme == "http" && !isLoopbackHost(*host))
    return unexpected("\"" + text + "\" is plain http to a host other than this machine");
  // Without the URL-encode flag the query goes in as written, so its "=" and "&" keep their
  // meaning.
  if (curl_url_set(u.url, CURLUPART_PATH, trackPath, 0) != CURLUE_OK ||
      curl_url_set(u.url, CURLUPART_QUERY, trackQuery, 0) != CURLUE_OK)
    return unexpected("\"" + text + "\" cannot take the track path");
  auto url = u.part(CURLUPART_URL);
  if (!url) return unexpected("\"" + text + "\" cannot take the track path");
  return *url;
}

}  // namespace quillmere
