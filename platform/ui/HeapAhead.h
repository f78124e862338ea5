// HeapAhead: as a new surface comes on screen, the allocator's heap is grown and its fresh pages brought in
// on a thread of its own, while the surface's content is built and drawn on the main thread, which
// allocates that much then (its node tree, text layouts, small bitmaps, the drawing's scratch memory) and
// would otherwise fault each page in as it first writes it. The larger the surface, the more it builds and
// draws: a block for each kBytesPerBlock of its backing store, up to kBlocks (one for the palette's strip,
// four, about 7.4 MB, for a window the settings' size, whose Workspaces pane and the workspace window take
// 6-9 MB). Pages come in at about a microsecond each whichever thread brings them, and the backing store's
// come in at the same time: the blocks also keep within kAheadBytes with it, so that a full-screen surface
// (the switcher's, whose first frame waited for its backing store behind a heap of four) takes one. The
// memory is the allocator's free memory: it serves the next allocations and goes back to the kernel at rest
// with the rest of the heap's free memory (MemoryAtRest). The first time, the main thread's stack is grown
// ahead too (kStackBytes).
#pragma once

#include <cstddef>

namespace quillmere::platform::ui {

class HeapAhead {
 public:
  // On the main thread, as a surface not drawn before comes on screen, given its backing store's bytes.
  // Nothing while the last bring-in still runs (the heap was just grown).
  static void grow(std::size_t surfaceBytes);
  // Waits for a bring-in under way.
  static void finish();
  // The bytes of a block: under the size from which the allocator maps a block of its own
  // (PixelMemoryPool::tuneAllocator), so that the block comes from the heap's top and goes back to it.
  static constexpr std::size_t kBytes = 1900u << 10;
  // The most blocks of kBytes taken at a time, and the backing store's bytes that take one.
  static constexpr std::size_t kBlocks = 4;
  static constexpr std::size_t kBytesPerBlock = 2560u << 10;
  // The bytes a surface brings in ahead, its backing store's and its heap's.
  static constexpr std::size_t kAheadBytes = 22u << 20;
  // The stack written below the frame that first grows the heap: a deep node tree's mounting reaches some
  // 50 KB below the stack's end as it stands after start-up.
  static constexpr std::size_t kStackBytes = 192u << 10;
};

}  // namespace quillmere::platform::ui
