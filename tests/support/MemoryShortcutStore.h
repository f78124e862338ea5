// The shortcut registrar held in memory, for tests of what the library writes there: its entries in
// insertion order, with counts of reads and writes.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/library/store/LibraryShortcutProjection.h"

namespace quillmere::testing_support {

class MemoryShortcutStore final : public ShortcutStoring {
 public:
  std::vector<std::string> storedNames() const override {
    std::vector<std::string> names;
    for (const auto& [n, s] : entries) names.push_back(n);
    return names;
  }
  std::optional<platform::HotKeyShortcut> storedShortcut(const std::string& name) const override {
    ++reads;
    for (const auto& [n, s] : entries)
      if (n == name) return s;
    return std::nullopt;
  }
  void setStoredShortcut(const std::optional<platform::HotKeyShortcut>& shortcut, const std::string& name) override {
    ++writes;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
    if (!shortcut) {
      if (it != entries.end()) entries.erase(it);
      return;
    }
    if (it != entries.end())
      it->second = *shortcut;
    else
      entries.emplace_back(name, *shortcut);
  }

  // The entries by name, for comparing two registrars whatever order they were written in.
  std::map<std::string, platform::HotKeyShortcut> byName() const { return {entries.begin(), entries.end()}; }

  std::vector<std::pair<std::string, platform::HotKeyShortcut>> entries;
  mutable int reads{0};
  int writes{0};
};

}  // namespace quillmere::testing_support
