#include "core/appearance/MotionPreference.h"

#include <mutex>

#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

namespace {

struct ReaderSlot {
  std::mutex lock;
  MotionPreference::Reader reader;
};

ReaderSlot& slot() {
  static ReaderSlot instance;
  return instance;
}

MotionPreference::Reader exchange(MotionPreference::Reader reader) {
  ReaderSlot& s = slot();
  std::lock_guard guard(s.lock);
  std::swap(s.reader, reader);
  return reader;
}

}  // namespace

bool MotionPreference::reduceMotion() {
  Reader reader;
  {
    // The reader is called outside the lock: it may take its own locks.
    ReaderSlot& s = slot();
    std::lock_guard guard(s.lock);
    reader = s.reader;
  }
  return reader ? reader() : false;
}

void MotionPreference::setReader(Reader reader) {
  // A new run starts without the reader the last one installed, as a fresh process would.
  platform::SharedStateResets::add("MotionPreference", [] { exchange({}); });
  exchange(std::move(reader));
}

ScopedMotionPreferenceReader::ScopedMotionPreferenceReader(MotionPreference::Reader reader)
    : previous_(exchange(std::move(reader))) {}

ScopedMotionPreferenceReader::~ScopedMotionPreferenceReader() { exchange(std::move(previous_)); }

}  // namespace quillmere
