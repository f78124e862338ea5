#include "kit/settings/Acknowledgements.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quillmere {

std::vector<Acknowledgement> Acknowledgements::decode(const std::string& text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return {};
  std::vector<Acknowledgement> list;
  for (const auto& item : json) {
    if (!item.is_object()) return {};
    Acknowledgement a;
    for (auto [key, field] : {std::pair{"identity", &a.identity}, std::pair{"name", &a.name},
                              std::pair{"version", &a.version}, std::pair{"license", &a.license},
                              std::pair{"text", &a.text}}) {
      auto it = item.find(key);
      if (it == item.end() || !it->is_string()) return {};
      *field = it->get<std::string>();
    }
    list.push_back(std::move(a));
  }
  return list;
}

std::vector<Acknowledgement> Acknowledgements::load(const platform::Bundle& bundle) {
  auto path = bundle.resourcePath("Acknowledgements", "json");
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {};
  return decode(text.str());
}

namespace {
std::optional<AboutPaneExtensions::Provider>& providerHook() {
  static std::optional<AboutPaneExtensions::Provider> provider;
  return provider;
}
}  // namespace

const std::optional<AboutPaneExtensions::Provider>& AboutPaneExtensions::productAcknowledgements() {
  platform::Observable<std::uint64_t>& r = revision();
  (void)r.get();  // a tracked read of the provider follows its changes
  return providerHook();
}

void AboutPaneExtensions::setProductAcknowledgements(std::optional<Provider> provider) {
  providerHook() = std::move(provider);
  revision().set(revision().get() + 1);
}

platform::Observable<std::uint64_t>& AboutPaneExtensions::revision() {
  static platform::Observable<std::uint64_t> value{0};
  return value;
}

}  // namespace quillmere
