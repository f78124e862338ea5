#include "platform/ui/HeapAhead.h"

#include "platform/foundation/Sanitizers.h"
#include "platform/ui/PagesComingIn.h"
#include "platform/ui/PixelMemoryPool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

#ifdef __GLIBC__
// Writes each page of `bytes` of stack below the caller's frame, from the top down.
[[gnu::noinline]] void writeStackBelow(std::size_t bytes) {
  const std::size_t page = PagesComingIn::pageSize();
  auto* below = static_cast<volatile unsigned char*>(__builtin_alloca(bytes));
  for (std::size_t at = bytes; at >= page; at -= page) below[at - page] = 0;
}

// The process's own stack grows as it is first written below its end, and a stack growing takes the address
// space's lock for writing: a deep node tree mounted while the heap's pages come in (each call holding that
// lock for reading) stalled the main thread behind each call. Grown once, ahead, where the limit leaves
// room (threads of the program's own have stacks mapped whole, which take no such lock).
void growStackOnce() {
  static bool grown = false;
  if (grown || getpid() != gettid()) return;
  grown = true;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur < 4 * HeapAhead::kStackBytes) return;
  writeStackBelow(HeapAhead::kStackBytes);
}
#endif

}  // namespace

void HeapAhead::finish() { bringing().reset(); }

void HeapAhead::grow(std::size_t surfaceBytes) {
#ifdef __GLIBC__
  // Under the address sanitizer the heap is the sanitizer's own, which takes no block from a top.
  if (kAddressSanitizer) return;
  std::unique_ptr<PagesComingIn>& b = bringing();
  if (b && !b->done()) return;
  b.reset();
  growStackOnce();
  // Blocks taken from the heap's top and freed again leave the top grown by their size, their pages not in.
  // Those that follow the first one another make the range; one found elsewhere ends it.
  std::array<void*, kBlocks> blocks{};
  const std::size_t share = std::min(surfaceBytes, surfaceBytes < kAheadBytes ? kAheadBytes - surfaceBytes : 0);
  const std::size_t count = std::clamp<std::size_t>(share / kBytesPerBlock, 1, kBlocks);
  for (std::size_t i = 0; i < count; ++i) blocks[i] = std::malloc(kBytes);
  std::uintptr_t start = 0, end = 0;
  for (void* block : blocks) {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    if (!block || (start && (at < end || at - end > 64))) break;
    if (!start) start = at;
    end = at + kBytes;
  }
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  if (!start) return;
  const std::uintptr_t page = PagesComingIn::pageSize();
  const std::uintptr_t from = (start + page - 1) / page * page, to = end / page * page;
  if (to <= from) return;
  // Populated, which leaves what the memory holds: the main thread may already be allocating from it. In
  // parts of 16 KB, which its own mappings wait behind no longer than a part.
  b = std::make_unique<PagesComingIn>(reinterpret_cast<void*>(from), to - from, PagesComingIn::Way::populate, 1, 16u << 10);
#endif
}

}  // namespace quillmere::platform::ui
