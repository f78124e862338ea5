// AppleEvents: the Apple event the application is handling now (NSAppleEventManager's current event), as
// far as the program reads it: the launch event. The application host makes the open-application event
// current while it delivers did-finish-launching (with the login-item marker when the system, or the
// simulated desktop, starts the program as a login item) and clears it afterwards. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace quillmere::platform {

// A four-character code, as the system packs it ('oapp' is 0x6f617070).
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
  return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

inline constexpr std::uint32_t kCoreEventClass = fourCharCode("aevt");
inline constexpr std::uint32_t kAEOpenApplication = fourCharCode("oapp");
inline constexpr std::uint32_t kAEOpenDocuments = fourCharCode("odoc");
inline constexpr std::uint32_t kAEGetURL = fourCharCode("GURL");
inline constexpr std::uint32_t kInternetEventClass = fourCharCode("GURL");
inline constexpr std::uint32_t keyAEPropData = fourCharCode("prdt");
inline constexpr std::uint32_t keyAELaunchedAsLogInItem = fourCharCode("lgit");

// One parameter of an event: the program reads enumeration codes only.
struct AppleEventDescriptor {
  std::uint32_t enumCodeValue{0};
  friend bool operator==(const AppleEventDescriptor&, const AppleEventDescriptor&) = default;
};

struct AppleEvent {
  std::uint32_t eventClass{0};
  std::uint32_t eventID{0};
  std::map<std::uint32_t, AppleEventDescriptor> parameters;

  std::optional<AppleEventDescriptor> paramDescriptor(std::uint32_t keyword) const {
    auto it = parameters.find(keyword);
    if (it == parameters.end()) return std::nullopt;
    return it->second;
  }

  // The open-application event of a launch; a login-item launch carries 'prdt' = 'lgit'.
  static AppleEvent openApplication(bool launchedAsLoginItem);
  friend bool operator==(const AppleEvent&, const AppleEvent&) = default;
};

struct AppleEventManager {
  // The event being handled now; none outside event handling.
  static const std::optional<AppleEvent>& currentAppleEvent();
  static void setCurrentAppleEvent(std::optional<AppleEvent> event);
};

// Makes an event current for a scope and puts the previous one back (the application host, tests).
class ScopedCurrentAppleEvent {
 public:
  explicit ScopedCurrentAppleEvent(AppleEvent event) : previous_(AppleEventManager::currentAppleEvent()) {
    AppleEventManager::setCurrentAppleEvent(std::move(event));
  }
  ~ScopedCurrentAppleEvent() { AppleEventManager::setCurrentAppleEvent(std::move(previous_)); }
  ScopedCurrentAppleEvent(const ScopedCurrentAppleEvent&) = delete;
  ScopedCurrentAppleEvent& operator=(const ScopedCurrentAppleEvent&) = delete;

 private:
  std::optional<AppleEvent> previous_;
};

}  // namespace quillmere::platform
