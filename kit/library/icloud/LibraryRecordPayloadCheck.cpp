#include "kit/library/icloud/LibraryRecordPayloadCheck.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
#include "kit/vocabulary/AppIdentifier.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/WorkspaceBehavior.h"

namespace quillmere {

namespace {

// The text of a JSON column as the snapshot reads it: a missing column reads as its default.
std::string jsonText(const platform::CloudRecord& record, const char* name) {
  const platform::CloudValue* value = record.field(name);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string("{}");
}

// A workspace's optional JSON column decoded as the snapshot decodes it; none when absent or it decodes.
template <typename Decode>
std::optional<std::string> optionalColumnRefusal(const platform::CloudRecord& record, const char* name, Decode decode) {
  const platform::CloudValue* value = record.field(name);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  if (!text) return std::nullopt;
  try {
    (void)decode(nlohmann::json::parse(*text));
  } catch (const std::exception& error) {
    return std::string("the field \"") + name + "\" does not decode: " + error.what();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LibraryRecordPayloadCheck::refusal(const platform::CloudRecord& record) {
  if (record.recordType() == WorkspaceRecord::tableName) {
    if (auto refused = optionalColumnRefusal(record, "displayTopologyJSON", [](const nlohmann::json& j) { return DisplayTopology::decode(j); }))
      return refused;
    return optionalColumnRefusal(record, "behaviorJSON", [](const nlohmann::json& j) { return WorkspaceBehavior::decode(j); });
  }
  if (record.recordType() != WorkspaceSlotRecord::tableName) return std::nullopt;
  const char* column = "appJSON";
  try {
    (void)nlohmann::json::parse(jsonText(record, column)).get<AppIdentifier>();
    column = "placementJSON";
    auto placement = WorkspaceSlotPlacementPayload::decode(jsonText(record, column));
    if (!placement) return std::string("the field \"placementJSON\" does not decode: ") + placement.error().what();
    column = "windowSelectorJSON";
    (void)WindowSelector::decode(nlohmann::json::parse(jsonText(record, column)));
  } catch (const std::exception& error) {
    return std::string("the field \"") + column + "\" does not decode: " + error.what();
  }
  return std::nullopt;
}

}  // namespace quillmere
