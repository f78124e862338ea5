// A view that fills its bounds with one rounded rectangle and counts its drawings: what the tests of kept
// drawings and layers read to tell a drawing composed again from one drawn anew.
#pragma once

#include "platform/ui/BodyContext.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Views.h"

namespace quillmere::testing {

struct CountedFill {
  int* draws{nullptr};
  double radius{4};
  platform::ui::RGBA color{0.2, 0.4, 0.9, 1};

  platform::ui::View body(platform::ui::BodyContext&) const {
    int* counter = draws;
    const double r = radius;
    const platform::ui::RGBA c = color;
    return platform::ui::Canvas([counter, r, c](platform::ui::GraphicsContext& g, platform::Size size) {
      ++*counter;
      g.fill(platform::ui::Path::roundedRect(platform::Rect{0, 0, size.width, size.height}, r), c);
    });
  }
  friend bool operator==(const CountedFill&, const CountedFill&) = default;
};

}  // namespace quillmere::testing
