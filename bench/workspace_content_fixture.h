// What the workspace benchmarks build their workspaces from: displays laid out as given (the first one
// primary), and slots of seven applications spread over them in turn.
#pragma once

#include <string>
#include <vector>

#include <algorithm>

#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere::bench {

struct BenchDisplay {
  platform::Rect frame;
  std::string name;
  std::string uuid;
};

inline DisplayTopology displayTopology(const std::vector<BenchDisplay>& displays) {
  DisplayTopology topology;
  for (std::size_t d = 0; d < displays.size(); ++d) {
    DisplayTopology::DisplayInfo info;
    info.frame = displays[d].frame;
    info.isPrimary = d == 0;
    info.uuid = displays[d].uuid;
    info.name = displays[d].name;
    topology.displays.push_back(info);
  }
  return topology;
}

// `count` slots over the topology's displays in turn; `seed` shifts which application each slot holds.
inline WorkspaceContent spreadWorkspace(const DisplayTopology& topology, int count = 20, int seed = 0) {
  WorkspaceContent c;
  c.displayTopology = topology;
  const int displays = std::max<int>(1, static_cast<int>(topology.displays.size()));
  for (int i = 0; i < count; ++i) {
    WorkspaceSlot s;
    s.id = UUID::random();
    s.app.bundleID = "com.example.app" + std::to_string((i + seed) % 7);
    s.app.fallbackName = "App " + std::to_string((i + seed) % 7);
    s.displayIndex = i % displays;
    s.frameFraction = NormalizedRect(0.05 * (i % 5), 0.04 * (i % 7), 0.5, 0.6);
    c.slots.push_back(s);
  }
  return c;
}

// The three displays of the settings benchmarks: a laptop, a wide display to its right, one to its left.
inline DisplayTopology threeDisplays() {
  return displayTopology({{{0, 0, 1728, 1117}, "Built-in", "DISPLAY-0"},
                          {{1728, 0, 2560, 1440}, "Built-in", "DISPLAY-1"},
                          {{-1920, 0, 1920, 1080}, "Studio", "DISPLAY-2"}});
}

}  // namespace quillmere::bench
