/*
 * Keeps one process-wide takeover in a function-local static: empty until the setter stores one,
 * and owned there until the setter replaces it.
 */
#include "kit/switcher/SystemSwitcherTakeover.h"

namespace quillmere {

namespace {
std::shared_ptr<SystemSwitcherTakeover>& hook() {
  static std::shared_ptr<SystemSwitcherTakeover> takeover;
  return takeover;
}
}  // namespace

SystemSwitcherTakeover* systemSwitcherTakeover() { return hook().get(); }
void setSystemSwitcherTakeover(std::shared_ptr<SystemSwitcherTakeover> takeover) { hook() = std::move(takeover); }

}  // namespace quillmere
