// MemoryAtRest: what drawing keeps for its next frame (the pixel pool's buffers, the caches of kept
// drawings, the allocator's free memory) goes back to the kernel once the program has rested `kRest`
// after a surface let its memory go, so that a program waiting in the menu bar holds about what an idle
// one does: of the allocator's free memory below the heap's top, up to `kFreeKept` stays. The next drawing
// makes again what it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quillmere::platform::ui {

class MemoryAtRest {
 public:
  // Registers how `name` gives its memory back (once a name, any thread); run at rest in the order given,
  // and the pixel pool emptied after them all.
  static bool add(const std::string& name, std::function<void()> release);
  // A drawing let go of memory: the rest is counted again from now. On the installed main loop's thread;
  // elsewhere, or with no loop, nothing happens.
  static void memoryLetGo();
  // Gives everything back now (what the rest's end does).
  static void releaseNow();
  // Whether the rest is being counted.
  static bool waiting();
  // How many times everything was given back in this process (releaseNow): a drawing kept before a
  // later count went with it.
  static std::uint64_t timesReleased();

  static constexpr double kRest = 2.0;
  static constexpr std::size_t kFreeKept = 4u << 20;
};

}  // namespace quillmere::platform::ui
