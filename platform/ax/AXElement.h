// AXElement: a handle to an Accessibility element (the system-wide element, an application, a window, a
// title-bar button, a Dock item or any other element). A value with identity: two handles to the same
// element compare equal and hash alike, however they were obtained. A handle outlives its element; calls on
// it then answer AXError::invalidUIElement.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quillmere::platform {

class AXElement {
 public:
  enum class Kind : uint8_t { none, systemWide, application, window, button, dockItem, other };

  constexpr AXElement() = default;  // the null element
  // `id` and `part` are the implementation's: the simulated desktop uses the window number for windows,
  // buttons and elements inside windows, and the button or element number as the part.
  constexpr AXElement(Kind kind, pid_t pid, uint64_t id = 0, uint64_t part = 0)
      : kind_(kind), pid_(pid), id_(id), part_(part) {}

  static constexpr AXElement systemWide() { return AXElement(Kind::systemWide, 0); }
  static constexpr AXElement application(pid_t pid) { return AXElement(Kind::application, pid); }

  constexpr Kind kind() const { return kind_; }
  constexpr pid_t pid() const { return pid_; }
  constexpr uint64_t id() const { return id_; }
  constexpr uint64_t part() const { return part_; }
  constexpr bool isNull() const { return kind_ == Kind::none; }

  size_t hash() const;
  // As logs print it: "<AXUIElement window 0x12> {pid=1001}".
  std::string description() const;

  friend constexpr bool operator==(const AXElement&, const AXElement&) = default;

 private:
  Kind kind_{Kind::none};
  pid_t pid_{0};
  uint64_t id_{0};
  uint64_t part_{0};
};

}  // namespace quillmere::platform

template <>
struct std::hash<quillmere::platform::AXElement> {
  size_t operator()(const quillmere::platform::AXElement& e) const noexcept { return e.hash(); }
};
