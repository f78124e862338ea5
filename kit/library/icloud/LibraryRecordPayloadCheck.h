// LibraryRecordPayloadCheck: a record fetched from iCloud decoded as the library's snapshot decodes its row,
// so that what the snapshot would drop at every read (a slot whose application, placement or window
// selector does not decode; a workspace's display topology or behaviour that does not; a layout whose
// rectangle does not decode) and what the action catalogue would skip at every build (a layout whose
// rectangle is not whole cells of the grid, or whose id names no custom layout, as the importer refuses
// them), and a gesture level or binding at a level no library can have, is set aside at the fetch, with
// its reason, instead of being written.
//
// Each payload is also bounded by what it holds: members this program does not read (a newer version's,
// another writer's spacing and escapes) may take some room, never megabytes, which would be stored and
// read at every start for nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/cloud/CloudRecord.h"

namespace quillmere {

struct LibraryRecordPayloadCheck {
  LibraryRecordPayloadCheck() = delete;

  // The most bytes a payload may hold when this program writes `contentBytes` for what it reads of it.
  static constexpr std::size_t maximumPayloadBytes(std::size_t contentBytes) { return 2 * contentBytes + 4096; }

  // Why the snapshot or the catalogue could not use `record`'s payload, or why it holds far more than it
  // carries (none: it can, or the record has no payload).
  static std::optional<std::string> refusal(const platform::CloudRecord& record);
};

}  // namespace quillmere
