// The largest workspace the library holds: generous for any real desk, and small enough that one hostile
// file cannot make an apply run for minutes or hold a gigabyte, nor a display's name make a window of the
// workspace lay out megabytes. Every write of a workspace keeps it (a save, an update, an import, a
// record of another computer), so whatever the library holds it can read back; a library of an older
// version that holds a longer display text has it cut as it is read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quillmere {

struct DisplayTopology;
struct WorkspaceContent;

struct WorkspaceBounds {
  WorkspaceBounds() = delete;
  static constexpr std::size_t maximumSlots = 1000;
  static constexpr std::size_t maximumDisplays = 64;

  // Why `content` is beyond the bounds ("has 1,001 windows (at most 1,000)", a display count, a slot's
  // or a display's text over LibraryNames' bound for captured texts); none when it is within them.
  static std::optional<std::string> refusal(const WorkspaceContent& content);
  // Why `topology`'s display texts (names and ids) are beyond that bound ("has display 2 with a name
  // that has 70,000 bytes (at most 65,536)"); none when they are within it.
  static std::optional<std::string> displayRefusal(const DisplayTopology& topology);
  // `topology` with every display's name and id cut to that bound, as a capture cuts them.
  static void cutDisplayTexts(DisplayTopology& topology);
};

}  // namespace quillmere
