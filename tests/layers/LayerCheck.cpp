#include "tests/layers/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <tuple>

namespace quillmere::layers {

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLayers = {"platform", "core", "kit", "fullkit", "app"};

// The layers whose folders have an order of their own, and the file that gives it.
struct OrderedLayer {
  const char* layer;
  const char* orderFile;
};
const OrderedLayer kOrderedLayers[] = {{"platform", "platform/layers.txt"}, {"kit", "kit/layers.txt"}};

std::optional<std::size_t> layerRank(const std::string& name) {
  auto it = std::find(kLayers.begin(), kLayers.end(), name);
  if (it == kLayers.end()) return std::nullopt;
  return static_cast<std::size_t>(it - kLayers.begin());
}

// The first two components of a relative path ("kit", "library"); the second is empty for a file
// directly in the layer.
std::pair<std::string, std::string> headOf(const std::string& path) {
  const auto first = path.find('/');
  if (first == std::string::npos) return {path, {}};
  const auto second = path.find('/', first + 1);
  if (second == std::string::npos) return {path.substr(0, first), {}};
  return {path.substr(0, first), path.substr(first + 1, second - first - 1)};
}

// A layer's folders, bottom first; blank lines and '#' comments are skipped.
std::map<std::string, std::size_t> readOrder(const fs::path& file) {
  std::map<std::string, std::size_t> order;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty() || line.front() == '#') continue;
    order.emplace(line, order.size());
  }
  return order;
}

bool isSource(const fs::path& path) {
  static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".inl"};
  return extensions.count(path.extension().string()) > 0;
}

}  // namespace

std::vector<Violation> check(const fs::path& root) {
  std::vector<Violation> out;
  // Each ordered layer's folders by name, with their rank; a folder on disk without a line is reported.
  std::map<std::string, std::map<std::string, std::size_t>> orders;
  for (const auto& [layer, orderFile] : kOrderedLayers) {
    auto& order = orders[layer];
    order = readOrder(root / orderFile);
    if (order.empty()) out.push_back({orderFile, 0, {}, std::string("the ") + layer + "'s folder order is missing or empty"});
    if (!fs::is_directory(root / layer)) continue;
    for (const auto& entry : fs::directory_iterator(root / layer)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && !order.count(name))
        out.push_back({std::string(layer) + "/" + name, 0, {}, std::string(layer) + "/" + name + " has no place in " + orderFile});
    }
  }

  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const auto& layer : kLayers) {
    if (!fs::is_directory(root / layer)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      if (!entry.is_regular_file() || !isSource(entry.path())) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      const auto [fileLayer, fileFolder] = headOf(file);
      // Harnesses that drive views or services for a test live in tests/, not in a library the program links.
      if (entry.path().filename().string().find("Harness") != std::string::npos)
        out.push_back({file, 0, {}, "a test harness belongs in tests/, not in the program's libraries"});
      std::ifstream in(entry.path());
      std::string text;
      int number = 0;
      while (std::getline(in, text)) {
        ++number;
        std::smatch match;
        if (!std::regex_search(text, match, include)) continue;
        const std::string included = match[1];
        const auto [targetLayer, targetFolder] = headOf(included);
        if (targetLayer == "tests") {
          out.push_back({file, number, included, "the tests' support is not built into the program"});
          continue;
        }
        const auto targetRank = layerRank(targetLayer);
        if (!targetRank) continue;  // the system's and third-party headers, generated headers
        if (*targetRank > *layerRank(fileLayer)) {
          out.push_back({file, number, included, targetLayer + " is above " + fileLayer});
          continue;
        }
        // The simulated desktop stands in for the system: only the executables that install it reach it.
        if (targetLayer == "platform" && targetFolder == "sim" && fileLayer != "platform" && fileLayer != "app") {
          out.push_back({file, number, included, "only app installs the simulated desktop"});
          continue;
        }
        // Inside a layer with an order, by its folders; a file directly in the layer stands outside them.
        if (fileLayer != targetLayer || fileFolder.empty() || targetFolder.empty()) continue;
        const auto ordered = orders.find(fileLayer);
        if (ordered == orders.end()) continue;
        const auto& order = ordered->second;
        const auto from = order.find(fileFolder);
        const auto to = order.find(targetFolder);
        if (from == order.end() || to == order.end()) continue;  // reported once, as a folder
        if (to->second > from->second) out.push_back({file, number, included, targetFolder + " is above " + fileFolder});
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const Violation& a, const Violation& b) {
    return std::tie(a.file, a.line, a.included) < std::tie(b.file, b.line, b.included);
  });
  return out;
}

std::string describe(const Violation& violation) {
  if (violation.included.empty()) return violation.file + ": " + violation.reason;
  return violation.file + ":" + std::to_string(violation.line) + ": includes " + violation.included + " (" +
         violation.reason + ")";
}

}  // namespace quillmere::layers
