// URLComponents: a URL string split into its parts without resolving it against a base, as the
// program's link handling reads them: scheme, host, path and the query as name/value items. Splitting is
// libcurl's URL parser (any scheme, the path kept as written); query item names and values are
// percent-decoded, a "+" stays a "+". A text the parser cannot split (spaces, control characters, no
// scheme) gives none. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::platform {

struct URLQueryItem {
  // Decoded; none when the item's text holds a broken percent escape or decodes to text that is not UTF-8.
  std::optional<std::string> name;
  // None when the item has no "=" or its text does not decode, as for the name.
  std::optional<std::string> value;
  friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

struct URLComponents {
  std::optional<std::string> scheme;  // lower case, as the parser gives it
  std::optional<std::string> host;    // as written
  std::string path;                   // as written, percent escapes kept
  // None without a query; the "&"-separated items in order otherwise (an empty query has none).
  std::optional<std::vector<URLQueryItem>> queryItems;

  static std::optional<URLComponents> parse(std::string_view text);
  // Decodes %XX escapes; none for a broken escape or a result that is not UTF-8.
  static std::optional<std::string> percentDecoded(std::string_view text);
};

}  // namespace quillmere::platform
