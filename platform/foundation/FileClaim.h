// FileClaim: an advisory claim on a file by a live process (an exclusive flock held on an open
// descriptor), so that a sweep in another process, or a later one, can tell a file in use from one that
// a killed process left behind, or so that copies of the program take turns at a step (a claim on a
// folder works the same way). The claim ends when the object goes or the process dies.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace quillmere::platform {

class FileClaim {
 public:
  // Claims an existing file; none when it cannot be opened or another descriptor holds its claim.
  static std::optional<FileClaim> claim(const std::filesystem::path& path);
  // The same, waiting while another descriptor holds the claim, for at most `timeout`; none when the file
  // cannot be opened or the wait ran out.
  static std::optional<FileClaim> claimWaiting(const std::filesystem::path& path, std::chrono::milliseconds timeout);
  // Whether some descriptor, of this process or another, holds a claim on the file.
  static bool isClaimed(const std::filesystem::path& path);

  FileClaim(FileClaim&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileClaim& operator=(FileClaim&& other) noexcept;
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;
  ~FileClaim();

 private:
  explicit FileClaim(int fd) : fd_(fd) {}
  int fd_{-1};
};

}  // namespace quillmere::platform
