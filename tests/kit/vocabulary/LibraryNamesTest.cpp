// The names' bound and cleaning: what the editors store, what a capture keeps of a system's text, and
// that both read no more of a text than their bound, cutting at whole characters.
#include <gtest/gtest.h>

#include <string>

#include "kit/vocabulary/LibraryNames.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {
namespace {

using platform::UnicodeText;

// `count` characters, each an "e" with `accents` combining acute accents.
std::string accented(std::size_t count, std::size_t accents) {
  std::string one = "e";
  for (std::size_t i = 0; i < accents; ++i) one += "\xCC\x81";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += one;
  return out;
}

TEST(LibraryNamesTest, NamesAreCleanedThenCutAtAWholeCharacter) {
  const std::string heavy = accented(300, 40);  // 81 bytes a character: the byte bound binds first
  struct Case {
    const char* what;
    std::string name;
    std::string cleaned;
  };
  const Case cases[] = {
      {"blank ends and control characters", "  Desk\x1B\n", "Desk"},
      {"past the character bound", std::string(300, 'a'), std::string(256, 'a')},
      {"a cut that ends on a space", std::string(255, 'a') + "  b", std::string(255, 'a')},
      {"past the byte bound", heavy, heavy.substr(0, (LibraryNames::maximumBytes / 81) * 81)},
      {"bytes that are not UTF-8", "Caf\xC3", "Caf\xEF\xBF\xBD"},
      // Only the bound's bytes are read: white space that fills them leaves nothing, which a caller
      // gives its untitled name, rather than a read of megabytes for what follows.
      {"white space past the bound", std::string(20000, ' ') + "Desk", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cleaned = LibraryNames::cleaned(c.name);
    EXPECT_EQ(cleaned, c.cleaned);
    EXPECT_TRUE(UnicodeText::isValidUTF8(cleaned));
    EXPECT_FALSE(LibraryNames::lengthRefusal(cleaned)) << "what the editors store, an import takes";
  }
}

TEST(LibraryNamesTest, ACaptureKeepsASystemsTextWithinItsBound) {
  const std::string heavy = accented(1100, 40);
  struct Case {
    const char* what;
    std::string text;
    std::string cut;
  };
  const Case cases[] = {
      {"a real title", "Quarterly report.pdf", "Quarterly report.pdf"},
      {"4 MiB", std::string(4 << 20, 'n'), std::string(LibraryNames::maximumSlotTextCharacters, 'n')},
      {"past the byte bound", heavy, heavy.substr(0, (LibraryNames::maximumSlotTextBytes / 81) * 81)},
      {"bytes that are not UTF-8", "Display \xFF", "Display \xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cut = LibraryNames::cutSlotText(c.text);
    EXPECT_EQ(cut, c.cut);
    EXPECT_FALSE(LibraryNames::slotTextRefusal(cut)) << "what a capture saves, an import takes";
  }
}

}  // namespace
}  // namespace quillmere
