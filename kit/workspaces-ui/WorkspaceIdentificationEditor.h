// WorkspaceIdentificationEditor: the details sheet's section that tells how a restore recognises the
// slot's window among its application's windows: the title closest to the saved one, or only titles
// that contain a typed text. It edits the draft's title match and pattern text at every keystroke and
// keeps no state; trimming and the empty pattern are the save's business. A warning marks a slot whose
// saved title another window of the same application shares. WorkspaceIdentificationHelpBadge explains
// the two ways. Main thread.
#pragma once

#include <string>

#include "kit/ui/HelpBadge.h"
#include "kit/vocabulary/UUID.h"
#include "kit/workspaces-ui/WorkspaceSlotDraft.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

struct WorkspaceIdentificationHelpBadge {
  BadgeSize size{BadgeSize::sectionHeader};

  // The help text with the product's display name.
  static std::string text();

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceIdentificationHelpBadge&, const WorkspaceIdentificationHelpBadge&) = default;
};

struct WorkspaceIdentificationEditor {
  platform::ui::Binding<WorkspaceSlotDraft> draft;
  UUID slotID;
  std::string appName;
  bool hasSameTitleSibling{false};

  // "Another APP window has the same title; restoring easily mixes them up".
  static std::string sameTitleWarning(const std::string& appName);
  static std::string titleMatchTitle(WindowSelector::TitleMatch match);

  // The form section: the header with its help badge, the title row, the pattern row for contains. A
  // form sees the section only when it is given this view itself.
  platform::ui::View section() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
