#include "kit/library/icloud/LibraryRecordPayloadCheck.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/appearance/GridRect.h"
#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/AppIdentifier.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/vocabulary/WorkspaceBehavior.h"

namespace quillmere {

namespace {

using Refusal = std::optional<std::string>;

// The text of a JSON column as the snapshot reads it: a missing column reads as its default.
std::string jsonText(const platform::CloudRecord& record, const char* name) {
  const platform::CloudValue* value = record.field(name);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string("{}");
}

std::string decodeRefusal(const char* name, const std::string& why) {
  return std::string("the field \"") + name + "\" does not decode: " + why;
}

// A payload far larger than what this program writes for the content it reads of it.
Refusal sizeRefusal(const char* name, std::size_t bytes, std::size_t contentBytes) {
  if (bytes <= LibraryRecordPayloadCheck::maximumPayloadBytes(contentBytes)) return std::nullopt;
  return std::string("the field \"") + name + "\" holds " + std::to_string(bytes) + " bytes for " + std::to_string(contentBytes) +
         " bytes of content, more than " + std::to_string(LibraryRecordPayloadCheck::maximumPayloadBytes(contentBytes));
}

// A workspace's optional JSON column decoded as the snapshot decodes it, and bounded by what it holds; none
// when absent or it decodes within its bound. `encode` answers the text this program writes for the value.
template <typename Decode>
Refusal optionalColumnRefusal(const platform::CloudRecord& record, const char* name, Decode decode) {
  const platform::CloudValue* value = record.field(name);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  if (!text) return std::nullopt;
  std::size_t contentBytes = 0;
  try {
    contentBytes = decode(nlohmann::json::parse(*text)).encode().dump().size();
  } catch (const std::exception& error) {
    return decodeRefusal(name, error.what());
  }
  return sizeRefusal(name, text->size(), contentBytes);
}

Refusal layoutRefusal(const platform::CloudRecord& record) {
  // The catalogue names a custom layout by what follows the prefix; without it the layout has no action.
  const auto actionID = record.string("actionID");
  constexpr std::string_view prefix = ActionID::customLayoutPrefix;
  if (!actionID || std::string_view(*actionID).substr(0, prefix.size()) != prefix ||
      trimmed(std::string_view(*actionID).substr(prefix.size())).empty())
    return std::string("the field \"actionID\" is not the id of a custom layout");
  const char* column = "gridRectJSON";
  const std::string text = jsonText(record, column);
  const auto rect = GridRect::fromJSONText(text);
  if (!rect) return decodeRefusal(column, rect.error().what());
  // Off the grid or of no size, the rectangle would place a window nowhere: the importer refuses it too.
  if (!rect->isWithinGrid()) return std::string("the field \"gridRectJSON\" is not whole cells of the grid");
  return sizeRefusal(column, text.size(), rect->jsonText().size());
}

Refusal slotRefusal(const platform::CloudRecord& record) {
  const char* column = "appJSON";
  try {
    std::string text = jsonText(record, column);
    const auto app = nlohmann::json::parse(text).get<AppIdentifier>();
    if (auto refused = sizeRefusal(column, text.size(), nlohmann::json(app).dump().size())) return refused;
    column = "placementJSON";
    text = jsonText(record, column);
    auto placement = WorkspaceSlotPlacementPayload::decode(text);
    if (!placement) return decodeRefusal(column, placement.error().what());
    const auto encoded = placement->encoded();
    if (auto refused = sizeRefusal(column, text.size(), encoded ? encoded->size() : 0)) return refused;
    column = "windowSelectorJSON";
    text = jsonText(record, column);
    const auto selector = WindowSelector::decode(nlohmann::json::parse(text));
    if (auto refused = sizeRefusal(column, text.size(), selector.encode().dump().size())) return refused;
  } catch (const std::exception& error) {
    return decodeRefusal(column, error.what());
  }
  return std::nullopt;
}

// A gesture level, or a binding at a level, that no library can have: the snapshot would never read it.
Refusal levelRefusal(const platform::CloudRecord& record) {
  const auto level = record.int64("levelIndex");
  if (!level || (*level >= 0 && *level < static_cast<std::int64_t>(GestureLevels::maximumCount))) return std::nullopt;
  return "the field \"levelIndex\" is " + std::to_string(*level) + ", not a level from 0 to " +
         std::to_string(GestureLevels::maximumCount - 1);
}

}  // namespace

std::optional<std::string> LibraryRecordPayloadCheck::refusal(const platform::CloudRecord& record) {
  const std::string& type = record.recordType();
  if (type == LayoutRecord::tableName) return layoutRefusal(record);
  if (type == WorkspaceRecord::tableName) {
    if (auto refused = optionalColumnRefusal(record, "displayTopologyJSON", [](const nlohmann::json& j) { return DisplayTopology::decode(j); }))
      return refused;
    return optionalColumnRefusal(record, "behaviorJSON", [](const nlohmann::json& j) { return WorkspaceBehavior::decode(j); });
  }
  if (type == WorkspaceSlotRecord::tableName) return slotRefusal(record);
  if (type == GestureLevelRecord::tableName || type == GestureBindingRecord::tableName) return levelRefusal(record);
  return std::nullopt;
}

}  // namespace quillmere
