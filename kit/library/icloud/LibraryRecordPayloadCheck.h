// LibraryRecordPayloadCheck: a record fetched from iCloud decoded as the library's snapshot decodes its row,
// so that what the snapshot would drop at every read (a slot whose application, placement or window
// selector does not decode; a workspace's display topology or behaviour that does not) is set aside at the
// fetch, with its reason, instead of being written. A layout's grid rectangle is left to the snapshot,
// which leaves such a layout out silently and keeps its row.
#pragma once

#include <optional>
#include <string>

#include "platform/cloud/CloudRecord.h"

namespace quillmere {

struct LibraryRecordPayloadCheck {
  LibraryRecordPayloadCheck() = delete;

  // Why the snapshot could not read `record`'s payload (none: it could, or the record has none to read).
  static std::optional<std::string> refusal(const platform::CloudRecord& record);
};

}  // namespace quillmere
