// SimAccessibility: the Accessibility interface over the simulated desktop.
//
// Every call on an application's element is an exchange with that application: it charges the
// application's latency to the virtual clock, capped at the element's messaging time-out (its own, else
// the process default set on the system-wide element, 6 s at start); a latency past the time-out answers
// AXError::cannotComplete after charging the time-out. An application that does not answer Accessibility
// answers cannotComplete at once. Elements of closed windows and quit applications answer
// invalidUIElement; an untrusted process gets apiDisabled. Observer callbacks are posted to the desktop's
// loop, one turn per notification, and dropped when the registration is gone by then.
//
// Elements inside windows: the element at a point is the deepest one along the topmost children that
// hold it; "AXModal", "AXEnabled" and "AXCloseButton" are there only where the element has them; a slow
// element adds its own latency; "AXPress" on a button element presses it, and a close control removes
// the part it closes, whose elements then answer invalidUIElement.
//
// Writes as the application takes them: "AXPosition" and "AXSize" are clamped by the window's rules;
// unsettable ones, and attributes that are read-only, answer attributeUnsupported; a refusing window or
// application answers its fault code.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/ax/Accessibility.h"
#include "platform/sim/Desktop.h"

namespace quillmere::sim {

class SimAccessibility final : public platform::Accessibility {
 public:
  static constexpr float kDefaultMessagingTimeout = 6.0f;
  // The title-bar buttons' frames, relative to the window's top-left: 14 x 14 points, 20 apart from x = 8.
  static Rect buttonFrame(const AppWindow& window, WindowButton button);

  explicit SimAccessibility(Desktop& desktop);
  ~SimAccessibility() override;

  platform::AXElement systemWide() override;
  platform::AXElement application(pid_t pid) override;
  platform::AXError copyAttribute(const platform::AXElement& element, std::string_view name,
                                  platform::AXValue& out) override;
  platform::AXError copyAttributes(const platform::AXElement& element, std::span<const std::string> names,
                                   std::vector<platform::AXValue>& out) override;
  platform::AXError copyAttributeNames(const platform::AXElement& element, std::vector<std::string>& out) override;
  platform::AXError setAttribute(const platform::AXElement& element, std::string_view name,
                                 const platform::AXValue& value) override;
  platform::AXError isSettable(const platform::AXElement& element, std::string_view name, bool& out) override;
  platform::AXError elementAtPosition(const platform::AXElement& element, float x, float y,
                                      platform::AXElement& out) override;
  platform::AXError pid(const platform::AXElement& element, pid_t& out) override;
  platform::AXError copyActionNames(const platform::AXElement& element, std::vector<std::string>& out) override;
  platform::AXError performAction(const platform::AXElement& element, std::string_view action) override;
  platform::AXError setMessagingTimeout(const platform::AXElement& element, float seconds) override;
  bool isProcessTrusted(bool prompt) override;
  std::optional<uint32_t> windowNumber(const platform::AXElement& element) override;
  platform::Expected<platform::AXObserver, platform::AXError> createObserver(
      pid_t pid, platform::AXObserverCallback callback) override;
  platform::AXError addNotification(platform::AXObserver& observer, const platform::AXElement& element,
                                    std::string_view notification, void* refcon) override;
  platform::AXError removeNotification(platform::AXObserver& observer, const platform::AXElement& element,
                                       std::string_view notification) override;

  // The elements the simulation hands out, for tests.
  static platform::AXElement windowElement(const AppWindow& window);
  static platform::AXElement buttonElement(const AppWindow& window, WindowButton button);
  platform::AXElement dockListElement() const;
  platform::AXElement dockItemElement(const DockItem& item) const;
  // Faults of observers on one application: creation fails with `create`, registrations answer `add`
  // (success: none). Cleared with an empty fault.
  struct ObserverFaults {
    platform::AXError create{platform::AXError::success};
    platform::AXError add{platform::AXError::success};
  };
  void setObserverFaults(pid_t pid, ObserverFaults faults) { observerFaults_[pid] = faults; }
  // The time-out an exchange on the element may take now, in seconds.
  float messagingTimeout(const platform::AXElement& element) const;

 private:
  struct Observer;
  struct Target;

  platform::AXError exchange(const platform::AXElement& element, pid_t pid);
  platform::AXError resolve(const platform::AXElement& element, Target& target) const;
  platform::AXError enter(const platform::AXElement& element, Target& target);
  platform::AXError read(const Target& target, std::string_view name, platform::AXValue& out) const;
  platform::AXError write(const Target& target, std::string_view name, const platform::AXValue& value);
  platform::AXError settable(const Target& target, std::string_view name, bool& out) const;
  std::vector<std::string> attributeNames(const Target& target) const;
  bool hasAttribute(const Target& target, std::string_view name) const;
  platform::AXElement hitTest(const Target& within, Point p, platform::AXError& error);
  void onChange(const DesktopChange& change);
  void deliver(pid_t pid, const platform::AXElement& element, const std::string& notification);
  std::optional<DockItem> dockItemAtPointer() const;

  Desktop& desktop_;
  float defaultTimeout_{kDefaultMessagingTimeout};
  std::unordered_map<platform::AXElement, float> timeouts_;
  std::vector<std::weak_ptr<Observer>> observers_;
  std::unordered_map<pid_t, ObserverFaults> observerFaults_;
  std::optional<uint32_t> selectedDockItem_;
  DesktopSubscription subscription_;
};

}  // namespace quillmere::sim
