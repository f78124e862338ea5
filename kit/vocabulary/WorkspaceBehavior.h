// The small records a workspace and its slots carry besides geometry: WindowSelector (how a slot finds
// its window by title), WorkspaceBehavior (automatic-restore triggers, the policy for applications outside
// the workspace, whether the name was made automatically) and their two enumerations. Their JSON forms
// are stored formats (the library's "windowSelectorJSON" and "behaviorJSON" columns, and the content
// object of a backup) and tolerate missing keys, nulls and unknown words.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillmere {

enum class WorkspaceTrigger : std::uint8_t { displayConfiguration, login, wake, unlock, appLaunch, windowOpens };
enum class WorkspaceNonMemberPolicy : std::uint8_t { leave, hidePreviousWorkspace, hide, minimize, quit };

std::string_view rawValue(WorkspaceTrigger trigger);
std::optional<WorkspaceTrigger> workspaceTriggerFromRawValue(std::string_view text);
std::string_view rawValue(WorkspaceNonMemberPolicy policy);
std::optional<WorkspaceNonMemberPolicy> workspaceNonMemberPolicyFromRawValue(std::string_view text);

struct WindowSelector {
  enum class TitleMatch : std::uint8_t { similar, contains };

  TitleMatch titleMatch{TitleMatch::similar};
  std::optional<std::string> titleSnapshot;
  std::optional<std::string> titlePattern;

  // "titleMatch" always; the optional texts only when present.
  nlohmann::json encode() const;
  // "titleMatch" other than "contains" (or missing, or null) reads as similar; a value of the wrong
  // type, or a document that is not an object, throws DecodingError.
  static WindowSelector decode(const nlohmann::json& json);

  friend bool operator==(const WindowSelector&, const WindowSelector&) = default;
};

struct WorkspaceBehavior {
  std::optional<std::set<WorkspaceTrigger>> triggers;
  std::optional<WorkspaceNonMemberPolicy> nonMemberPolicy;
  std::optional<bool> automaticName;

  bool isEmpty() const { return !triggers && !nonMemberPolicy && !automaticName; }

  // Writes the present fields into `object` (the triggers sorted by name).
  void encodeInto(nlohmann::json& object) const;
  nlohmann::json encode() const {
    nlohmann::json o = nlohmann::json::object();
    encodeInto(o);
    return o;
  }
  // Reads the three keys of `object`; unknown trigger names are dropped and an unknown policy is
  // absent; a value of the wrong type throws DecodingError.
  static WorkspaceBehavior decode(const nlohmann::json& object);

  friend bool operator==(const WorkspaceBehavior&, const WorkspaceBehavior&) = default;
};

}  // namespace quillmere
