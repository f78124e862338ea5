/*
 * Splits a URL through a libcurl handle, then cuts the query into items and decodes each name and
 * value separately. Decoding comes after the split, so an escaped "&" or "=" stays part of its
 * text. A failed decode empties just that name or value, while a failed parse gives no components.
 */
#include "platform/foundation/URLComponents.h"

#include <curl/curl.h>

#include <cstdint>
#include <memory>

namespace quillmere::platform {

namespace {

struct CurlURLDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlURL = std::unique_ptr<CURLU, CurlURLDeleter>;

// One part of a parsed URL; none when the URL has no such part.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  // libcurl allocates the string it returns; it is copied and then released with curl_free.
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
  std::string text(raw);
  curl_free(raw);
  return text;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is rejected before its missing bytes are read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are not UTF-8.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The smallest value is indexed by sequence length: bytes C0 80 give code 0 with length 2,
    // below 0x80, so they are refused.
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::string> URLComponents::percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 fails it, while "%41"
    // passes.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Checked on the whole result, because one character may span several escapes: "%C3%A9" is two
  // bytes but one character.
  if (!isUTF8(out)) return std::nullopt;
  return out;
}

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
  // libcurl reads a C string: an embedded NUL would cut the text short, so such a text does not split.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  CurlURL url(curl_url());
  if (!url) return std::nullopt;
  // A string_view need not end in NUL, which curl_url_set requires.
  const std::string copy(text);
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK)
    return std::nullopt;
  URLComponents components;
  components.scheme = part(url.get(), CURLUPART_SCHEME);
  components.host = part(url.get(), CURLUPART_HOST);
  components.path = part(url.get(), CURLUPART_PATH).value_or(std::string());
  if (auto query = part(url.get(), CURLUPART_QUERY)) {
    std::vector<URLQueryItem> items;
    std::size_t start = 0;
    // With start == size still allowed, "a=1&" yields a second item with an empty name; an empty
    // query skips the loop.
    while (!query->empty() && start <= query->size()) {
      std::size_t end = query->find('&', start);
      if (end == std::string::npos) end = query->size();
      const std::string_view item = std::string_view(*query).substr(start, end - start);
      const std::size_t equals = item.find('=');
      URLQueryItem entry;
      // Just the first "=" separates: "a=b=c" gives name "a" and value "b=c". Without one, equals
      // is npos and substr takes the whole item as the name.
      entry.name = percentDecoded(item.substr(0, equals));
      if (equals != std::string_view::npos) entry.value = percentDecoded(item.substr(equals + 1));
      items.push_back(std::move(entry));
      start = end + 1;
    }
    components.queryItems = std::move(items);
  }
  return components;
}

}  // namespace quillmere::platform
