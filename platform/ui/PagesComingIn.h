// PagesComingIn: the pages of a range of memory brought in by threads of their own, a part at a time,
// while the thread that asked goes on; whoever then needs them takes the parts not yet begun itself and
// waits for those under way (finish). Memory still fresh from the kernel (reading zero) has each page
// written: a write fault takes the lock of its own mapping alone. Memory that may hold something (the
// heap's free top, cairo's groups) is populated by the kernel, which leaves what it holds but keeps the
// address space's lock through each call; the program's own mappings on other threads wait behind it,
// for as long as a part takes.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace quillmere::platform::ui {

class PagesComingIn {
 public:
  // writeZero: memory fresh from the kernel, each page written. populateOrRewrite: memory this holds
  // alone, populated, or where the kernel cannot, each page's byte written back. populate: memory others may
  // be using or letting go meanwhile (the heap's free top), populated where the kernel can, else left.
  enum class Way { writeZero, populateOrRewrite, populate };
  // `helpers` threads beside the caller (fewer where there are fewer parts, or a thread cannot be had),
  // parts of `part` bytes.
  PagesComingIn(void* data, std::size_t bytes, Way way, std::size_t helpers, std::size_t part);
  ~PagesComingIn() { finish(); }
  PagesComingIn(const PagesComingIn&) = delete;
  PagesComingIn& operator=(const PagesComingIn&) = delete;

  // Every page in: the parts not yet begun taken on this thread, those under way waited for. On the thread
  // that owns this.
  void finish();
  // Whether every part is in (the helpers then have nothing left to do).
  bool done() const { return finished_.load(std::memory_order_acquire) == parts_; }

  // Helper threads where the processors allow: at most `most`, and one processor left to the caller.
  static std::size_t helpersUpTo(std::size_t most);
  // The kernel's page size (4 KB where it cannot be read).
  static std::size_t pageSize();

 private:
  void work();
  unsigned char* const data_;
  const std::size_t bytes_, part_, parts_;
  const Way way_;
  std::atomic<std::size_t> next_{0}, finished_{0};
  std::vector<std::thread> threads_;
};

}  // namespace quillmere::platform::ui
