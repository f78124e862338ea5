// Localizer: the program's user-facing texts. Each text has a key, an English default and a comment for
// translators; the table (resources/strings/<language>.json: an object of key -> text, or key -> plural
// forms {"zero"?, "one", "other", ...}) overrides the default when it has the key.
//
// Arguments are data: substitute() replaces "%@", "%d", "%i", "%ld", "%lld", "%u", "%lu", "%llu", "%f" and
// "%.Nf" (optionally positional, "%2$@") and "%%" in the *format*, and never looks inside an argument, so a
// name holding "%s" or "%@" stays as it is. A placeholder without an argument stays literal.
// A lookup that would show its key (no text in the table and the key itself given as the default) is
// recorded process-wide, so that the runs that show the program's surfaces can fail on a raw key.
// Immutable after construction; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Expected.h"

namespace quillmere::platform {

class Bundle;

using LocalizedArgument = std::variant<std::string, std::int64_t, double>;

// English-style plural forms; `zero` is used for a count of 0 when given (as string tables do).
struct PluralForms {
  PluralForms(std::string one, std::string other, std::optional<std::string> zero = std::nullopt)
      : one(std::move(one)), other(std::move(other)), zero(std::move(zero)) {}
  std::string one;
  std::string other;
  std::optional<std::string> zero;
};

enum class PluralCategory { zero, one, two, few, many, other };

class Localizer {
 public:
  // No table: every text is its English default.
  Localizer() = default;
  explicit Localizer(std::string language);
  // The bundle's strings/<language>.json. A missing table is no table; a damaged one is no table with
  // loadProblem() saying why.
  static Localizer forBundle(const Bundle& bundle, std::string language = "en");
  static Expected<Localizer, std::string> fromFile(const std::filesystem::path& path, std::string language = "en");
  static Expected<Localizer, std::string> fromJSON(std::string_view json, std::string language = "en");

  const std::string& language() const { return language_; }
  const std::string& loadProblem() const { return loadProblem_; }

  // The table's text for `key`, else `englishDefault`.
  std::string string(std::string_view key, std::string_view englishDefault, std::string_view comment = {}) const;
  // string() with `arguments` substituted.
  std::string format(std::string_view key, std::string_view englishDefault, std::string_view comment,
                     const std::vector<LocalizedArgument>& arguments) const;
  // The form for `count` (the table's forms for `key`, else `englishDefaults`) with `arguments`
  // substituted; the arguments are {count} when none are given.
  std::string plural(std::string_view key, std::int64_t count, const PluralForms& englishDefaults,
                     std::string_view comment = {}, std::vector<LocalizedArgument> arguments = {}) const;

  // The language's plural category of `count` (English: one for 1, other for everything else).
  PluralCategory pluralCategory(std::int64_t count) const;
  // Keys of the table (for checks that every key has a text).
  std::vector<std::string> keys() const;

  // The keys looked up (by string() or format()) that had no text of their own: absent from the
  // table (or no table installed) with the key itself as the English default, so the key would be shown.
  // A default that reads as a text (it has a space, or no dot) is not a key. In the order first met, each
  // once; empty again with the process's shared state and on clearKeysWithoutText(). Any thread.
  static std::vector<std::string> keysWithoutText();
  static void clearKeysWithoutText();
  // Records `key` when looking it up with `englishDefault` shows the key (see keysWithoutText()).
  static void noteLookupWithoutText(std::string_view key, std::string_view englishDefault);

  // Substitutes `arguments` into `format` (rules above); the core of format() and plural().
  static std::string substitute(std::string_view format, const std::vector<LocalizedArgument>& arguments);

 private:
  struct Entry {
    std::string text;                                        // plain text
    std::map<std::string, std::string, std::less<>> forms;   // plural forms, when an object
  };
  std::string language_{"en"};
  std::map<std::string, Entry, std::less<>> table_;
  std::string loadProblem_;
};

}  // namespace quillmere::platform
