// ClipBoxCache: the clip of a context a GraphicsContext draws into, as the device boxes of whole pixels it
// is made of, asked of cairo once for each state of the clip instead of at every drawing that needs them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;

namespace quillmere::platform::ui {

// The clip in device space: `whole` where every rectangle of it lies on whole device pixels, `boxes`
// then holding them (left, top, right, bottom); not whole (a shaped clip, one off the pixel grid, a turned
// transform over it) with no boxes.
struct DeviceClip {
  bool whole{false};
  std::vector<std::array<int, 4>> boxes;
};

// The clip boxes of the last few states of a GraphicsContext's clip. A state is told by the number given
// it when the clip last changed: every change of the clip makes a new one, and a restore goes back to the
// one saved with the state restored, whose boxes are still those of the clip.
class ClipBoxCache {
 public:
  using State = std::uint64_t;
  // `cr` (and the contexts of groups drawn apart from it, attached as they are made) answers deviceClip
  // from this cache while it is attached.
  void attach(cairo_t* cr);
  static void detach(cairo_t* cr);
  State current() const { return current_; }
  // The clip changed: a state of its own, asked of cairo when it is first needed.
  void changed() { current_ = ++last_; }
  // The clip is back as it was in `state`.
  void restore(State state) { current_ = state; }
  const DeviceClip& boxes(cairo_t* cr);

 private:
  struct Entry {
    State state{0};
    DeviceClip clip;
  };
  static constexpr std::size_t kEntries = 4;
  std::array<Entry, kEntries> entries_{};
  std::size_t next_{0};
  State current_{1}, last_{1};
};

// The clip of `cr` in device space, asked of cairo: what ClipBoxCache keeps.
void askDeviceClip(cairo_t* cr, DeviceClip& into);
// The clip of `cr` in device space: the cached boxes where a ClipBoxCache is attached to it, else asked
// of cairo into `scratch`.
const DeviceClip& deviceClip(cairo_t* cr, DeviceClip& scratch);
// The clip of `cr` changed, or was restored, straight through cairo (a clip, reset, restore or group
// push or pop made without the GraphicsContext knowing its state).
void clipChangedThroughCairo(cairo_t* cr);

}  // namespace quillmere::platform::ui
