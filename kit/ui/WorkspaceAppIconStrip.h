// WorkspaceAppIconStrip: a row of application icons by bundle identifier (the same one twice shows
// twice), at most `maxVisibleCount` of them, then "+N" for the ones left out: as text in the overflow
// font when one is given, else as a pill. Icons come from the application metadata cache, so each
// application is looked up once per process and a missing one (drawn as "app.dashed") is not looked up
// again. Main thread.
//
//   WorkspaceAppIconStrip{ids, 20, 3, 6, std::nullopt}
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace quillmere {

class AppMetadataCache;

struct WorkspaceAppIconStrip {
  std::vector<std::string> bundleIdentifiers;
  double iconSide{20};
  double spacing{3};
  int maxVisibleCount{6};
  std::optional<platform::ui::Font> overflowFont;
  // Where icons are looked up; none: the shared cache.
  AppMetadataCache* cache{nullptr};

  // How many identifiers are left out (0: none).
  int overflowCount() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
