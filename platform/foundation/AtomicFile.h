// Whole-file reads and crash-safe whole-file writes. A write goes to a temporary file in the target's
// folder, is flushed to disk (fsync), then renamed over the target and the folder synced: a reader sees
// either the old contents or the new, never a mixture, and a failed write leaves no temporary behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/Expected.h"
#include "platform/foundation/FileError.h"

namespace quillmere::platform {

// The target's folder must exist. Permissions of a new file: 0644 less the umask.
Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view contents);
Expected<std::string, FileError> readWholeFile(const std::filesystem::path& path);

}  // namespace quillmere::platform
