// MotionPreference: the one place where overlays ask whether the user wants reduced motion (the system's
// accessibility setting). The setting is read afresh at every call and nothing is kept, so a change takes
// effect at the next animation.
//
// The composition root installs the reader that asks the platform's setting (tests install their own).
// Without a reader the answer is false.
#pragma once

#include <functional>

namespace quillmere {

class MotionPreference {
 public:
  MotionPreference() = delete;

  // Any thread.
  static bool reduceMotion();

  using Reader = std::function<bool()>;
  // Where reduceMotion() reads the setting; an empty reader answers false. Any thread.
  static void setReader(Reader reader);
};

// Installs a reader for a scope and puts the previous one back (tests).
class ScopedMotionPreferenceReader {
 public:
  explicit ScopedMotionPreferenceReader(MotionPreference::Reader reader);
  ~ScopedMotionPreferenceReader();
  ScopedMotionPreferenceReader(const ScopedMotionPreferenceReader&) = delete;
  ScopedMotionPreferenceReader& operator=(const ScopedMotionPreferenceReader&) = delete;

 private:
  MotionPreference::Reader previous_;
};

}  // namespace quillmere
