/*
 * Loads a table of texts from JSON and turns a key, a count and arguments into the text to show.
 * Loading goes from bundle to file to JSON, and one bad entry refuses the whole table. A lookup
 * picks the table's text or the English default, and substitute() then fills in the arguments
 * through render(). Lookups leave the table unchanged and take no lock for it; the process-wide
 * record of keys without a text does change, and has its own mutex.
 */
#include "platform/foundation/Localizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere::platform {

namespace {

const char* categoryName(PluralCategory category) {
  switch (category) {
    case PluralCategory::zero: return "zero";
    case PluralCategory::one: return "one";
    case PluralCategory::two: return "two";
    case PluralCategory::few: return "few";
    case PluralCategory::many: return "many";
    case PluralCategory::other: return "other";
  }
  return "other";
}

// A number as a text's "%@" shows it: integers without a point, other values in their shortest form.
std::string objectText(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buffer[64];
  // to_chars ignores the locale, so the decimal point is a dot everywhere: 3.0 gives "3" and 0.1
  // gives "0.1".
  auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, r.ptr);
}

std::string fixedText(double d, int precision) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  // The longest double has 309 digits before the point; with a sign, the point and the 99 decimals
  // substitute() can ask for, that is 410 characters, so the buffer holds it.
  char buffer[512];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return objectText(d);
  return std::string(buffer, r.ptr);
}

// Casting a double outside the range of int64_t is undefined behaviour, so such values are clamped
// first: 1e300 gives INT64_MAX, while -2.7 gives -2. The upper test is against 2^63 because
// INT64_MAX has no exact double.
std::int64_t truncated(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775808.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(d);
}

enum class Conversion { object, signedInteger, unsignedInteger, fixed };

std::string render(const LocalizedArgument& argument, Conversion conversion, int precision) {
  if (const auto* s = std::get_if<std::string>(&argument)) return *s;  // texts are data, whatever the placeholder
  if (const auto* i = std::get_if<std::int64_t>(&argument)) {
    switch (conversion) {
      // A negative value wraps as in C: -1 shows as 18446744073709551615.
      case Conversion::unsignedInteger: return std::to_string(static_cast<std::uint64_t>(*i));
      case Conversion::fixed: return fixedText(static_cast<double>(*i), precision);
      default: return std::to_string(*i);
    }
  }
  double d = std::get<double>(argument);
  switch (conversion) {
    case Conversion::object: return objectText(d);
    case Conversion::signedInteger: return std::to_string(truncated(d));
    case Conversion::unsignedInteger: return std::to_string(static_cast<std::uint64_t>(truncated(d)));
    case Conversion::fixed: return fixedText(d, precision);
  }
  return {};
}

// The keys shown for want of a text (see keysWithoutText()).
struct KeysWithoutText {
  std::mutex mutex;
  std::vector<std::string> keys;
};

KeysWithoutText& keysWithoutTextRecord() {
  static KeysWithoutText record;
  // A static's initialiser runs once, so the reset is registered on the first use of the record
  // and not again.
  static const bool registered = SharedStateResets::add("platform.foundation.keysWithoutText", [] { Localizer::clearKeysWithoutText(); });
  (void)registered;
  return record;
}

// Written as a key: dotted words without white space ("dock.preview.close"), not a text such as "Fill".
bool readsAsKey(std::string_view text) {
  if (text.find('.') == std::string_view::npos) return false;
  return std::none_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

}  // namespace

void Localizer::noteLookupWithoutText(std::string_view key, std::string_view englishDefault) {
  // These tests run before the lock is taken, so a lookup with a real English text costs no mutex.
  if (key.empty() || key != englishDefault || !readsAsKey(key)) return;
  KeysWithoutText& record = keysWithoutTextRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  if (std::find(record.keys.begin(), record.keys.end(), key) == record.keys.end()) record.keys.emplace_back(key);
}

std::vector<std::string> Localizer::keysWithoutText() {
  KeysWithoutText& record = keysWithoutTextRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  return record.keys;
}

void Localizer::clearKeysWithoutText() {
  KeysWithoutText& record = keysWithoutTextRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  record.keys.clear();
}

Localizer::Localizer(std::string language) : language_(std::move(language)) {}

Expected<Localizer, std::string> Localizer::fromJSON(std::string_view json, std::string language) {
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return unexpected(std::string("the strings table is not valid JSON"));
  if (!parsed.is_object()) return unexpected(std::string("the strings table is not a JSON object"));
  Localizer localizer(std::move(language));
  for (const auto& [key, value] : parsed.items()) {
    Entry entry;
    if (value.is_string()) {
      entry.text = value.get<std::string>();
    } else if (value.is_object()) {
      for (const auto& [form, text] : value.items()) {
        if (!text.is_string()) return unexpected("the plural form \"" + form + "\" of \"" + key + "\" is not a text");
        entry.forms.emplace(form, text.get<std::string>());
      }
      // Two rules of the lookups rest on this check: a plural entry's forms are not empty, which
      // is how it is told from a plain text, and "other" can be picked without a test. An empty
      // object fails here too.
      if (!entry.forms.contains("other")) return unexpected("the plural forms of \"" + key + "\" have no \"other\"");
    } else {
      return unexpected("the entry \"" + key + "\" is neither a text nor plural forms");
    }
    localizer.table_.emplace(key, std::move(entry));
  }
  return localizer;
}

Expected<Localizer, std::string> Localizer::fromFile(const std::filesystem::path& path, std::string language) {
  auto contents = readWholeFile(path);
  if (!contents) return unexpected(contents.error().description());
  auto localizer = fromJSON(*contents, std::move(language));
  if (!localizer) return unexpected(path.string() + ": " + localizer.error());
  return localizer;
}

Localizer Localizer::forBundle(const Bundle& bundle, std::string language) {
  auto path = bundle.resourcePath(language, "json", "strings");
  if (!path) return Localizer(std::move(language));
  // The language is copied here, since the fallback below still needs it when loading fails.
  auto loaded = fromFile(*path, language);
  if (loaded) return std::move(loaded).value();
  Localizer empty(std::move(language));
  empty.loadProblem_ = loaded.error();
  return empty;
}

std::string Localizer::string(std::string_view key, std::string_view englishDefault, std::string_view) const {
  auto it = table_.find(key);
  // An entry with plural forms has no single text, so it counts as missing here. An entry whose
  // text is the empty string is found and returned empty.
  if (it == table_.end() || !it->second.forms.empty()) {
    noteLookupWithoutText(key, englishDefault);
    return std::string(englishDefault);
  }
  return it->second.text;
}

std::string Localizer::format(std::string_view key, std::string_view englishDefault, std::string_view comment,
                              const std::vector<LocalizedArgument>& arguments) const {
  return substitute(string(key, englishDefault, comment), arguments);
}

PluralCategory Localizer::pluralCategory(std::int64_t count) const {
  // English (and the fall-back for every language without rules of its own): one for 1, other otherwise.
  return count == 1 || count == -1 ? PluralCategory::one : PluralCategory::other;
}

std::string Localizer::plural(std::string_view key, std::int64_t count, const PluralForms& englishDefaults,
                              std::string_view, std::vector<LocalizedArgument> arguments) const {
  if (arguments.empty()) arguments.emplace_back(count);
  const PluralCategory category = pluralCategory(count);
  std::string chosen;
  auto it = table_.find(key);
  if (it != table_.end() && !it->second.forms.empty()) {
    const auto& forms = it->second.forms;
    auto pick = forms.end();
    // A count of 0 tries "zero" before the language's category, since 0 falls under "other" in
    // English. With only "one" and "other" in the table, 0 gives "other", even when
    // englishDefaults has a zero form: the defaults serve only keys the table lacks.
    if (count == 0) pick = forms.find("zero");
    if (pick == forms.end()) pick = forms.find(categoryName(category));
    if (pick == forms.end()) pick = forms.find("other");
    chosen = pick->second;  // "other" is always there (checked on load)
  } else if (it != table_.end()) {
    chosen = it->second.text;
  } else if (count == 0 && englishDefaults.zero) {
    chosen = *englishDefaults.zero;
  } else {
    chosen = category == PluralCategory::one ? englishDefaults.one : englishDefaults.other;
  }
  return substitute(chosen, arguments);
}

std::vector<std::string> Localizer::keys() const {
  std::vector<std::string> result;
  result.reserve(table_.size());
  for (const auto& [key, entry] : table_) result.push_back(key);
  return result;
}

// Works in one pass from left to right; what render() returns goes to the output and is not
// scanned again, which keeps a placeholder inside an argument as plain data. With the arguments
// "A" and 3, "%2$d of %@" gives "3 of A": a positional placeholder does not advance the sequential
// count.
std::string Localizer::substitute(std::string_view format, const std::vector<LocalizedArgument>& arguments) {
  std::string out;
  out.reserve(format.size());
  std::size_t nextSequential = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    const std::size_t start = i++;
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Optional position "n$".
    std::optional<std::size_t> position;
    {
      std::size_t j = i, n = 0;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && j - i < 4) n = n * 10 + (format[j++] - '0');
      // Digits without a "$" leave i where it was, so they are not taken as a position. The test n
      // > 0 keeps "%0$@" from wrapping n - 1 round to a huge index.
      if (j > i && j < format.size() && format[j] == '$' && n > 0) {
        position = n - 1;
        i = j + 1;
      }
    }
    // Optional precision ".N" (for %f).
    int precision = 6;
    // At most two digits are read, so the precision stays within 0 to 99; a lone "." means 0, and
    // "%.2f" of 3.14159 gives "3.14".
    if (i < format.size() && format[i] == '.') {
      std::size_t j = i + 1;
      int p = 0;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && j - i <= 2) p = p * 10 + (format[j++] - '0');
      precision = p;
      i = j;
    }
    // Length modifiers, then the conversion.
    while (i < format.size() && (format[i] == 'l' || format[i] == 'q' || format[i] == 'h' || format[i] == 'z')) ++i;
    std::optional<Conversion> conversion;
    if (i < format.size()) {
      switch (format[i]) {
        case '@': conversion = Conversion::object; break;
        case 'd':
        case 'i': conversion = Conversion::signedInteger; break;
        case 'u': conversion = Conversion::unsignedInteger; break;
        case 'f': conversion = Conversion::fixed; break;
        default: break;
      }
    }
    // Only the part read so far is copied, and the loop goes on at format[i]. In "50% off" that
    // part is the "%" alone; the space and "off" follow as ordinary characters.
    if (!conversion) {
      // Not a placeholder we know: the text stays as written.
      out.append(format.substr(start, i - start));
      continue;
    }
    ++i;
    const std::size_t index = position ? *position : nextSequential++;
    // With one argument, "%@ and %@" fills the first placeholder and leaves the second as written.
    if (index >= arguments.size()) {
      out.append(format.substr(start, i - start));
      continue;
    }
    out += render(arguments[index], *conversion, precision);
  }
  return out;
}

}  // namespace quillmere::platform
