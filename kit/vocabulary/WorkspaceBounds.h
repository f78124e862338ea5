// The largest workspace the library holds: generous for any real desk, and small enough that one hostile
// file cannot make an apply run for minutes or hold a gigabyte. Every write of a workspace keeps it (a
// save, an update, an import, a record of another computer), so whatever the library holds it can read
// back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quillmere {

struct WorkspaceContent;

struct WorkspaceBounds {
  WorkspaceBounds() = delete;
  static constexpr std::size_t maximumSlots = 1000;
  static constexpr std::size_t maximumDisplays = 64;

  // Why `content` is beyond the bounds ("has 1,001 windows (at most 1,000)", a display count, a slot's
  // text over LibraryNames' bound); none when it is within them.
  static std::optional<std::string> refusal(const WorkspaceContent& content);
};

}  // namespace quillmere
