// The include rule of the source tree: calls go one way. The layers are platform, core, kit, fullkit and
// app, bottom first; inside the platform and the kit, the folders (the platform's rooms, the kit's
// subsystems) go in the order platform/layers.txt and kit/layers.txt give, bottom first. A file may
// include its own layer or folder and those below, never one above; a file directly in a layer's folder
// (platform/Platform.h) stands outside the order, and any file of the layer may include it. tests/, bench/
// and fuzz/ may include anything.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::layers {

struct Violation {
  std::string file;  // relative to the root, with '/'
  int line{0};
  std::string included;
  std::string reason;
  friend bool operator==(const Violation&, const Violation&) = default;
};

// Every include of the tree under `root` that breaks the rule, and every platform or kit folder without a
// place in its layer's order file, sorted by file and line. A missing or empty order file is one violation
// of its own.
std::vector<Violation> check(const std::filesystem::path& root);

// "kit/library/A.h:3: includes kit/app/B.h (app is above library)".
std::string describe(const Violation& violation);

}  // namespace quillmere::layers
