// A window server that forwards to another and counts the window-list reads (tests and benchmarks).
#pragma once

#include "platform/cg/WindowServer.h"

namespace quillmere {

// Stands in front of another window server and passes calls on to it, so code under test gets the
// inner server's answers while a test learns how often the window list was asked for. The
// window-list read is the one call with behaviour of its own: it is counted, and a test can make
// it fail by setting a flag. Both are public fields that the test reads and sets directly.
class CountingWindowServer final : public platform::WindowServer {
 public:
  explicit CountingWindowServer(platform::WindowServer& inner) : inner_(inner) {}
  std::optional<std::vector<platform::WindowDict>> copyWindowList(uint32_t options, uint32_t relativeTo) override {
    // Counted before the failure check, so a refused read counts too.
    ++reads;
    if (unreadable) return std::nullopt;
    return inner_.copyWindowList(options, relativeTo);
  }
  int normalWindowLevel() override { return inner_.normalWindowLevel(); }
  platform::Expected<std::vector<uint32_t>, int> activeDisplays() override { return inner_.activeDisplays(); }
  platform::Rect displayBounds(uint32_t display) override { return inner_.displayBounds(display); }
  uint32_t mainDisplay() override { return inner_.mainDisplay(); }
  std::optional<double> refreshRate(uint32_t display) override { return inner_.refreshRate(display); }
  std::optional<std::string> displayUUID(uint32_t display) override { return inner_.displayUUID(display); }
  platform::ObserverToken onDisplayReconfiguration(platform::DisplayReconfigurationCallback callback) override {
    return inner_.onDisplayReconfiguration(std::move(callback));
  }
  bool preflightPostEvent() override { return inner_.preflightPostEvent(); }
  bool requestPostEvent() override { return inner_.requestPostEvent(); }
  bool preflightScreenCapture() override { return inner_.preflightScreenCapture(); }
  bool requestScreenCapture() override { return inner_.requestScreenCapture(); }

  int reads{0};
  bool unreadable{false};

 private:
  // Held by reference, not owned: the inner server must outlive this object.
  platform::WindowServer& inner_;
};

}  // namespace quillmere
