// Sound: the system alert sound (NSBeep), played when something the user asked for could not be done and
// nothing else says so. SimSound counts the beeps for tests and the simulated desktop. Main thread.
#pragma once

namespace quillmere::platform {

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void beep() = 0;
};

class SimSound final : public Sound {
 public:
  void beep() override { ++beeps_; }
  int beepCount() const { return beeps_; }

 private:
  int beeps_{0};
};

}  // namespace quillmere::platform
