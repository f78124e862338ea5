// LibraryRecordCheck: the field checks a record fetched from iCloud passes before the sync engine writes
// it into a library table, the same a backup's import applies: each known column holds its own type
// (text, integer, a 0 or 1 switch, a finite number, an id that is a UUID), texts are bounded, the JSON
// columns parse, names, a slot's texts and a display's stay within LibraryNames' bounds, and a workspace
// stays within WorkspaceBounds' slot and display counts. Before the checks, cleaned() makes the record's texts what
// this program writes itself: valid UTF-8, and names without control characters. Main loop, inside the
// engine's fetch write.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/cloud/CloudRecord.h"

struct sqlite3;

namespace quillmere {

struct LibraryRecordCheck {
  LibraryRecordCheck() = delete;

  // A text column longer than this is refused (the JSON columns of a 1,000-slot workspace stay far below).
  static constexpr std::size_t maximumTextBytes = 1024 * 1024;
  // A record name longer than this is refused.
  static constexpr std::size_t maximumRecordNameBytes = 256;

  // Why `record` may not be written (none: it may). `db`, when given, is the library the record goes
  // into, read for the workspace's slot count.
  static std::optional<std::string> refusal(const platform::CloudRecord& record, sqlite3* db);

  // The record with every text field made valid UTF-8 (U+FFFD for what is not) and the name of a layout,
  // cycle or workspace cleaned as the editors clean one, a blank one becoming its untitled name; none
  // when nothing needed a change. A text over its bound (maximumTextBytes, LibraryNames' for a name) is
  // left as it is, uncopied: refusal() refuses it by its size.
  static std::optional<platform::CloudRecord> cleaned(const platform::CloudRecord& record);
};

}  // namespace quillmere
