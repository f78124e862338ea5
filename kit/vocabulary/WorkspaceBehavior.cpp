/*
 * Converts window selectors and workspace behaviors to and from their stored JSON. Enumerations
 * are written as words from two tables, and reading looks the words up in the same tables.
 * Decoding is lenient about absent or unknown words but throws DecodingError for a wrong JSON
 * type, so stored data from a program with other words can still be read.
 */
#include "kit/vocabulary/WorkspaceBehavior.h"

#include <algorithm>
#include <vector>

#include "core/appearance/DecodingError.h"

namespace quillmere {

namespace {

// Both tables are indexed by the enumerators' numeric values, so their order must match the
// declarations in the header. The words are stored: changing one makes existing data read as
// unknown.
constexpr std::string_view kTriggerNames[] = {"displayConfiguration", "login", "wake", "unlock", "appLaunch", "windowOpens"};
constexpr std::string_view kPolicyNames[] = {"leave", "hidePreviousWorkspace", "hide", "minimize", "quit"};

// A member that is missing or null reads as absent; any other non-string value fails.
std::optional<std::string> optionalString(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw DecodingError::typeMismatch(key, "String");
  return it->get<std::string>();
}

}  // namespace

std::string_view rawValue(WorkspaceTrigger trigger) { return kTriggerNames[static_cast<int>(trigger)]; }
std::optional<WorkspaceTrigger> workspaceTriggerFromRawValue(std::string_view text) {
  // The bound repeats the table's length; a new trigger needs the enumerator, the table entry and
  // this number changed together. The same holds for the 5 in the policy lookup.
  for (int i = 0; i < 6; ++i)
    if (kTriggerNames[i] == text) return static_cast<WorkspaceTrigger>(i);
  return std::nullopt;
}
std::string_view rawValue(WorkspaceNonMemberPolicy policy) { return kPolicyNames[static_cast<int>(policy)]; }
std::optional<WorkspaceNonMemberPolicy> workspaceNonMemberPolicyFromRawValue(std::string_view text) {
  for (int i = 0; i < 5; ++i)
    if (kPolicyNames[i] == text) return static_cast<WorkspaceNonMemberPolicy>(i);
  return std::nullopt;
}

nlohmann::json WindowSelector::encode() const {
  nlohmann::json o = nlohmann::json::object();
  o["titleMatch"] = titleMatch == TitleMatch::contains ? "contains" : "similar";
  if (titleSnapshot) o["titleSnapshot"] = *titleSnapshot;
  if (titlePattern) o["titlePattern"] = *titlePattern;
  return o;
}

WindowSelector WindowSelector::decode(const nlohmann::json& json) {
  if (!json.is_object()) throw DecodingError::typeMismatch("", "WindowSelector as a JSON object");
  WindowSelector s;
  auto match = optionalString(json, "titleMatch");
  s.titleMatch = match && *match == "contains" ? TitleMatch::contains : TitleMatch::similar;
  s.titleSnapshot = optionalString(json, "titleSnapshot");
  s.titlePattern = optionalString(json, "titlePattern");
  return s;
}

// An absent field leaves its key in `object` untouched instead of erasing it. An empty trigger set
// is still present, and is written as an empty array.
void WorkspaceBehavior::encodeInto(nlohmann::json& object) const {
  if (triggers) {
    std::vector<std::string> names;
    for (auto t : *triggers) names.emplace_back(rawValue(t));
    // The set iterates in declaration order, so sorting keeps the stored text independent of it:
    // login, wake, appLaunch is written as appLaunch, login, wake.
    std::sort(names.begin(), names.end());
    object["triggers"] = names;
  }
  if (nonMemberPolicy) object["nonMemberPolicy"] = std::string(rawValue(*nonMemberPolicy));
  if (automaticName) object["automaticName"] = *automaticName;
}

WorkspaceBehavior WorkspaceBehavior::decode(const nlohmann::json& object) {
  if (!object.is_object()) throw DecodingError::typeMismatch("", "WorkspaceBehavior as a JSON object");
  WorkspaceBehavior b;
  if (auto it = object.find("triggers"); it != object.end() && !it->is_null()) {
    if (!it->is_array()) throw DecodingError::typeMismatch("triggers", "Array");
    std::set<WorkspaceTrigger> set;
    for (const auto& e : *it) {
      if (!e.is_string()) throw DecodingError::typeMismatch("triggers", "String");
      // Unknown words are skipped, yet the set stays present: an array with only unknown words
      // gives an empty set, not an absent one.
      if (auto t = workspaceTriggerFromRawValue(e.get<std::string>())) set.insert(*t);
    }
    b.triggers = std::move(set);
  }
  if (auto policy = optionalString(object, "nonMemberPolicy")) b.nonMemberPolicy = workspaceNonMemberPolicyFromRawValue(*policy);
  if (auto it = object.find("automaticName"); it != object.end() && !it->is_null()) {
    if (!it->is_boolean()) throw DecodingError::typeMismatch("automaticName", "Bool");
    b.automaticName = it->get<bool>();
  }
  return b;
}

}  // namespace quillmere
