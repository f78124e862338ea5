// LibraryNames: the one bound on the names a user gives (layouts, cycles, workspaces, the computer a
// backup came from) and on the texts a capture saves from the system (a slot's application and window
// title, a display's name and id), and the cleaning a name gets wherever it enters the library: valid
// UTF-8, no control characters, no blank ends. The editors and a capture cut a long text at a whole
// character; a file or a record of another computer that holds one is refused with the reason. A cut
// reads no more of a text than its bound, so a text of megabytes costs what a short one does. Pure
// functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

struct LibraryNames {
  LibraryNames() = delete;

  static constexpr std::size_t maximumCharacters = 256;
  // A character may take many bytes (a family emoji, stacked accents); this keeps 256 of them bounded.
  static constexpr std::size_t maximumBytes = 64 * maximumCharacters;
  // Long enough for any real window title (a browser's page title with its site), so that a saved title
  // still tells its window from the application's others.
  static constexpr std::size_t maximumSlotTextCharacters = 1024;
  static constexpr std::size_t maximumSlotTextBytes = 64 * maximumSlotTextCharacters;

  // Valid UTF-8 without control characters, trimmed of white space; empty when nothing is left. For a
  // name from outside that lengthRefusal judges next; one over maximumBytes is refused by its size alone,
  // uncleaned.
  static std::string cleanedKeepingLength(std::string_view name);
  // As the editors store a name: cut to the bound, cleaned, then cut at a whole character. What cleaning
  // removes (control characters, blank starts) past the bound's first bytes is not made up from beyond.
  static std::string cleaned(std::string_view name);
  // Why a name from outside is refused ("has 300 characters (at most 256)"); none when it fits.
  static std::optional<std::string> lengthRefusal(std::string_view name);
  // The same for a text a capture saves from the system (a slot's application and title, a display's
  // name and id), and its cut for a capture.
  static std::optional<std::string> slotTextRefusal(std::string_view text);
  static std::string cutSlotText(std::string_view text);

  // What a name that cleans to nothing becomes where no editor can offer its own: the editors' untitled
  // names ("Untitled", "New Cycle", "Untitled Workspace").
  static std::string automaticLayoutName();
  static std::string automaticCycleName();
  static std::string automaticWorkspaceName();

  // 1001 as "1,001", for the reasons.
  static std::string grouped(std::size_t number);
};

}  // namespace quillmere
