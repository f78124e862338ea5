#include "kit/vocabulary/LibraryNames.h"

#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/Trimmed.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {

namespace {

using platform::UnicodeText;

std::optional<std::string> refusal(std::string_view text, std::size_t characters, std::size_t bytes) {
  // The byte bound first: counting the characters of a megabyte is the cost the bound avoids.
  if (text.size() > bytes)
    return "has " + LibraryNames::grouped(text.size()) + " bytes (at most " + LibraryNames::grouped(bytes) + ")";
  if (text.size() <= characters) return std::nullopt;
  const std::size_t count = UnicodeText::characterCount(text);
  if (count > characters)
    return "has " + LibraryNames::grouped(count) + " characters (at most " + LibraryNames::grouped(characters) + ")";
  return std::nullopt;
}

// The part of `text` a cut to `bytes` can keep, taken before any cleaning so that a text of megabytes
// costs no more than its bound: the bytes that fit and the code point after them, which tells whether the
// character before is whole, ended at the start of a code point so that the cut makes no broken one.
// Cleaning never makes a byte longer than the U+FFFD it may become; what it removes (control characters,
// white space at the start) only leaves the result shorter than a cut of the whole text would.
std::string_view cutFirst(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes + 4) return text;
  std::size_t end = bytes + 4;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
  return text.substr(0, end);
}

}  // namespace

std::string LibraryNames::cleanedKeepingLength(std::string_view name) {
  return trimmed(UnicodeText::withoutControlCharacters(UnicodeText::validUTF8(name)));
}

std::string LibraryNames::cleaned(std::string_view name) {
  // Trimmed again: the cut may end on a space.
  return trimmed(
      UnicodeText::prefix(cleanedKeepingLength(cutFirst(name, maximumBytes)), maximumCharacters, maximumBytes));
}

std::optional<std::string> LibraryNames::lengthRefusal(std::string_view name) { return refusal(name, maximumCharacters, maximumBytes); }

std::optional<std::string> LibraryNames::slotTextRefusal(std::string_view text) {
  return refusal(text, maximumSlotTextCharacters, maximumSlotTextBytes);
}

std::string LibraryNames::cutSlotText(std::string_view text) {
  return UnicodeText::prefix(UnicodeText::validUTF8(cutFirst(text, maximumSlotTextBytes)), maximumSlotTextCharacters, maximumSlotTextBytes);
}

std::string LibraryNames::automaticLayoutName() { return appshell::localized("editor.name.untitled", "Untitled"); }
std::string LibraryNames::automaticCycleName() { return appshell::localized("settings.cycle.new", "New Cycle"); }
std::string LibraryNames::automaticWorkspaceName() { return appshell::localized("workspace.new.untitled", "Untitled Workspace"); }

std::string LibraryNames::grouped(std::size_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

}  // namespace quillmere
