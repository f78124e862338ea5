/*
 * Turns each display into one text entry and sorts the entries, so that the defaulted equality and
 * the hash see the same list whatever order the displays came in. An entry holds the identifier,
 * the outward-rounded frame and the primary flag, and a change in any of these gives a different
 * signature.
 */
#include "kit/workspaces/WorkspaceDisplaySignature.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/services/HashCombiner.h"

namespace quillmere {

namespace {
// A coordinate that does not fit (never one the system reports) is written as 0, so building never fails.
std::int64_t integral(double v) {
  // The limits lie just inside the 64-bit range of about 9.22e18; converting a double beyond that
  // range is undefined behaviour.
  if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18) return 0;
  return static_cast<std::int64_t>(v);
}
}  // namespace

WorkspaceDisplaySignature::WorkspaceDisplaySignature(const std::vector<DisplayTopology::DisplayInfo>& displays) {
  entries.reserve(displays.size());
  for (const auto& d : displays) entries.push_back(entry(d));
  std::sort(entries.begin(), entries.end());
}

std::string WorkspaceDisplaySignature::entry(const DisplayTopology::DisplayInfo& display) {
  const auto& f = display.frame;
  // Edges are rounded, not the size: x from 0.5 to 100.2 gives 0 and 101, hence a width of 101.
  const std::int64_t x = integral(std::floor(f.minX()));
  const std::int64_t y = integral(std::floor(f.minY()));
  const std::int64_t maxX = integral(std::ceil(f.maxX()));
  const std::int64_t maxY = integral(std::ceil(f.maxY()));
  // Displays without an identifier share "-" and differ by frame and primary flag alone.
  std::string out = display.uuid.value_or("-");
  out += "|" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(maxX - x) + "x" + std::to_string(maxY - y);
  out += display.isPrimary ? "|primary" : "|secondary";
  return out;
}

std::string WorkspaceDisplaySignature::description() const {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i) out += "; ";
    out += entries[i];
  }
  return out;
}

std::size_t WorkspaceDisplaySignature::hash() const {
  HashCombiner h;
  h.add(entries.size());
  for (const auto& e : entries) h.add(e);
  return h.value();
}

const std::set<WorkspaceTrigger>& restoreOnDisplaysTriggers() {
  static const std::set<WorkspaceTrigger> triggers{WorkspaceTrigger::displayConfiguration, WorkspaceTrigger::wake,
                                                   WorkspaceTrigger::unlock};
  return triggers;
}

}  // namespace quillmere
