// DockTile: the application's tile in the Dock (NSApp.dockTile) as far as the program changes it: the
// badge text, shown while the application has the regular policy (empty: no badge). One per process; the
// simulated desktop and tests read it back. Main thread.
#pragma once

#include <string>

namespace quillmere::platform {

class DockTile {
 public:
  static DockTile& shared() {
    static DockTile tile;
    return tile;
  }
  const std::string& badgeLabel() const { return badge_; }
  void setBadgeLabel(std::string label) { badge_ = std::move(label); }

 private:
  std::string badge_;
};

}  // namespace quillmere::platform
