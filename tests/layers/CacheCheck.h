// The rule of the view layer's kept state: an object of platform/ui that outlives a drawing (a static or
// thread_local variable) and keeps what it holds from one use to the next is a BoundedCache, or an object
// of a class that holds one, or registers how it goes back to its start with platform::SharedStateResets
// in the function that makes it. Counters, pointers and constants keep no values; anything else that
// keeps values and is no cache (a list of open windows, a scratch buffer reused as working space) is
// named in the allow-list with the reason it is not one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::layers {

struct KeptState {
  std::string file;  // relative to the root, with '/'
  int line{0};
  std::string name;
  friend bool operator==(const KeptState&, const KeptState&) = default;
};

struct Unbounded {
  std::string file;  // relative to the root, with '/'
  std::string name;  // the variable
  std::string reason;
};

// Every static or thread_local variable under `root`/platform/ui that keeps values but is no BoundedCache,
// holds none and registers no reset, and is not in `allowed`; and every entry of `allowed` that names no
// such variable (a leftover), as line 0. Sorted by file and line.
std::vector<KeptState> checkKeptState(const std::filesystem::path& root, const std::vector<Unbounded>& allowed);

// "platform/ui/A.cpp:3: kept keeps values across drawings, but is no BoundedCache and registers no reset".
std::string describe(const KeptState& state);

}  // namespace quillmere::layers
