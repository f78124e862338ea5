// TemporaryDirectory: a fresh, private folder (mkdtemp under $TMPDIR, else /tmp) that is removed with
// everything in it when the object goes away. For tests of every folder and for scratch work.
#pragma once

#include <filesystem>
#include <string>

namespace quillmere::platform {

class TemporaryDirectory {
 public:
  // Throws std::filesystem::filesystem_error when no folder can be made (a test cannot go on without it).
  explicit TemporaryDirectory(const std::string& prefix = "quillmere");
  ~TemporaryDirectory();
  TemporaryDirectory(TemporaryDirectory&& other) noexcept;
  TemporaryDirectory& operator=(TemporaryDirectory&& other) noexcept;
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / relative.
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  void remove() noexcept;
  std::filesystem::path path_;
};

}  // namespace quillmere::platform
