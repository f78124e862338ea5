#include "platform/ui/HeapAhead.h"

#include "platform/foundation/Sanitizers.h"
#include "platform/ui/PagesComingIn.h"
#include "platform/ui/PixelMemoryPool.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quillmere::platform::ui {

static_assert(HeapAhead::kBytes < PixelMemoryPool::kOwnMappingBytes);

namespace {

// The bring-in under way or last done, let go (and so finished) as the program ends.
std::unique_ptr<PagesComingIn>& bringing() {
  static std::unique_ptr<PagesComingIn> b;
  return b;
}

}  // namespace

void HeapAhead::finish() { bringing().reset(); }

void HeapAhead::grow() {
#ifdef __GLIBC__
  // Under the address sanitizer the heap is the sanitizer's own, which takes no block from a top.
  if (kAddressSanitizer) return;
  std::unique_ptr<PagesComingIn>& b = bringing();
  if (b && !b->done()) return;
  b.reset();
  // A block taken from the heap's top and freed again leaves the top grown by its size, its pages not in.
  void* block = std::malloc(kBytes);
  if (!block) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  std::free(block);
  const std::uintptr_t page = PagesComingIn::pageSize();
  const std::uintptr_t from = (start + page - 1) / page * page, to = (start + kBytes) / page * page;
  if (to <= from) return;
  // Populated, which leaves what the memory holds: the main thread may already be allocating from it. In
  // parts of 64 KB, which its own mappings wait behind no longer than a part.
  b = std::make_unique<PagesComingIn>(reinterpret_cast<void*>(from), to - from, PagesComingIn::Way::populate, 1, 64u << 10);
#endif
}

}  // namespace quillmere::platform::ui
