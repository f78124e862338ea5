// Whole-file reads and crash-safe whole-file writes. A write goes to a temporary file in the target's
// folder, is flushed to disk (fsync), then renamed over the target and the folder synced: a reader sees
// either the old contents or the new, never a mixture, and a failed write leaves no temporary behind. The
// temporary is unnamed until it is whole (linked in at the end), so a kill during the write leaves nothing
// beside the target; only a file system without unnamed files gets a named one from the start.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/foundation/Expected.h"
#include "platform/foundation/FileError.h"

namespace quillmere::platform {

// The target's folder must exist. Permissions of a new file: 0644 less the umask; a file replaced keeps
// its own.
Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view contents);
Expected<std::string, FileError> readWholeFile(const std::filesystem::path& path);
// Removes the temporaries that writes of processes no longer running left in `folder` (".NAME.tmp-PID-N",
// as writeFileAtomically names them; a kill during a write can leave one where it names it early, or in
// the instant between its link and its rename). Temporaries of this process and of
// live processes stay; nothing else is touched, and no failure is reported. Answers how many went.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder);
// The process id in a temporary's name, or none when `name` is not one.
std::optional<pid_t> temporaryOwner(std::string_view name);
// A file chosen from outside: only a regular file is read (a folder, a FIFO or a device fails at once,
// without blocking, with a code of NotARegularFile), and at most `limit` + 1 bytes of it, so a caller
// that caps the size sees the excess without holding an unbounded file.
Expected<std::string, FileError> readRegularFile(const std::filesystem::path& path, std::size_t limit);

// What readRegularFile found in place of a regular file; the code's message says which ("is a folder,
// not a file").
enum class NotARegularFile { folder = 1, special };
std::error_code make_error_code(NotARegularFile kind);
// Whether `code` is one of those.
bool isNotARegularFile(const std::error_code& code);

}  // namespace quillmere::platform
