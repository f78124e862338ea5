// Accessibility: the system's Accessibility client interface (elements, attributes, actions, hit testing,
// messaging time-outs, observers and process trust). Main thread. Each call on an application's element
// is one exchange with that application: it blocks until the application answers or the element's
// messaging time-out passes (then AXError::cannotComplete).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/AXElement.h"
#include "platform/ax/AXError.h"
#include "platform/ax/AXObserver.h"
#include "platform/ax/AXValue.h"
#include "platform/foundation/Expected.h"

namespace quillmere::platform {

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  virtual AXElement systemWide() = 0;
  virtual AXElement application(pid_t pid) = 0;

  // Reads one attribute. An absent value answers AXError::noValue with `out` empty.
  virtual AXError copyAttribute(const AXElement& element, std::string_view name, AXValue& out) = 0;
  // Reads several in one exchange; a name that fails on its own gives its AXError as its value. Only a
  // failure of the whole exchange answers non-zero (and leaves `out` empty).
  virtual AXError copyAttributes(const AXElement& element, std::span<const std::string> names,
                                 std::vector<AXValue>& out) = 0;
  virtual AXError copyAttributeNames(const AXElement& element, std::vector<std::string>& out) = 0;
  // The number of values of a list attribute ("AXChildren"), and a range of them read in one exchange
  // (at most `maxValues` from `index`). By default both read the whole list once through copyAttribute;
  // a value that is not a list answers illegalArgument.
  virtual AXError attributeValueCount(const AXElement& element, std::string_view name, std::int64_t& out);
  virtual AXError copyAttributeValues(const AXElement& element, std::string_view name, std::int64_t index,
                                      std::int64_t maxValues, std::vector<AXValue>& out);
  virtual AXError setAttribute(const AXElement& element, std::string_view name, const AXValue& value) = 0;
  virtual AXError isSettable(const AXElement& element, std::string_view name, bool& out) = 0;
  // The element at a global point (top-left origin, y down); `element` is the system-wide element or an
  // application (then only its own elements are hit).
  virtual AXError elementAtPosition(const AXElement& element, float x, float y, AXElement& out) = 0;
  virtual AXError pid(const AXElement& element, pid_t& out) = 0;
  virtual AXError copyActionNames(const AXElement& element, std::vector<std::string>& out) = 0;
  virtual AXError performAction(const AXElement& element, std::string_view action) = 0;  // "AXRaise", "AXPress"
  // Seconds an exchange on this element may take; 0 restores the default. On the system-wide element it
  // sets the process's default for every element without a time-out of its own.
  virtual AXError setMessagingTimeout(const AXElement& element, float seconds) = 0;
  // Whether the process may use Accessibility; with `prompt`, an untrusted process asks the user.
  virtual bool isProcessTrusted(bool prompt) = 0;
  // The window-server number of a window element (the full flavour's private lookup); none otherwise.
  virtual std::optional<uint32_t> windowNumber(const AXElement& element) = 0;

  virtual Expected<AXObserver, AXError> createObserver(pid_t pid, AXObserverCallback callback) = 0;
  // Registering on the application element hears the notification for every window of it.
  virtual AXError addNotification(AXObserver& observer, const AXElement& element, std::string_view notification,
                                  void* refcon) = 0;
  virtual AXError removeNotification(AXObserver& observer, const AXElement& element,
                                     std::string_view notification) = 0;
};

}  // namespace quillmere::platform
