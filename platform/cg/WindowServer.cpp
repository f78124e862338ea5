#include "platform/cg/WindowServer.h"

#include <map>

namespace quillmere::platform {

std::shared_ptr<const std::vector<WindowDict>> WindowServer::sharedWindowList(uint32_t options, uint32_t relativeTo) {
  auto list = copyWindowList(options, relativeTo);
  if (!list) return nullptr;
  return std::make_shared<const std::vector<WindowDict>>(std::move(*list));
}

std::optional<std::vector<WindowDict>> WindowServer::copyWindowDescriptions(const std::vector<uint32_t>& windowIDs) {
  if (windowIDs.empty()) return std::vector<WindowDict>{};
  auto all = copyWindowList(WindowListOption::all, kNullWindowID);
  if (!all) return std::nullopt;
  std::map<int64_t, const WindowDict*> byNumber;
  for (const WindowDict& entry : *all) {
    auto number = entry.find(WindowKey::number);
    if (number == entry.end()) continue;
    if (auto n = number->second.integer()) byNumber.emplace(*n, &entry);
  }
  std::vector<WindowDict> out;
  out.reserve(windowIDs.size());
  for (uint32_t id : windowIDs)
    if (auto found = byNumber.find(id); found != byNumber.end()) out.push_back(*found->second);
  return out;
}

}  // namespace quillmere::platform
