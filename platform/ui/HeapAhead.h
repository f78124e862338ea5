// HeapAhead: as a new surface comes on screen, the allocator's heap is grown by a little under 2 MB and its
// fresh pages brought in on a thread of its own, while the surface's content is built and drawn on the main
// thread, which allocates about that much then (its node tree, text layouts, small bitmaps, the drawing's
// scratch memory) and would otherwise fault each page in as it first writes it. The memory is the
// allocator's free memory: it serves the next allocations and goes back to the kernel at rest with the rest
// of the heap's free memory (MemoryAtRest).
#pragma once

#include <cstddef>

namespace quillmere::platform::ui {

class HeapAhead {
 public:
  // On the main thread, as a surface not drawn before comes on screen. Nothing while the last bring-in
  // still runs (the heap was just grown).
  static void grow();
  // Waits for a bring-in under way.
  static void finish();
  // The bytes grown at a time: under the size from which the allocator maps a block of its own
  // (PixelMemoryPool::tuneAllocator), so that the block comes from the heap's top and goes back to it.
  static constexpr std::size_t kBytes = 1900u << 10;
};

}  // namespace quillmere::platform::ui
