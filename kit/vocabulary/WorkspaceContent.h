// What a workspace holds: its window slots in order, the displays it was saved on, the display-change
// switch, whether a restore launches missing applications, and the workspace behaviour (triggers, the
// policy for other applications, the automatic-name mark). Plain values compared field by field without
// tolerance. The JSON form is the "content" of a workspace in a backup file; the library keeps the same
// fields in its own columns instead.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/appearance/GridRect.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/AppIdentifier.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceBehavior.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WorkspaceDesktop {
  std::string uuid;
  std::int64_t ordinal{0};  // 1-based among the display's ordinary desktops
  std::size_t hash() const;
  friend bool operator==(const WorkspaceDesktop&, const WorkspaceDesktop&) = default;
};

struct WorkspaceSlot {
  UUID id;
  AppIdentifier app;
  NormalizedRect frameFraction;
  std::int64_t displayIndex{0};
  WindowSelector windowSelector;
  std::optional<platform::Rect> recordedFrame;
  std::optional<ActionID> placementLayoutID;
  std::optional<WorkspaceDesktop> desktop;
  std::optional<bool> isFullScreen;

  // "id" as the upper-case UUID text; optional members only when present. Throws DecodingError for a
  // number that is not finite.
  nlohmann::json encode() const;
  static WorkspaceSlot decode(const nlohmann::json& json);

  // Over the same fields as equality, in field order.
  std::size_t hash() const;
  friend bool operator==(const WorkspaceSlot&, const WorkspaceSlot&) = default;
};

struct WorkspaceContent {
  std::vector<WorkspaceSlot> slots;
  std::optional<DisplayTopology> displayTopology;
  bool autoApplyOnTopologyMatch{false};
  std::optional<bool> launchMissingApps;
  std::optional<std::set<WorkspaceTrigger>> triggers;
  std::optional<WorkspaceNonMemberPolicy> nonMemberPolicy;
  std::optional<bool> automaticName;

  WorkspaceBehavior behavior() const { return {triggers, nonMemberPolicy, automaticName}; }

  bool restoresWhenAppsOpen() const;
  void setRestoresWhenAppsOpen(bool on);
  // Drops displayConfiguration, sets or clears `trigger`, stores an empty set as absent.
  void setTrigger(WorkspaceTrigger trigger, bool isOn);
  WorkspaceNonMemberPolicy effectiveNonMemberPolicy() const {
    return nonMemberPolicy.value_or(WorkspaceNonMemberPolicy::leave);
  }

  // Throws DecodingError for a number that is not finite; decoding throws DecodingError (or the
  // application identifier's JSON error) for a missing required member or a value of the wrong type.
  nlohmann::json encode() const;
  static WorkspaceContent decode(const nlohmann::json& json);

  // Over the same fields as equality, in field order.
  std::size_t hash() const;
  friend bool operator==(const WorkspaceContent&, const WorkspaceContent&) = default;
};

// A workspace's content as the values that carry it around (catalogue entries, actions) hold it: shared
// and never changed, so that a copy of such a value copies a pointer and not every slot. Reads as the
// content; equal when the contents are.
class SharedWorkspaceContent {
 public:
  SharedWorkspaceContent();
  SharedWorkspaceContent(WorkspaceContent content)  // NOLINT: a content is what this holds
      : content_(std::make_shared<const WorkspaceContent>(std::move(content))) {}
  // Shares `content` (for instance a part of a library snapshot's workspace); none reads as empty.
  SharedWorkspaceContent(std::shared_ptr<const WorkspaceContent> content);  // NOLINT

  const WorkspaceContent& get() const { return *content_; }
  operator const WorkspaceContent&() const { return *content_; }  // NOLINT
  const WorkspaceContent& operator*() const { return *content_; }
  const WorkspaceContent* operator->() const { return content_.get(); }
  const std::shared_ptr<const WorkspaceContent>& shared() const { return content_; }

  friend bool operator==(const SharedWorkspaceContent& a, const SharedWorkspaceContent& b) {
    return a.content_ == b.content_ || *a.content_ == *b.content_;
  }

 private:
  std::shared_ptr<const WorkspaceContent> content_;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::WorkspaceDesktop> {
  std::size_t operator()(const quillmere::WorkspaceDesktop& d) const noexcept { return d.hash(); }
};
template <>
struct std::hash<quillmere::WorkspaceSlot> {
  std::size_t operator()(const quillmere::WorkspaceSlot& s) const noexcept { return s.hash(); }
};
template <>
struct std::hash<quillmere::WorkspaceContent> {
  std::size_t operator()(const quillmere::WorkspaceContent& c) const noexcept { return c.hash(); }
};
