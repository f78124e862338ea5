#include "kit/actions/CatalogAction.h"

#include <nlohmann/json.hpp>

#include "core/appearance/DecodingError.h"

namespace quillmere {

CatalogActionContent::CatalogActionContent(const CatalogActionContent&) = default;
CatalogActionContent::CatalogActionContent(CatalogActionContent&&) noexcept = default;
CatalogActionContent& CatalogActionContent::operator=(const CatalogActionContent&) = default;
CatalogActionContent& CatalogActionContent::operator=(CatalogActionContent&&) noexcept = default;
CatalogActionContent::~CatalogActionContent() = default;

namespace {
constexpr const char* kCaseKeys[] = {"builtinAction", "customPlacement", "workspace", "cycle"};

std::string joined(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

const nlohmann::json& member(const nlohmann::json& object, const std::string& path, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) throw DecodingError::keyNotFound(path, key);
  return *it;
}
}  // namespace

nlohmann::json CatalogActionContent::encode() const {
  nlohmann::json payload = nlohmann::json::object();
  if (const auto* c = customPlacement()) payload["_0"] = nlohmann::json{{"gridRect", c->gridRect.encode()}};
  if (const auto* w = workspace()) payload["_0"] = w->encode();
  if (const auto* c = cycle()) {
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& id : c->memberIDs) ids.push_back(id.rawValue());
    payload["_0"] = nlohmann::json{{"memberIDs", std::move(ids)}, {"sortOrder", c->sortOrder}};
  }
  return nlohmann::json{{kCaseKeys[value_.index()], std::move(payload)}};
}

CatalogActionContent CatalogActionContent::decode(const nlohmann::json& json, const std::string& path) {
  if (!json.is_object()) throw DecodingError::typeMismatch(path, "CatalogActionContent");
  int found = -1, count = 0;
  for (int i = 0; i < 4; ++i)
    if (json.contains(kCaseKeys[i])) found = i, ++count;
  if (count != 1)
    throw DecodingError(DecodingError::Kind::typeMismatch, path, "Invalid number of keys found, expected one.");
  const std::string casePath = joined(path, kCaseKeys[found]);
  const auto& value = json.at(kCaseKeys[found]);
  if (!value.is_object()) throw DecodingError::typeMismatch(casePath, "object");
  if (found == 0) return {};
  const std::string payloadPath = joined(casePath, "_0");
  const auto& payload = member(value, casePath, "_0");
  if (found == 1) {
    if (!payload.is_object()) throw DecodingError::typeMismatch(payloadPath, "CustomPlacementContent");
    return CustomPlacementContent{GridRect::decode(member(payload, payloadPath, "gridRect"), joined(payloadPath, "gridRect"))};
  }
  if (found == 2) {
    try {
      return WorkspaceContent::decode(payload);
    } catch (const DecodingError&) {
      throw;
    } catch (const std::exception& e) {
      throw DecodingError::dataCorrupted(payloadPath, e.what());
    }
  }
  if (!payload.is_object()) throw DecodingError::typeMismatch(payloadPath, "CycleContent");
  const auto& ids = member(payload, payloadPath, "memberIDs");
  const auto& order = member(payload, payloadPath, "sortOrder");
  if (!ids.is_array()) throw DecodingError::typeMismatch(joined(payloadPath, "memberIDs"), "array");
  if (!order.is_number_integer()) throw DecodingError::typeMismatch(joined(payloadPath, "sortOrder"), "Int64");
  CycleContent cycle;
  for (const auto& id : ids) {
    if (!id.is_string()) throw DecodingError::typeMismatch(joined(payloadPath, "memberIDs"), "String");
    cycle.memberIDs.emplace_back(id.get<std::string>());
  }
  cycle.sortOrder = order.get<std::int64_t>();
  return cycle;
}

std::optional<std::string> CatalogAction::customLayoutID() const {
  if (content.kind() != CatalogActionContent::Kind::customPlacement) return std::nullopt;
  if (!id.hasPrefix(ActionID::customLayoutPrefix)) return std::nullopt;
  return id.rawValue().substr(ActionID::customLayoutPrefix.size());
}

nlohmann::json CatalogAction::encode() const {
  nlohmann::json json = nlohmann::json::object();
  json["id"] = id.rawValue();
  json["name"] = name;
  json["content"] = content.encode();
  json["createdAt"] = createdAt;
  json["updatedAt"] = updatedAt;
  return json;
}

CatalogAction CatalogAction::decode(const nlohmann::json& json) {
  if (!json.is_object()) throw DecodingError::typeMismatch("", "CatalogAction");
  const auto& id = member(json, "", "id");
  const auto& name = member(json, "", "name");
  const auto& content = member(json, "", "content");
  const auto& created = member(json, "", "createdAt");
  const auto& updated = member(json, "", "updatedAt");
  if (!id.is_string()) throw DecodingError::typeMismatch("id", "String");
  if (!name.is_string()) throw DecodingError::typeMismatch("name", "String");
  if (!created.is_number()) throw DecodingError::typeMismatch("createdAt", "Date");
  if (!updated.is_number()) throw DecodingError::typeMismatch("updatedAt", "Date");
  return CatalogAction{ActionID(id.get<std::string>()), name.get<std::string>(), CatalogActionContent::decode(content, "content"),
                       created.get<double>(), updated.get<double>()};
}

std::string_view description(CatalogActionError error) {
  switch (error) {
    case CatalogActionError::emptyCustomID: return "emptyCustomID";
    case CatalogActionError::invalidCustomGridRect: return "invalidCustomGridRect";
    case CatalogActionError::invalidCycleID: return "invalidCycleID";
  }
  return "unknown";
}

}  // namespace quillmere

namespace {
std::size_t mix(std::size_t seed, std::size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }
std::size_t hashTime(double t) { return std::hash<double>()(t == 0 ? 0.0 : t); }
}  // namespace

std::size_t std::hash<quillmere::CatalogActionContent>::operator()(const quillmere::CatalogActionContent& c) const noexcept {
  std::size_t h = static_cast<std::size_t>(c.kind());
  if (const auto* p = c.customPlacement()) h = mix(h, std::hash<quillmere::GridRect>()(p->gridRect));
  if (const auto* w = c.workspace()) h = mix(h, std::hash<std::string>()(w->encode().dump()));
  if (const auto* y = c.cycle()) {
    h = mix(h, y->memberIDs.size());
    for (const auto& id : y->memberIDs) h = mix(h, std::hash<quillmere::ActionID>()(id));
    h = mix(h, std::hash<std::int64_t>()(y->sortOrder));
  }
  return h;
}

std::size_t std::hash<quillmere::CatalogAction>::operator()(const quillmere::CatalogAction& a) const noexcept {
  std::size_t h = std::hash<quillmere::ActionID>()(a.id);
  h = mix(h, std::hash<std::string>()(a.name));
  h = mix(h, std::hash<quillmere::CatalogActionContent>()(a.content));
  h = mix(h, hashTime(a.createdAt));
  return mix(h, hashTime(a.updatedAt));
}
