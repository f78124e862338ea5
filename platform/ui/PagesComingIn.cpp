/*
 * Brings a memory range in part by part, the parts handed out by one shared counter. The
 * constructor's helpers and the thread calling finish() run the same loop, each taking the next
 * index until none is left, so no part is done twice. finish() then joins the helpers, which use
 * this object's members.
 */
#include "platform/ui/PagesComingIn.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace quillmere::platform::ui {

std::size_t PagesComingIn::pageSize() {
  static const std::size_t size = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return size;
}

namespace {

// One part populated with one call where the kernel can (Linux 5.14 on).
bool populate(unsigned char* pages, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  return madvise(pages, bytes, MADV_POPULATE_WRITE) == 0;
#else
  (void)pages;
  (void)bytes;
  return false;
#endif
}

void writeEach(unsigned char* pages, std::size_t bytes, bool zero) {
  auto* at = reinterpret_cast<volatile unsigned char*>(pages);
  // One byte touched faults in its whole page; volatile keeps the compiler from dropping the
  // write-back.
  for (std::size_t page = 0; page < bytes; page += PagesComingIn::pageSize()) at[page] = zero ? 0 : at[page];
}

}  // namespace

// The part count rounds up: 10000 bytes in parts of 4096 make 3, the last of 1808.
PagesComingIn::PagesComingIn(void* data, std::size_t bytes, Way way, std::size_t helpers, std::size_t part)
    : data_(static_cast<unsigned char*>(data)),
      bytes_(bytes),
      part_(std::max(part, pageSize())),
      parts_((bytes + part_ - 1) / part_),
      way_(way) {
  for (std::size_t i = 0; i < std::min(helpers, parts_); ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the rest come in on the thread that needs them
    }
  }
}

std::size_t PagesComingIn::helpersUpTo(std::size_t most) {
  // hardware_concurrency() may answer 0; at least 1 keeps the subtraction below from wrapping.
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return std::min(most, processors - 1);
}

void PagesComingIn::finish() {
  work();
  for (std::thread& t : threads_) t.join();
  // Lets the destructor call finish() again without joining a thread twice.
  threads_.clear();
}

void PagesComingIn::work() {
  for (std::size_t part = next_++; part < parts_; part = next_++) {
    unsigned char* const at = data_ + part * part_;
    const std::size_t length = std::min(part_, bytes_ - part * part_);
    switch (way_) {
      case Way::writeZero: writeEach(at, length, true); break;
      case Way::populateOrRewrite:
        if (!populate(at, length)) writeEach(at, length, false);
        break;
      // No fallback to writeEach: its read and write-back could undo another thread's write made
      // in between.
      case Way::populate: (void)populate(at, length); break;
    }
    finished_.fetch_add(1, std::memory_order_acq_rel);
  }
}

}  // namespace quillmere::platform::ui
