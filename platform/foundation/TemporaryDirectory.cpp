/*
 * Makes a uniquely named folder and ties its removal to the object's lifetime. An empty path_
 * means nothing is owned: moves leave the source in that state, so just one object deletes a given
 * folder.
 */
#include "platform/foundation/TemporaryDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace quillmere::platform {

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  fs::path base = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
  // mkdtemp overwrites the six X characters in this buffer, so pattern holds the real folder name
  // afterwards.
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    throw fs::filesystem_error("mkdtemp", fs::path(pattern), std::error_code(errno, std::generic_category()));
  }
  path_ = fs::path(pattern);
}

TemporaryDirectory::~TemporaryDirectory() { remove(); }

TemporaryDirectory::TemporaryDirectory(TemporaryDirectory&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TemporaryDirectory& TemporaryDirectory::operator=(TemporaryDirectory&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void TemporaryDirectory::remove() noexcept {
  if (path_.empty()) return;
  std::error_code ec;
  // The walk below doesn't visit the root itself, so its permissions are restored first.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  ec.clear();
  // Tests may leave read-only folders behind (to provoke write failures); give them back first.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    // Runs before the increment descends into this folder, which needs the permissions just added.
    if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  // The error code overload keeps filesystem failures from throwing out of the destructor.
  fs::remove_all(path_, ec);
  path_.clear();
}

}  // namespace quillmere::platform
