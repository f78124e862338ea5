#include "platform/ui/HeapAhead.h"

#include "platform/ui/PixelMemoryPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

// Under the address sanitizer the heap is the sanitizer's own, which takes no block from a top.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLMERE_PLAIN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMERE_PLAIN_HEAP 0
#endif
#endif
#ifndef QUILLMERE_PLAIN_HEAP
#define QUILLMERE_PLAIN_HEAP 1
#endif
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE) && QUILLMERE_PLAIN_HEAP
#define QUILLMERE_HEAP_AHEAD 1
#else
#define QUILLMERE_HEAP_AHEAD 0
#endif

namespace quillmere::platform::ui {

static_assert(HeapAhead::kBytes < PixelMemoryPool::kOwnMappingBytes);

#if QUILLMERE_HEAP_AHEAD
namespace {

// The one bring-in thread, joined before the next and as the program ends.
struct Bringer {
  std::thread thread;
  std::atomic<bool> running{false};
  ~Bringer() {
    if (thread.joinable()) thread.join();
  }
};

Bringer& bringer() {
  static Bringer b;
  return b;
}

// Brings the whole pages of [from, to) in, a part of 64 KB at a time: the kernel holds the address space's
// lock through each call, which the main thread's own mappings then wait for no longer than a part.
// Populating leaves what the memory holds: the main thread may already be allocating from it.
void bringIn(std::uintptr_t from, std::uintptr_t to) {
  constexpr std::uintptr_t kPart = 64u << 10;
  for (std::uintptr_t at = from; at < to; at += kPart)
    if (madvise(reinterpret_cast<void*>(at), std::min(kPart, to - at), MADV_POPULATE_WRITE) != 0) return;
}

}  // namespace
#endif

void HeapAhead::finish() {
#if QUILLMERE_HEAP_AHEAD
  Bringer& b = bringer();
  if (b.thread.joinable()) b.thread.join();
#endif
}

void HeapAhead::grow() {
#if QUILLMERE_HEAP_AHEAD
  Bringer& b = bringer();
  if (b.running.load(std::memory_order_acquire)) return;
  if (b.thread.joinable()) b.thread.join();
  // A block taken from the heap's top and freed again leaves the top grown by its size, its pages not in.
  void* block = std::malloc(kBytes);
  if (!block) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  std::free(block);
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
  const std::uintptr_t from = (start + page - 1) / page * page, to = (start + kBytes) / page * page;
  if (to <= from) return;
  b.running.store(true, std::memory_order_release);
  try {
    b.thread = std::thread([from, to, &b] {
      bringIn(from, to);
      b.running.store(false, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    b.running.store(false, std::memory_order_release);
  }
#endif
}

}  // namespace quillmere::platform::ui
